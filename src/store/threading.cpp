#include "store/threading.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// simplified().toLower() in one pass for the common all-ASCII subject; null for any other.
QString asciiKeyText(const QString &subject)
{
    QString text(subject.size(), Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype length = 0;
    bool blank = false;
    for (const QChar c : subject) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return QString();
        // The ASCII characters QChar::isSpace accepts.
        if (u == ' ' || (u >= '\t' && u <= '\r')) {
            blank = length > 0;
            continue;
        }
        if (blank)
            out[length++] = QLatin1Char(' ');
        blank = false;
        out[length++] = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
    }
    text.truncate(length);
    return text;
}

void linkToParent(Overview *child, Overview *parent)
{
    if (child->parent)
        child->parent->children.removeAll(child);
    child->parent = parent;
    if (parent)
        parent->children.append(child);
}

struct KeyedRoot
{
    Overview *overview;
    SubjectKey key;
};

} // namespace

SubjectKey subjectKey(const QString &subject)
{
    SubjectKey key;
    key.text = asciiKeyText(subject);
    if (key.text.isNull())
        key.text = subject.simplified().toLower();
    if (key.text.startsWith(QLatin1String("re:"))) {
        key.text = key.text.mid(3).simplified();
        key.reply = 1;
    }
    return key;
}

int compareSubjectKeys(const SubjectKey &a, const SubjectKey &b)
{
    // Equal texts are equal in any collation; most replies share their root's subject.
    const int order = a.text == b.text ? 0 : QString::localeAwareCompare(a.text, b.text);
    return order != 0 ? order : a.reply - b.reply;
}

QString referencesWithoutOwnId(const QString &references, const QString &messageId)
{
    if (messageId.isEmpty())
        return references;
    QString text = references;
    text.remove(messageId);
    return text;
}

qsizetype OverviewsByNumber::position(int number) const
{
    if (items.isEmpty() || items.constLast()->number < number)
        return items.size();
    // Numbers rise by at least one a summary, so number n sits no further in than n minus
    // the first number, and in a run without gaps exactly there: each step of a halving
    // search reads another summary, a cache miss in a large group.
    const qint64 bound = qint64(number) - items.constFirst()->number;
    if (bound <= 0)
        return 0;
    if (bound < items.size() && items.at(bound)->number == number)
        return bound;
    const auto end = bound < items.size() ? items.cbegin() + bound : items.cend();
    const auto at = std::lower_bound(items.cbegin(), end, number,
                                     [](const Overview *o, int n) { return o->number < n; });
    return at - items.cbegin();
}

void OverviewsByNumber::insert(Overview *overview)
{
    if (items.isEmpty() || items.constLast()->number < overview->number) {
        items.append(overview);
        return;
    }
    const qsizetype at = position(overview->number);
    if (items.at(at)->number == overview->number)
        items[at] = overview;
    else
        items.insert(at, overview);
}

Overview *OverviewsByNumber::value(int number) const
{
    const qsizetype at = position(number);
    return at < items.size() && items.at(at)->number == number ? items.at(at) : nullptr;
}

bool OverviewsByNumber::remove(int number)
{
    const qsizetype at = position(number);
    if (at >= items.size() || items.at(at)->number != number)
        return false;
    items.remove(at);
    return true;
}

QList<int> OverviewsByNumber::keys() const
{
    QList<int> numbers;
    numbers.reserve(items.size());
    for (const Overview *overview : items)
        numbers.append(overview->number);
    return numbers;
}

void insertIntoCache(OverviewCache &cache, Overview *overview)
{
    cache.byNumber.insert(overview);
    if (!overview->messageId.isEmpty())
        cache.byId.insert(overview->messageId, overview);
}

Overview *findParent(Overview *overview, const OverviewCache &cache, const ThreadParents &parents)
{
    linkToParent(overview, nullptr);
    if (overview->references.isEmpty()) {
        if (parents.setParent)
            parents.setParent(overview->number, -1);
        return nullptr;
    }

    // The stored numbers may run through messages that are not cached (deleted ones
    // hidden, say), and damaged records can make them circle: a number seen twice counts
    // as not yet known, and the references decide.
    QSet<int> climbed;
    int n = parents.parentOf ? parents.parentOf(overview->number) : 0;
    while (n != 0) {
        if (n == -1)
            return nullptr;
        if (n == overview->number || climbed.contains(n))
            break;
        if (Overview *cached = cache.byNumber.value(n)) {
            linkToParent(overview, cached);
            return cached;
        }
        climbed.insert(n);
        n = parents.parentOf ? parents.parentOf(n) : 0;
    }

    // From the last id backwards, copying out only the ids looked at: the direct parent is
    // usually found first, and long news threads carry dozens of references.
    const QStringView references(overview->references);
    bool directParent = true;
    qsizetype end = references.size();
    while (end > 0) {
        const qsizetype blank = references.lastIndexOf(QLatin1Char(' '), end - 1);
        const QStringView id = references.sliced(blank + 1, end - blank - 1);
        end = blank < 0 ? 0 : blank;
        if (id.isEmpty())
            continue;
        // A key over the references' own characters: no copy for each id looked up.
        Overview *found = cache.byId.value(QString::fromRawData(id.constData(), id.size()));
        if (found && found != overview) {
            if (directParent && parents.setParent)
                parents.setParent(overview->number, found->number);
            linkToParent(overview, found);
            return found;
        }
        directParent = false;
    }
    return nullptr;
}

void findParents(const OverviewCache &cache, const ThreadParents &parents, qsizetype from,
                 qsizetype to)
{
    const auto begin = cache.byNumber.begin();
    for (auto it = begin + from; it != begin + to; ++it)
        findParent(*it, cache, parents);
}

