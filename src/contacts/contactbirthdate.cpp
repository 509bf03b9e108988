/*
 * Turns a birthday into four words, weekday, month, day and year, and reads such text back.
 * Writing uses English names whatever the locale, while reading also accepts the locale's short
 * month names.
 */
#include "contacts/contactsfile_p.h"

#include <QStringList>

namespace {

const char *const englishDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const englishMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Locales write some short names with a full stop ("Jan.") and some without.
QString bareName(const QString &name)
{
    QString bare = name.trimmed().toLower();
    if (bare.endsWith(QLatin1Char('.')))
        bare.chop(1);
    return bare;
}

// The result is 1 to 12, or 0 for an unknown word. Both sides pass through bareName, so "Jan." and
// "jan" both give 1.
int monthNumber(const QString &word, const QLocale &locale)
{
    const QString wanted = bareName(word);
    if (wanted.isEmpty())
        return 0;
    for (int m = 1; m <= 12; ++m) {
        if (wanted == bareName(QLatin1String(englishMonths[m - 1]))
            || wanted == bareName(locale.monthName(m, QLocale::ShortFormat))
            || wanted == bareName(locale.standaloneMonthName(m, QLocale::ShortFormat)))
            return m;
    }
    return 0;
}

} // namespace

// dayOfWeek counts from 1 for Monday, hence the - 1: 1 January 2024 becomes "Mon Jan 1 2024". An
// invalid date gives empty text.
QString birthdateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(englishDays[date.dayOfWeek() - 1]),
             QLatin1String(englishMonths[date.month() - 1]))
        .arg(date.day())
        .arg(date.year());
}

QDate parseBirthdate(const QString &text, const QLocale &locale)
{
    // The weekday word must be present to make four, but it is not compared with the date.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 4)
        return QDate();
    const int month = monthNumber(words.at(1), locale);
    bool dayOk = false;
    bool yearOk = false;
    const int day = words.at(2).toInt(&dayOk);
    const int year = words.at(3).toInt(&yearOk);
    if (!month || !dayOk || !yearOk)
        return QDate();
    // An impossible day such as 30 February yields an invalid QDate.
    return QDate(year, month, day);
}
