#pragma once

#include "folders/messagerows.h"
#include "store/listdisplaymode.h"
#include "store/summarythreading.h"

#include <QList>

#include <memory>
#include <vector>

class Overview;

// A message list's fill from its group's summary table, under way. The rows' parents are
// worked out over the table's entries first: for a list with a sort of its own the rows'
// order follows from their keys, so the rules that thread the fill in the store's display
// order give the same rows taken in any order, but for which first row of a subject the
// later ones go under, which a few comparisons of the display order tell. Only then are the
// rows made, parents before children; a threaded list's first screen comes before them.
struct FillBuild
{
    using Index = SummaryTable::Index;
    static constexpr Index none = SummaryTable::none;

    enum class Stage {
        // Which entries the list shows, and the nearest shown entry above each.
        Listed,
        ShownAbove,
        // Each shown entry's parent row: a shown ancestor, or the first row of its subject.
        Parents,
        FirstRows,
        // The children of each row to be, and the top-level rows.
        Children,
        FirstScreen,
        Rows,
        Done,
    };

    Stage stage = Stage::Listed;
    SummaryTable *table = nullptr;
    qsizetype count = 0;
    qsizetype position = 0;
    ListDisplayMode mode = ListDisplayMode::GroupDefault;
    bool hideDeleted = false;
    bool threaded = false;
    bool subjectNewThread = false;
    // The rows made one by one in the display order, as the store's own fill hands them: the
    // list has no sort of its own, or groups its rows under headers.
    bool inOrder = false;
    bool sliced = false;

    std::vector<quint8> shown;
    std::vector<Index> shownAbove;
    std::vector<Index> rowParent;
    // Entries that go under the first row of their subject, or head it: by subject class.
    SubjectClasses classes;
    std::vector<quint32> classOfEntry;
    std::vector<Index> firstOfClass;
    std::vector<Index> candidates;
    std::vector<quint32> childStart;
    std::vector<Index> childList;
    // Counted: the children are being placed, each at the next free place of its parent's.
    bool placingChildren = false;
    std::vector<quint32> childNext;
    std::vector<Index> tops;
    // The walk making the rows: entries still to make, parents before children.
    std::vector<Index> pending;
    qsizetype nextTop = 0;

    // Arrivals and removals while the build runs, taken once its rows are made.
    QList<Overview *> arrivals;
    QList<int> removals;
    void queueArrival(Overview *summary) { arrivals.append(summary); }
    void queueRemoval(int number) { removals.append(number); }
};
