/*
 * Checks how a mail group is opened: its index records and overview lines become cached summaries,
 * put in thread order and handed to the message lists. The helpers write a folder from a short
 * table of lines, open it and turn the resulting thread order into strings or numbers that can be
 * compared. What the lists receive lands in a shared record, and failures that come late land in a
 * shared list; both start empty for each test. main runs the same class twice, first with opens
 * done at once and then with opens cut into slices between turns of the event loop. Tests about
 * things happening in the middle of an open skip themselves in the first run.
 */
#include "groupfixture.h"
#include "messagerecorder.h"
#include "storefixture.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "storeportfakes.h"

#include "store/groupopening.h"
#include "store/storeevents.h"
#include "store/summaryparsing.h"
#include "toolkit/util/clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace groupfixture;

namespace {

// 2026-12-15 10:00:00 UTC.
constexpr qint64 tenOClock = 1797328800;

// What the lists have been handed since the last clearing: message numbers in the order they came,
// and how many fills were ended.
struct Shown
{
    QList<int> numbers;
    int batches = 0;
};

// Points at the running test's record between init and cleanup and is null otherwise. ShownRows
// writes through it without a check, so the rows may only be installed while it is set.
Shown *shown = nullptr;

// The lists a group fills, each summary heard as it is handed over.
class ShownRows final : public NoMessageLists
{
public:
    // A null overview carries no message and is counted as one batch. A plain open of three
    // messages therefore leaves three numbers and one batch, and a second list on the same group
    // makes it two.
    void addMessage(GroupViewer *, Overview *overview) override
    {
        if (overview)
            shown->numbers << overview->number;
        else
            ++shown->batches;
    }
};

// One message of a table row: number, subject, Message-ID, references, minutes after ten.
struct Line
{
    int number;
    QString subject;
    QString id;
    QString references;
    // May be out of step with the message number, so that a test can tell ordering by date from
    // ordering by number.
    int minutes;
};

} // namespace

// QTest::addColumn needs the type known to Qt's meta-type system, and the macro has to stand
// outside any namespace, which is why the unnamed one is closed and opened again around it.
Q_DECLARE_METATYPE(Line)

namespace {

// Writes a folder with one index record and one overview line per table row. The extra flags go on
// every record. The parents are matched to rows by position, and rows beyond the end of that list
// keep the parent that record() gave them.
Group *groupOf(const QList<Line> &lines, quint32 extraFlags = 0, QList<int> parents = {},
               const QString &name = QStringLiteral("Folder"))
{
    QList<IndexRecord> records;
    QStringList overview;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        IndexRecord r = record(line.number, IndexFlag::Stored | extraFlags);
        // Row minutes become seconds after ten o'clock: a row with 30 is sent at tenOClock + 1800.
        r.sentDate = quint32(tenOClock + line.minutes * 60);
        // A size that differs per message, so that a summary can be traced to its record: message
        // 1 gets 101.
        r.fullLength = 100 + line.number;
        if (i < parents.size())
            r.parent = parents.at(i);
        records << r;
        overview << overviewLine(line.number, line.subject, line.id, line.references);
    }
    return folderWith(records, overview, name);
}

// The thread order as "number" for a root and "number>parent" for a reply.
QStringList threadShape(const Group *group)
{
    QStringList shape;
    for (const Overview *o : group->threadOrder)
        shape << (o->parent ? QStringLiteral("%1>%2").arg(o->number).arg(o->parent->number)
                            : QString::number(o->number));
    return shape;
}

// The address of a static char serves as a list's identity. It is stable and unlike any other, but
// there is no GroupViewer behind it, so nothing may look inside. Repeated calls give the same
// list.
GroupViewer *someViewer()
{
    static char viewer;
    return reinterpret_cast<GroupViewer *>(&viewer);
}

// Has a static of its own and so an address different from someViewer's, for tests that need two
// lists on one group.
GroupViewer *otherViewer()
{
    static char viewer;
    return reinterpret_cast<GroupViewer *>(&viewer);
}

// The whole class runs twice: every open at once, then every open in slices of one line
// from the event loop, which must come to the same thing.
bool slicedRun = false;
// Filled by FailedOpens when an open that had already returned true fails later. A group appears
// once for each failure, so openGroup compares counts and does not just look for the group.
QList<Group *> failedOpens;

// Runs the event loop until the group's sliced open is over.
void settle(Group *group)
{
    QElapsedTimer waited;
    waited.start();
    while (group->isOpening() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more round after the open is over, for events still queued at that moment.
    QCoreApplication::processEvents();
}

// Group::open, and in the sliced run its end: false when the open failed either way.
bool openGroup(Group *group, GroupViewer *viewer, ListDisplayMode mode)
{
    // Taken before open() so that a failure announced during the call counts as well, and an
    // earlier failure of the same group does not.
    const qsizetype failuresBefore = failedOpens.count(group);
    if (!group->open(viewer, mode))
        return false;
    settle(group);
    return failedOpens.count(group) == failuresBefore;
}

} // namespace

// Hears the lists' failed opens. The lists here are stand-ins the store only passes along,
// never whole classes, so the notice is connected by its name.
class FailedOpens : public QObject
{
    Q_OBJECT

public slots:
    void heard(GroupViewer *, Group *group) { failedOpens << group; }
};

