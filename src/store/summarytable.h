#pragma once

#include "store/textarena.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

class Group;
class Overview;

// What a summary takes of its message's index record.
struct SummaryRecord
{
    int number = 0;
    quint32 sentDate = 0;
    quint32 storedTime = 0;
    quint32 receivedDate = 0;
    qint32 fullLength = 0;
};

// The texts of one summary as a table keeps them: UTF-8, every rule of the cache applied
// (cut for display, list tag and reply prefixes off, the message's own id out of its
// references).
struct SummaryTextBytes
{
    QByteArrayView subject;
    QByteArrayView from;
    QByteArrayView messageId;
    QByteArrayView references;
    QByteArrayView to;
    QByteArrayView newsgroups;
};

// A group's cached summaries in columns, in ascending order of number: the numbers, dates
// and sizes in arrays of their own, the thread links as indices into them, the texts in one
// arena (the repeating ones once). A million summaries held as objects, each with its own
// strings and pointers, took over a kilobyte a message; here a message costs its columns
// and its texts' bytes. An Overview of one entry (a handle) is made only when a caller asks
// for one by pointer, and stays in step with the entry for the table's life.
class SummaryTable
{
public:
    using Index = quint32;
    static constexpr Index none = 0xffffffffu;

    explicit SummaryTable(Group *group);
    ~SummaryTable();
    SummaryTable(const SummaryTable &) = delete;
    SummaryTable &operator=(const SummaryTable &) = delete;

    Group *group() const { return owner; }
    qsizetype size() const { return qsizetype(numbers.size()); }
    bool isEmpty() const { return numbers.empty(); }
    // Room for so many entries in every column and in the Message-ID table, sized once.
    void reserve(qsizetype count);
    void clear();

    // Appends an entry; none when its number is not above every number held (a damaged
    // file repeats one: the entry made first stays) or the arena is full.
    Index append(const SummaryRecord &record, const SummaryTextBytes &texts);

    // --- Look-ups ---
    Index find(int number) const;
    bool holds(int number) const { return find(number) != none; }
    // The entry last appended with this Message-ID; none for an empty one.
    Index findId(QByteArrayView messageId) const;
    QList<int> numberList() const;

    // --- Fields ---
    int number(Index i) const { return numbers[i]; }
    quint32 sentDate(Index i) const { return sentDates[i]; }
    quint32 storedTime(Index i) const { return storedTimes[i]; }
    quint32 receivedDate(Index i) const { return receivedDates[i]; }
    qint32 fullLength(Index i) const { return sizes[i]; }
    QByteArrayView subjectBytes(Index i) const { return arena.view(subjects[i]); }
    QByteArrayView fromBytes(Index i) const { return arena.view(froms[i]); }
    QByteArrayView messageIdBytes(Index i) const { return arena.view(ids[i]); }
    QByteArrayView referencesBytes(Index i) const { return arena.view(references[i]); }
    QByteArrayView toBytes(Index i) const { return arena.view(tos[i]); }
    QByteArrayView newsgroupsBytes(Index i) const { return arena.view(newsgroupLists[i]); }
    QString subject(Index i) const { return arena.text(subjects[i]); }
    QString from(Index i) const { return arena.text(froms[i]); }
    QString messageId(Index i) const { return arena.text(ids[i]); }
    QString referencesText(Index i) const { return arena.text(references[i]); }
    QString to(Index i) const { return arena.text(tos[i]); }
    QString newsgroups(Index i) const { return arena.text(newsgroupLists[i]); }
    // -1 until the junk filter has been asked.
    int junkPercent(Index i) const { return junk[i]; }
    void setJunkPercent(Index i, int percent);

    // A refreshed Overview line and record (Group::updateOverview); the Message-ID table
    // keeps the entry under its old id.
    bool replace(Index i, const SummaryRecord &record, const SummaryTextBytes &texts);

