#pragma once

#include <QStringList>

// The locations of the events saved lately, most recent first, at most ten, no repeats.
extern QStringList recentLocations;
// The list differs from the "EventLocations" file.
extern bool locationsChanged;

// A location not in the list yet goes first, the eleventh drops off; one already there keeps
// its place.
void addRecentLocation(const QString &location);
