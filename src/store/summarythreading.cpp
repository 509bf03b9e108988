#include "store/summarythreading.h"

#include "toolkit/platform/hugepages.h"

#include <QCollator>
#include <QHashFunctions>
#include <QLocale>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

using Index = SummaryTable::Index;

namespace {

constexpr Index noEntry = SummaryTable::none;

bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The stored parent numbers climbed so far: a handful as a rule, a set past that.
class ClimbedNumbers
{
public:
    bool contains(int number) const
    {
        return few.contains(number) || (!many.isEmpty() && many.contains(number));
    }
    void insert(int number)
    {
        if (few.size() < 16)
            few.append(number);
        else
            many.insert(number);
    }

private:
    QVarLengthArray<int, 16> few;
    QSet<int> many;
};

// The roots' run keys as one array of bytes, each distinct key once, with its class. A slot
// keeps its key's hash: a probe past another key, and a growth, read no key's bytes.
struct RunKeyTable
{
    std::vector<char> bytes;
    struct Key
    {
        quint32 start = 0;
        quint32 length = 0;
    };
    std::vector<Key> keys;
    struct Slot
    {
        // The class plus one; 0 for an empty slot.
        quint32 key = 0;
        quint32 hash = 0;
    };
    std::vector<Slot> buckets{std::vector<Slot>(1024)};
    size_t seed = QHashSeed::globalSeed();

    QByteArrayView keyAt(quint32 k) const
    {
        return QByteArrayView(bytes.data() + keys[k].start, keys[k].length);
    }

    // Room for so many classes without growing.
    void reserve(size_t classes)
    {
        size_t size = buckets.size();
        while (size < classes * 2)
            size *= 2;
        if (size > buckets.size())
            rehash(size);
        keys.reserve(classes);
    }

    quint32 classOf(QByteArrayView key)
    {
        if ((keys.size() + 1) * 2 > buckets.size())
            rehash(buckets.size() * 2);
        const size_t mask = buckets.size() - 1;
        const quint32 hash = quint32(qHashBits(key.data(), size_t(key.size()), seed));
        size_t at = hash & mask;
        for (; buckets[at].key != 0; at = (at + 1) & mask) {
            if (buckets[at].hash == hash && keyAt(buckets[at].key - 1) == key)
                return buckets[at].key - 1;
        }
        const quint32 k = quint32(keys.size());
        keys.push_back({quint32(bytes.size()), quint32(key.size())});
        bytes.insert(bytes.end(), key.begin(), key.end());
        buckets[at] = {k + 1, hash};
        return k;
    }

    void rehash(size_t size)
    {
        std::vector<Slot> old = std::exchange(buckets, {});
        assignWithHugePages(buckets, size, Slot());
        const size_t mask = buckets.size() - 1;
        for (const Slot &slot : old) {
            if (slot.key == 0)
                continue;
            size_t at = slot.hash & mask;
            while (buckets[at].key != 0)
                at = (at + 1) & mask;
            buckets[at] = slot;
        }
    }
};

} // namespace

QByteArrayView subjectRunKey(QByteArrayView subject, bool *reply, QByteArray &buffer)
{
    *reply = false;
    bool ascii = true;
    for (const char c : subject) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        const SubjectKey key = subjectKey(QString::fromUtf8(subject));
        *reply = key.reply != 0;
        buffer = key.text.toUtf8();
        return buffer;
    }
    // simplified().toLower() of the ASCII text, then one "re:" off and simplified again.
    // The buffer keeps its room from one subject to the next: a key apiece allocated was a
    // good part of keying a million roots.
    buffer.resize(subject.size());
    char *out = buffer.data();
    qsizetype length = 0;
    bool blank = false;
    for (const char c : subject) {
        if (isAsciiBlank(c)) {
            blank = length > 0;
            continue;
        }
        if (blank)
            out[length++] = ' ';
        blank = false;
        out[length++] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    const QByteArrayView text(out, length);
    if (text.startsWith("re:")) {
        *reply = true;
        return text.sliced(length > 3 && out[3] == ' ' ? 4 : 3);
    }
    return text;
}

