#include "store/groupopeningheads_p.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/groupopeningblocks_p.h"
#include "store/indexrecord.h"
#include "store/overview.h"
#include "store/summarythreading.h"
#include "store/summarytexts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHashFunctions>
#include <QVarLengthArray>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

namespace L = IndexRecordLayout;

// The search's arrays, one entry a number.
template <typename T>
using Column = std::vector<T, SearchBlockAllocator<T>>;

// Gives the array's memory back (assigning {} would keep it).
template <typename T>
void release(T &column)
{
    T().swap(column);
}

constexpr qint32 noParent = -1;
constexpr qint32 unknownParent = 0;
// Items of work between looks at the clock.
constexpr size_t itemsPerLook = 8192;

} // namespace

struct HeadsSpan
{
    quint32 start = 0;
    quint32 length = 0;
};

// Where in the file bytes a held message's texts lie.
struct HeadsLineFields
{
    HeadsSpan subject;
    HeadsSpan id;
    HeadsSpan references;
};

// The held messages by Message-ID: each id names the message whose line came last with it,
// as the summaries' own table has it.
class HeadsHeldIds
{
public:
    HeadsHeldIds(QByteArrayView bytes, const Column<HeadsLineFields> &fields)
        : bytes(bytes), fields(fields)
    {
    }

    void reserve(size_t count)
    {
        size_t size = 1024;
        while (size < count * 2)
            size *= 2;
        buckets.assign(size, Bucket());
    }

    void insert(qint32 number)
    {
        const QByteArrayView key = idOf(number);
        if (key.isEmpty())
            return;
        const quint32 hash = hashOf(key);
        buckets[bucketFor(key, hash)] = {number, hash};
    }

    void release() { Column<Bucket>().swap(buckets); }

    qint32 find(QByteArrayView key) const
    {
        return key.isEmpty() ? 0 : buckets[bucketFor(key, hashOf(key))].number;
    }

    QByteArrayView idOf(qint32 number) const
    {
        const HeadsSpan &id = fields[size_t(number)].id;
        return bytes.sliced(id.start, id.length);
    }

private:
    struct Bucket
    {
        qint32 number = 0;
        quint32 hash = 0;
    };

    quint32 hashOf(QByteArrayView key) const
    {
        return quint32(qHashBits(key.data(), size_t(key.size()), seed));
    }

    size_t bucketFor(QByteArrayView key, quint32 hash) const
    {
        const size_t mask = buckets.size() - 1;
        size_t at = hash & mask;
        while (buckets[at].number != 0 && (buckets[at].hash != hash || idOf(buckets[at].number) != key))
            at = (at + 1) & mask;
        return at;
    }

    QByteArrayView bytes;
    const Column<HeadsLineFields> &fields;
    Column<Bucket> buckets;
    size_t seed = QHashSeed::globalSeed();
};

namespace {

// The parent the stored numbers give (threadEntry's climb): a held message, noParent, or
// unknownParent where the references decide.
qint32 storedParentOf(qint32 number, const Column<qint32> &stored, const Column<quint8> &held)
{
    QVarLengthArray<qint32, 16> climbed;
    for (qint32 n = stored[size_t(number)]; n != unknownParent;) {
        if (n == noParent)
            return noParent;
        if (n == number || n < 0 || size_t(n) >= held.size() || climbed.contains(n))
            return unknownParent;
        if (held[size_t(n)])
            return n;
        climbed.append(n);
        n = stored[size_t(n)];
    }
    return unknownParent;
}

// The references as the summaries keep them: without the message's own id.
QByteArrayView referencesWithoutOwn(QByteArrayView references, QByteArrayView own, QByteArray &kept)
{
    if (own.isEmpty() || !references.contains(own))
        return references;
    kept.clear();
    qsizetype from = 0;
    for (qsizetype at = references.indexOf(own); at >= 0; at = references.indexOf(own, from)) {
        kept += references.sliced(from, at - from);
        from = at + own.size();
    }
    kept += references.sliced(from);
    return kept;
}

// The nearest held message the references name, from the last id backwards.
qint32 referencedParentOf(qint32 number, QByteArrayView references, const HeadsHeldIds &ids)
{
    qsizetype end = references.size();
    while (end > 0) {
        const qsizetype blank = references.first(end).lastIndexOf(' ');
        const QByteArrayView id = references.sliced(blank + 1, end - blank - 1);
        end = blank < 0 ? 0 : blank;
        const qint32 found = ids.find(id);
        if (found != 0 && found != number)
            return found;
    }
    return noParent;
}

} // namespace

