/*
 * Keeps the recent locations in one function-local store and puts a new one at its head, marking
 * the list as differing from its file only when it changes.
 */
#include "calendar/recentlocations_p.h"

RecentLocationStore &recentLocationStore()
{
    static RecentLocationStore store;
    return store;
}

namespace {

constexpr int keptLocations = 10;

} // namespace

void addRecentLocation(const QString &location)
{
    if (recentLocationStore().locations().contains(location))
        return;
    recentLocationStore().setDirty(true);
    recentLocationStore().locations().prepend(location);
    if (recentLocationStore().locations().size() > keptLocations)
        recentLocationStore().locations().resize(keptLocations);
}
