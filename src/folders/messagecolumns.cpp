/*
 * Translates between the short strings in which a group keeps its columns, sort and grouping and
 * the numbers the message list works with. One table, indexed by column kind, supplies letters,
 * headers, widths and pictures, and the column functions read it through a look-up that falls back
 * to an empty row. A column string is first cut into tokens, and each token is then turned into a
 * kind with its width. The date functions work as a pair: one reduces an age in days to a bucket,
 * the other names the bucket.
 */
#include "folders/messagecolumns.h"

#include "toolkit/images.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace {

// The position of a row is its MessageColumnKind value, so rows must not be moved, and the empty
// rows 0 and 9 must stay. Letters have to differ from each other, because kindOfLetter takes the
// first match. The texts are only marked for translation here and are looked up when asked for.
const MessageColumn columnTable[MessageColumnKind::Count] = {
    {0, 0, "", "", ""},
    {'Q', 28, "", QT_TRANSLATE_NOOP("GroupViewer", "Unread"), "message"},
    {'S', 250, QT_TRANSLATE_NOOP("GroupViewer", "Subject"), QT_TRANSLATE_NOOP("GroupViewer", "Subject"), ""},
    {'R', 150, QT_TRANSLATE_NOOP("GroupViewer", "Received"), QT_TRANSLATE_NOOP("GroupViewer", "Received Date"), ""},
    {'D', 150, QT_TRANSLATE_NOOP("GroupViewer", "Sent"), QT_TRANSLATE_NOOP("GroupViewer", "Sent Date"), ""},
    {'F', 150, QT_TRANSLATE_NOOP("GroupViewer", "From"), QT_TRANSLATE_NOOP("GroupViewer", "From"), ""},
    {'T', 150, QT_TRANSLATE_NOOP("GroupViewer", "To"), QT_TRANSLATE_NOOP("GroupViewer", "To"), ""},
    {'N', 150, QT_TRANSLATE_NOOP("GroupViewer", "Newsgroups"), QT_TRANSLATE_NOOP("GroupViewer", "Newsgroups"), ""},
    {'M', 50, QT_TRANSLATE_NOOP("GroupViewer", "Message"), QT_TRANSLATE_NOOP("GroupViewer", "Message Number"), ""},
    {0, 0, "", "", ""},
    {'G', 150, QT_TRANSLATE_NOOP("GroupViewer", "Group"), QT_TRANSLATE_NOOP("GroupViewer", "Group"), ""},
    {'I', 28, "", QT_TRANSLATE_NOOP("GroupViewer", "Importance"), "isurgent"},
    {'H', 28, "", QT_TRANSLATE_NOOP("GroupViewer", "Downloaded"), "messageh"},
    {'L', 28, "", QT_TRANSLATE_NOOP("GroupViewer", "Flagged"), "flagged"},
    {'C', 28, "", QT_TRANSLATE_NOOP("GroupViewer", "Attachments"), "hasattach"},
    {'A', 120, QT_TRANSLATE_NOOP("GroupViewer", "Account"), QT_TRANSLATE_NOOP("GroupViewer", "Account"), ""},
    {'V', 50, QT_TRANSLATE_NOOP("GroupViewer", "Score"), QT_TRANSLATE_NOOP("GroupViewer", "Score"), ""},
    {'Z', 75, QT_TRANSLATE_NOOP("GroupViewer", "Size"), QT_TRANSLATE_NOOP("GroupViewer", "Size"), ""},
    {'K', 28, "", QT_TRANSLATE_NOOP("GroupViewer", "Locked"), "lockedc"},
    {'P', 28, "", QT_TRANSLATE_NOOP("GroupViewer", "Replied"), "replied"},
    {'O', 50, "", QT_TRANSLATE_NOOP("GroupViewer", "Thread Counts"), ""},
    {'J', 50, QT_TRANSLATE_NOOP("GroupViewer", "Junk %"), QT_TRANSLATE_NOOP("GroupViewer", "Junk Probability"), ""},
    {'X', 150, QT_TRANSLATE_NOOP("GroupViewer", "Original Group"), QT_TRANSLATE_NOOP("GroupViewer", "Original Group"), ""},
    {'E', 150, QT_TRANSLATE_NOOP("GroupViewer", "Deadline"), QT_TRANSLATE_NOOP("GroupViewer", "Deadline"), ""},
    {'Y', 150, QT_TRANSLATE_NOOP("GroupViewer", "Identity"), QT_TRANSLATE_NOOP("GroupViewer", "Identity"), ""},
};

// The context must be the same "GroupViewer" as in the table's marks, or the translation is not
// found. Empty texts skip the look-up.
QString translatedColumnText(const char *text)
{
    return *text ? QCoreApplication::translate("GroupViewer", text) : QString();
}

// The match is exact, so a lower-case letter finds nothing. Rows without a letter are passed over,
// which keeps a null character from matching row 9.
int kindOfLetter(QChar letter)
{
    for (int kind = 1; kind < MessageColumnKind::Count; ++kind)
        if (columnTable[kind].letter && QLatin1Char(columnTable[kind].letter) == letter)
            return kind;
    return 0;
}

} // namespace