// Each test builds its own folder, opens it and compares the cache, the index and what the lists
// were handed. Slots ending in _data supply the rows for the slot of the same name, and init and
// cleanup run around every row.
class TestGroupOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void threading_data();
    void threading();
    void subjectLength_data();
    void subjectLength();
    void hideDuplicates_data();
    void hideDuplicates();
    void removedLineIsPassedOver();
    void damagedFilesMarkRepair_data();
    void damagedFilesMarkRepair();
    void hideDeletedCountsButHides();
    void unreadOnlyMode();
    void secondOpenSharesCache();
    void reopenLeavesIndexClean();
    void storedWhileOpenJoinsThread();
    void openClearsNewArrivals();
    void stripRe();
    void standaloneSummary();
    void openFiltersCanRefuse();
    void lineWithoutTabIsUnescapedFirst();
    void recordLookupGivesScore();

    void storedWhileOpeningIsTakenOnce();
    void removedWhileOpening();
    void closedAtEveryPoint();
    void secondListWaitsForOpening();
    void wholeGroupWorkFinishesOpening();
    void indexLoadedMeanwhileKeepsChanges();
    void indexWrittenAndGivenUpMeanwhileKeepsChanges();
    void fillAskedWhileOpeningHandsOnce();
    void helpersMakeWhatOneThreadMakes_data();
    void helpersMakeWhatOneThreadMakes();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    // The record that shown points to while a test runs.
    Shown record_;
    ShownRows rows;
    // Optional so that init can install the rows and cleanup can take them out again for each
    // test. It is declared after rows, which it refers to, and so is destroyed before them.
    std::optional<InstalledPort<ListRows>> shownRows;
    FailedOpens failures;
    QMetaObject::Connection openFailures;
};

void TestGroupOpen::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    storefixture::installStoreMessageGroups();
}

// Runs before every test and every data row. Settings, store, clock and records are all put back
// to a known state, so a test may change the configuration without undoing it.
void TestGroupOpen::init()
{
    Config::resetToDefaults();
    resetStore();
    setClockForTesting([] { return tenOClock; });
    record_ = Shown();
    // Set before the rows are installed, because ShownRows writes through the pointer as soon as
    // something is handed over.
    shown = &record_;
    installNoAccounts();
    shownRows.emplace(listRows(), rows);
    // The signature strings are matched only at run time, so a renamed signal or slot still
    // compiles. Without this connection the sliced run would take a failed open for a good one.
    openFailures = connect(&storeEvents(), SIGNAL(viewerOpenFailed(GroupViewer*,Group*)),
                           &failures, SLOT(heard(GroupViewer*,Group*)));
    messages->clear();
    failedOpens.clear();
    // The sliced run uses 0 and 1, which gives slices of one line and so the largest number of
    // points at which something can come between. The other run uses -1 and 0, the same pair
    // cleanup sets.
    GroupOpening::setSlicingForTesting(slicedRun ? 0 : -1, slicedRun ? 1 : 0);
}

void TestGroupOpen::cleanup()
{
    // A failed QVERIFY or QCOMPARE leaves its test at once, and many tests never close their
    // group. Every open still counted is therefore closed here, before the store is reset.
    for (Group *group : std::as_const(groupStore().groups())) {
        while (group->openCount > 0)
            group->close();
    }
    resetStore();
    // Without this the next init would add a second connection, and one failure would be recorded
    // twice.
    disconnect(openFailures);
    setClockForTesting({});
    // The rows go before the pointer is cleared, since they would otherwise be installed with
    // nowhere to write.
    shownRows.reset();
    shown = nullptr;
    GroupOpening::setSlicingForTesting(-1, 0);
    SummaryParser::setHelpersForTesting(-1);
}

