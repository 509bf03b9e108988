#pragma once

#include "store/textsegment.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class Group;
class QFile;

// A group's text index: the grams (textgrams.h) of each message's searched texts, kept in
// segment files ("TextIndex.<n>", textsegment.h) beside the group's files, so that a search
// can pass over the messages that cannot hold what it looks for. It is a cache: every
// message it does not know as it is stored now (not yet indexed, replaced, moved by a
// compaction, renumbered) is left to the search's matcher, and a missing or damaged file
// only costs time until the background pass has taken the messages' grams again.
//
// The store's own thread gathers the messages' bytes in slices of a few milliseconds (those
// the store path hands over, or read back from the bins); a worker thread decodes their
// texts, takes the grams and writes, merges and relocates the segments, which are only put
// in place (renamed) between slices.

// What a search reads of the index at its start in a group.
class TextIndexSnapshot
{
public:
    ~TextIndexSnapshot();
    // The messages whose grams of one field hold every key (valueGrams of a clause value),
    // numbers up to the snapshot's limit.
    MessageBits holdingAll(const std::vector<quint32> &keys) const;
    // True when the snapshot's grams of the message are those of the message as stored now.
    bool knows(Group *group, int number) const;
    // How many of numbers from from on (at most most) are in turn not in leftIn and known:
    // the run a search passes over. The group's records are found once for the run rather
    // than through the index cache for each number.
    qsizetype knownRun(Group *group, const QList<int> &numbers, qsizetype from, qsizetype most,
                       const MessageBits &leftIn) const;
    int limit() const { return highest; }

private:
    friend std::unique_ptr<TextIndexSnapshot> openTextIndex(Group *group, bool askForMissing);
    TextIndexSnapshot() = default;
    // Whether a live message of the group is not known.
    bool unknownMessages(Group *group) const;
    bool knowsRecord(const IndexRecord &record) const;

    int highest = 0;
    Group *owner = nullptr;
    std::vector<std::unique_ptr<QFile>> files;
    std::vector<std::unique_ptr<TextSegment>> segments;
    // The newest entry of each indexed number, ascending (the one segment's own entries, or
    // those of several gathered in ownNewest), and where the last look-up found its number.
    std::span<const TextEntry> newest;
    std::vector<TextEntry> ownNewest;
    mutable size_t hint = 0;
    // Where knownRun last found a record among the group's.
    mutable qsizetype recordHint = 0;
};

// The group's index as its files hold it now; null when it has no usable segment. Damaged
// segments are removed; with askForMissing, the messages the snapshot does not know are
// asked to be indexed in the background.
std::unique_ptr<TextIndexSnapshot> openTextIndex(Group *group, bool askForMissing = true);

// The store's operations tell the index what they did, one call each.
// A message was stored under number with these bytes (the record names its place).
void textIndexMessageStored(Group *group, int number, const QByteArray &raw);
// The group was emptied or is to be deleted: its numbers start again, its index goes.
void textIndexGroupEmptied(Group *group);
// The repair rebuilt the group's index from the bins: numbers may have changed.
void textIndexGroupRepaired(Group *group);
// The group object goes (its files stay): its waiting work is dropped, its running job
// waited for.
void textIndexGroupGone(Group *group);
// Held around a compaction of the group's bins: the messages the index knew before keep
// their grams at their new places afterwards.
class TextIndexCompaction
{
public:
    explicit TextIndexCompaction(Group *group);
    ~TextIndexCompaction();
    void succeeded() { ok = true; }

private:
    // A group deleted while its compaction serves the window's events is not touched again.
    QPointer<Group> group;
    std::vector<qint32> known;
    bool ok = false;
};

// The files of the group's index (for tests, benches and the disk-usage figures).
QStringList textIndexFiles(const Group *group);

// Runs the background work (grams, segment writes, merges) to its end; tests and benches.
void settleTextIndexing();
// At quit: the messages staged for their segments are written now, nothing more is started.
void writeStagedTextIndex();
// What a kill leaves behind: the staged and waiting messages are lost, running work is
// thrown away. For tests.
void abandonTextIndexing();
// Off: stores, emptyings and repairs leave the index alone and nothing runs in the
// background (the search still reads what files there are). On by default.
void setTextIndexingEnabled(bool enabled);
bool textIndexingEnabled();