struct ThreadHeadsFinder::Work
{
    enum class Phase { Records, Lines, Parents, Ids, References, Loops, Keys, Replies, Done, Failed };

    Group *group;
    QByteArrayView bytes;
    int numbersUpTo;
    SummaryRules rules;
    bool hideDeleted = false;
    Phase phase = Phase::Records;
    size_t position = 0;
    // Past the index records the search reads only the file bytes and its own arrays: it
    // runs on a helper while the window's thread goes on with the open. The list prefix's
    // hook runs on the window's thread alone, so with it the roots' subjects come back here.
    std::thread helper;
    std::atomic<bool> helperRunning{false};
    std::atomic<bool> cancelled{false};
    // The Index file itself, read on the helper, when no slot held the group's records at the
    // start: the open's own read of it goes on meanwhile.
    QFile indexFile;
    bool recordsFromFile = false;

    Column<qint32> stored;
    // 1 held, 2 held and its line found.
    Column<quint8> held;
    Column<quint32> sentDates;
    size_t heldCount = 0;
    int lastLineNumber = 0;
    Column<HeadsLineFields> fields;
    // Made only when a stored parent number leaves a reply's parent open.
    HeadsHeldIds ids{bytes, fields};
    size_t parentsOpen = 0;
    size_t rootCount = 0;
    Column<qint32> parents;
    Column<qint32> marks;
    std::vector<qint32> roots;
    std::unique_ptr<RootRuns> runs = std::make_unique<RootRuns>();
    std::vector<quint32> runHeads;
    Column<quint8> replies;
    std::vector<Head> heads;

    Work(Group *g, QByteArrayView b, int upTo, const SummaryRules &r, const QString &indexPath)
        : group(g), bytes(b), numbersUpTo(upTo), rules(r),
          hideDeleted(g->hasFlag(GroupFlag::HideDeleted)), indexFile(indexPath),
          recordsFromFile(!indexPath.isEmpty())
    {
    }
    ~Work()
    {
        cancelled.store(true, std::memory_order_relaxed);
        if (helper.joinable())
            helper.join();
    }

    bool finished() const { return phase == Phase::Done || phase == Phase::Failed; }
    // The phases a helper may run: the rest of the search, or up to the roots' subjects.
    bool helperMayRun() const
    {
        return (phase > Phase::Records || recordsFromFile) && !finished()
               && (phase != Phase::Keys || !rules.stripListPrefix);
    }
    // One piece of the current phase, up to the item given.
    void advance(size_t until);
    void runOnHelper();

    size_t span() const { return size_t(numbersUpTo) + 1; }
    void next(Phase to)
    {
        phase = to;
        position = 0;
    }
    bool fail()
    {
        next(Phase::Failed);
        return false;
    }

    // Each phase works through a number of items; false when it gave up the whole search.
    void startRecords();
    bool takeRecord(const IndexRecord &record);
    void endRecords();
    bool readRecords(size_t until);
    bool readRecordFile(size_t until);
    bool readLines(size_t until);
    bool findParents(size_t until);
    bool hashIds(size_t until);
    bool findReferencedParents(size_t until);
    bool findLoops(size_t until);
    bool keyRoots(size_t until);
    bool markReplies(size_t until);
};