    // --- Threads ---
    // The parent, none for a root. A root that joined the first root of its subject's run
    // has that root as parent without being among its children.
    Index parent(Index i) const { return parents[i]; }
    bool joinedBySubject(Index i) const { return (marks[i] & JoinedMark) != 0; }
    void setParent(Index child, Index parentEntry, bool bySubject = false);
    // f(child) for the entries whose parent this is, not joined by subject, in the order
    // they were attached (ascending number).
    template<typename F>
    void forEachChild(Index i, F f);
    // How many entries the open threaded and placed together; those after it joined one
    // by one (stored while the group was open).
    qsizetype openedCount() const { return opened; }
    void setOpenedCount(qsizetype count) { opened = count; }

    // --- The display order ---
    // Roots sorted by subject, then the earlier sent date, each followed by its replies
    // depth first; the entries that joined later after them, in the order they came. Made
    // on first use: a list sorted on its own keys never needs it.
    const std::vector<Index> &threadOrder();
    bool hasThreadOrder() const { return orderBuilt; }
    // An entry that joined while the group was open goes to the end.
    void appendToThreadOrder(Index i);

    // --- Handles ---
    // The Overview of the entry, made on first use with its whole thread (parents and
    // children as handles too), kept until the table goes.
    Overview *handle(Index i);
    // The entry an Overview stands for; none for one of another table or a standalone one.
    Index indexOf(const Overview *overview) const;
    bool hasHandle(Index i) const { return handles.contains(i); }

    // Memory held, for the benches, by part.
    struct HeldBytes
    {
        qint64 columns = 0; // numbers, dates, sizes, flags, text places
        qint64 threads = 0; // parents, children, the display order
        qint64 idHash = 0;
        qint64 texts = 0; // the arena's blocks
        qint64 textPool = 0;
        qint64 total() const { return columns + threads + idHash + texts + textPool; }
    };
    HeldBytes heldBytes() const;

private:
    enum : quint8 { JoinedMark = 0x1 };
    struct TextPlaces
    {
        TextRef subject = 0, from = 0, messageId = 0, references = 0, to = 0, newsgroups = 0;
    };

    // The texts into the arena, the repeating kinds through the pool; false once it is full.
    bool addTexts(const SummaryTextBytes &texts, TextPlaces &placed);

    size_t idSlotFor(QByteArrayView id, size_t hash) const;
    void insertId(Index i, size_t hash);
    void growIds(size_t capacity);
    void buildChildren();
    void fillHandle(Overview *overview, Index i) const;
    void linkHandle(Index i);
    void buildThreadOrder();

    Group *owner;
    std::vector<qint32> numbers;
    std::vector<quint32> sentDates;
    std::vector<quint32> storedTimes;
    std::vector<quint32> receivedDates;
    std::vector<qint32> sizes;
    std::vector<qint8> junk;
    std::vector<quint8> marks;
    std::vector<TextRef> subjects;
    std::vector<TextRef> froms;
    std::vector<TextRef> ids;
    std::vector<TextRef> references;
    std::vector<TextRef> tos;
    std::vector<TextRef> newsgroupLists;
    std::vector<Index> parents;
    TextArena arena;
    TextPool pool;
    // Open addressing over entries (entry + 1, 0 free), at most half full; beside each
    // slot the top byte of its id's hash.
    std::vector<quint32> idSlots;
    std::vector<quint8> idTags;
    qsizetype idCount = 0;
    size_t idSeed = 0;

    // The children of each entry: child lists side by side, each entry's from its start,
    // and those attached since in lists of their own.
    std::vector<Index> childStarts;
    std::vector<Index> childList;
    qsizetype childrenBuiltFor = 0;
    QHash<Index, std::vector<Index>> laterChildren;
    bool childrenStale = true;

    qsizetype opened = 0;
    std::vector<Index> order;
    bool orderBuilt = false;

    QHash<Index, Overview *> handles;
};

template<typename F>
void SummaryTable::forEachChild(Index i, F f)
{
    if (childrenStale)
        buildChildren();
    if (qsizetype(i) < childrenBuiltFor) {
        for (Index at = childStarts[i]; at < childStarts[i + 1]; ++at)
            f(childList[at]);
    }
    if (!laterChildren.isEmpty()) {
        const auto later = laterChildren.constFind(i);
        if (later != laterChildren.cend()) {
            for (Index child : *later)
                f(child);
        }
    }
}
