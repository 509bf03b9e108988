#pragma once

#include <QStringList>

// The locations of the events saved lately, most recent first, at most ten, no repeats, and
// whether the list differs from the "EventLocations" file.
class RecentLocationStore
{
public:
    QStringList &locations() { return list; }
    const QStringList &locations() const { return list; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

private:
    QStringList list;
    bool dirty = false;
};

// The program's one list of recent locations.
RecentLocationStore &recentLocationStore();

// A location not in the list yet goes first, the eleventh drops off; one already there keeps
// its place.
void addRecentLocation(const QString &location);
