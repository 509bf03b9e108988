/*
 * Turns the schedule form into its compact text and back. Writing puts the switched-on parts in a
 * fixed order, dates, times, then weekdays, while reading searches for each of the five items
 * separately, so their order does not matter. Reading switches parts on but not off, so a form
 * that is to mirror the text must start out fresh.
 */
#include "filterwindows/filterschedule_p.h"

#include <QRegularExpression>

// Dates from 1 to 15 March 2024, not outside, give "D>01032024D<15032024"; a form with nothing
// switched on gives an empty text.
QString scheduleText(const FilterScheduleForm &form)
{
    QString text;
    if (form.dates) {
        const QString letter(QLatin1Char(form.outsideDates ? 'd' : 'D'));
        text += letter + QLatin1Char('>') + form.fromDate.toString(QStringLiteral("ddMMyyyy"));
        text += letter + QLatin1Char('<') + form.toDate.toString(QStringLiteral("ddMMyyyy"));
    }
    if (form.times) {
        const QString letter(QLatin1Char(form.outsideTimes ? 't' : 'T'));
        text += letter + QLatin1Char('>') + form.fromTime.toString(QStringLiteral("hhmm"));
        text += letter + QLatin1Char('<') + form.toTime.toString(QStringLiteral("hhmm"));
    }
    if (form.days) {
        text += QLatin1Char('W');
        for (bool on : form.day)
            text += QLatin1Char(on ? '1' : '0');
    }
    return text;
}

namespace {

// The captures are letter, day, month and year, while QDate takes the year first. "D>31022024"
// still switches the dates on, but as that day does not exist, date keeps its value.
void readDate(const QRegularExpressionMatch &match, FilterScheduleForm &form, QDate &date)
{
    form.dates = true;
    form.outsideDates = match.captured(1) == QLatin1String("d");
    const QDate read(match.captured(4).toInt(), match.captured(3).toInt(), match.captured(2).toInt());
    if (read.isValid())
        date = read;
}

void readTime(const QRegularExpressionMatch &match, FilterScheduleForm &form, QTime &time)
{
    form.times = true;
    form.outsideTimes = match.captured(1) == QLatin1String("t");
    const QTime read(match.captured(2).toInt(), match.captured(3).toInt());
    if (read.isValid())
        time = read;
}

} // namespace

void readScheduleText(const QString &text, FilterScheduleForm &form)
{
    // Digits are ASCII digits: the text is the program's own, and a Unicode digit would not
    // read back as a number.
    static const QRegularExpression from(QStringLiteral("([Dd])>([0-9]{2})([0-9]{2})([0-9]{4})"));
    static const QRegularExpression to(QStringLiteral("([Dd])<([0-9]{2})([0-9]{2})([0-9]{4})"));
    static const QRegularExpression after(QStringLiteral("([Tt])>([0-9]{2})([0-9]{2})"));
    static const QRegularExpression before(QStringLiteral("([Tt])<([0-9]{2})([0-9]{2})"));
    static const QRegularExpression week(QStringLiteral("W([01]{7})"));
    QRegularExpressionMatch match = from.match(text);
    if (match.hasMatch())
        readDate(match, form, form.fromDate);
    match = to.match(text);
    if (match.hasMatch())
        readDate(match, form, form.toDate);
    match = after.match(text);
    if (match.hasMatch())
        readTime(match, form, form.fromTime);
    match = before.match(text);
    if (match.hasMatch())
        readTime(match, form, form.toTime);
    match = week.match(text);
    if (match.hasMatch()) {
        form.days = true;
        const QString days = match.captured(1);
        // A "1" ticks the day and a "0" leaves it as it was: "W1000001" adds Monday and Sunday.
        for (int i = 0; i < 7; ++i)
            form.day[i] = form.day[i] || days.at(i) == QLatin1Char('1');
    }
}
