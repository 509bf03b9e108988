#include "filterwindows/modelwatch.h"

ModelWatch &ModelWatch::instance()
{
    static ModelWatch watch;
    return watch;
}
