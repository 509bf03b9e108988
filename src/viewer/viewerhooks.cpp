#include "viewer/viewerhooks.h"

ViewerHooks &viewerHooks()
{
    static ViewerHooks hooks;
    return hooks;
}