// Each row gives the lines, the parents already stored in the index and the expected shape. An
// empty parents list leaves threading to the references and subjects.
void TestGroupOpen::threading_data()
{
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<QList<int>>("storedParents");
    QTest::addColumn<QStringList>("shape");

    QTest::newRow("reply chain")
        << QList<Line>{{1, "Hello", "<a@x>", "", 0},
                       {2, "Re: Hello", "<b@x>", "<a@x>", 5},
                       {3, "Re: Hello", "<c@x>", "<a@x> <b@x>", 9}}
        << QList<int>{} << QStringList{"1", "2>1", "3>2"};
    // <gone@x> is the last reference but no message here has that id, so the search falls back to
    // <a@x> and message 2 goes under 1.
    QTest::newRow("nearest cached reference")
        << QList<Line>{{1, "Hello", "<a@x>", "", 0}, {2, "Re: Hello", "<c@x>", "<a@x> <gone@x>", 5}}
        << QList<int>{} << QStringList{"1", "2>1"};
    // Each message names the other as its parent. Only one of the two links may hold, or neither
    // would be a root and both would drop out of the order; here 2 becomes the root.
    QTest::newRow("mutual references")
        << QList<Line>{{1, "Loop", "<a@x>", "<b@x>", 0}, {2, "Loop", "<b@x>", "<a@x>", 5}}
        << QList<int>{} << QStringList{"2", "1>2"};
    // The reference <lost@x> finds nothing, so 1 is left to its subject. Without "Re: " it equals
    // "Meeting" and goes under 3. Agenda comes first because roots are sorted by subject, not by
    // date.
    QTest::newRow("re: roots sort together")
        << QList<Line>{{1, "Re: Meeting", "<r@x>", "<lost@x>", 60},
                       {2, "Agenda", "<g@x>", "", 30},
                       {3, "Meeting", "<m@x>", "", 0}}
        << QList<int>{} << QStringList{"2", "3", "1>3"};
    // The same danger as mutual references, but coming from the index: 1 is stored under 2 and 2
    // under 1. The loop has to be broken on loading, with both messages kept.
    QTest::newRow("stored parent loop")
        << QList<Line>{{1, "A", "<a@x>", "<z@x>", 0}, {2, "B", "<b@x>", "<z@x>", 5}}
        << QList<int>{2, 1} << QStringList{"2", "1>2"};
    // A message that refers to itself must stay a root and not become its own parent.
    QTest::newRow("own id in references")
        << QList<Line>{{1, "Self", "<s@x>", "<s@x>", 0}} << QList<int>{} << QStringList{"1"};
    // "Alpha" and "alpha" count as equal, so date decides: 3 at 10:05 leads and 2 at 10:10 goes
    // under it, even without a reply prefix. "beta" comes last although it is the oldest.
    QTest::newRow("roots by subject then date")
        << QList<Line>{{1, "beta", "<1@x>", "", 0}, {2, "Alpha", "<2@x>", "", 10},
                       {3, "alpha", "<3@x>", "", 5}}
        << QList<int>{} << QStringList{"3", "2>3", "1"};
    // Leading, trailing and repeated blanks and letter case are ignored, so all three subjects
    // match. 1 is the oldest and leads. 3 comes before 2 although 2 is four minutes older, so the
    // order among these replies is not by date alone.
    QTest::newRow("blanks and case in subjects")
        << QList<Line>{{1, "  Hello   World ", "<h1@x>", "", 0},
                       {2, "Re:  HELLO world", "<h3@x>", "<lost@x>", 1},
                       {3, "hello world", "<h2@x>", "", 5}}
        << QList<int>{} << QStringList{"1", "3>1", "2>1"};
}

void TestGroupOpen::threading()
{
    QFETCH(QList<Line>, lines);
    QFETCH(QList<int>, storedParents);
    Group *group = groupOf(lines, 0, storedParents);
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QTEST(threadShape(group), "shape");
    // The counts show that no message was lost or listed twice, which breaking a loop of parents
    // could easily cause.
    QCOMPARE(group->threadOrder.size(), lines.size());
    QCOMPARE(shown->numbers.size(), lines.size());
    QCOMPARE(shown->batches, 1);
}

// A subject may be 256 characters long. A longer one is cut to 256 including its dots: from 257
// characters the first 253 stay and three dots follow.
void TestGroupOpen::subjectLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shownLength");
    QTest::addColumn<bool>("dots");
    QTest::newRow("255") << 255 << 255 << false;
    QTest::newRow("256 stays whole") << 256 << 256 << false;
    QTest::newRow("257 is cut") << 257 << 256 << true;
    QTest::newRow("1000 is cut") << 1000 << 256 << true;
}

void TestGroupOpen::subjectLength()
{
    QFETCH(int, length);
    QFETCH(int, shownLength);
    QFETCH(bool, dots);
    const QString subject(length, QLatin1Char('s'));
    Group *group = groupOf({{1, subject, "<a@x>", "", 0}});
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    const QString cached = group->threadOrder.first()->subject;
    QCOMPARE(cached.size(), shownLength);
    QCOMPARE(cached.endsWith(QLatin1String("...")), dots);
    // 253 is 256 less the three dots, the part that must be unchanged even in a cut subject.
    QVERIFY(subject.startsWith(cached.left(253)));
}

// With hiding on, the second message with the same Message-ID stays out of the cache and is marked
// read in the index. Messages without an id are never duplicates of each other, as the last row
// shows.
void TestGroupOpen::hideDuplicates_data()
{
    QTest::addColumn<bool>("hide");
    QTest::addColumn<QString>("secondId");
    QTest::addColumn<QList<int>>("cached");
    QTest::addColumn<bool>("secondRead");
    QTest::newRow("off") << false << "<same@x>" << QList<int>{1, 2, 3} << false;
    QTest::newRow("on") << true << "<same@x>" << QList<int>{1, 3} << true;
    QTest::newRow("on, no id") << true << "" << QList<int>{1, 2, 3} << false;
}

