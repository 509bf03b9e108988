#include "store/groupopeningheads.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/indexrecord.h"
#include "store/overview.h"
#include "store/summarythreading.h"
#include "store/summarytexts.h"

#include <QElapsedTimer>
#include <QHashFunctions>
#include <QVarLengthArray>

namespace {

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
    HeadsHeldIds(QByteArrayView bytes, const std::vector<HeadsLineFields> &fields) : bytes(bytes), fields(fields) {}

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

    quint32 hashOf(QByteArrayView key) const { return quint32(qHashBits(key.data(), size_t(key.size()), seed)); }

    size_t bucketFor(QByteArrayView key, quint32 hash) const
    {
        const size_t mask = buckets.size() - 1;
        size_t at = hash & mask;
        while (buckets[at].number != 0 && (buckets[at].hash != hash || idOf(buckets[at].number) != key))
            at = (at + 1) & mask;
        return at;
    }

    QByteArrayView bytes;
    const std::vector<HeadsLineFields> &fields;
    std::vector<Bucket> buckets;
    size_t seed = QHashSeed::globalSeed();
};

namespace {

// The parent the stored numbers give (threadEntry's climb): a held message, noParent, or
// unknownParent where the references decide.
qint32 storedParentOf(qint32 number, const std::vector<qint32> &stored, const std::vector<quint8> &held)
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
    enum class Phase { Records, Lines, Ids, Parents, Loops, Keys, Replies, Done, Failed };

    Group *group;
    QByteArrayView bytes;
    int numbersUpTo;
    SummaryRules rules;
    Phase phase = Phase::Records;
    size_t position = 0;

    std::vector<qint32> stored;
    // 1 held, 2 held and its line found.
    std::vector<quint8> held;
    std::vector<quint32> sentDates;
    size_t heldCount = 0;
    int lastLineNumber = 0;
    std::vector<HeadsLineFields> fields;
    HeadsHeldIds ids{bytes, fields};
    std::vector<qint32> parents;
    std::vector<qint32> marks;
    std::vector<qint32> roots;
    std::unique_ptr<RootRuns> runs = std::make_unique<RootRuns>();
    std::vector<quint32> runHeads;
    std::vector<quint8> replies;
    std::vector<Head> heads;

    Work(Group *g, QByteArrayView b, int upTo, const SummaryRules &r)
        : group(g), bytes(b), numbersUpTo(upTo), rules(r)
    {
    }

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
    bool readRecords(size_t until);
    bool readLines(size_t until);
    bool hashIds(size_t until);
    bool findParents(size_t until);
    bool findLoops(size_t until);
    bool keyRoots(size_t until);
    bool markReplies(size_t until);
};

bool ThreadHeadsFinder::Work::readRecords(size_t until)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return fail();
    if (position == 0) {
        stored.assign(span(), unknownParent);
        held.assign(span(), 0);
        sentDates.assign(span(), 0);
    }
    const bool hideDeleted = group->hasFlag(GroupFlag::HideDeleted);
    const size_t end = qMin(until, size_t(slot->records.size()));
    for (; position < end; ++position) {
        const IndexRecord &record = slot->records.at(qsizetype(position));
        if (record.number > numbersUpTo) {
            position = size_t(slot->records.size());
            break;
        }
        // A link's record lies in another group's index, read there as it is needed.
        if (record.has(IndexFlag::Link))
            return fail();
        if (record.number <= 0)
            continue;
        stored[size_t(record.number)] = record.parent;
        if (record.has(IndexFlag::Removed) || (hideDeleted && record.has(IndexFlag::Deleted)))
            continue;
        held[size_t(record.number)] = 1;
        sentDates[size_t(record.number)] = record.sentDate;
        ++heldCount;
    }
    if (position == size_t(slot->records.size())) {
        fields.resize(span());
        next(Phase::Lines);
    }
    return true;
}

