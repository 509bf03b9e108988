#pragma once

#include "calendar/event_p.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

// The calendar's three files in the configuration directory: "Events", "EventCategories"
// (each ending with an "end" line, read from its ".backup" copy when that line is missing,
// the copy refreshed after every good read) and "EventLocations". Each is written only when
// its changed flag is set, to its "~" file, synced and renamed over the old one; a failed
// write warns and keeps the flag, so the next save pass tries again.

// Categories, then locations, then events; false (start-up ends) at the first failure.
bool loadCalendar();
// All three savers in that order; the result of saveEvents.
bool saveCalendar();

bool saveEvents();
bool loadEvents(bool fromBackup);
bool saveEventCategories();
bool loadEventCategories(bool fromBackup);
bool saveEventLocations();
bool loadEventLocations();

// One record of "Events" as read, its times kept as the file's wall clock.
struct EventRecord
{
    quint32 id = 0;
    quint32 flags = 0;
    int completed = 0;
    int priority = 0;
    int category = 0;
    EventTime start;
    EventTime end;
    EventTime alarm;
    QString subject;
    QString location;
    QString recurrence;
    QString reminder;
    QString recurrenceDuration;
    QString text;
};

struct EventsFileContents
{
    quint32 lastId = 0;
    QList<EventRecord> records;
    bool endSeen = false;
};

// The text of "Events" as read (LF or CR LF line ends) and as written.
EventsFileContents parseEventsText(QStringView text);
QString eventsFileText(quint32 lastId, const QList<Event *> &events);
// Replaces every stored event by the records, as a good read does, with one refresh of the
// calendar for the lot; the store's last id ends above every id read.
void registerEventRecords(const EventsFileContents &contents);

struct CategoryRecord
{
    quint32 id = 0;
    QString name;
    QColor colour;
};

struct CategoriesFileContents
{
    quint32 lastId = 0;
    QList<CategoryRecord> records;
    bool endSeen = false;
};

class EventCategory;

CategoriesFileContents parseCategoriesText(QStringView text);
QString categoriesFileText(quint32 lastId, const QList<EventCategory *> &categories);