void TestGroupOpen::hideDuplicates()
{
    QFETCH(bool, hide);
    QFETCH(QString, secondId);
    Config::setBool(ConfigKey::HideDuplicates, hide);
    const QString firstId = secondId.isEmpty() ? QString() : QStringLiteral("<same@x>");
    Group *group = groupOf({{1, "One", firstId, "", 0}, {2, "One again", secondId, "", 1},
                            {3, "Other", "<o@x>", "", 2}},
                           IndexFlag::Flagged);
    // Loads the index first, so that the counts are known before the open changes them.
    QVERIFY(indexFor(group));
    QCOMPARE(group->unreadCount, 3);
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QList<int> cached = group->overviews.byNumber.keys();
    QTEST(cached, "cached");
    QFETCH(bool, secondRead);
    QCOMPARE(indexIsRead(group, 2), secondRead);
    QCOMPARE(indexIsFlagged(group, 2), !secondRead);
    // The hidden duplicate leaves both counts: 3 unread and 3 flagged become 2 and 2. Otherwise
    // the group would go on announcing an unread message that no list shows.
    QCOMPARE(group->unreadCount, secondRead ? 2 : 3);
    QCOMPARE(group->flaggedCount, secondRead ? 2 : 3);
}

void TestGroupOpen::removedLineIsPassedOver()
{
    QList<IndexRecord> records{record(1, IndexFlag::Stored | IndexFlag::Removed), record(2)};
    Group *group = folderWith(records, {overviewLine(1, "Gone", "<g@x>"), overviewLine(2, "Here", "<h@x>"),
                                        overviewLine(3, "No record", "<n@x>")});
    // Line 3 has no record at all: a crash would look like that, so the load marks it...
    QVERIFY(indexFor(group));
    group->flags &= ~quint32(GroupFlag::NeedsRepair);
    // ...but opening passes over lines without a live record.
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(threadShape(group), QStringList{"2"});
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
}

// In each row the overview lines and the index disagree: the lines run backwards, repeat a number,
// or lack one that the index holds as a live record. The last row has the gap before the first
// line, where there is no earlier line to compare with.
void TestGroupOpen::damagedFilesMarkRepair_data()
{
    QTest::addColumn<QList<int>>("indexNumbers");
    QTest::addColumn<QList<int>>("lineNumbers");
    QTest::newRow("lines not ascending") << QList<int>{1, 2} << QList<int>{2, 1};
    QTest::newRow("repeated line") << QList<int>{1, 2} << QList<int>{1, 1, 2};
    QTest::newRow("record without line") << QList<int>{1, 2, 3} << QList<int>{1, 3};
    QTest::newRow("first record without line") << QList<int>{1, 2} << QList<int>{2};
}

void TestGroupOpen::damagedFilesMarkRepair()
{
    QFETCH(QList<int>, indexNumbers);
    QFETCH(QList<int>, lineNumbers);
    QList<IndexRecord> records;
    for (int n : indexNumbers)
        records << record(n);
    QStringList lines;
    for (int n : lineNumbers)
        lines << overviewLine(n, QStringLiteral("S%1").arg(n), QStringLiteral("<%1@x>").arg(n));
    Group *group = folderWith(records, lines);
    groupStore().setLoaded(true);
    QVERIFY(!openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
    // A failed open must leave nothing behind: no count, no cache and no thread order, or a later
    // open would take the half-read group for a finished one.
    QCOMPARE(group->openCount, 0);
    QVERIFY(!group->cacheBuilt);
    QVERIFY(group->threadOrder.isEmpty());
    // The mark reached the groups file at once.
    QVERIFY(fileBytes(configFile(QStringLiteral("Groups/Index"))).contains("\tF4226\t"));
}

void TestGroupOpen::hideDeletedCountsButHides()
{
    QList<IndexRecord> records{record(1), record(2, IndexFlag::Stored | IndexFlag::Deleted), record(3)};
    Group *group = folderWith(records, {overviewLine(1, "a", "<1@x>"), overviewLine(2, "b", "<2@x>"),
                                        overviewLine(3, "c", "<3@x>")});
    group->flags |= GroupFlag::HideDeleted;
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(group->overviews.byNumber.keys(), (QList<int>{1, 3}));
    QCOMPARE(shown->numbers, (QList<int>{1, 3}));
}

// The mode chooses what a list is handed, not what is cached. Message 1 is read and left out, 3 is
// read but flagged and stays. The second open, in the other mode, gets all three from the same
// group.
void TestGroupOpen::unreadOnlyMode()
{
    QList<IndexRecord> records{record(1, IndexFlag::Stored | IndexFlag::Read), record(2),
                               record(3, IndexFlag::Stored | IndexFlag::Read | IndexFlag::Flagged)};
    Group *group = folderWith(records, {overviewLine(1, "a", "<1@x>"), overviewLine(2, "b", "<2@x>"),
                                        overviewLine(3, "c", "<3@x>")});
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::UnreadOrFlagged));
    QCOMPARE(shown->numbers, (QList<int>{2, 3}));
    shown->numbers.clear();
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(shown->numbers, (QList<int>{1, 2, 3}));
}

void TestGroupOpen::secondOpenSharesCache()
{
    Group *group = groupOf({{1, "a", "<1@x>", "", 0}, {2, "b", "<2@x>", "", 1}});
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    Overview *first = group->threadOrder.first();
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(group->openCount, 2);
    // The same pointer as before shows that the cache was shared and not built again, so summaries
    // held by the first list stay valid.
    QCOMPARE(group->threadOrder.first(), first);
    QCOMPARE(shown->batches, 2);
    group->close();
    QVERIFY(group->cacheBuilt);
    group->close();
    QVERIFY(!group->cacheBuilt);
    QVERIFY(group->threadOrder.isEmpty());
    // One close more than there were opens must leave the count at 0 and not take it below.
    group->close();
    QCOMPARE(group->openCount, 0);
}

