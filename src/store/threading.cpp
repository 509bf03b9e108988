#include "store/threading.h"

#include <QSet>

#include <algorithm>

namespace {

void linkToParent(Overview *child, Overview *parent)
{
    if (child->parent)
        child->parent->children.removeAll(child);
    child->parent = parent;
    if (parent)
        parent->children.append(child);
}

QString subjectWithoutReply(const QString &subject)
{
    QString text = subject.simplified().toLower();
    if (text.startsWith(QLatin1String("re:")))
        text = text.mid(3).simplified();
    return text;
}

} // namespace

QString referencesWithoutOwnId(const QString &references, const QString &messageId)
{
    if (messageId.isEmpty())
        return references;
    QString text = references;
    text.remove(messageId);
    return text;
}

void insertIntoCache(OverviewCache &cache, Overview *overview)
{
    cache.byNumber.insert(overview->number, overview);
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

    const QStringList ids = overview->references.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        Overview *found = cache.byId.value(ids.at(i));
        if (!found || found == overview)
            continue;
        if (i == ids.size() - 1 && parents.setParent)
            parents.setParent(overview->number, found->number);
        linkToParent(overview, found);
        return found;
    }
    return nullptr;
}

void threadAll(const OverviewCache &cache, const ThreadParents &parents)
{
    for (Overview *overview : cache.byNumber)
        findParent(overview, cache, parents);
    for (Overview *overview : cache.byNumber)
        overview->rootMark = nullptr;

    for (Overview *start : cache.byNumber) {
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

bool sameThreadSubject(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(subjectWithoutReply(a), subjectWithoutReply(b)) == 0;
}

OverviewList buildThreadOrder(const OverviewCache &cache)
{
    OverviewList roots;
    for (Overview *overview : cache.byNumber) {
        if (!overview->parent)
            roots.append(overview);
    }
    std::stable_sort(roots.begin(), roots.end(), overviewLessThan);

    OverviewList order;
    order.reserve(cache.byNumber.size());
    QSet<const Overview *> placed;
    // Depth first without recursion: a thread may be thousands of replies deep.
    QList<Overview *> pending;
    for (Overview *root : roots) {
        pending.append(root);
        while (!pending.isEmpty()) {
            Overview *next = pending.takeLast();
            if (placed.contains(next))
                continue;
            placed.insert(next);
            order.append(next);
            for (qsizetype i = next->children.size() - 1; i >= 0; --i)
                pending.append(next->children.at(i));
        }
    }

    // Only a parent loop that threadAll did not see leaves summaries unreached; they
    // still belong in the order, which owns them.
    if (order.size() < cache.byNumber.size()) {
        for (Overview *overview : cache.byNumber) {
            if (!placed.contains(overview))
                order.append(overview);
        }
    }

    Overview *subjectStart = nullptr;
    for (Overview *root : roots) {
        if (subjectStart && sameThreadSubject(subjectStart->subject, root->subject))
            root->parent = subjectStart;
        else
            subjectStart = root;
    }
    return order;
}
