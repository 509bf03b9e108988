#pragma once

#include "store/overview.h"

#include <QHash>
#include <QMap>
#include <functional>

// A group's cached summaries as threading sees them: by number (ascending) and by
// Message-ID (each id maps to the last summary inserted with it).
struct OverviewCache
{
    QMap<int, Overview *> byNumber;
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

// The display order: roots sorted by subject and date, each followed by its descendants
// depth first. A root whose subject matches the previous subject's first root (a leading
// "re:" ignored) gets that root as parent, keeping its place in the order.
OverviewList buildThreadOrder(const OverviewCache &cache);

// Subjects that belong together in the thread order: equal without case, blanks
// simplified and one leading "re:" ignored.
bool sameThreadSubject(const QString &a, const QString &b);
