#pragma once

#include "store/overviewfile.h"
#include "store/summarybuilding.h"
#include "store/threading.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class Group;
class GroupViewer;
struct IndexRecord;
class IndexFileReader;
class SummaryParser;
class ThreadHeadsFinder;

// What opening a group does, in steps: the Index read, the scan of the Overview lines and the
// check of them against the index, the summary table, threading (parents, loops, the
// subject runs of the roots), then the fill of every message list waiting for the group. A
// small group runs every step at once; a large one runs a slice of work per turn of the
// event loop, so that the window answers while a group of a million messages opens, and
// has its lines parsed by helper threads. The summaries stay the opening's until they are
// complete: nothing else sees a group half open. The display order (the roots sorted by
// subject) is not among the steps: the table makes it when it is first asked for, and a
// list sorted on keys of its own never asks.
class GroupOpening : public QObject
{
    Q_OBJECT

public:
    explicit GroupOpening(Group *group);
    ~GroupOpening() override;

    // A list to fill with the summaries once they are complete, in the display mode given.
    void addViewer(GroupViewer *viewer, ListDisplayMode mode);
    // Forgets a list (it shows another group, or goes); true when it was waiting.
    bool dropViewer(GroupViewer *viewer);

    // Stops for good: nothing more is done or handed to any list, and no call follows.
    void abandon();
    // Runs every step left, now. False when the group could not be opened (its files are
    // damaged: it is marked for repair; or its Index cannot be read).
    bool runToEnd();
    // Runs the steps a slice at a time from the event loop; finished() follows the last.
    void runInSlices();
    // The summaries are complete and the group's: what happens to the group from here on
    // reaches them as it would any open group's.
    bool hasInstalled() const;
    // The scan is done: the index may lose records without upsetting the check.
    bool pastScan() const;
    // Runs the steps up to and including the scan and its check, now.
    void finishScan();

    // While a sliced open holds the Overview's bytes, from its Index read to its summaries
    // (the lists are told through the store's viewerFirstScreen): the messages a list in
    // the display mode shows once the open is done, as the index has them now, and the
    // summary of one of them made as the open makes it, the caller's (messages stored since
    // the Overview was read are not among them). False (what was handed counts for nothing)
    // and null when the open cannot tell yet: the group links to other groups' messages,
    // duplicates are hidden (only every subject tells which), or the bytes are gone.
    bool forEachFirstScreenMessage(ListDisplayMode mode,
                                   const std::function<void(int number, const IndexRecord &record)> &each) const;
    Overview *firstScreenSummary(int number) const;
    // The same for a threaded list: the messages that head its threads, each with whether
    // replies go under it, as the open's threading will find them. False when the bytes
    // could not tell (see ThreadHeadsFinder), or the list shows only some of the messages.
    bool forEachFirstScreenThread(
        ListDisplayMode mode, const std::function<void(int number, const IndexRecord &record, bool hasReplies)> &each) const;

    // The lines that sliced opens take in a slice at most, and the Overview file size from
    // which an open is sliced (0: every open); negative values restore the defaults.
    static void setSlicingForTesting(qint64 fromBytes, int linesPerSlice);
    static bool slicedFor(qint64 overviewBytes);

    // Called when the sliced run ends; ok false when the group could not be opened, and the
    // lists still waiting then had nothing. It may delete the opening (later, not at once:
    // the call comes from inside the opening's run).
    std::function<void(bool ok, const QList<GroupViewer *> &unfilled)> onFinished;

private:
    enum class Stage {
        ReadIndex,
        LoadOverview,
        Scan,
        Summaries,
        Parents,
        Loops,
        RootKeys,
        SubjectRuns,
        Install,
        Fill,
        Done,
        Failed,
    };
    struct Waiting
    {
        GroupViewer *viewer = nullptr;
        ListDisplayMode mode = ListDisplayMode::GroupDefault;
        // The summaries of the thread order handed to it so far; -1 before its fill.
        qsizetype handed = -1;
        // Told that its first screen can be had.
        bool offered = false;
    };

    static const char *stageName(Stage stage);
    // One stage's work up to the limit; true when the stage is done.
    bool advance(qsizetype limit);
    bool readIndex(qsizetype limit);
    // The Overview's bytes held for the open, and the highest number they may hold.
    bool mapOverview();
    std::unique_ptr<OverviewFileBytes> mappedOverview();
    bool loadOverview();
    bool scan(qsizetype limit);
    // The table sized and the parser started, in two steps; true once both are done.
    bool prepareSummaries();
    bool makeSummaries(qsizetype limit);
    // The Overview's bytes and the heads' search go once the summaries are made; false while
    // the search still runs.
    bool releaseBytes();
    bool headsAwaited() const;
    bool findParents(qsizetype limit);
    bool breakLoops(qsizetype limit);
    void install();
    bool fill(qsizetype limit);
    void fail();
    void complete();
    void next();
    void slice();
    void takeAppendedLines();
    // A threaded group's heads are looked for before its first screen is offered; from the
    // Index file given, or from the slot.
    void startThreadHeads(const QString &indexPath);
    // Tells each list not yet told, while the Overview's bytes are held; true when one was.
    bool offerFirstScreen();
    // The bytes are held, the summaries not yet handed over, and no duplicates are hidden.
    bool canGiveFirstScreen() const;
    void reportProgress(int done, int total);

    Group *group;
    Stage stage = Stage::ReadIndex;
    bool sliced = false;
    bool installed = false;
    // Inside runToEnd or finishScan: every step runs on this thread, at once.
    bool runningToEnd = false;
    QList<Waiting> viewers;
    QTimer timer;
    QElapsedTimer sliceClock;

    std::unique_ptr<IndexFileReader> indexReader;
    // The group's Index writes when the reader started.
    quint64 indexWritesAtRead = 0;
    std::unique_ptr<OverviewFileBytes> file;
    // The bytes a threaded list's heads are sought in, mapped before the Index is read, and
    // the file as they were mapped; the open's own once it finds the file unchanged.
    std::unique_ptr<OverviewFileBytes> earlyFile;
    qint64 earlyFileSize = -1;
    QDateTime earlyFileModified;
    qint64 overviewBytes = 0;
    std::unique_ptr<OverviewScanner> scanner;
    OverviewScan scanned;
    // Beside the scan's shown lines, what each summary takes of its index record.
    QList<SummaryRecord> shownRecords;
    bool tableReserved = false;
    std::unique_ptr<SummaryParser> parser;
    std::unique_ptr<ThreadHeadsFinder> threadHeads;
    qsizetype made = 0;
    // The highest number given out when the Overview file was read: records above it are of
    // messages stored while the open ran.
    int numbersUpTo = 0;
    // The summaries while the opening has them, and the state of their threading.
    struct Summaries;
    std::unique_ptr<Summaries> summaries;
    qsizetype position = 0;
    qsizetype fillCount = 0;
};

// GroupOpening::forEachFirstScreenThread of the group's open; false when it is not opening.
bool forEachFirstScreenThread(const Group *group, ListDisplayMode mode,
                              const std::function<void(int number, const IndexRecord &record, bool hasReplies)> &each);