// Threading stores each message's parent; once stored, opening the group again must not
// dirty the index, or the next flush rewrites every bin header of the group.
void TestGroupOpen::reopenLeavesIndexClean()
{
    const QList<Line> lines{{1, "Hello", "<a@x>", "", 0},
                            {2, "Re: Hello", "<b@x>", "<a@x>", 5},
                            {3, "Other", "<c@x>", "", 9}};
    Group *fresh = groupOf(lines, 0, {}, QStringLiteral("Fresh"));
    QVERIFY(openGroup(fresh, someViewer(), ListDisplayMode::GroupDefault));
    QVERIFY(indexFor(fresh)->dirty);
    // -1 stands for a message without a parent.
    QCOMPARE(indexParent(fresh, 1), -1);
    QCOMPARE(indexParent(fresh, 2), 1);
    QCOMPARE(indexParent(fresh, 3), -1);

    // The parents given here are the ones threading has just worked out for the first folder, so
    // nothing changes and the index must stay clean.
    Group *threaded = groupOf(lines, 0, {-1, 1, -1}, QStringLiteral("Threaded"));
    QVERIFY(openGroup(threaded, someViewer(), ListDisplayMode::GroupDefault));
    QVERIFY(!indexFor(threaded)->dirty);
    QCOMPARE(threadShape(threaded), QStringList({"1", "2>1", "3"}));
}

// A message stored into an open group is threaded on its own, without building the cache again: it
// is announced once, placed under its parent, has that parent written to its record and can be
// found by its id.
void TestGroupOpen::storedWhileOpenJoinsThread()
{
    Group *group = groupOf({{1, "Topic", "<t@x>", "", 0}});
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QSignalSpy added(group, qOverload<Group *, Overview *>(&Group::messageAdded));
    QVERIFY(indexAppend(group, record(2)));
    QVERIFY(group->addOverview(overviewLine(2, "Re: Topic", "<r@x>", "<t@x>"), true));
    QCOMPARE(added.size(), 1);
    QCOMPARE(threadShape(group), (QStringList{"1", "2>1"}));
    QCOMPARE(indexParent(group, 2), 1);
    QCOMPARE(group->overviewById(QStringLiteral("<r@x>"))->number, 2);
}

void TestGroupOpen::openClearsNewArrivals()
{
    Group *group = groupOf({{1, "a", "<1@x>", "", 0}});
    group->setNewArrivals(true);
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QVERIFY(!group->hasFlag(GroupFlag::NewArrivals));
}

// Prefixes go in any case, repeated and with or without a blank after them. One at the end goes
// too, but the blank before it stays, hence "Topic ".
void TestGroupOpen::stripRe()
{
    Config::setBool(ConfigKey::StripRe, true);
    Group *group = groupOf({{1, "Re: RE: re:Topic Re:", "<1@x>", "", 0}, {2, "rE: x", "<2@x>", "", 1}});
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(group->overviews.byNumber.value(1)->subject, QStringLiteral("Topic "));
    QCOMPARE(group->overviews.byNumber.value(2)->subject, QStringLiteral("x"));
}

// A summary asked for without opening the group belongs to the caller, hence the unique_ptr. It is
// put together from both files: subject and references from the overview line, size 101 and the
// date from the index record. A number that does not exist gives null.
void TestGroupOpen::standaloneSummary()
{
    Group *group = groupOf({{1, "Single", "<1@x>", "<p@x>", 30}});
    std::unique_ptr<Overview> summary(group->overview(1, true));
    QVERIFY(summary);
    QVERIFY(summary->standalone);
    QCOMPARE(summary->subject, QStringLiteral("Single"));
    QCOMPARE(summary->references, QStringLiteral("<p@x>"));
    QCOMPARE(summary->size, 101);
    QCOMPARE(summary->sent, QDateTime::fromSecsSinceEpoch(tenOClock + 1800, Qt::UTC));
    QCOMPARE(group->overview(2, true), nullptr);
}

