/*
 * Keeps the recent locations in a text file, one per line: saving writes the shared store only
 * when it is dirty, and loading replaces the store's list.
 */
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
    if (!recentLocationStore().isDirty())
        return true;
    const QString path = locationsPath();
    if (path.isEmpty())
        return false;
    if (!writeTextFile(path, recentLocationStore().locations().join(QLatin1Char('\n'))))
        return false;
    // Reached only after a successful write, so a failed one leaves the store dirty and the next
    // save tries again.
    recentLocationStore().setDirty(false);
    return true;
}

bool loadEventLocations()
{
    const QString path = locationsPath();
    if (path.isEmpty())
        return false;
    recentLocationStore().locations().clear();
    for (const QString &location :
         readTextFile(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The first of equal lines keeps its place: A, B, A loads as A, B.
        if (!recentLocationStore().locations().contains(location))
            recentLocationStore().locations().append(location);
    }
    recentLocationStore().setDirty(false);
    return true;
}