bool ThreadHeadsFinder::Work::readLines(size_t until)
{
    const auto spanOf = [this](QByteArrayView field) {
        return HeadsSpan{quint32(field.data() - bytes.data()), quint32(field.size())};
    };
    qsizetype at = qsizetype(position == 0 ? 0 : position);
    // The position is a byte offset: the lines looked at are counted apart.
    const size_t stop = until - position;
    for (size_t looked = 0; at < bytes.size() && looked < stop; ++looked) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(at, end - at);
        at = end + 1;
        const int number = overviewLineNumber(line);
        if (number <= 0 || number > numbersUpTo || held[size_t(number)] != 1)
            continue;
        // Lines out of order, or an older writer's escaped ones: the summaries read them.
        if (number < lastLineNumber || !line.contains('\t'))
            return fail();
        lastLineNumber = number;
        QByteArrayView split[overviewLineFieldCount];
        const int count = splitOverviewLineFields(line, split);
        if ((count >= 4 && split[3].contains('\\')) || (count >= 5 && split[4].contains('\\')))
            return fail();
        HeadsLineFields &f = fields[size_t(number)];
        if (count >= 2)
            f.subject = spanOf(split[1]);
        if (count >= 4)
            f.id = spanOf(split[3]);
        if (count >= 5)
            f.references = spanOf(split[4]);
        held[size_t(number)] = 2;
    }
    // The position is the byte the next line starts at.
    position = size_t(at);
    if (at < bytes.size())
        return true;
    ids.reserve(heldCount);
    next(Phase::Ids);
    return true;
}

bool ThreadHeadsFinder::Work::hashIds(size_t until)
{
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        // A held message without a line: the open finds the group damaged.
        if (held[position] == 1)
            return fail();
        if (held[position])
            ids.insert(qint32(position));
    }
    if (position == span()) {
        parents.assign(span(), noParent);
        next(Phase::Parents);
    }
    return true;
}

bool ThreadHeadsFinder::Work::findParents(size_t until)
{
    QByteArray kept;
    const size_t end = qMin(until, span());
    for (position = qMax<size_t>(position, 1); position < end; ++position) {
        if (!held[position])
            continue;
        const qint32 number = qint32(position);
        const HeadsSpan &r = fields[position].references;
        const QByteArrayView references =
            referencesWithoutOwn(bytes.sliced(r.start, r.length), ids.idOf(number), kept);
        qint32 parent = noParent;
        if (!references.isEmpty()) {
            parent = storedParentOf(number, stored, held);
            if (parent == unknownParent)
                parent = referencedParentOf(number, references, ids);
        }
        parents[position] = parent;
    }
    if (position == span()) {
        stored = {};
        marks.assign(span(), 0);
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
        marks = {};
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
        fields = {};
        sentDates = {};
        runHeads = runs->heads();
        runs.reset();
        replies.assign(span(), 0);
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
    held = {};
    parents = {};
    roots = {};
    runHeads = {};
    replies = {};
    next(Phase::Done);
    return true;
}

ThreadHeadsFinder::ThreadHeadsFinder(Group *group, QByteArrayView overviewBytes, int numbersUpTo,
                                     const SummaryRules &rules)
    : work(std::make_unique<Work>(group, overviewBytes, numbersUpTo, rules))
{
    if (numbersUpTo <= 0 || overviewBytes.size() >= qsizetype(0xFFFFFFFF))
        work->fail();
}

ThreadHeadsFinder::~ThreadHeadsFinder() = default;

bool ThreadHeadsFinder::step(const QElapsedTimer &clock, qint64 untilMilliseconds)
{
    Work &w = *work;
    while (!done()) {
        if (untilMilliseconds >= 0 && clock.elapsed() >= untilMilliseconds)
            return false;
        const size_t until = untilMilliseconds < 0 ? ~size_t(0) / 2 : w.position + itemsPerLook;
        switch (w.phase) {
        case Work::Phase::Records: w.readRecords(until); break;
        case Work::Phase::Lines: w.readLines(until); break;
        case Work::Phase::Ids: w.hashIds(until); break;
        case Work::Phase::Parents: w.findParents(until); break;
        case Work::Phase::Loops: w.findLoops(until); break;
        case Work::Phase::Keys: w.keyRoots(until); break;
        case Work::Phase::Replies: w.markReplies(until); break;
        case Work::Phase::Done:
        case Work::Phase::Failed: break;
        }
    }
    return true;
}

bool ThreadHeadsFinder::done() const
{
    return work->phase == Work::Phase::Done || work->phase == Work::Phase::Failed;
}

bool ThreadHeadsFinder::found() const
{
    return work->phase == Work::Phase::Done;
}

const std::vector<ThreadHeadsFinder::Head> &ThreadHeadsFinder::heads() const
{
    return work->heads;
}