// A refusal by the filters ends the open like a failure, but the files are sound, so the group
// must not be marked for repair.
void TestGroupOpen::openFiltersCanRefuse()
{
    RefusingFilters refusing;
    InstalledPort<MessageFiltering> filters(messageFiltering(), refusing);
    Group *group = groupOf({{1, "a", "<1@x>", "", 0}});
    QVERIFY(!openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(group->openCount, 0);
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
}

void TestGroupOpen::lineWithoutTabIsUnescapedFirst()
{
    Group *group = folderWith({record(1)}, {});
    // The doubled backslashes put a backslash and a "t" into the file where tabs belong; only the
    // line end is real. Without a single tab the whole line is unescaped before it is split into
    // fields.
    putFile(group->filePath(QStringLiteral("Overview")),
            "1\\tWhole line escaped\\tann@example.org\\t<w@x>\\t\\t\\tbob\\t\\t\n");
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(group->threadOrder.size(), 1);
    QCOMPARE(group->threadOrder.first()->subject, QStringLiteral("Whole line escaped"));
    QCOMPARE(group->threadOrder.first()->messageId, QStringLiteral("<w@x>"));
}

// Score and colour are not in the overview line; the summary gets them from the index record.
void TestGroupOpen::recordLookupGivesScore()
{
    resetStore();
    QVERIFY(loadGroups());
    IndexRecord r = record(1);
    r.score = 42;
    r.colour = 0xFF0000;
    Group *group = folderWith({r}, {overviewLine(1, "s", "<s@x>")});
    QVERIFY(openGroup(group, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(group->threadOrder.first()->score(), 42);
    QCOMPARE(group->threadOrder.first()->colour(), 0xFF0000);
}

namespace {

QList<Line> numberedLines(int count)
{
    QList<Line> lines;
    // Numbers are padded to three digits so that sorting by subject gives numeric order, "Subject
    // 002" before "Subject 010". That holds up to 999. Subjects all differ and there are no
    // references, so each message is a root.
    for (int n = 1; n <= count; ++n)
        lines << Line{n, QStringLiteral("Subject %1").arg(n, 3, 10, QLatin1Char('0')),
                      QStringLiteral("<%1@x>").arg(n), QString(), n};
    return lines;
}

// numberedLines' folder with every message in bin 1, so that a flush can write their headers.
Group *storedNumberedFolder(int count)
{
    QList<IndexRecord> records;
    QStringList overview;
    QByteArray bin;
    for (const Line &line : numberedLines(count)) {
        IndexRecord r = record(line.number);
        // Each entry is given the bin's length so far, which is where it will begin: 0 for the
        // first, then the end of the one before.
        bin += binEntry(r, bin.size(), "Message-ID: " + line.id.toLatin1() + "\r\n\r\nbody\r\n");
        records << r;
        overview << overviewLine(line.number, line.subject, line.id, line.references);
    }
    Group *group = folderWith(records, overview);
    putFile(group->binPath(1), bin);
    return group;
}

QList<int> threadNumbers(const Group *group)
{
    QList<int> numbers;
    for (const Overview *o : group->threadOrder)
        numbers << o->number;
    return numbers;
}

} // namespace

void TestGroupOpen::storedWhileOpeningIsTakenOnce()
{
    if (!slicedRun)
        QSKIP("only an open in slices lets a message in while it runs");
    // At every point of the open a message arrives: it reaches the list once, in the fill
    // or live after it, and joins its thread.
    for (int turns = 0; turns < 40; ++turns) {
        // The loop runs inside one test, without init between its rounds, so each round needs a
        // folder name of its own and clears the records by hand.
        Group *group = groupOf({{1, "Topic", "<t@x>", "", 0}, {2, "Other", "<o@x>", "", 1},
                                {3, "More", "<m@x>", "", 2}},
                               0, {}, QStringLiteral("Arrival %1").arg(turns));
        QSignalSpy added(group, qOverload<Group *, Overview *>(&Group::messageAdded));
        shown->numbers.clear();
        failedOpens.clear();
        QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
        // Lets the open go on for the given number of turns. Round 0 stores the message before any
        // turn; once the open needs fewer turns than asked for, the message arrives after it and
        // tests the live path.
        for (int i = 0; i < turns && group->isOpening(); ++i)
            QCoreApplication::processEvents();
        const int stored = group->storeMessageData(
            "Message-ID: <r@x>\r\nSubject: Re: Topic\r\nReferences: <t@x>\r\n\r\nbody\r\n",
            false, nullptr, 0, 0, false, false, false, 0, 0, false);
        QCOMPARE(stored, 4);
        settle(group);
        const QString when = QString::number(turns);
        QVERIFY2(failedOpens.isEmpty(), qPrintable(when));
        QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
        // The message is either in the fill or announced afterwards. A sum of 0 would mean it was
        // lost in between, and 2 that a list shows it twice.
        QCOMPARE(shown->numbers.count(4) + added.size(), 1);
        QCOMPARE(threadShape(group).count(QStringLiteral("4>1")), 1);
        QCOMPARE(group->threadOrder.size(), 4);
        group->close(someViewer());
    }
}

void TestGroupOpen::removedWhileOpening()
{
    if (!slicedRun)
        QSKIP("only an open in slices lets a message go while it runs");
    // At every point of the open a message of the group goes: the scan's check against the
    // index must not take that for damage.
    for (int turns = 0; turns < 40; ++turns) {
        Group *group = groupOf(numberedLines(6), 0, {}, QStringLiteral("Removal %1").arg(turns));
        failedOpens.clear();
        QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
        for (int i = 0; i < turns && group->isOpening(); ++i)
            QCoreApplication::processEvents();
        QVERIFY(group->deleteMessage(3, false));
        settle(group);
        QVERIFY2(failedOpens.isEmpty(), qPrintable(QString::number(turns)));
        QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
        const QList<int> numbers = threadNumbers(group);
        // Only the messages that stayed are compared; nothing is asserted about 3.
        for (int n : {1, 2, 4, 5, 6})
            QVERIFY(numbers.contains(n));
        group->close(someViewer());
    }
}

void TestGroupOpen::closedAtEveryPoint()
{
    if (!slicedRun)
        QSKIP("only an open in slices can be given up half way");
    for (int turns = 0; turns < 40; ++turns) {
        Group *group = groupOf(numberedLines(5), 0, {}, QStringLiteral("Closed %1").arg(turns));
        shown->batches = 0;
        QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
        // Tells whether the open was over before the list closed. Only then may a fill have been
        // handed over; an open given up half way must hand over nothing.
        const bool finishedFirst = [&] {
            for (int i = 0; i < turns && group->isOpening(); ++i)
                QCoreApplication::processEvents();
            return !group->isOpening();
        }();
        group->close(someViewer());
        settle(group);
        // What is left must be the same for a closed group and an abandoned open: no count, no
        // open under way and an empty cache.
        QCOMPARE(group->openCount, 0);
        QVERIFY(!group->isOpening());
        QVERIFY(!group->cacheBuilt);
        QVERIFY(group->threadOrder.isEmpty());
        QVERIFY(group->overviews.byNumber.isEmpty());
        QCOMPARE(shown->batches, finishedFirst ? 1 : 0);
    }
}

void TestGroupOpen::secondListWaitsForOpening()
{
    if (!slicedRun)
        QSKIP("only an open in slices has lists waiting for it");
    Group *group = groupOf(numberedLines(4));
    QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
    QCoreApplication::processEvents();
    QVERIFY(group->isOpening());
    QVERIFY(group->open(otherViewer(), ListDisplayMode::GroupDefault));
    // The second list counts as an open at once, although it gets its messages only when the open
    // that is under way ends.
    QCOMPARE(group->openCount, 2);
    settle(group);
    QCOMPARE(shown->batches, 2);
    // Both lists get the full set, one after the other and not interleaved.
    QCOMPARE(shown->numbers, (QList<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    // The first list going leaves the group open for the second.
    group->close(someViewer());
    QVERIFY(group->cacheBuilt);
    QCOMPARE(threadNumbers(group), (QList<int>{1, 2, 3, 4}));
}

void TestGroupOpen::wholeGroupWorkFinishesOpening()
{
    if (!slicedRun)
        QSKIP("only an open in slices can be under way");
    Group *group = groupOf(numberedLines(4));
    QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
    QCoreApplication::processEvents();
    QVERIFY(group->isOpening());
    QVERIFY(group->compact());
    // Checked straight after compact(), with no turn of the event loop between: the call itself
    // has to finish the open first, and the waiting list gets its fill on the way.
    QVERIFY(!group->isOpening());
    QCOMPARE(shown->batches, 1);
    QCOMPARE(threadNumbers(group), (QList<int>{1, 2, 3, 4}));
}

void TestGroupOpen::indexLoadedMeanwhileKeepsChanges()
{
    if (!slicedRun)
        QSKIP("only an open in slices reads the Index between turns");
    // Forty messages, so that an open in slices of one line is still reading after the first turn.
    // The checks on isOpening and indexHeld make sure the test really catches it there.
    Group *group = groupOf(numberedLines(40));
    QVERIFY(!indexHeld(group));
    QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
    QCoreApplication::processEvents();
    QVERIFY(group->isOpening());
    QVERIFY(!indexHeld(group));
    // A change made meanwhile loads the index itself; the records the open read ahead are
    // older and must not replace it.
    QVERIFY(indexSetRead(group, 7, true));
    settle(group);
    QVERIFY(failedOpens.isEmpty());
    QVERIFY(indexIsRead(group, 7));
    // The neighbour stays unread, so the check on 7 does not pass merely because everything was
    // marked.
    QVERIFY(!indexIsRead(group, 8));
    QCOMPARE(threadNumbers(group).size(), 40);
}

void TestGroupOpen::indexWrittenAndGivenUpMeanwhileKeepsChanges()
{
    if (!slicedRun)
        QSKIP("only an open in slices reads the Index between turns");
    Group *group = storedNumberedFolder(40);
    QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
    QCoreApplication::processEvents();
    QVERIFY(group->isOpening());
    QVERIFY(!indexHeld(group));
    // A change made meanwhile, written, and its slot given up (as when other groups' loads
    // take it): only the file has the change now, and the records read ahead are older.
    QVERIFY(indexSetRead(group, 7, true));
    QVERIFY(flushIndex(group, true));
    indexForget(group);
    QVERIFY(!indexHeld(group));
    settle(group);
    QVERIFY(failedOpens.isEmpty());
    // The whole sequence must pass without a message to the user.
    QCOMPARE(messages->texts(), QStringList());
    QVERIFY(indexIsRead(group, 7));
    QVERIFY(!indexIsRead(group, 8));
    QCOMPARE(threadNumbers(group).size(), 40);
}

namespace {

// Threads of replies with references, runs of equal subjects without them, repeated
// Message-IDs, 8-bit and escaped texts: what the summaries and their order depend on.
QList<Line> mixedLines(int count)
{
    QList<Line> lines;
    int threadStart = 1;
    for (int n = 1; n <= count; ++n) {
        // The last digit of n decides the kind: 1 to 4 start a thread, 5 and 6 belong to a run, 7,
        // 8, 9 and 0 are replies. The replies after 4 all carry "Re: Thread 4" until 11 starts the
        // next one.
        const int kind = (n * 7919) % 10;
        if (kind < 4 && n > 1) {
            // Refers to the message just before. For 8 that is 7, but 7 names <6@x>, an id nobody
            // has because 6 is a run with <run6@x>, so missing references are covered too.
            lines << Line{n, QStringLiteral("Re: Thread %1").arg(threadStart),
                          QStringLiteral("<%1@x>").arg(n), QStringLiteral("<%1@x>").arg(n - 1), n};
        } else if (kind < 6) {
            // The remainders make the repeats: 5 and 55 share <run5@x>, and 5 and 116 share the
            // subject "Run 5". Dates do not follow the numbers, since 95 is sent at minute 5 and
            // 85 at minute 85.
            lines << Line{n, QStringLiteral("Run %1 caf\u00e9").arg(n % 37),
                          QStringLiteral("<run%1@x>").arg(n % 50), QString(), n % 90};
        } else {
            threadStart = n;
            lines << Line{n, QStringLiteral("RE: Thread %1\\t").arg(n), QStringLiteral("<%1@x>").arg(n),
                          QString(), n};
        }
    }
    return lines;
}

} // namespace

void TestGroupOpen::fillAskedWhileOpeningHandsOnce()
{
    if (!slicedRun)
        QSKIP("only an open in slices has lists waiting for it");
    // A list refilled (its grouping changed, say) while it waits for the open.
    Group *group = groupOf(numberedLines(4));
    QVERIFY(group->open(someViewer(), ListDisplayMode::GroupDefault));
    QCoreApplication::processEvents();
    QVERIFY(group->isOpening());
    // Asking for a fill finishes the open on the spot. The list was already waiting for one, and
    // must not get the same messages again when the open ends.
    group->fillViewer(someViewer(), ListDisplayMode::GroupDefault);
    QVERIFY(!group->isOpening());
    settle(group);
    QCOMPARE(shown->batches, 1);
    QCOMPARE(shown->numbers, (QList<int>{1, 2, 3, 4}));
}

void TestGroupOpen::helpersMakeWhatOneThreadMakes_data()
{
    QTest::addColumn<bool>("hideDuplicates");
    QTest::addColumn<bool>("stripRe");
    QTest::newRow("plain") << false << false;
    QTest::newRow("duplicates hidden") << true << false;
    QTest::newRow("reply prefixes off") << false << true;
}

// Opens the same 3000 lines twice, first with the settings of the run that is not sliced and then
// in slices of 40 with three helpers. Thread shape, fill order, subjects and references have to
// agree, however the work was divided.
void TestGroupOpen::helpersMakeWhatOneThreadMakes()
{
    if (!slicedRun)
        QSKIP("helpers make summaries only for an open in slices");
    QFETCH(bool, hideDuplicates);
    QFETCH(bool, stripRe);
    Config::setBool(ConfigKey::HideDuplicates, hideDuplicates);
    Config::setBool(ConfigKey::StripRe, stripRe);
    const QList<Line> lines = mixedLines(3000);

    GroupOpening::setSlicingForTesting(-1, 0);
    Group *whole = groupOf(lines, 0, {}, QStringLiteral("Whole"));
    QVERIFY(openGroup(whole, someViewer(), ListDisplayMode::GroupDefault));
    const QStringList shape = threadShape(whole);
    // Takes the first result and empties the record in one step, so that the second open is
    // compared on its own.
    const QList<int> filled = std::exchange(shown->numbers, {});
    QStringList subjects;
    for (const Overview *o : whole->threadOrder)
        subjects << o->subject + QLatin1Char('|') + o->references;

    GroupOpening::setSlicingForTesting(0, 40);
    SummaryParser::setHelpersForTesting(3);
    Group *helped = groupOf(lines, 0, {}, QStringLiteral("Helped"));
    QVERIFY(openGroup(helped, someViewer(), ListDisplayMode::GroupDefault));
    QCOMPARE(threadShape(helped), shape);
    QCOMPARE(shown->numbers, filled);
    QStringList helpedSubjects;
    for (const Overview *o : helped->threadOrder)
        helpedSubjects << o->subject + QLatin1Char('|') + o->references;
    QCOMPARE(helpedSubjects, subjects);
    for (int n : {2, 5, 100, 2999})
        QCOMPARE(indexIsRead(helped, n), indexIsRead(whole, n));

    // Given up while the helpers are at work, at every point.
    for (int turns = 0; turns < 12; ++turns) {
        Group *left = groupOf(lines, 0, {}, QStringLiteral("Left %1").arg(turns));
        QVERIFY(left->open(someViewer(), ListDisplayMode::GroupDefault));
        for (int i = 0; i < turns && left->isOpening(); ++i)
            QCoreApplication::processEvents();
        left->close(someViewer());
        settle(left);
        QVERIFY(left->overviews.byNumber.isEmpty());
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestGroupOpen whole;
    int failures = QTest::qExec(&whole, argc, argv);
    // Changed only after the first run has ended. init reads it before every test, and the tests
    // use it to decide whether to skip.
    slicedRun = true;
    TestGroupOpen sliced;
    failures += QTest::qExec(&sliced, argc, argv);
    // The failures of both runs are added up, so the exit code is 0 only if neither had one.
    return failures;
}
#include "tst_groupopen.moc"