void ThreadHeadsFinder::Work::startRecords()
{
    stored.assign(span(), unknownParent);
    held.assign(span(), quint8(0));
    sentDates.assign(span(), quint32(0));
}

bool ThreadHeadsFinder::Work::takeRecord(const IndexRecord &record)
{
    // A link's record lies in another group's index, read there as it is needed.
    if (record.has(IndexFlag::Link))
        return fail();
    if (record.number <= 0)
        return true;
    stored[size_t(record.number)] = record.parent;
    if (record.has(IndexFlag::Removed) || (hideDeleted && record.has(IndexFlag::Deleted)))
        return true;
    held[size_t(record.number)] = 1;
    sentDates[size_t(record.number)] = record.sentDate;
    ++heldCount;
    return true;
}

void ThreadHeadsFinder::Work::endRecords()
{
    fields.assign(span(), HeadsLineFields());
    next(Phase::Lines);
}

bool ThreadHeadsFinder::Work::readRecords(size_t until)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return fail();
    if (position == 0)
        startRecords();
    const size_t end = qMin(until, size_t(slot->records.size()));
    for (; position < end; ++position) {
        const IndexRecord &record = slot->records.at(qsizetype(position));
        if (record.number > numbersUpTo) {
            position = size_t(slot->records.size());
            break;
        }
        if (!takeRecord(record))
            return false;
    }
    if (position == size_t(slot->records.size()))
        endRecords();
    return true;
}

bool ThreadHeadsFinder::Work::readRecordFile(size_t until)
{
    if (position == 0) {
        if (!indexFile.open(QIODevice::ReadOnly) || indexFile.size() % L::Size != 0)
            return fail();
        startRecords();
    }
    const size_t count = size_t(indexFile.size() / L::Size);
    const size_t end = qMin(until, count);
    // The file read a block at a time, as the open's reader reads it, into a block reused.
    std::array<uchar, L::Size * 256> block;
    while (position < end) {
        const size_t take = qMin(end - position, block.size() / L::Size);
        const qint64 bytes = qint64(take * L::Size);
        if (indexFile.read(reinterpret_cast<char *>(block.data()), bytes) != bytes)
            return fail();
        for (size_t i = 0; i < take; ++i) {
            const IndexRecord record = IndexRecord::deserialise(block.data() + i * L::Size);
            if (record.number > numbersUpTo) {
                position = count;
                break;
            }
            if (!takeRecord(record))
                return false;
        }
        if (position < count)
            position += take;
    }
    if (position == count) {
        indexFile.close();
        endRecords();
    }
    return true;
}

bool ThreadHeadsFinder::Work::readLines(size_t until)
{
    const char *const base = bytes.data();
    const qsizetype size = bytes.size();
    const auto spanOf = [base](const char *from, const char *to) {
        return HeadsSpan{quint32(from - base), quint32(to - from)};
    };
    qsizetype at = qsizetype(position);
    // The position is a byte offset: the lines looked at are counted apart.
    const size_t stop = until - position;
    for (size_t looked = 0; at < size && looked < stop; ++looked) {
        const char *const start = base + at;
        const char *newline = static_cast<const char *>(std::memchr(start, '\n', size_t(size - at)));
        const char *const end = newline ? newline : base + size;
        at = (end - base) + 1;
        const int number = overviewLineNumber(QByteArrayView(start, end));
        if (number <= 0 || number > numbersUpTo || held[size_t(number)] != 1)
            continue;
        // The fields up to the references: number, subject, sender, Message-ID, references.
        const char *tabs[5];
        int found = 0;
        for (const char *from = start; found < 5;) {
            const char *tab = static_cast<const char *>(std::memchr(from, '\t', size_t(end - from)));
            if (!tab)
                break;
            tabs[found++] = tab;
            from = tab + 1;
        }
        // Lines out of order, or an older writer's escaped ones: the summaries read them.
        if (number < lastLineNumber || found == 0)
            return fail();
        lastLineNumber = number;
        const auto fieldEnd = [&](int k) { return k < found ? tabs[k] : end; };
        HeadsLineFields &f = fields[size_t(number)];
        f.subject = spanOf(tabs[0] + 1, fieldEnd(1));
        if (found >= 3)
            f.id = spanOf(tabs[2] + 1, fieldEnd(3));
        if (found >= 4)
            f.references = spanOf(tabs[3] + 1, fieldEnd(4));
        if (std::memchr(base + f.id.start, '\\', f.id.length)
            || std::memchr(base + f.references.start, '\\', f.references.length))
            return fail();
        held[size_t(number)] = 2;
    }
    // The position is the byte the next line starts at.
    position = size_t(at);
    if (at < size)
        return true;
    parents.assign(span(), noParent);
    next(Phase::Parents);
    return true;
}

