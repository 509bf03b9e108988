#pragma once

#include "store/overview.h"

#include <QHash>
#include <atomic>
#include <functional>
#include <memory>

// Summaries by their numbers, iterated in ascending order. A sorted array rather than a
// tree: summaries arrive in ascending order (the Overview file's, then each new message's),
// and a tree node per summary was a large part of opening a big group.
class OverviewsByNumber
{
public:
    using const_iterator = QList<Overview *>::const_iterator;

    // Keyed by the summary's own number; replaces a summary with the same number.
    void insert(Overview *overview);
    Overview *value(int number) const;
    bool contains(int number) const { return value(number) != nullptr; }
    bool remove(int number);
    QList<int> keys() const;
    qsizetype size() const { return items.size(); }
    bool isEmpty() const { return items.isEmpty(); }
    void clear() { items.clear(); }
    void reserve(qsizetype count) { items.reserve(count); }
    const_iterator begin() const { return items.cbegin(); }
    const_iterator end() const { return items.cend(); }

private:
    qsizetype position(int number) const;

    QList<Overview *> items;
};

// A group's cached summaries as threading sees them: by number (ascending) and by
// Message-ID (each id maps to the last summary inserted with it).
struct OverviewCache
{
    OverviewsByNumber byNumber;
    QHash<QString, Overview *> byId;
};

// The stored thread parents of the index records: the number of a message's parent, -1
// for a thread root, 0 for not yet known (also for a number without a record).
struct ThreadParents
{
    std::function<int(int number)> parentOf;
    std::function<void(int number, int parent)> setParent;
};

// The references text without any occurrence of the message's own Message-ID, so that a
// message never becomes its own parent.
QString referencesWithoutOwnId(const QString &references, const QString &messageId);

// Puts a summary into both maps of the cache.
void insertIntoCache(OverviewCache &cache, Overview *overview);

// Finds and links the thread parent of one summary (null when it has none cached): first
// through the stored parent numbers, then through its references, nearest first. The
// direct parent found through the references is remembered in the record.
Overview *findParent(Overview *overview, const OverviewCache &cache, const ThreadParents &parents);

// Links every cached summary to its parent and breaks any loop the links form.
void threadAll(const OverviewCache &cache, const ThreadParents &parents);

// threadAll in pieces over the summaries [from, to) of byNumber, for an open that threads a
// large group between turns of the event loop: the parents of every summary, then the loop
// marks cleared on every summary, then the loops broken.
void findParents(const OverviewCache &cache, const ThreadParents &parents, qsizetype from,
                 qsizetype to);
void clearLoopMarks(const OverviewCache &cache, qsizetype from, qsizetype to);
void breakParentLoops(const OverviewCache &cache, qsizetype from, qsizetype to);

// The display order: roots sorted by subject and date, each followed by its descendants
// depth first. A root whose subject matches the previous subject's first root (a leading
// "re:" ignored) gets that root as parent, keeping its place in the order.
OverviewList buildThreadOrder(const OverviewCache &cache);

// buildThreadOrder in steps: the roots' subject keys a number of summaries at a time, the
// sort of the roots (which touches nothing but the builder and the summaries' sent dates,
// so it may run on another thread), the threads placed and the subject runs linked a
// number of roots at a time, then the order. The negative counts take everything left.
class ThreadOrderBuilder
{
public:
    explicit ThreadOrderBuilder(const OverviewCache &cache);
    ~ThreadOrderBuilder();
    ThreadOrderBuilder(const ThreadOrderBuilder &) = delete;
    ThreadOrderBuilder &operator=(const ThreadOrderBuilder &) = delete;

    bool keyRoots(qsizetype maxSummaries);
    // Ends early, the roots in no particular order, once cancelled is set.
    void sortRoots(const std::atomic<bool> *cancelled = nullptr);
    bool placeThreads(qsizetype maxRoots);
    // Each root whose subject matches the first root of its run gets that root as parent.
    bool linkSubjectRuns(qsizetype maxRoots);
    // The order, with whatever of the steps is left done first.
    OverviewList finish();

private:
    struct Roots;
    const OverviewCache &cache;
    std::unique_ptr<Roots> roots;
    OverviewList order;
    qsizetype keyed = 0;
    qsizetype placed = 0;
    qsizetype linked = 0;
    qsizetype subjectStart = -1;
    bool marksCleared = false;
    bool unreachedAdded = false;
};

// What the subject order compares, worked out once per root: simplifying and lowering
// every subject inside each comparison made sorting a large group take seconds. The same
// steps as compareSubjects, whose order this must keep.
struct SubjectKey
{
    QString text;
    int reply = 0;
};
SubjectKey subjectKey(const QString &subject);
// The roots' order by subject: the texts as the locale orders them, then no "re:" first.
int compareSubjectKeys(const SubjectKey &a, const SubjectKey &b);

// Subjects that belong together in the thread order: equal without case, blanks
// simplified and one leading "re:" ignored.
bool sameThreadSubject(const QString &a, const QString &b);
