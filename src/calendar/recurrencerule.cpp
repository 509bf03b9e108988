/*
 * Turns rule and duration texts into values and answers date questions about them by arithmetic
 * from a reference date. A text that cannot be read leaves the interval at 0, which matches and
 * nextMatch refuse before they divide by it. nextMatch jumps to the next period the interval
 * allows and looks for a day inside it; nthMatch computes daily and weekly dates directly and
 * otherwise steps through nextMatch. ordinalDateInMonth serves both matches and nextMatch, so the
 * two agree on which day of a month is meant.
 */
#include "calendar/recurrencerule_p.h"

#include <QRegularExpression>

#include <limits>

namespace {

// The last date with a four-digit year. nextMatch and nthMatch give no date past it, so their
// searches end even for a rule that never finds a day.
const QDate horizon(9999, 12, 31);

// A decimal number, 0 when the text is not one (or does not fit).
qint64 numberOr0(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

// A number out of every valid range when it does not fit.
qint64 numberOrHuge(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : std::numeric_limits<qint64>::max();
}

qint64 monthsBetween(const QDate &reference, const QDate &date)
{
    return qint64(date.year() - reference.year()) * 12 + date.month() - reference.month();
}

// Monday 0 to Sunday 6.
int weekdayIndex(const QDate &date)
{
    return date.dayOfWeek() - 1;
}

// Kind 8 is simply what is left for the last line, so callers check that the kind lies in 0 to 8
// first.
bool isOfKind(int weekday, qint64 dayKind)
{
    if (dayKind <= 6)
        return weekday == dayKind;
    if (dayKind == 7)
        return weekday <= 4;
    return weekday >= 5;
}

// The first day of the month months after the reference's month.
QDate monthStart(const QDate &reference, qint64 months)
{
    // Counts months from year 0: November 2024 plus 3 is 24298 + 3 = 24301, which is year 2025
    // with 1 left over, so February. The division below rounds down for a negative index too,
    // which keeps the month within 1 to 12.
    const qint64 index = qint64(reference.year()) * 12 + (reference.month() - 1) + months;
    const qint64 year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    return QDate(int(year), int(index - year * 12) + 1, 1);
}

// The smallest multiple of step (step > 0) that is not below value.
qint64 nextMultiple(qint64 value, qint64 step)
{
    // The remainder takes the sign of value, so a negative one is lifted into 0 to step - 1 first.
    // With step 4, 10 becomes 12 and -3 becomes 0.
    qint64 rest = value % step;
    if (rest < 0)
        rest += step;
    return rest == 0 ? value : value + (step - rest);
}

} // namespace

RecurrenceRule RecurrenceRule::parse(const QString &text)
{
    RecurrenceRule rule;
    if (text.isEmpty())
        return rule;
    const QStringView rest = QStringView(text).mid(1);
    switch (text.at(0).unicode()) {
    case 'D':
        rule.kind = Daily;
        rule.interval = numberOr0(rest);
        break;
    case 'W': {
        static const QRegularExpression pattern(QStringLiteral("W(\\d+)D([01]{7})"));
        const QRegularExpressionMatch match = pattern.match(text);
        rule.kind = Weekly;
        // Without a match the kind is Weekly but the interval stays 0, so the rule never matches.
        if (match.hasMatch()) {
            rule.interval = numberOr0(match.capturedView(1));
            const QStringView digits = match.capturedView(2);
            for (int i = 0; i < 7; ++i)
                rule.weekdays[i] = digits.at(i) == QLatin1Char('1');
        }
        break;
    }
    case 'M':
        rule.kind = Monthly;
        rule.interval = numberOr0(rest);
        break;
    case 'O': {
        static const QRegularExpression pattern(QStringLiteral("O(\\d+)/(\\d+)/(\\d+)"));
        const QRegularExpressionMatch match = pattern.match(text);
        rule.kind = Ordinal;
        if (match.hasMatch()) {
            // An unreadable ordinal or day kind must not become 0, which would mean the first
            // Monday; the huge value fails the range checks instead.
            rule.ordinal = numberOrHuge(match.capturedView(1));
            rule.dayKind = numberOrHuge(match.capturedView(2));
            rule.interval = numberOr0(match.capturedView(3));
        }
        break;
    }
    default:
        break;
    }
    return rule;
}

bool RecurrenceRule::matches(const QDate &reference, const QDate &date) const
{
    // The remainders below divide by the interval, so 0 has to leave here. A negative interval
    // acts like its absolute value, since only a zero remainder counts.
    if (!reference.isValid() || !date.isValid() || interval == 0)
        return false;
    switch (kind) {
    case None:
        return false;
    case Daily:
        return reference.daysTo(date) % interval == 0;
    case Weekly: {
        // Block 0 is the reference day and the six days after it. With a reference on Wednesday 1
        // May 2024, Tuesday 7 May is still in block 0 and 8 May begins block 1.
        const qint64 weeks = reference.daysTo(date) / 7;
        return weeks % interval == 0 && weekdays[weekdayIndex(date)];
    }
    case Monthly:
        // A reference on the 31st has no match in a shorter month; the date is not moved to the
        // month's last day.
        return date.day() == reference.day() && monthsBetween(reference, date) % interval == 0;
    case Ordinal:
        if (dayKind < 0 || dayKind > 8 || ordinal < 0 || ordinal > 4)
            return false;
        if (!isOfKind(weekdayIndex(date), dayKind))
            return false;
        if (monthsBetween(reference, date) % interval != 0)
            return false;
        return date == ordinalDateInMonth(date.year(), date.month(), ordinal, dayKind);
    }
    return false;
}

QDate RecurrenceRule::nextMatch(const QDate &reference, const QDate &from) const
{
    if (!reference.isValid() || !from.isValid() || interval == 0 || kind == None)
        return QDate();
    // nextMultiple needs a positive step; matches treats both signs alike, so dropping the sign
    // finds the same dates.
    const qint64 step = interval < 0 ? -interval : interval;
    QDate date = from < reference ? reference : from;
    switch (kind) {
    case None:
        break;
    case Daily: {
        // Every 3 days from 1 May, asked from 6 May: 5 days rounds up to 6, so 7 May. The bound is
        // tested before the days are added, as a huge interval would leave the calendar.
        const qint64 days = nextMultiple(reference.daysTo(date), step);
        return days <= reference.daysTo(horizon) ? reference.addDays(days) : QDate();
    }
    case Weekly: {
        bool any = false;
        for (bool day : weekdays)
            any = any || day;
        // With no day marked, the loop below would walk all the way to the horizon for nothing.
        if (!any)
            return QDate();
        while (date <= horizon) {
            const qint64 block = reference.daysTo(date) / 7;
            if (block % step == 0) {
                // Only the rest of this block is tried. When it holds no marked day, date ends on
                // the first day of the next block and the outer loop goes round again.
                const QDate blockEnd = reference.addDays(block * 7 + 6);
                for (; date <= blockEnd; date = date.addDays(1)) {
                    if (weekdays[weekdayIndex(date)])
                        return date <= horizon ? date : QDate();
                }
            } else {
                // For Mondays every 2 weeks from Wednesday 1 May 2024, asked from 7 May: block 0
                // yields nothing more, block 1 rounds up to 2, and the search resumes on 15 May
                // and finds 20 May.
                const qint64 next = nextMultiple(block, step);
                if (next > reference.daysTo(horizon) / 7)
                    return QDate();
                date = reference.addDays(next * 7);
            }
        }
        return QDate();
    }
    case Monthly:
    case Ordinal: {
        if (kind == Ordinal && (dayKind < 0 || dayKind > 8 || ordinal < 0 || ordinal > 4))
            return QDate();
        const qint64 lastMonths = monthsBetween(reference, horizon);
        for (qint64 months = nextMultiple(monthsBetween(reference, date), step);
             months <= lastMonths; months += step) {
            const QDate first = monthStart(reference, months);
            const QDate candidate = kind == Monthly
                ? QDate(first.year(), first.month(), reference.day())
                : ordinalDateInMonth(first.year(), first.month(), ordinal, dayKind);
            // The first month tried may have its day before the start date, and a 31st may not
            // exist in a month; both go on to the next step.
            if (candidate.isValid() && candidate >= date)
                return candidate;
            // Tests by subtraction whether another step fits, because months += step could
            // overflow with a huge interval.
            if (step > lastMonths - months)
                break;
        }
        return QDate();
    }
    }
    return QDate();
}

QDate RecurrenceRule::nthMatch(const QDate &reference, qint64 count) const
{
    if (count < 1 || !reference.isValid())
        return QDate();
    const qint64 step = interval < 0 ? -interval : interval;
    // The dense rules have a fixed number of matches per interval, so the date follows at
    // once; a count in the millions would otherwise be walked one match at a time.
    if (kind == Daily && step != 0) {
        // The reference day itself is the first match, so the fifth match of every 3 days from 1
        // May is 4 * 3 days on, 13 May. Dividing here avoids an overflow in the product.
        if ((count - 1) > reference.daysTo(horizon) / step)
            return QDate();
        return reference.addDays((count - 1) * step);
    }
    if (kind == Weekly && step != 0) {
        int perBlock = 0;
        for (bool day : weekdays)
            perBlock += day ? 1 : 0;
        if (perBlock == 0)
            return QDate();
        // Skips the full blocks. With Monday and Wednesday marked every 2 weeks, the fifth match
        // has 4 / 2 = 2 full blocks before it and is the first marked day from 28 days after the
        // reference.
        const qint64 blocks = (count - 1) / perBlock;
        if (blocks > reference.daysTo(horizon) / 7 / step)
            return QDate();
        int within = int((count - 1) % perBlock);
        QDate date = reference.addDays(blocks * step * 7);
        for (;; date = date.addDays(1)) {
            // within counts down on marked days only. It starts below perBlock, so the loop ends
            // within seven days.
            if (weekdays[weekdayIndex(date)] && within-- == 0)
                break;
        }
        return date <= horizon ? date : QDate();
    }
    // At most one match a month: the walk ends at the horizon after some 120,000 steps.
    QDate date = nextMatch(reference, reference);
    // Each search starts a day after the last match, or nextMatch would return the same date
    // again.
    for (qint64 i = 1; i < count && date.isValid(); ++i)
        date = nextMatch(reference, date.addDays(1));
    return date;
}

QDate ordinalDateInMonth(int year, int month, qint64 ordinal, qint64 dayKind)
{
    if (dayKind < 0 || dayKind > 8 || ordinal < 0 || ordinal > 4)
        return QDate();
    const QDate first(year, month, 1);
    if (!first.isValid())
        return QDate();
    const int length = first.daysInMonth();
    // The last one is found from the month's end, as a kind may occur four times, five times or
    // more in a month.
    if (ordinal == 4) {
        for (int day = length; day >= 1; --day) {
            const QDate date(year, month, day);
            if (isOfKind(weekdayIndex(date), dayKind))
                return date;
        }
        return QDate();
    }
    qint64 seen = 0;
    for (int day = 1; day <= length; ++day) {
        const QDate date(year, month, day);
        // seen goes up only on days of the kind. For the fourth weekend day of May 2024 it passes
        // the 4th, 5th and 11th and stops at the 12th.
        if (isOfKind(weekdayIndex(date), dayKind) && seen++ == ordinal)
            return date;
    }
    return QDate();
}

RecurrenceDuration RecurrenceDuration::parse(const QString &text)
{
    RecurrenceDuration duration;
    if (text.startsWith(QLatin1Char('A'))) {
        bool ok = false;
        const qint64 count = QStringView(text).mid(1).toLongLong(&ok, 10);
        // The kind is set only once the number has been read, so a failure leaves the duration
        // without an end. Zero and negative counts are passed on for the caller to judge.
        if (ok) {
            duration.kind = Count;
            duration.count = count;
        }
    } else if (text.startsWith(QLatin1Char('B'))) {
        static const QRegularExpression pattern(QStringLiteral("^B(\\d{4})(\\d{2})(\\d{2})"));
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch()) {
            const QDate until(match.capturedView(1).toInt(), match.capturedView(2).toInt(),
                              match.capturedView(3).toInt());
            // Eight digits may still name no real day, such as 20240230; that also leaves the
            // duration without an end.
            if (until.isValid()) {
                duration.kind = Until;
                duration.until = until;
            }
        }
    }
    return duration;
}
