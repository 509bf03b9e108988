/*
 * Reads the dates of messages into seconds since 1970 in UTC, and writes times as header, asctime
 * or display text. parseDate tries readCommonDate first and turns to slower pattern searches when
 * that declines; both hand their fields to secondsOf. The value 0 stands for "no date" throughout:
 * the parser returns it for unreadable text, and the display functions show it as an empty string.
 */
#include "message/dates.h"

#include "toolkit/util/clock.h"
#include "toolkit/util/datehelpers.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Fixed English names, as message headers do not follow the user's language. QDate counts weekdays
// from Monday as 1, so the index is one less.
const char *const weekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A zone abbreviation in lower case and its distance from UTC in hours, positive to the east.
struct ZoneName
{
    const char *name;
    int hours;
};

// Searched in this order when a date carries no numeric zone.
const ZoneName zoneNames[] = {{"est", -5}, {"edt", -4}, {"cst", -6}, {"cdt", -5}, {"mst", -7},
                              {"mdt", -6}, {"pst", -8}, {"pdt", -7}, {"bst", 1}};

// Expects lower-case text, and looks at the first three letters of a name: "december" is found as
// "dec" at 33, and 33 / 3 + 1 is 12. A number other than 0 is returned as it stands, without a
// range check.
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
    // So "07" is 2007, "99" is 1999 and "110" is 2010.
    if (digits.size() == 3)
        return year + 1900;
    return year < 50 ? year + 2000 : year + 1900;
}

// The seconds of a date read into its fields; 0 when they name no day.
qint64 secondsOf(int year, int month, int day, int hours, int minutes, int seconds,
                 int offsetMinutes)
{
    // QDate has no year 0, so such a date ends here as undated.
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return 0;
    // Counting on from 1 January lets a day beyond its month roll over instead of failing: 31
    // February 2010 becomes 3 March.
    const QDate date = first.addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return 0;
    const qint64 days = QDate(1970, 1, 1).daysTo(date);
    // The fields are local to the zone, so its offset is taken off: 05:15 at +0200 is 03:15 UTC.
    // Dates before 1970 come out negative.
    return days * 86400 + hours * 3600 + minutes * 60 + seconds - qint64(offsetMinutes) * 60;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The value of count digits at at, or -1.
int digitsAt(QStringView text, qsizetype at, int count)
{
    // This check lets callers ask for digits past the end of the text and get -1. A result of 0 or
    // more therefore also proves that these positions exist.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int k = 0; k < count; ++k) {
        const char16_t c = text[at + k].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The form nearly every message's Date has, "Tue, 14 Dec 2010 05:15:28 +0000" (the weekday
// and the seconds optional, anything after the zone and a blank), read without the general
// searches, which would find the same fields in it: every store reads a date. False for
// any other form.
bool readCommonDate(QStringView text, qint64 *time)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    // Any three letters pass as a weekday, since the date is worked out without it.
    if (size >= 5 && isAsciiLetter(text[0].unicode()) && isAsciiLetter(text[1].unicode())
        && isAsciiLetter(text[2].unicode()) && text[3] == u',' && text[4] == u' ')
        at = 5;
    // Two digits are tried first, or the 14 in "14 Dec" would be read as 1. For "4 Dec" the blank
    // makes this try fail and the next one succeed.
    int day = digitsAt(text, at, 2);
    if (day >= 0) {
        at += 2;
    } else if ((day = digitsAt(text, at, 1)) >= 0) {
        at += 1;
    } else {
        return false;
    }
    // Blanks on both sides hold the month to three characters; "December" is left to the general
    // search.
    if (at + 5 > size || text[at] != u' ' || text[at + 4] != u' ')
        return false;
    char name[3];
    for (int k = 0; k < 3; ++k) {
        const char16_t c = text[at + 1 + k].unicode();
        if (!isAsciiLetter(c))
            return false;
        // Setting bit 0x20 lowers an ASCII letter, which the test before it has made sure of: 'D'
        // (0x44) becomes 'd' (0x64).
        name[k] = char(c | 0x20);
    }
    // Counts from 0, hence the month + 1 passed to secondsOf. Just the first letter of a table
    // name is a capital, so that is the one lowered in the comparison.
    int month = 0;
    // The names as monthFromName finds them, lowered.
    while (month < 12
           && !(name[0] == (monthNames[month][0] | 0x20) && name[1] == monthNames[month][1]
                && name[2] == monthNames[month][2]))
        ++month;
    if (month == 12)
        return false;
    at += 5;
    // Four digits are required here; shorter years need fullYear and go the general way.
    const int year = digitsAt(text, at, 4);
    if (year < 0 || at + 4 >= size || text[at + 4] != u' ')
        return false;
    at += 5;
    const int hours = digitsAt(text, at, 2);
    const int minutes = digitsAt(text, at + 3, 2);
    // The digit tests come first: minutes found at at + 3 prove that the colon's position is
    // inside the text.
    if (hours < 0 || minutes < 0 || text[at + 2] != u':')
        return false;
    at += 5;
    int seconds = 0;
    if (at < size && text[at] == u':') {
        if ((seconds = digitsAt(text, at + 1, 2)) < 0)
            return false;
        at += 3;
    }
    // The blank, the sign and four digits make the six characters that must remain. A named zone
    // such as "GMT" makes the function decline.
    if (at + 6 > size || text[at] != u' ' || (text[at + 1] != u'+' && text[at + 1] != u'-'))
        return false;
    const int zone = digitsAt(text, at + 2, 4);
    // A fifth digit or a letter right after the zone means some other form.
    if (zone < 0 || (at + 6 < size && text[at + 6] != u' '))
        return false;
    // The zone is hours and minutes written together: 0530 gives 5 * 60 + 30 = 330 minutes.
    const int offset = zone / 100 * 60 + zone % 100;
    *time = secondsOf(year, month + 1, day, hours, minutes, seconds,
                      text[at + 1] == u'-' ? -offset : offset);
    // True says that the form was recognised, even when secondsOf returned 0; parseDate then
    // returns that 0 without further searches.
    return true;
}

} // namespace

