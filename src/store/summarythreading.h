#pragma once

#include "store/summarytable.h"
#include "store/threading.h"

#include <QByteArray>

#include <memory>
#include <vector>

// Threading a group's summary table, the steps of threading.h over entries instead of
// objects: a parent is an index, a look-up by Message-ID a probe of the table's own hash.

// Finds and links the thread parent of one entry (none when it has none held): first
// through the stored parent numbers, then through its references, nearest first. The direct
// parent found through the references is remembered in the record.
SummaryTable::Index threadEntry(SummaryTable &table, SummaryTable::Index entry,
                                const ThreadParents &parents);
// threadEntry for the entries [from, to).
void threadEntries(SummaryTable &table, const ThreadParents &parents, qsizetype from, qsizetype to);

// Breaks the loops the parent links form, a number of entries at a time: walking up from
// each entry, reaching one already marked by this walk means a loop, and the entry visited
// just before loses its parent.
class ParentLoops
{
public:
    explicit ParentLoops(qsizetype count);
    void breakIn(SummaryTable &table, qsizetype from, qsizetype to);

private:
    std::vector<SummaryTable::Index> marks;
};

// The subject runs of the roots: roots whose subjects are equal (case, blanks and one
// leading "re:" ignored, compared as the locale compares) form a run, and each joins the
// run's first root in the display order (no "re:" first, then the earlier sent date, then
// the lower number). Found by hashing each root's subject: which roots head the list does
// not wait for the whole sort of the roots by subject.
class SubjectRuns
{
public:
    explicit SubjectRuns(SummaryTable &table);
    ~SubjectRuns();
    SubjectRuns(const SubjectRuns &) = delete;
    SubjectRuns &operator=(const SubjectRuns &) = delete;

    // The subject keys of so many more entries' roots (all when negative); true when done.
    bool keyRoots(qsizetype maxEntries);
    // Each root of a run joins the run's first root.
    void link();

private:
    struct Classes;
    SummaryTable &table;
    std::unique_ptr<Classes> classes;
    qsizetype keyed = 0;
};

// The subject runs of roots known by id alone, handed in the order of their entries: for a
// view of the thread heads before any summary is made.
class RootRuns
{
public:
    RootRuns();
    ~RootRuns();
    RootRuns(const RootRuns &) = delete;
    RootRuns &operator=(const RootRuns &) = delete;

    // Room for so many roots, added without growing.
    void reserve(size_t roots);
    void add(quint32 id, QByteArrayView subject, quint32 sentDate);
    // For each root in the order added, the id of the first root of its run.
    std::vector<quint32> heads() const;

private:
    struct Classes;
    std::unique_ptr<Classes> classes;
};

// The subject key a root sorts and runs by, from the subject's bytes: the text as
// sameThreadSubject compares it (simplified, lower case, one leading "re:" off) and whether
// a "re:" came off. It is also compareSubjects' normal form of the subject. Made in the
// buffer given, whose room serves the next call: the view lasts until the buffer's next use.
QByteArrayView subjectRunKey(QByteArrayView subject, bool *reply, QByteArray &buffer);

// Distinct keys numbered as they first come: each key's bytes once in one array, found
// again through an open-addressing table.
class SubjectClasses
{
public:
    SubjectClasses();
    ~SubjectClasses();
    SubjectClasses(const SubjectClasses &) = delete;
    SubjectClasses &operator=(const SubjectClasses &) = delete;
    quint32 classOf(QByteArrayView key);
    QByteArrayView keyOf(quint32 keyClass) const;
    qsizetype size() const;

private:
    struct Table;
    std::unique_ptr<Table> table;
};

// Whether entry a comes before entry b in the table's display order (SummaryTable::
// threadOrder), found from the two entries' threads alone: for a few comparisons the
// whole order, a sort of every root, is not made.
bool threadOrderBefore(SummaryTable &table, SummaryTable::Index a, SummaryTable::Index b);