// The parents the stored numbers give; the references decide the rest, once every held id
// is hashed.
bool ThreadHeadsFinder::Work::findParents(size_t until)
{
    QByteArray kept;
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        if (!held[position])
            continue;
        // A held message without a line: the open finds the group damaged.
        if (held[position] == 1)
            return fail();
        const qint32 number = qint32(position);
        const HeadsSpan &r = fields[position].references;
        if (r.length == 0)
            continue;
        const QByteArrayView references = referencesWithoutOwn(bytes.sliced(r.start, r.length),
                                                               ids.idOf(number), kept);
        if (references.isEmpty())
            continue;
        parents[position] = storedParentOf(number, stored, held);
        if (parents[position] == unknownParent)
            ++parentsOpen;
    }
    if (position < span())
        return true;
    release(stored);
    if (parentsOpen == 0) {
        marks.assign(span(), qint32(0));
        next(Phase::Loops);
        return true;
    }
    ids.reserve(heldCount);
    next(Phase::Ids);
    return true;
}

bool ThreadHeadsFinder::Work::hashIds(size_t until)
{
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        if (held[position])
            ids.insert(qint32(position));
    }
    if (position == span())
        next(Phase::References);
    return true;
}

bool ThreadHeadsFinder::Work::findReferencedParents(size_t until)
{
    QByteArray kept;
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        if (!held[position] || parents[position] != unknownParent)
            continue;
        const qint32 number = qint32(position);
        const HeadsSpan &r = fields[position].references;
        const QByteArrayView references = referencesWithoutOwn(bytes.sliced(r.start, r.length),
                                                               ids.idOf(number), kept);
        parents[position] = referencedParentOf(number, references, ids);
    }
    if (position == span()) {
        ids.release();
        marks.assign(span(), qint32(0));
        next(Phase::Loops);
    }
    return true;
}

// Whether the parents form a loop, which the open's threading would break somewhere.
bool ThreadHeadsFinder::Work::findLoops(size_t until)
{
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        const qint32 start = qint32(position);
        if (held[position] && parents[position] == noParent)
            ++rootCount;
        if (marks[position] != 0)
            continue;
        marks[position] = start;
        for (qint32 up = parents[position]; up > 0; up = parents[size_t(up)]) {
            if (marks[size_t(up)] == start)
                return fail();
            if (marks[size_t(up)] != 0)
                break;
            marks[size_t(up)] = start;
        }
    }
    if (position == span()) {
        release(marks);
        runs->reserve(rootCount);
        next(Phase::Keys);
    }
    return true;
}

