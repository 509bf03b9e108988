#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// The column kinds of a message list: an index into a fixed table of 25 rows, each with its
// letter in the group's column and sort strings. Rows 0 and 9 have no letter.
namespace MessageColumnKind {
enum : int {
    None = 0,
    Unread = 1,
    Subject = 2,
    Received = 3,
    Sent = 4,
    From = 5,
    To = 6,
    Newsgroups = 7,
    Number = 8,
    GroupColumn = 10,
    Importance = 11,
    Downloaded = 12,
    Flagged = 13,
    Attachments = 14,
    AccountColumn = 15,
    Score = 16,
    Size = 17,
    Locked = 18,
    Replied = 19,
    ThreadCounts = 20,
    Junk = 21,
    OriginalGroup = 22,
    Deadline = 23,
    IdentityColumn = 24,
    Count = 25
};
}

struct MessageColumn
{
    char letter;       // 0 for none
    int width;         // default, pixels
    const char *header; // untranslated; empty for icon columns
    const char *longName;
    const char *icon;  // empty when the column shows text
};

const MessageColumn &messageColumn(int kind);
bool isIconColumn(int kind);
bool isRightAligned(int kind);

// The letter of a kind, upper case for ascending; 0 for a kind without one.
char columnLetter(int kind, bool ascending);
// The kind named by the first character of text in either case, rows 1 to 24; 0 when none.
int columnForSortLetter(const QString &text);
// The kind of one token ("S150", "F"), with its translated header, width (the digits, else
// the table's) and, for icon columns, the 18 x 18 picture. An unknown letter gives kind 0.
int parseColumnToken(const QString &token, QString *header, int *width, QPixmap *icon);
// The upper-case letter of a kind, with its header, default width and long name.
char columnDescription(int kind, QString *header, int *width, QString *longName);
// The tokens of a column string: characters that are not letters are skipped; a token is
// one letter and the digits that follow it.
QStringList splitColumnString(const QString &columns);

// MessageGrouping codes: 0 none, 2 date, 3 sender, 4 recipient, 5 newsgroup, 6 account,
// 7 group.
namespace MessageGrouping {
enum : int { None = 0, Threads = 1, Date = 2, Sender = 3, Recipient = 4, Newsgroup = 5,
             Account = 6, Group = 7 };
}
int groupingForLetter(const QString &letter);
QString letterForGrouping(int grouping);

// Days from a received date to now made into the date grouping's buckets; negative days stay
// negative (a date in the future).
int dateBucket(int days);
// The header caption of a bucket; the weekday names are those of now minus the days.
QString dateBucketCaption(int bucket, const class QDateTime &now);
