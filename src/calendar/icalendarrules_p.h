#pragma once

// The recurrence rules between the calendar's texts and libical's structure; only the
// iCalendar files include this (it brings in libical).
#include "calendar/event_p.h"

#include <libical/ical.h>

#include <QDate>
#include <QString>
#include <QTime>

// False when the rule never repeats or cannot be stated. A monthly rule every 12 × n months,
// on a day of the month or a weekday of the month, goes out as the yearly rule it is.
bool recurrenceToIcal(const QString &rule, const QString &duration, const QDate &reference,
                      bool allDay, icalrecurrencetype &out);
// Yearly rules become the monthly rules of 12 × INTERVAL months: plain, on the start's day of
// its month, or on the n-th weekday of the start's month. An UNTIL beyond the years the
// calendar holds ("for ever" is often written as 9999) reads as no end.
bool recurrenceFromIcal(const icalrecurrencetype &in, const QDate &reference,
                        const QTime &startTime, QString &rule, QString &duration);

// Whether libical can write the date: it reads later years but writes them as zeros.
bool icalWritableDate(const QDate &date);

// The local date and time an iCalendar time stands for, to the minute: floating times and
// dates as they are written, UTC and zoned times moved into the local zone. Null when
// invalid or when it could not be written again; problem then says why, for the user ("the
// date 2024-02-30 does not exist").
EventTime icalLocalTime(const icaltimetype &time, QString *problem = nullptr);

// libical's errors must never end the program.
void makeIcalErrorsNonFatal();
