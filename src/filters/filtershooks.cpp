#include "filters/filtershooks.h"

FilterHooks &filterHooks()
{
    static FilterHooks hooks;
    return hooks;
}