qint64 parseDate(const QString &input)
{
    if (input.isEmpty())
        return 0;
    qint64 common = 0;
    if (readCommonDate(input, &common))
        return common;
    // The patterns below count on single blanks and lower-case letters.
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
    // The order of these tests matters. If monthDayYear ran before yearMonthDay, it would find
    // "10-12-14" inside "2010-12-14" and take 10 for the month.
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
    // With numbers alone the month is assumed to come first, unless it cannot be one: "14/12/2010"
    // is read as month 14, day 12 and swapped to 14 December.
    if (month > 12)
        std::swap(day, month);

    const QRegularExpressionMatch time = timeOfDay.match(text);
    // A day without a time of day counts as no date at all.
    if (!time.hasMatch())
        return 0;
    int hours = time.captured(1).toInt();
    const int minutes = time.captured(2).toInt();
    // Seconds that were left out are captured as an empty string, which toInt turns into 0.
    const int seconds = time.captured(3).toInt();
    // Only an am/pm right after the time counts: "pm" inside a zone or a word does not.
    const QString meridiem = time.captured(5);
    // 3 pm becomes 15, 12 pm stays 12 and 12 am becomes 0. An hour already above 12 is not moved.
    if (meridiem == QLatin1String("p") && hours <= 11)
        hours += 12;
    else if (meridiem == QLatin1String("a") && hours == 12)
        hours = 0;

    int offsetMinutes = 0;
    // The pattern wants a blank before the sign, so the hyphens within "2010-12-14" are not taken
    // for a zone.
    const QRegularExpressionMatch zone = numericZone.match(text);
    if (zone.hasMatch()) {
        const QString digits = zone.captured(2);
        const int value = digits.toInt();
        // One or two digits are whole hours, so "+2" is 120 minutes; longer ones end in minutes,
        // so "+530" is 330.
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
        // The order of the table decides, not that of the text, when several names occur. A zone
        // that is not listed, like "gmt", leaves the offset at 0, which is UTC.
        for (const ZoneName &zoneName : zoneNames) {
            if (found.contains(QLatin1String(zoneName.name))) {
                offsetMinutes = zoneName.hours * 60;
                break;
            }
        }
    }

    return secondsOf(fullYear(yearDigits), month, day, hours, minutes, seconds, offsetMinutes);
}

// The argument must already be in local time: the offset written comes from utcOffsetMinutes(),
// not from the QDateTime. An invalid date gives an empty string.
QString rfc822Date(const QDateTime &local)
{
    const QDate date = local.date();
    if (!date.isValid())
        return QString();
    const QTime time = local.time();
    const int offset = utcOffsetMinutes();
    // The sign is printed on its own, so hours and minutes are taken from the magnitude: -330 is
    // written as "-0530".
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

// The form has no zone and puts the year last, with the day padded to two digits: "Tue Dec 14
// 05:15:28 2010".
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
    // The pattern is fixed, but the month's name comes from the system's locale, unlike in the
    // header dates above.
    return QLocale::system().toString(local, QStringLiteral("d MMM yyyy hh:mm"));
}

QString formatDisplayDate(qint64 time)
{
    if (time == 0)
        return QString();
    return formatDisplayDate(QDateTime::fromSecsSinceEpoch(time).toLocalTime());
}

// Like formatDisplayDate, but with the month's name in full; 0 again gives an empty string.
QString formatLongDate(qint64 time)
{
    if (time == 0)
        return QString();
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(time).toLocalTime(),
                                      QStringLiteral("d MMMM yyyy hh:mm"));
}