Index threadEntry(SummaryTable &table, Index entry, const ThreadParents &parents)
{
    table.setParent(entry, noEntry);
    const int number = table.number(entry);
    const QByteArrayView references = table.referencesBytes(entry);
    if (references.isEmpty()) {
        if (parents.setParent)
            parents.setParent(number, -1);
        return noEntry;
    }

    // The stored numbers may run through messages that are not held (deleted ones hidden,
    // say), and damaged records can make them circle: a number seen twice counts as not
    // yet known, and the references decide.
    ClimbedNumbers climbed;
    int n = parents.parentOf ? parents.parentOf(number) : 0;
    while (n != 0) {
        if (n == -1)
            return noEntry;
        if (n == number || climbed.contains(n))
            break;
        const Index held = table.find(n);
        if (held != noEntry) {
            table.setParent(entry, held);
            return held;
        }
        climbed.insert(n);
        n = parents.parentOf ? parents.parentOf(n) : 0;
    }

    // From the last id backwards: the direct parent is usually found first, and long news
    // threads carry dozens of references.
    bool directParent = true;
    qsizetype end = references.size();
    while (end > 0) {
        const qsizetype blank = references.first(end).lastIndexOf(' ');
        const QByteArrayView id = references.sliced(blank + 1, end - blank - 1);
        end = blank < 0 ? 0 : blank;
        if (id.isEmpty())
            continue;
        const Index found = table.findId(id);
        if (found != noEntry && found != entry) {
            if (directParent && parents.setParent)
                parents.setParent(number, table.number(found));
            table.setParent(entry, found);
            return found;
        }
        directParent = false;
    }
    return noEntry;
}

void threadEntries(SummaryTable &table, const ThreadParents &parents, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        threadEntry(table, Index(i), parents);
}

ParentLoops::ParentLoops(qsizetype count)
{
    assignWithHugePages(marks, size_t(count), noEntry);
}

void ParentLoops::breakIn(SummaryTable &table, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const Index start = Index(i);
        marks[start] = start;
        Index previous = start;
        for (Index up = table.parent(start); up != noEntry; up = table.parent(up)) {
            if (marks[up] == start) {
                table.setParent(previous, noEntry);
                break;
            }
            // A chain an earlier walk went up is free of loops from here on.
            if (marks[up] != noEntry)
                break;
            marks[up] = start;
            previous = up;
        }
    }
}

struct SubjectClasses::Table : RunKeyTable
{
};

SubjectClasses::SubjectClasses() : table(std::make_unique<Table>())
{
}

SubjectClasses::~SubjectClasses() = default;

quint32 SubjectClasses::classOf(QByteArrayView key)
{
    return table->classOf(key);
}

QByteArrayView SubjectClasses::keyOf(quint32 keyClass) const
{
    return table->keyAt(keyClass);
}

qsizetype SubjectClasses::size() const
{
    return qsizetype(table->keys.size());
}

