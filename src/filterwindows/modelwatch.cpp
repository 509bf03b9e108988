/*
 * Creates the one shared signal source on its first request.
 */
#include "filterwindows/modelwatch_p.h"

ModelWatch &ModelWatch::instance()
{
    static ModelWatch watch;
    return watch;
}
