/*
 * Keeps summaries as parallel arrays in which one index stands for the same message throughout, so
 * an append must lengthen every column by one. The texts go into the arena first, the repeating
 * kinds by way of the pool, and the columns hold the places they got. A hash leads from a
 * Message-ID to its entry. Threads are stored as each child's parent; lists of children are built
 * from that when first walked, and again once an early child has moved. Overview objects are made
 * a thread at a time on request, and replace() and setParent() keep those that exist up to date.
 */
#include "store/summarytable.h"

#include "store/overview.h"
#include "toolkit/platform/hugepages.h"

#include <QHashFunctions>

#include <algorithm>
#include <utility>

namespace {

constexpr size_t smallestSummaryIdSlots = 16;

// The smallest power of two, from 16 up, that is at most half full with one id more than count: 7
// give 16, but 8 give 32, as 9 * 2 is above 16. The probes need a power of two because they wrap
// with a mask.
size_t summaryIdSlotsFor(qsizetype count)
{
    size_t capacity = smallestSummaryIdSlots;
    while (size_t(count + 1) * 2 > capacity)
        capacity *= 2;
    return capacity;
}

// A byte of the hash beside each slot: a probe that meets another id's slot mostly learns
// so without reading that id's entry and text, two reads far apart in memory.
quint8 idTagOf(size_t hash)
{
    // The low bits of the hash pick the slot, so the top byte still tells apart ids that landed
    // close together.
    return quint8(hash >> (8 * sizeof(size_t) - 8));
}

QDateTime secondsToDate(quint32 seconds)
{
    // 0 gives the start of 1970, which is a valid date and not a null one.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

template<typename T>
qint64 vectorBytes(const std::vector<T> &v)
{
    // Counts the capacity, so room reserved but not filled is included.
    return qint64(v.capacity() * sizeof(T));
}

} // namespace

// pool works on arena, which is declared before it and so is built first and destroyed last. The
// seed is taken once: an id must hash the same way for as long as its slot is in use.
SummaryTable::SummaryTable(Group *group)
    : owner(group), pool(&arena), idSlots(smallestSummaryIdSlots, 0),
      idTags(smallestSummaryIdSlots, 0), idSeed(QHashSeed::globalSeed())
{
}

SummaryTable::~SummaryTable()
{
    // The table owns the handles, so a pointer got from handle() is good until this or clear().
    qDeleteAll(handles);
}

void SummaryTable::clear()
{
    qDeleteAll(handles);
    handles.clear();
    for (auto *column : {&numbers, &sizes})
        *column = {};
    for (auto *column : {&sentDates, &storedTimes, &receivedDates})
        *column = {};
    for (auto *column : {&subjects, &froms, &ids, &references, &tos, &newsgroupLists})
        *column = {};
    junk = {};
    marks = {};
    parents = {};
    arena.clear();
    pool.clear();
    // Back to free slots: one left over would name an entry whose columns are gone.
    idSlots.assign(smallestSummaryIdSlots, 0);
    idTags.assign(smallestSummaryIdSlots, 0);
    idCount = 0;
    childStarts = {};
    childList = {};
    childrenBuiltFor = 0;
    laterChildren.clear();
    childrenStale = true;
    opened = 0;
    order = {};
    orderBuilt = false;
}

void SummaryTable::reserve(qsizetype count)
{
    // A million entries' columns are megabytes each of fresh memory, whose first touch
    // page by page costs more than filling them on a virtual machine.
    const size_t n = size_t(count);
    for (auto *column : {&numbers, &sizes})
        reserveWithHugePages(*column, n);
    for (auto *column : {&sentDates, &storedTimes, &receivedDates})
        reserveWithHugePages(*column, n);
    for (auto *column : {&subjects, &froms, &ids, &references, &tos, &newsgroupLists})
        reserveWithHugePages(*column, n);
    reserveWithHugePages(junk, n);
    reserveWithHugePages(marks, n);
    reserveWithHugePages(parents, n);
    // Sized for count ids, so that appending that many does not have to hash the earlier ones
    // again.
    if (summaryIdSlotsFor(count) > idSlots.size())
        growIds(summaryIdSlotsFor(count));
    // Senders, recipients and subjects repeat: a fraction of the messages is a fair guess
    // of how many distinct ones come.
    pool.reserve(count / 4);
    // The texts kept come to about 30 bytes a message (ids, references, the distinct
    // repeating ones); room beyond what is used is never touched.
    arena.reserve(count * 48);
}

// One text that finds no room does not stop the rest, but it makes the result false, and append()
// and replace() then use none of the places.
bool SummaryTable::addTexts(const SummaryTextBytes &texts, TextPlaces &placed)
{
    bool ok = true;
    const auto pooled = [this, &ok](QByteArrayView text, TextPool::Kind kind) {
        bool each = true;
        const TextRef ref = pool.add(text, kind, &each);
        ok = ok && each;
        return ref;
    };
    const auto kept = [this, &ok](QByteArrayView text) {
        bool each = true;
        const TextRef ref = arena.add(text, &each);
        ok = ok && each;
        return ref;
    };
    placed.subject = pooled(texts.subject, TextPool::Subject);
    placed.from = pooled(texts.from, TextPool::Sender);
    placed.messageId = kept(texts.messageId);
    placed.references = kept(texts.references);
    placed.to = pooled(texts.to, TextPool::Recipients);
    placed.newsgroups = pooled(texts.newsgroups, TextPool::Newsgroups);
    return ok;
}

SummaryTable::Index SummaryTable::append(const SummaryRecord &record, const SummaryTextBytes &texts)
{
    // find() searches by order, so numbers must rise: after 12, a second 12 or an 11 is refused.
    if (!numbers.empty() && record.number <= numbers.back())
        return none;
    // The id slots hold entry + 1 and none stands for no entry, so the highest index given out is
    // 0xfffffffd.
    if (qsizetype(numbers.size()) >= qsizetype(none) - 1)
        return none;
    // Done before any column grows: a full arena must leave them all the same length.
    TextPlaces placed;
    if (!addTexts(texts, placed))
        return none;
    const Index i = Index(numbers.size());
    numbers.push_back(record.number);
    sentDates.push_back(record.sentDate);
    storedTimes.push_back(record.storedTime);
    receivedDates.push_back(record.receivedDate);
    sizes.push_back(record.fullLength);
    junk.push_back(-1);
    marks.push_back(0);
    subjects.push_back(placed.subject);
    froms.push_back(placed.from);
    ids.push_back(placed.messageId);
    references.push_back(placed.references);
    tos.push_back(placed.to);
    newsgroupLists.push_back(placed.newsgroups);
    // Starts as a root. Child lists built earlier stay good, since entries past childrenBuiltFor
    // have their children in laterChildren.
    parents.push_back(none);
    // Messages without an id are left out, or they would all share one slot. This comes after ids
    // has grown because insertId() reads the text back through it.
    if (!texts.messageId.isEmpty())
        insertId(i, qHashBits(texts.messageId.data(), size_t(texts.messageId.size()), idSeed));
    return i;
}

bool SummaryTable::replace(Index i, const SummaryRecord &record, const SummaryTextBytes &texts)
{
    // Placed first, so a full arena leaves the entry as it was. The number, junk percent and
    // thread links are not touched by a replacement.
    TextPlaces placed;
    if (!addTexts(texts, placed))
        return false;
    subjects[i] = placed.subject;
    froms[i] = placed.from;
    ids[i] = placed.messageId;
    references[i] = placed.references;
    tos[i] = placed.to;
    newsgroupLists[i] = placed.newsgroups;
    sentDates[i] = record.sentDate;
    storedTimes[i] = record.storedTime;
    receivedDates[i] = record.receivedDate;
    sizes[i] = record.fullLength;
    if (Overview *h = handles.value(i))
        fillHandle(h, i);
    return true;
}

void SummaryTable::setJunkPercent(Index i, int percent)
{
    // Held between -1 and 100, which fits the column's signed byte.
    junk[i] = qint8(qBound(-1, percent, 100));
    if (Overview *h = handles.value(i))
        h->junkPercent = percent;
}

SummaryTable::Index SummaryTable::find(int number) const
{
    if (numbers.empty() || number < numbers.front() || number > numbers.back())
        return none;
    // Numbers rise by at least one an entry, so number n sits no further in than n minus
    // the first number, and in a run without gaps exactly there.
    const qint64 bound = qint64(number) - numbers.front();
    if (bound < qint64(numbers.size()) && numbers[size_t(bound)] == number)
        return Index(bound);
    // Gaps only move an entry nearer the front, so the search can stop after position bound. With
    // 5, 8, 9, 10, number 8 has bound 3, where 10 sits, and is found at 1 among the first four.
    const auto end = bound < qint64(numbers.size()) ? numbers.cbegin() + bound + 1 : numbers.cend();
    const auto at = std::lower_bound(numbers.cbegin(), end, number);
    return at != end && *at == number ? Index(at - numbers.cbegin()) : none;
}

QList<int> SummaryTable::numberList() const
{
    return QList<int>(numbers.cbegin(), numbers.cend());
}

// Gives the slot that holds this id or, when there is none, the free slot where it would go. The
// walk goes on slot by slot and wraps at the end; it stops because insertId() keeps at least half
// the slots free.
size_t SummaryTable::idSlotFor(QByteArrayView id, size_t hash) const
{
    const size_t mask = idSlots.size() - 1;
    const quint8 tag = idTagOf(hash);
    size_t at = hash & mask;
    while (idSlots[at] != 0 && (idTags[at] != tag || arena.view(ids[idSlots[at] - 1]) != id))
        at = (at + 1) & mask;
    return at;
}

void SummaryTable::insertId(Index i, size_t hash)
{
    // Grown before the probe, since a slot's position depends on the table's size. With 16 slots,
    // 8 ids fit and the next insertion doubles them.
    if (size_t(idCount + 1) * 2 > idSlots.size())
        growIds(idSlots.size() * 2);
    const size_t at = idSlotFor(arena.view(ids[i]), hash);
    if (idSlots[at] == 0)
        ++idCount;
    // Each Message-ID names the entry appended last with it.
    idSlots[at] = i + 1;
    idTags[at] = idTagOf(hash);
}

// The capacity must be a power of two. Only a byte of each hash was kept, so every id is hashed
// again from its text, with the same seed, to find its new slot.
void SummaryTable::growIds(size_t capacity)
{
    std::vector<quint32> grown;
    reserveWithHugePages(grown, capacity);
    grown.assign(capacity, 0);
    std::vector<quint32> old = std::exchange(idSlots, std::move(grown));
    std::vector<quint8> tags;
    reserveWithHugePages(tags, capacity);
    tags.assign(capacity, 0);
    idTags = std::move(tags);
    const size_t mask = capacity - 1;
    for (quint32 slot : old) {
        if (slot == 0)
            continue;
        const QByteArrayView id = arena.view(ids[slot - 1]);
        const size_t hash = qHashBits(id.data(), size_t(id.size()), idSeed);
        size_t at = hash & mask;
        while (idSlots[at] != 0)
            at = (at + 1) & mask;
        idSlots[at] = slot;
        idTags[at] = idTagOf(hash);
    }
}

SummaryTable::Index SummaryTable::findId(QByteArrayView messageId) const
{
    if (messageId.isEmpty() || idCount == 0)
        return none;
    const size_t at = idSlotFor(messageId, qHashBits(messageId.data(), size_t(messageId.size()), idSeed));
    // Slots hold entry + 1, so 0 means the probe ended without finding the id.
    return idSlots[at] == 0 ? none : idSlots[at] - 1;
}

// Gives an entry a new parent, or makes it a root with none. The parent and mark are changed
// first, because handle() further down reads them to make and link the objects.
void SummaryTable::setParent(Index child, Index parentEntry, bool bySubject)
{
    const Index old = parents[child];
    const bool wasJoined = joinedBySubject(child);
    if (old == parentEntry && wasJoined == bySubject)
        return;
    parents[child] = parentEntry;
    marks[child] = quint8(bySubject ? (marks[child] | JoinedMark) : (marks[child] & ~JoinedMark));
    // Until the child lists are first built (the open threads every entry here), and
    // whenever they are to be built again anyway, the parents alone say it all: lists of
    // later children kept meanwhile cost a hash node and a block a parent for nothing.
    if (childrenStale || qsizetype(child) < childrenBuiltFor) {
        // The lists stand side by side in one array, so one child cannot be moved cheaply; the
        // next walk builds them all anew. With lists built for 100 entries, moving entry 40 comes
        // here, while entry 100 goes to laterChildren.
        childrenStale = true;
    } else {
        // An entry joined by subject was in no child list, so there is nothing to take out.
        if (old != none && !wasJoined) {
            auto later = laterChildren.find(old);
            if (later != laterChildren.end()) {
                later->erase(std::remove(later->begin(), later->end(), child), later->end());
                if (later->empty())
                    laterChildren.erase(later);
            }
        }
        if (parentEntry != none && !bySubject)
            laterChildren[parentEntry].push_back(child);
    }
    if (handles.isEmpty())
        return;
    // Handles stay in step: a thread that has one has them all.
    Overview *mine = handles.value(child);
    if (old != none && !wasJoined && mine) {
        if (Overview *before = handles.value(old))
            before->children.removeAll(mine);
    }
    // A child without a handle needs one only when its new parent has one and must list it.
    if (!mine && (parentEntry == none || bySubject || !handles.contains(parentEntry)))
        return;
    mine = handle(child);
    mine->parent = parentEntry == none ? nullptr : handle(parentEntry);
    // A parent whose handle existed before does not know the child yet. One made just now by
    // handle() has already listed it, hence the test.
    if (mine->parent && !bySubject && !mine->parent->children.contains(mine))
        mine->parent->children.append(mine);
}

// Counts the children of each entry, turns the counts into starts, then fills the lists. For
// parents none, 0, 0, 1 the starts become 0, 2, 3, 3, 3 and the list 1, 2, 3: entry 0 has children
// 1 and 2, entry 1 has child 3, the others none.
void SummaryTable::buildChildren()
{
    const size_t n = numbers.size();
    childStarts.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        if (parents[i] != none && !(marks[i] & JoinedMark))
            ++childStarts[parents[i] + 1];
    }
    for (size_t i = 0; i < n; ++i)
        childStarts[i + 1] += childStarts[i];
    childList.assign(childStarts[n], 0);
    // Where the next child of each entry goes; childStarts itself must stay as it is for the
    // walks.
    std::vector<Index> next(childStarts.cbegin(), childStarts.cend() - 1);
    // In ascending order of entry: each list in the order its children were attached.
    for (size_t i = 0; i < n; ++i) {
        if (parents[i] != none && !(marks[i] & JoinedMark))
            childList[next[parents[i]]++] = Index(i);
    }
    childrenBuiltFor = qsizetype(n);
    laterChildren.clear();
    childrenStale = false;
}

