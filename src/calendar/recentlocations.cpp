#include "calendar/recentlocations_p.h"

QStringList recentLocations;
bool locationsChanged = false;

namespace {

constexpr int keptLocations = 10;

} // namespace

void addRecentLocation(const QString &location)
{
    if (recentLocations.contains(location))
        return;
    locationsChanged = true;
    recentLocations.prepend(location);
    if (recentLocations.size() > keptLocations)
        recentLocations.resize(keptLocations);
}
