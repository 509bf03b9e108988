#pragma once

#include <QDate>
#include <QString>

// A recurrence rule text read once: "D" + n every n days, "W" + n + "D" + seven digits
// (Monday first) every n weeks on those days, "M" + n every n months on the same day of the
// month, "O" + ordinal + "/" + day kind + "/" + n every n months on the ordinal-th day of the
// kind. The first character decides, case-sensitively; anything else never repeats.
struct RecurrenceRule
{
    enum Kind { None, Daily, Weekly, Monthly, Ordinal };

    Kind kind = None;
    // 0 never matches; a number too large to read counts as 0.
    qint64 interval = 0;
    bool weekdays[7] = {}; // Weekly: Monday to Sunday
    // Ordinal: 0 to 3 the first to fourth, 4 the last; kinds 0 to 6 Monday to Sunday, 7 a
    // weekday, 8 a weekend day. Values out of range never match.
    qint64 ordinal = 0;
    qint64 dayKind = 0;

    static RecurrenceRule parse(const QString &text);

    // Whether a repetition begins on date, the intervals counting from reference: days,
    // seven-day blocks from the reference (not calendar weeks), or calendar months.
    bool matches(const QDate &reference, const QDate &date) const;
    // The first matching date on or after from (from not before reference); null when none
    // comes before the end of the year 9999.
    QDate nextMatch(const QDate &reference, const QDate &from) const;
    // The count-th matching date on or after reference (count 1 or more); null when it lies
    // beyond the year 9999 or the rule never matches.
    QDate nthMatch(const QDate &reference, qint64 count) const;
};

// The date of the ordinal-th (0 to 3; 4 the last) day of the kind (0 to 8) in a month; null
// for values out of range.
QDate ordinalDateInMonth(int year, int month, qint64 ordinal, qint64 dayKind);

// The duration stored beside a rule: "N" no end, "A" + n after n occurrences, "B" +
// "yyyyMMdd" no repetition after that date. An unreadable count or date, or any other text,
// means no end.
struct RecurrenceDuration
{
    enum Kind { Unlimited, Count, Until };

    Kind kind = Unlimited;
    qint64 count = 0;
    QDate until;

    static RecurrenceDuration parse(const QString &text);
};