// Copies the fields but not the links, so replace() can use it on a handle that is already part of
// a thread.
void SummaryTable::fillHandle(Overview *overview, Index i) const
{
    overview->messageId = messageId(i);
    overview->subject = subject(i);
    overview->from = from(i);
    overview->references = referencesText(i);
    overview->to = to(i);
    overview->newsgroups = newsgroups(i);
    overview->sent = secondsToDate(sentDates[i]);
    overview->stored = secondsToDate(storedTimes[i]);
    overview->received = secondsToDate(receivedDates[i]);
    overview->size = sizes[i];
    overview->junkPercent = junk[i];
}

Overview *SummaryTable::handle(Index i)
{
    if (Overview *found = handles.value(i))
        return found;
    // The thread's entries without a handle: up through the parents, down through the
    // children, so that every handle's parent and children are handles too.
    std::vector<Index> made;
    // A stack of its own instead of recursion, so a very long reply chain cannot use up the
    // thread's stack.
    std::vector<Index> pending{i};
    while (!pending.empty()) {
        const Index at = pending.back();
        pending.pop_back();
        // Parent and child each push the other, so without this test the walk would not end.
        if (handles.contains(at))
            continue;
        auto *overview = new Overview(owner, numbers[at], QString(), QString());
        overview->summaryTable = this;
        overview->tableEntry = at;
        fillHandle(overview, at);
        handles.insert(at, overview);
        made.push_back(at);
        // Upwards this also follows a join by subject, but downwards such entries are not listed.
        // If 2 joined root 0 by subject, asking for 2 makes 0 as well, while asking for 0 leaves 2
        // without a handle.
        if (parents[at] != none)
            pending.push_back(parents[at]);
        forEachChild(at, [&pending](Index child) { pending.push_back(child); });
    }
    // Linked only once they are all made, since linkHandle() looks up parent and children and
    // would find null for one still to come.
    for (Index at : made)
        linkHandle(at);
    return handles.value(i);
}

