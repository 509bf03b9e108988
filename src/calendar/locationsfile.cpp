#include "calendar/calendarfiles_p.h"

#include "calendar/recentlocations_p.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/textfiles.h"

namespace {

QString locationsPath()
{
    QString name = QStringLiteral("EventLocations");
    return configPath(name, false) ? name : QString();
}

} // namespace

bool saveEventLocations()
{
    if (!locationsChanged)
        return true;
    const QString path = locationsPath();
    if (path.isEmpty())
        return false;
    if (!writeTextFile(path, recentLocations.join(QLatin1Char('\n'))))
        return false;
    locationsChanged = false;
    return true;
}

bool loadEventLocations()
{
    const QString path = locationsPath();
    if (path.isEmpty())
        return false;
    recentLocations.clear();
    for (const QString &location :
         readTextFile(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!recentLocations.contains(location))
            recentLocations.append(location);
    }
    locationsChanged = false;
    return true;
}
