#pragma once

#include "store/indexrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <span>

class Account;
class Group;

// An Overview file's bytes as the index cache holds them (groupindex.cpp).
struct OverviewFileImage;

// Where one Overview line lies in the bytes read from the file, without its LF.
struct OverviewLinePlace
{
    int number = 0;
    qsizetype start = 0;
    qsizetype length = 0;
};

// One slot of the index cache: a group's records in memory, ascending by number.
struct GroupIndex
{
    // Cache misses since the slot was last used.
    int age = 0;
    qint64 lastUse = 0;
    // The Index file must be written.
    bool dirty = false;
    bool removedSinceLoad = false;
    Group *group = nullptr;
    QList<IndexRecord> records;
    // The group's Overview file as read on demand, and where each number's line lies in it,
    // ascending by number. The bytes stay undecoded: a search reads one field of each line,
    // and a decoded string a line made the whole file's first read and its release at exit
    // cost more than the search itself.
    std::shared_ptr<const OverviewFileImage> overviewBytes;
    QList<OverviewLinePlace> overviewPlaces;
    bool overviewLinesRead = false;

    // What the Index file holds since this slot last read or wrote it: its size and how
    // many leading records of the array it mirrors. While none of those changed, a flush
    // appends the records behind them instead of rewriting the file (-1: unknown).
    qint64 fileSize = -1;
    qsizetype recordsOnDisk = 0;
    bool diskRecordsChanged = false;
};

constexpr int indexSlotCount = 16;

// The slot holding the group's index, loading it (and evicting another) when needed; null
// when the index cannot be had.
GroupIndex *indexFor(Group *group);
// Whether a slot holds the group's index now (nothing is loaded).
bool indexHeld(const Group *group);
// indexFor with the Index file's records already read (a sliced open reads them between
// turns of the event loop, starting when the group's indexWrites was writesAtStart); a slot
// loaded meanwhile is kept and the records dropped, and records the file was written over
// since are dropped for a fresh read.
GroupIndex *indexForReadAhead(Group *group, QList<IndexRecord> &&records, qint64 fileSize,
                              quint64 writesAtStart);
// Flushes the slot when forced or idle for more than 5 seconds, releasing it when idle.
// True when nothing was due.
bool flushIndex(Group *group, bool force);
// Flushes and releases the slot, then holds the group with no records and dirty set.
bool indexReset(Group *group);
// Drops the group's slot without writing (the group is going away).
void indexForget(Group *group);
// Test support: writes nothing, empties every slot.
void indexDropAllSlotsForTesting();
// The group held by each slot, for tests of the eviction.
QList<Group *> indexSlotGroups();

class IndexFileView;
// A view of the group's Index file (indexfileview.h) lent to the index cache: while no slot
// holds the group and the file was not written since, the record reads and
// indexNumbersByBin below answer from it instead of loading a slot. Null takes it back.
void indexLendView(Group *group, const IndexFileView *view);
// The group's records as a read sees them now: the lent view's, or its slot's (loaded).
std::span<const IndexRecord> indexRecordsNow(Group *group);

// The live record of the number, following a link to its target; null when there is none.
// Valid until the next index call.
const IndexRecord *indexRecord(Group *group, int number, bool followLinks = true);
// This group's own record of the number, Removed or not, links not followed.
const IndexRecord *indexRawRecord(Group *group, int number);
bool indexAppend(Group *group, const IndexRecord &record);
// Takes back the record just appended, for a store that failed after it; false unless the
// slot's last record has the number and is not yet in the Index file.
bool indexDropAppended(Group *group, int number);
bool indexRemove(Group *group, int number);
bool indexReplaceRecord(Group *group, const IndexRecord &record);

