#include "message/dates.h"

#include "toolkit/util/clock.h"
#include "toolkit/util/datehelpers.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const char *const weekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct ZoneName
{
    const char *name;
    int hours;
};

// Searched in this order when a date carries no numeric zone.
const ZoneName zoneNames[] = {{"est", -5}, {"edt", -4}, {"cst", -6}, {"cdt", -5}, {"mst", -7},
                              {"mdt", -6}, {"pst", -8}, {"pdt", -7}, {"bst", 1}};

int monthFromName(const QString &text)
{
    bool numeric = false;
    const int number = text.toInt(&numeric);
    if (numeric && number != 0)
        return number;
    // An unknown name lands on January, as the index of -1 divides to 0.
    static const QString months = QStringLiteral("janfebmaraprmayjunjulaugsepoctnovdec");
    return int(months.indexOf(text.left(3))) / 3 + 1;
}

// RFC 5322's reading of obsolete short years, which does not move with the clock:
// 00-49 are 2000-2049, 50-99 are 1900-1999, three digits count from 1900.
int fullYear(const QString &digits)
{
    const int year = digits.toInt();
    if (digits.size() >= 4)
        return year;
    if (digits.size() == 3)
        return year + 1900;
    return year < 50 ? year + 2000 : year + 1900;
}

} // namespace

qint64 parseDate(const QString &input)
{
    if (input.isEmpty())
        return 0;
    const QString text = input.simplified().toLower();

    static const QRegularExpression dayMonthYear(
        QStringLiteral("([0-9]{1,2})(?:st|nd|rd|th)? (\\w+) ([0-9]{2,4})"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression yearMonthDay(
        QStringLiteral("([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})"));
    static const QRegularExpression monthDayYear(
        QStringLiteral("([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{1,4})"));
    static const QRegularExpression dayNameYear(
        QStringLiteral("([0-9]{1,2})-(\\w{3})-([0-9]{2,4})"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression timeOfDay(
        QStringLiteral("([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?( ?([ap])m(?![a-z]))?"));
    static const QRegularExpression numericZone(QStringLiteral(" ([+-])([0-9]{1,4})"));

    int day = 0;
    int month = 0;
    QString yearDigits;
    QRegularExpressionMatch match;
    if ((match = dayMonthYear.match(text)).hasMatch()) {
        day = match.captured(1).toInt();
        month = monthFromName(match.captured(2));
        yearDigits = match.captured(3);
    } else if ((match = yearMonthDay.match(text)).hasMatch()) {
        yearDigits = match.captured(1);
        month = match.captured(2).toInt();
        day = match.captured(3).toInt();
    } else if ((match = monthDayYear.match(text)).hasMatch()) {
        month = match.captured(1).toInt();
        day = match.captured(2).toInt();
        yearDigits = match.captured(3);
    } else if ((match = dayNameYear.match(text)).hasMatch()) {
        day = match.captured(1).toInt();
        month = monthFromName(match.captured(2));
        yearDigits = match.captured(3);
    } else {
        return 0;
    }
    if (month > 12)
        std::swap(day, month);

    const QRegularExpressionMatch time = timeOfDay.match(text);
    if (!time.hasMatch())
        return 0;
    int hours = time.captured(1).toInt();
    const int minutes = time.captured(2).toInt();
    const int seconds = time.captured(3).toInt();
    // Only an am/pm right after the time counts: "pm" inside a zone or a word does not.
    const QString meridiem = time.captured(5);
    if (meridiem == QLatin1String("p") && hours <= 11)
        hours += 12;
    else if (meridiem == QLatin1String("a") && hours == 12)
        hours = 0;

    int offsetMinutes = 0;
    const QRegularExpressionMatch zone = numericZone.match(text);
    if (zone.hasMatch()) {
        const QString digits = zone.captured(2);
        const int value = digits.toInt();
        offsetMinutes = digits.size() <= 2 ? value * 60 : value / 100 * 60 + value % 100;
        if (zone.captured(1) == QLatin1String("-"))
            offsetMinutes = -offsetMinutes;
    } else {
        // Whole words only, so "cest" is not taken for "est".
        static const QRegularExpression words(QStringLiteral("[a-z]+"));
        QStringList found;
        QRegularExpressionMatchIterator it = words.globalMatch(text);
        while (it.hasNext())
            found.append(it.next().captured(0));
        for (const ZoneName &zoneName : zoneNames) {
            if (found.contains(QLatin1String(zoneName.name))) {
                offsetMinutes = zoneName.hours * 60;
                break;
            }
        }
    }

    const int year = fullYear(yearDigits);
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return 0;
    const QDate date = first.addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return 0;
    const qint64 days = QDate(1970, 1, 1).daysTo(date);
    return days * 86400 + hours * 3600 + minutes * 60 + seconds - qint64(offsetMinutes) * 60;
}

QString rfc822Date(const QDateTime &local)
{
    const QDate date = local.date();
    if (!date.isValid())
        return QString();
    const QTime time = local.time();
    const int offset = utcOffsetMinutes();
    const int magnitude = offset < 0 ? -offset : offset;
    return QString::asprintf("%s, %d %s %02d %02d:%02d:%02d %c%02d%02d",
                             weekdayNames[date.dayOfWeek() - 1], date.day(),
                             monthNames[date.month() - 1], date.year(), time.hour(), time.minute(),
                             time.second(), offset >= 0 ? '+' : '-', magnitude / 60, magnitude % 60);
}

QString rfc822DateNow()
{
    return rfc822Date(currentDateTime().toLocalTime());
}

QString asctimeDate(const QDateTime &local)
{
    const QDate date = local.date();
    if (!date.isValid())
        return QString();
    const QTime time = local.time();
    return QString::asprintf("%s %s %02d %02d:%02d:%02d %d", weekdayNames[date.dayOfWeek() - 1],
                             monthNames[date.month() - 1], date.day(), time.hour(), time.minute(),
                             time.second(), date.year());
}

QString formatDisplayDate(const QDateTime &local)
{
    // An undated message carries time 0; it shows no date rather than the start of 1970.
    if (!local.isValid() || local.toSecsSinceEpoch() == 0)
        return QString();
    return QLocale::system().toString(local, QStringLiteral("d MMM yyyy hh:mm"));
}

QString formatDisplayDate(qint64 time)
{
    if (time == 0)
        return QString();
    return formatDisplayDate(QDateTime::fromSecsSinceEpoch(time).toLocalTime());
}

QString formatLongDate(qint64 time)
{
    if (time == 0)
        return QString();
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(time).toLocalTime(),
                                      QStringLiteral("d MMMM yyyy hh:mm"));
}