void SummaryTable::linkHandle(Index i)
{
    Overview *overview = handles.value(i);
    overview->parent = parents[i] == none ? nullptr : handles.value(parents[i]);
    overview->children.clear();
    forEachChild(i, [this, overview](Index child) { overview->children.append(handles.value(child)); });
}

SummaryTable::Index SummaryTable::indexOf(const Overview *overview) const
{
    // An Overview of another table may carry the same entry number, so its table is compared
    // before the number is used.
    if (!overview || overview->summaryTable != this || overview->tableEntry >= numbers.size())
        return none;
    return overview->tableEntry;
}

void SummaryTable::appendToThreadOrder(Index i)
{
    // Before the order is first made there is nothing to extend.
    if (orderBuilt)
        order.push_back(i);
}

SummaryTable::HeldBytes SummaryTable::heldBytes() const
{
    HeldBytes held;
    held.columns = vectorBytes(numbers) + vectorBytes(sentDates) + vectorBytes(storedTimes)
                   + vectorBytes(receivedDates) + vectorBytes(sizes) + vectorBytes(junk)
                   + vectorBytes(marks) + vectorBytes(subjects) + vectorBytes(froms)
                   + vectorBytes(ids) + vectorBytes(references) + vectorBytes(tos)
                   + vectorBytes(newsgroupLists);
    held.threads = vectorBytes(parents) + vectorBytes(childStarts) + vectorBytes(childList)
                   + vectorBytes(order);
    held.idHash = vectorBytes(idSlots) + vectorBytes(idTags);
    held.texts = arena.heldBytes();
    // Reckoned at 8 bytes a slot. The hashes behind laterChildren and handles, and the Overview
    // objects, are not part of the sum.
    held.textPool = qint64(pool.slotCount()) * 8;
    return held;
}
