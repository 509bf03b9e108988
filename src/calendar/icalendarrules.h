#pragma once

// The recurrence rules between the calendar's texts and libical's structure; only the
// iCalendar files include this (it brings in libical).
#include "calendar/event.h"

#include <libical/ical.h>

#include <QDate>
#include <QString>
#include <QTime>

// False when the rule never repeats or cannot be stated.
bool recurrenceToIcal(const QString &rule, const QString &duration, const QDate &reference,
                      bool allDay, icalrecurrencetype &out);
bool recurrenceFromIcal(const icalrecurrencetype &in, const QDate &reference,
                        const QTime &startTime, QString &rule, QString &duration);

// Whether libical can write the date: it reads later years but writes them as zeros.
bool icalWritableDate(const QDate &date);

// The local date and time an iCalendar time stands for, to the minute: floating times and
// dates as they are written, UTC and zoned times moved into the local zone. Null when
// invalid or when it could not be written again.
EventTime icalLocalTime(const icaltimetype &time);

// libical's errors must never end the program.
void makeIcalErrorsNonFatal();