namespace {

// The root of the entry's own tree in the display order: up the parents that took it as a
// reply, not past one it joined by subject.
Index treeRootOf(const SummaryTable &table, Index entry)
{
    while (table.parent(entry) != noEntry && !table.joinedBySubject(entry))
        entry = table.parent(entry);
    return entry;
}

// The entries from the tree's root down to the entry.
std::vector<Index> pathTo(const SummaryTable &table, Index entry)
{
    std::vector<Index> path{entry};
    while (table.parent(entry) != noEntry && !table.joinedBySubject(entry)) {
        entry = table.parent(entry);
        path.push_back(entry);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

bool threadOrderBefore(SummaryTable &table, Index a, Index b)
{
    if (a == b)
        return false;
    const qsizetype placed = qMin(table.openedCount(), table.size());
    const bool aLater = qsizetype(a) >= placed;
    const bool bLater = qsizetype(b) >= placed;
    // Entries that joined while the group was open follow, in the order they came.
    if (aLater || bLater)
        return aLater && bLater ? a < b : bLater;
    const Index rootA = treeRootOf(table, a);
    const Index rootB = treeRootOf(table, b);
    if (rootA != rootB) {
        // The roots' order: subject, then the earlier sent date, then the lower number.
        const int bySubject = compareSubjectKeys(subjectKey(table.subject(rootA)),
                                                 subjectKey(table.subject(rootB)));
        if (bySubject != 0)
            return bySubject < 0;
        if (table.sentDate(rootA) != table.sentDate(rootB))
            return table.sentDate(rootA) < table.sentDate(rootB);
        return rootA < rootB;
    }
    // Depth first through one tree: an entry before the entries below it, children in the
    // order they were attached (ascending entry).
    const std::vector<Index> pathA = pathTo(table, a);
    const std::vector<Index> pathB = pathTo(table, b);
    size_t k = 0;
    while (k < pathA.size() && k < pathB.size() && pathA[k] == pathB[k])
        ++k;
    if (k == pathA.size())
        return true;
    if (k == pathB.size())
        return false;
    return pathA[k] < pathB[k];
}

struct SubjectRunRoot
{
    Index entry;
    quint32 keyClass;
    bool reply;
};

namespace {

// For each root, the position of its run's first root in the display order: no "re:" first,
// then the earlier sent date, then the lower entry. Equal texts are one run; where the
// locale collates, so are texts it holds equal.
template<typename SentDateAt>
std::vector<quint32> runHeads(const RunKeyTable &keys, const std::vector<SubjectRunRoot> &roots, SentDateAt sentDateAt)
{
    const size_t classCount = keys.keys.size();
    std::vector<quint32> runOf(classCount);
    std::iota(runOf.begin(), runOf.end(), 0);
    if (QLocale().language() != QLocale::C && classCount > 1) {
        const QCollator collator;
        std::vector<QString> texts;
        std::vector<QCollatorSortKey> sortKeys;
        texts.reserve(classCount);
        sortKeys.reserve(classCount);
        for (size_t k = 0; k < classCount; ++k) {
            texts.push_back(QString::fromUtf8(keys.keyAt(quint32(k))));
            sortKeys.push_back(collator.sortKey(texts.back()));
        }
        std::vector<quint32> sorted(classCount);
        std::iota(sorted.begin(), sorted.end(), 0);
        std::stable_sort(sorted.begin(), sorted.end(), [&sortKeys](quint32 a, quint32 b) {
            return sortKeys[a].compare(sortKeys[b]) < 0;
        });
        for (size_t k = 1; k < classCount; ++k) {
            const quint32 start = runOf[sorted[k - 1]];
            if (QString::localeAwareCompare(texts[start], texts[sorted[k]]) == 0)
                runOf[sorted[k]] = start;
        }
    }
    constexpr quint32 noRoot = ~quint32(0);
    std::vector<quint32> first(classCount, noRoot);
    const auto before = [&roots, &sentDateAt](quint32 a, quint32 b) {
        if (roots[a].reply != roots[b].reply)
            return !roots[a].reply;
        if (sentDateAt(a) != sentDateAt(b))
            return sentDateAt(a) < sentDateAt(b);
        return roots[a].entry < roots[b].entry;
    };
    for (quint32 i = 0; i < quint32(roots.size()); ++i) {
        quint32 &head = first[runOf[roots[i].keyClass]];
        if (head == noRoot || before(i, head))
            head = i;
    }
    std::vector<quint32> heads(roots.size());
    for (size_t i = 0; i < roots.size(); ++i)
        heads[i] = first[runOf[roots[i].keyClass]];
    return heads;
}

} // namespace

struct SubjectRuns::Classes
{
    RunKeyTable keys;
    std::vector<SubjectRunRoot> roots;
};

SubjectRuns::SubjectRuns(SummaryTable &summaries)
    : table(summaries), classes(std::make_unique<Classes>())
{
}

SubjectRuns::~SubjectRuns() = default;

bool SubjectRuns::keyRoots(qsizetype maxEntries)
{
    const qsizetype count = table.size();
    const qsizetype until = maxEntries < 0 ? count : qMin(count, keyed + maxEntries);
    QByteArray buffer;
    for (qsizetype i = keyed; i < until; ++i) {
        const Index entry = Index(i);
        if (table.parent(entry) != noEntry)
            continue;
        bool reply = false;
        const QByteArrayView key = subjectRunKey(table.subjectBytes(entry), &reply, buffer);
        classes->roots.push_back({entry, classes->keys.classOf(key), reply});
    }
    keyed = until;
    return keyed == count;
}

void SubjectRuns::link()
{
    keyRoots(-1);
    const std::vector<SubjectRunRoot> &roots = classes->roots;
    const std::vector<quint32> heads =
        runHeads(classes->keys, roots, [this, &roots](quint32 i) { return table.sentDate(roots[i].entry); });
    for (size_t i = 0; i < roots.size(); ++i) {
        if (heads[i] != i)
            table.setParent(roots[i].entry, roots[heads[i]].entry, true);
    }
    classes.reset();
}

struct RootRuns::Classes
{
    RunKeyTable keys;
    std::vector<SubjectRunRoot> roots;
    std::vector<quint32> sentDates;
    QByteArray buffer;
};

RootRuns::RootRuns() : classes(std::make_unique<Classes>())
{
}

RootRuns::~RootRuns() = default;

void RootRuns::reserve(size_t roots)
{
    classes->keys.reserve(roots);
    classes->roots.reserve(roots);
    classes->sentDates.reserve(roots);
}

void RootRuns::add(quint32 id, QByteArrayView subject, quint32 sentDate)
{
    bool reply = false;
    const QByteArrayView key = subjectRunKey(subject, &reply, classes->buffer);
    classes->roots.push_back({Index(id), classes->keys.classOf(key), reply});
    classes->sentDates.push_back(sentDate);
}

std::vector<quint32> RootRuns::heads() const
{
    const std::vector<SubjectRunRoot> &roots = classes->roots;
    const std::vector<quint32> &sent = classes->sentDates;
    std::vector<quint32> heads = runHeads(classes->keys, roots, [&sent](quint32 i) { return sent[i]; });
    for (quint32 &head : heads)
        head = roots[head].entry;
    return heads;
}

// --- The display order, made on first use ---------------------------------------------------

const std::vector<Index> &SummaryTable::threadOrder()
{
    if (!orderBuilt)
        buildThreadOrder();
    return order;
}

void SummaryTable::buildThreadOrder()
{
    struct KeyedRoot
    {
        Index entry;
        SubjectKey key;
    };
    const qsizetype placedCount = qMin(opened, size());
    std::vector<KeyedRoot> roots;
    for (qsizetype i = 0; i < placedCount; ++i) {
        const Index entry = Index(i);
        if (parents[entry] == none || joinedBySubject(entry))
            roots.push_back({entry, subjectKey(subject(entry))});
    }
    // The order of overviewLessThan: subject, then the earlier sent date.
    std::stable_sort(roots.begin(), roots.end(), [this](const KeyedRoot &a, const KeyedRoot &b) {
        const int bySubject = compareSubjectKeys(a.key, b.key);
        if (bySubject != 0)
            return bySubject < 0;
        return sentDates[a.entry] < sentDates[b.entry];
    });
    order.clear();
    order.reserve(numbers.size());
    std::vector<bool> placed(numbers.size(), false);
    // Depth first without recursion: a thread may be thousands of replies deep.
    std::vector<Index> pending;
    for (const KeyedRoot &root : roots) {
        pending.push_back(root.entry);
        while (!pending.empty()) {
            const Index next = pending.back();
            pending.pop_back();
            if (placed[next])
                continue;
            placed[next] = true;
            order.push_back(next);
            const size_t mark = pending.size();
            forEachChild(next, [&pending, placedCount](Index child) {
                // Entries that joined later come at the end, in the order they came.
                if (qsizetype(child) < placedCount)
                    pending.push_back(child);
            });
            std::reverse(pending.begin() + ptrdiff_t(mark), pending.end());
        }
    }
    // Only a parent loop the open did not see leaves entries unreached; they still belong.
    for (qsizetype i = 0; i < placedCount; ++i) {
        if (!placed[size_t(i)])
            order.push_back(Index(i));
    }
    for (qsizetype i = placedCount; i < size(); ++i)
        order.push_back(Index(i));
    orderBuilt = true;
}
