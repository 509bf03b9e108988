/*
 * Keeps one function for the whole program in a static made on first use; installing another
 * replaces it, and an empty one turns lookups off.
 */
#include "compose/identityfilterhook.h"

namespace {

FilterForIdentity &installedFilterHook()
{
    static FilterForIdentity hook;
    return hook;
}

} // namespace

void setFindFilterForIdentity(FilterForIdentity hook)
{
    installedFilterHook() = std::move(hook);
}

bool hasFindFilterForIdentity()
{
    return bool(installedFilterHook());
}

QString findFilterForIdentity(const Identity *identity)
{
    return installedFilterHook() ? installedFilterHook()(identity) : QString();
}