void clearLoopMarks(const OverviewCache &cache, qsizetype from, qsizetype to)
{
    const auto begin = cache.byNumber.begin();
    for (auto it = begin + from; it != begin + to; ++it)
        (*it)->rootMark = nullptr;
}

void breakParentLoops(const OverviewCache &cache, qsizetype from, qsizetype to)
{
    const auto begin = cache.byNumber.begin();
    for (auto it = begin + from; it != begin + to; ++it) {
        Overview *start = *it;
        start->rootMark = start;
        Overview *previous = start;
        for (Overview *up = start->parent; up; up = up->parent) {
            if (up->rootMark == start) {
                previous->parent->children.removeAll(previous);
                previous->parent = nullptr;
                break;
            }
            // A chain an earlier walk went up is free of loops from here on.
            if (up->rootMark)
                break;
            up->rootMark = start;
            previous = up;
        }
    }
}

void threadAll(const OverviewCache &cache, const ThreadParents &parents)
{
    const qsizetype count = cache.byNumber.size();
    findParents(cache, parents, 0, count);
    clearLoopMarks(cache, 0, count);
    breakParentLoops(cache, 0, count);
}

bool sameThreadSubject(const QString &a, const QString &b)
{
    const QString left = subjectKey(a).text;
    const QString right = subjectKey(b).text;
    return left == right || QString::localeAwareCompare(left, right) == 0;
}

struct ThreadOrderBuilder::Roots
{
    QList<KeyedRoot> keyed;
};

ThreadOrderBuilder::ThreadOrderBuilder(const OverviewCache &summaries)
    : cache(summaries), roots(std::make_unique<Roots>())
{
    roots->keyed.reserve(cache.byNumber.size());
    order.reserve(cache.byNumber.size());
}

ThreadOrderBuilder::~ThreadOrderBuilder() = default;

bool ThreadOrderBuilder::keyRoots(qsizetype maxSummaries)
{
    const qsizetype count = cache.byNumber.size();
    const qsizetype until = maxSummaries < 0 ? count : qMin(count, keyed + maxSummaries);
    const auto begin = cache.byNumber.begin();
    for (auto it = begin + keyed; it != begin + until; ++it) {
        Overview *overview = *it;
        if (!overview->parent)
            roots->keyed.append({overview, subjectKey(overview->subject)});
    }
    keyed = until;
    return keyed == count;
}

void ThreadOrderBuilder::sortRoots(const std::atomic<bool> *cancelled)
{
    // A sort given up leaves the roots in some order; nobody reads them then.
    struct GivenUp
    {
    };
    try {
        // The order of overviewLessThan: subject, then the earlier sent date.
        std::stable_sort(roots->keyed.begin(), roots->keyed.end(),
                         [cancelled](const KeyedRoot &a, const KeyedRoot &b) {
                             if (cancelled && cancelled->load(std::memory_order_relaxed))
                                 throw GivenUp();
                             const int bySubject = compareSubjectKeys(a.key, b.key);
                             if (bySubject != 0)
                                 return bySubject < 0;
                             return a.overview->sent < b.overview->sent;
                         });
    } catch (const GivenUp &) {
    }
}

bool ThreadOrderBuilder::placeThreads(qsizetype maxRoots)
{
    const QList<KeyedRoot> &sorted = roots->keyed;
    if (placed == 0 && !marksCleared) {
        // The loop check's scratch mark, free again once threadAll is done, marks the
        // summaries already placed: pointing at itself means placed.
        for (Overview *overview : cache.byNumber)
            overview->rootMark = nullptr;
        marksCleared = true;
    }
    const qsizetype until = maxRoots < 0 ? sorted.size() : qMin(sorted.size(), placed + maxRoots);
    // Depth first without recursion: a thread may be thousands of replies deep.
    QList<Overview *> pending;
    for (; placed < until; ++placed) {
        pending.append(sorted.at(placed).overview);
        while (!pending.isEmpty()) {
            Overview *next = pending.takeLast();
            if (next->rootMark == next)
                continue;
            next->rootMark = next;
            order.append(next);
            for (qsizetype i = next->children.size() - 1; i >= 0; --i)
                pending.append(next->children.at(i));
        }
    }
    return placed == sorted.size();
}

bool ThreadOrderBuilder::linkSubjectRuns(qsizetype maxRoots)
{
    const QList<KeyedRoot> &sorted = roots->keyed;
    if (linked == 0 && !unreachedAdded) {
        // Only a parent loop that threadAll did not see leaves summaries unreached; they
        // still belong in the order, which owns them.
        if (order.size() < cache.byNumber.size()) {
            for (Overview *overview : cache.byNumber) {
                if (overview->rootMark != overview)
                    order.append(overview);
            }
        }
        unreachedAdded = true;
    }
    const qsizetype until = maxRoots < 0 ? sorted.size() : qMin(sorted.size(), linked + maxRoots);
    for (; linked < until; ++linked) {
        const KeyedRoot &root = sorted.at(linked);
        const KeyedRoot *start = subjectStart < 0 ? nullptr : &sorted.at(subjectStart);
        if (start
            && (start->key.text == root.key.text
                || QString::localeAwareCompare(start->key.text, root.key.text) == 0))
            root.overview->parent = start->overview;
        else
            subjectStart = linked;
    }
    return linked == sorted.size();
}

OverviewList ThreadOrderBuilder::finish()
{
    linkSubjectRuns(-1);
    roots->keyed.clear();
    return std::exchange(order, {});
}

OverviewList buildThreadOrder(const OverviewCache &cache)
{
    ThreadOrderBuilder builder(cache);
    builder.keyRoots(-1);
    builder.sortRoots();
    builder.placeThreads(-1);
    return builder.finish();
}