// The number of the position-th live record (1-based), 0 when out of range.
int indexNumberAt(Group *group, int position);
bool indexSummary(Group *group, int *first, int *last, int *count, int *unread, int *flagged);
// Whether the live records run from first to last and number count; with upTo not
// negative, only the records numbered up to it count.
bool indexMatches(Group *group, int first, int last, int count, int upTo = -1);
QList<int> indexNumbers(Group *group);
QList<int> indexNumbersByBin(Group *group, const Account *account);
QMap<int, int> indexNumberMap(Group *group, const Account *account);
qint64 indexBinBytes(Group *group, int bin, bool liveOnly);
qint64 indexBinFullBytes(Group *group, int bin);
// The message's Overview line as the file holds it (of a number on several lines, the
// last); empty when there is none. reload reads the file afresh.
QString indexOverviewLine(Group *group, int number, bool reload);
// The same line's bytes, valid until the next call that reads or changes the group's index.
QByteArrayView indexOverviewLineBytes(Group *group, int number, bool reload);
// The line bytes of each number of numbers in turn, as indexOverviewLineBytes gives them
// (empty where there is none), with the slot found once for the run: a search passing
// over every line of a large group spent more on finding the slot again for each line than
// on testing the line. visit returns false to stop; it must not call the index.
void indexVisitOverviewLines(Group *group, QList<int>::const_iterator from, QList<int>::const_iterator to,
                             bool reload, const std::function<bool(int number, QByteArrayView line)> &visit);
bool indexRewriteOverview(Group *group, const QString &replacement);
QList<int> indexAncestors(Group *group, int number);
QList<int> indexSiblings(Group *group, int number);
QList<int> indexChildren(Group *group, int number);
// Pairs the records with the Overview lines and gives duplicate numbers new ones above
// highestNumber. named, when given, runs parallel to the records: of a number held twice,
// a record the index named before the repair keeps it and only the others move.
bool indexRenumber(Group *group, const QList<bool> &named = {});

// Flag getters; false (true for the two marked) without index or record.
bool indexIsRead(Group *group, int number);
bool indexIsReplied(Group *group, int number);
bool indexIsFlagged(Group *group, int number);
bool indexIsLocked(Group *group, int number);
bool indexIsJunk(Group *group, int number);
bool indexIsLearned(Group *group, int number);
bool indexDealtWith(Group *group, int number);
bool indexLockedUnread(Group *group, int number);
bool indexSyncPending(Group *group, int number);
bool indexIsHeaderOnly(Group *group, int number);
bool indexHasAttachments(Group *group, int number);
bool indexIsHighImportance(Group *group, int number);
bool indexIsLowImportance(Group *group, int number);
bool indexNoSentCopy(Group *group, int number);      // true by default
bool indexReceiptHandled(Group *group, int number);  // true by default
// True when Removed or, unless removedOnly, Deleted; true without record.
bool indexIsDeleted(Group *group, int number, bool removedOnly);

quint32 indexStoredTime(Group *group, int number);
quint32 indexDeadline(Group *group, int number);
int indexColour(Group *group, int number);
int indexParent(Group *group, int number);
int indexBin(Group *group, int number);
int indexScore(Group *group, int number);
int indexAccountId(Group *group, int number);
Group *indexOriginalGroup(Group *group, int number);

bool indexSetRead(Group *group, int number, bool value, bool markSync = false);
bool indexSetReplied(Group *group, int number, bool value, bool markSync = false);
bool indexSetFlagged(Group *group, int number, bool value, bool markSync = false);
bool indexSetJunk(Group *group, int number, bool value, bool markSync = false);
bool indexSetDeleted(Group *group, int number, bool value, bool markSync = false);
bool indexSetLocked(Group *group, int number, bool value);
bool indexSetLockedUnread(Group *group, int number, bool value);
bool indexSetLearned(Group *group, int number, bool value);
bool indexSetDealtWith(Group *group, int number, bool value);
bool indexSetSyncPending(Group *group, int number, bool value);
bool indexSetReceiptHandled(Group *group, int number, bool value);
bool indexSetParent(Group *group, int number, int parent);
bool indexSetScore(Group *group, int number, int score);
bool indexSetColour(Group *group, int number, int colour);
bool indexSetDeadline(Group *group, int number, quint32 deadline);
bool indexSetOriginalGroup(Group *group, int number, const Group *original);
bool indexSetAccountId(Group *group, int number, int accountId);