// A kind outside 0 to 24 gives the empty row 0, so callers need no range check of their own.
const MessageColumn &messageColumn(int kind)
{
    return columnTable[kind >= 0 && kind < MessageColumnKind::Count ? kind : 0];
}

bool isIconColumn(int kind)
{
    using namespace MessageColumnKind;
    return kind == Unread || kind == Importance || kind == Downloaded || kind == Flagged
        || kind == Attachments || kind == Locked || kind == Replied;
}

bool isRightAligned(int kind)
{
    using namespace MessageColumnKind;
    return kind == Received || kind == Sent || kind == Number || kind == Score || kind == Size
        || kind == Junk;
}

// The case carries the direction: Subject gives 'S' for ascending and 's' for descending.
char columnLetter(int kind, bool ascending)
{
    const char letter = messageColumn(kind).letter;
    if (!letter)
        return 0;
    return ascending ? letter : char(QChar::toLower(uint(letter)));
}

// The case is dropped before the look-up, so "s" and "S" both give Subject.
int columnForSortLetter(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return kindOfLetter(text.at(0).toUpper());
}

// The three output pointers may each be null. "S300" gives Subject with width 300; "F" has no
// digits, so the conversion fails and the table's 150 is used. The same happens when the digits
// overflow an int.
int parseColumnToken(const QString &token, QString *header, int *width, QPixmap *icon)
{
    // Only an upper-case letter names a column; anything else is an empty column.
    const int kind = token.isEmpty() ? 0 : kindOfLetter(token.at(0));
    const MessageColumn &column = messageColumn(kind);
    if (header)
        *header = translatedColumnText(column.header);
    if (width) {
        bool ok = false;
        const int digits = token.mid(1).toInt(&ok);
        *width = ok ? digits : column.width;
    }
    if (icon) {
        *icon = QPixmap();
        if (*column.icon)
            *icon = *getPixmap(QLatin1String(column.icon), QSize(18, 18));
    }
    return kind;
}

char columnDescription(int kind, QString *header, int *width, QString *longName)
{
    const MessageColumn &column = messageColumn(kind);
    if (header)
        *header = translatedColumnText(column.header);
    if (width)
        *width = column.width;
    if (longName)
        *longName = translatedColumnText(column.longName);
    return column.letter;
}

// "S250 F,D90" gives "S250", "F" and "D90", while digits with no letter before them are dropped.
// Letters of either case and of any script start a token; parseColumnToken later gives kind 0 to
// those the table does not have.
QStringList splitColumnString(const QString &columns)
{
    QStringList tokens;
    qsizetype i = 0;
    while (i < columns.size()) {
        if (!columns.at(i).isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < columns.size() && columns.at(end).isDigit())
            ++end;
        tokens << columns.mid(i, end - i);
        i = end;
    }
    return tokens;
}

int groupingForLetter(const QString &letter)
{
    if (letter.isEmpty())
        return MessageGrouping::None;
    switch (letter.at(0).toUpper().unicode()) {
    case 'D': return MessageGrouping::Date;
    case 'F': return MessageGrouping::Sender;
    case 'T': return MessageGrouping::Recipient;
    case 'N': return MessageGrouping::Newsgroup;
    case 'A': return MessageGrouping::Account;
    case 'G': return MessageGrouping::Group;
    default: return MessageGrouping::None;
    }
}

// The codes index the string directly, so 2 gives 'D' and 7 gives 'G'. The range check keeps out
// the two '?' places, and None and Threads give an empty string, which groupingForLetter reads
// back as None.
QString letterForGrouping(int grouping)
{
    static const char letters[] = "??DFTNAG";
    if (grouping < MessageGrouping::Date || grouping > MessageGrouping::Group)
        return QString();
    return QString(QLatin1Char(letters[grouping]));
}

// Ages below a week keep a bucket for each day. Later ones are rounded to a fixed value: 12 gives
// 7, 13 gives 14, 20 gives 21, 29 gives 30, and from 59 on the result is 60.
int dateBucket(int days)
{
    if (days < 7)
        return days;
    if (days <= 12)
        return 7;
    if (days <= 19)
        return 14;
    if (days <= 28)
        return 21;
    if (days <= 58)
        return 30;
    return 60;
}

// The cases must match the values dateBucket returns; a bucket not listed gives an empty caption.
// For 2 to 6 the weekday is counted back from now, so bucket 3 on a Thursday reads Monday.
QString dateBucketCaption(int bucket, const QDateTime &now)
{
    switch (bucket) {
    case 0: return QCoreApplication::translate("GroupViewer", "Today");
    case 1: return QCoreApplication::translate("GroupViewer", "Yesterday");
    case 2: case 3: case 4: case 5: case 6:
        return QLocale::system().toString(now.addDays(-bucket), QStringLiteral("dddd"));
    case 7: return QCoreApplication::translate("GroupViewer", "Last Week");
    case 14: return QCoreApplication::translate("GroupViewer", "Two Weeks Ago");
    case 21: return QCoreApplication::translate("GroupViewer", "This Month");
    case 30: return QCoreApplication::translate("GroupViewer", "Last Month");
    case 60: return QCoreApplication::translate("GroupViewer", "Older Than Two Months");
    default: return QString();
    }
}
