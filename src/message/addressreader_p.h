#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <utility>

// How an address list is read, the same way on raw header bytes and on decoded text: a
// quoted string and a comment are opaque, so "<", "(" and "," inside them are text, and
// the angle address is the first "<" ... ">" outside both. Kept from the program's older
// reading on purpose: a backslash escapes the next character outside quotes as well, a
// comma inside angle brackets still splits, the group syntax is not parsed, and an
// unclosed quote runs to the end of the text.
//
// Every scan is linear: a comment that never closes makes every later "(" plain text, as
// its search already ran to the end.

// Where the structure of one entry sits, as offsets into it.
struct AddressEntryLayout
{
    // The "<" and ">" of the angle address; -1 when the entry has none.
    qsizetype angleOpen = -1;
    qsizetype angleClose = -1;
    // The "(" and ")" of each outermost comment outside the angle address.
    QList<std::pair<qsizetype, qsizetype>> comments;
    // The "<" whose search for its ">" read on to the end of the entry, through comments too
    // (no ">" found, or only one inside a quote); -1 when the search stopped at its ">".
    qsizetype angleSearchFrom = -1;

    bool hasAngle() const { return angleOpen >= 0; }
};

AddressEntryLayout readAddressEntry(QStringView entry);
AddressEntryLayout readAddressEntry(QByteArrayView entry);

// The [start, end) ranges of the entries of a list, split at commas outside quoted
// strings and comments; the ranges are not trimmed and may be empty. comments, when given,
// receives in order the "(" of each comment the list reads as one. Each entry alone reads
// its comments again and may see more: a "(" the list read as quoted text, or as text past
// a comment that never closes.
QList<std::pair<qsizetype, qsizetype>> addressEntryRanges(QStringView text);
QList<std::pair<qsizetype, qsizetype>> addressEntryRanges(QByteArrayView text,
                                                          QList<qsizetype> *comments = nullptr);

// The text with its comments taken out one by one, read as an entry is: a "(" inside a
// quoted string or after a backslash is text, a comment nested in another goes with it,
// and a comment that never closes stays as it stands.
QString withoutComments(QStringView text);
