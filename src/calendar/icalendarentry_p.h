#pragma once

// One VEVENT or VTODO of an iCalendar file read into a record, and what the reading of a file
// gathers on its way: the records, and what could not be taken in as it stands. Only the
// iCalendar files include this (it brings in libical).
#include "calendar/calendarfiles_p.h"
#include "toolkit/util/importreport.h"

#include <libical/ical.h>

#include <QList>
#include <QSet>
#include <QString>

// The texts of a loss, for a count of one and for more, by the kind of entry it befell
// (see ImportReport).
struct ICalendarLoss
{
    const char *eventOne;
    const char *eventMany;
    const char *taskOne;
    const char *taskMany;
};

struct ICalendarReading
{
    // A repetition of another entry that the file moves or cancels.
    struct Repetition
    {
        QString uid;
        bool task = false;
        QString name;
        const ICalendarLoss *loss = nullptr;
    };

    QList<EventRecord> records;
    ImportReport report;
    bool sawCalendar = false;
    // The UIDs of the entries read with their repetition.
    QSet<QString> repeatingUids;
    QList<Repetition> repetitions;

    void lose(const ICalendarLoss &loss, bool task, const QString &detail, const QString &name)
    {
        report.add(task ? loss.taskOne : loss.eventOne, task ? loss.taskMany : loss.eventMany,
                   detail, name);
    }
};

QString icalText(const char *value);

// The record of one VEVENT or VTODO; false when it cannot be placed in time. What it cannot
// take over goes to the reading's report.
bool readICalendarEntry(icalcomponent *component, bool task, EventRecord &record,
                        ICalendarReading &reading);
