#pragma once

#include "calendar/calendarfiles_p.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class Event;

// The calendar window's "Import File" and "Export File": iCalendar (RFC 5545) events and
// to-dos, read and written with libical from the stored fields only (title, location,
// notes, category name, priority, completion, the times as floating local times or dates,
// and the recurrence rule with its count or end date). A rule iCalendar states that the
// calendar cannot is dropped and its event kept; an unknown category becomes none. The
// calendar keeps no exceptions: an EXDATE, RDATE or moved repetition is told, not kept.

class ImportReport;

// Adds the file's events and tasks to the calendar; "Unable to read file" when it cannot be
// read or holds no calendar. Afterwards one message tells what could not be taken in as it
// stands, and a calendar with nothing to import says so.
void importCalendarFile(const QString &path);
// Writes every stored event and task to the file through a staging file renamed over it, so
// a failure ("Unable to write file") leaves the old file.
void exportCalendarFile(const QString &path);

// The iCalendar text of the events, and the records of a text (ids 0, categories resolved
// against the category store); ok is false when the text holds no calendar at all, and report
// receives what was skipped or kept only in part, and why.
QByteArray eventsToICalendar(const QList<Event *> &events);
QList<EventRecord> eventsFromICalendar(const QByteArray &text, bool *ok = nullptr,
                                       ImportReport *report = nullptr);

// An RRULE value for a rule and duration counting from reference (the first occurrence's
// date; allDay decides the form of UNTIL); empty when the rule never repeats or iCalendar
// cannot state it.
QString rruleForRecurrence(const QString &rule, const QString &duration, const QDate &reference,
                           bool allDay);
// The rule and duration an RRULE value states, counting from reference, with startTime the
// first occurrence's time of day (an UNTIL earlier in the day ends on the day before); false
// when the calendar's rules cannot state it.
bool recurrenceForRrule(const QString &rrule, const QDate &reference, const QTime &startTime,
                        QString &rule, QString &duration);