// The roots' subjects, in the order of their lines, as the summaries are made.
bool ThreadHeadsFinder::Work::keyRoots(size_t until)
{
    const bool stripRe = rules.stripRe && !rules.stripListPrefix;
    SummaryTextBuffer buffer;
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        if (!held[position] || parents[position] != noParent)
            continue;
        const HeadsSpan &s = fields[position].subject;
        QByteArrayView subject = summarySubjectOfField(bytes.sliced(s.start, s.length), stripRe, buffer);
        QByteArray listed;
        if (rules.stripListPrefix) {
            QString text = QString::fromUtf8(subject);
            applySubjectRules(text, group, rules);
            listed = text.toUtf8();
            subject = listed;
        }
        runs->add(quint32(position), subject, sentDates[position]);
        roots.push_back(qint32(position));
        buffer.clear();
    }
    if (position == span()) {
        release(fields);
        release(sentDates);
        runHeads = runs->heads();
        runs.reset();
        replies.assign(span(), quint8(0));
        next(Phase::Replies);
    }
    return true;
}

bool ThreadHeadsFinder::Work::markReplies(size_t until)
{
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        if (held[position] && parents[position] > 0)
            replies[size_t(parents[position])] = 1;
    }
    if (position < span())
        return true;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (runHeads[i] != quint32(roots[i]))
            replies[runHeads[i]] = 1;
    }
    for (size_t i = 0; i < roots.size(); ++i) {
        if (runHeads[i] == quint32(roots[i]))
            heads.push_back({roots[i], replies[size_t(roots[i])] != 0});
    }
    release(held);
    release(parents);
    release(roots);
    release(runHeads);
    release(replies);
    next(Phase::Done);
    return true;
}

ThreadHeadsFinder::ThreadHeadsFinder(Group *group, QByteArrayView overviewBytes, int numbersUpTo,
                                     const SummaryRules &rules, const QString &indexPath)
    : work(std::make_unique<Work>(group, overviewBytes, numbersUpTo, rules, indexPath))
{
    if (numbersUpTo <= 0 || overviewBytes.size() >= qsizetype(0xFFFFFFFF))
        work->fail();
}

ThreadHeadsFinder::~ThreadHeadsFinder() = default;

void ThreadHeadsFinder::Work::advance(size_t until)
{
    switch (phase) {
    case Phase::Records:
        recordsFromFile ? readRecordFile(until) : readRecords(until);
        break;
    case Phase::Lines:
        readLines(until);
        break;
    case Phase::Parents:
        findParents(until);
        break;
    case Phase::Ids:
        hashIds(until);
        break;
    case Phase::References:
        findReferencedParents(until);
        break;
    case Phase::Loops:
        findLoops(until);
        break;
    case Phase::Keys:
        keyRoots(until);
        break;
    case Phase::Replies:
        markReplies(until);
        break;
    case Phase::Done:
    case Phase::Failed:
        break;
    }
}

void ThreadHeadsFinder::Work::runOnHelper()
{
    helperRunning.store(true, std::memory_order_relaxed);
    helper = std::thread([this] {
        while (helperMayRun() && !cancelled.load(std::memory_order_relaxed))
            advance(position + itemsPerLook);
        helperRunning.store(false, std::memory_order_release);
    });
}

bool ThreadHeadsFinder::step(const QElapsedTimer &clock, qint64 untilMilliseconds)
{
    Work &w = *work;
    if (w.helper.joinable()) {
        if (w.helperRunning.load(std::memory_order_acquire) && untilMilliseconds >= 0)
            return false;
        w.helper.join();
    }
    while (!w.finished()) {
        if (untilMilliseconds >= 0 && w.helperMayRun()) {
            w.runOnHelper();
            return false;
        }
        if (untilMilliseconds >= 0 && clock.elapsed() >= untilMilliseconds)
            return false;
        w.advance(untilMilliseconds < 0 ? ~size_t(0) / 2 : w.position + itemsPerLook);
    }
    return true;
}

bool ThreadHeadsFinder::done() const
{
    // The phase is the helper's while it runs.
    if (work->helperRunning.load(std::memory_order_acquire))
        return false;
    return work->finished();
}

bool ThreadHeadsFinder::found() const
{
    return work->phase == Work::Phase::Done;
}

const std::vector<ThreadHeadsFinder::Head> &ThreadHeadsFinder::heads() const
{
    return work->heads;
}
