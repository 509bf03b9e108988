// A closed group's Index read where its file lies: made only where a slot's load would
// mend nothing, answering every read as the slot would, and giving way to the slot as
// soon as anything writes.
#include "groupfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "store/groupindex.h"
#include "store/indexfile.h"
#include "store/indexfileview.h"
#include "store/overview.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

using namespace groupfixture;

namespace {

// The text follows from the number alone, so a test can rebuild the line it expects, as
// aReplacedOverviewRetiresTheView() does for message 9.
QStringList linesFor(const QList<int> &numbers)
{
    QStringList lines;
    for (int n : numbers)
        lines << overviewLine(n, QStringLiteral("Subject %1").arg(n), QStringLiteral("m%1@x").arg(n));
    return lines;
}

// A folder as a previous run left it: these records, each with its entry in bin 1 and its
// Overview line.
Group *storedFolder(QList<IndexRecord> records, const QString &name = QStringLiteral("Folder"))
{
    QList<int> numbers;
    for (const IndexRecord &r : std::as_const(records))
        numbers << r.number;
    Group *group = folderWith({}, linesFor(numbers), name);
    QByteArray bin;
    // The second argument is the length of the bin so far, which is where this entry will begin.
    // The loop refers to the function's own copy of the records, so any change made to them
    // reaches the Index bytes below and not the caller's list.
    for (IndexRecord &r : records)
        bin += binEntry(r, bin.size(), "body " + QByteArray::number(r.number) + "\n");
    putFile(group->binPath(1), bin);
    putFile(group->filePath(QStringLiteral("Index")), indexFileBytes(records));
    return group;
}

// One record of each sort the counts have to tell apart: 2 is read, 5 is removed and 9 is unread
// and flagged.
QList<IndexRecord> threeRecords()
{
    return {record(2, IndexFlag::Stored | IndexFlag::Read), record(5, IndexFlag::Stored | IndexFlag::Removed),
            record(9, IndexFlag::Stored | IndexFlag::Flagged)};
}

// What a load records in the group.
struct Listed
{
    // The order matters, because the tests fill these by position: {2, 1, 1, 2, 9} is two
    // messages, one unread, one flagged, numbers 2 to 9.
    int count, unread, flagged, lowest, highest;
    friend bool operator==(const Listed &, const Listed &) = default;
};

Listed listed(const Group *group)
{
    return {group->messageCount, group->unreadCount, group->flaggedCount, group->lowestNumber,
            group->highestNumber};
}

// Plain assignments, so a test can give the group right or wrong figures before a view is opened
// or a slot is loaded.
void setListed(Group *group, const Listed &l)
{
    group->messageCount = l.count;
    group->unreadCount = l.unread;
    group->flaggedCount = l.flagged;
    group->lowestNumber = l.lowest;
    group->highestNumber = l.highest;
}

// Copies the record itself, because the pointers come from the view or the slot and the results
// are compared after the view is gone.
std::optional<IndexRecord> copyOf(const IndexRecord *record)
{
    return record ? std::optional<IndexRecord>(*record) : std::nullopt;
}

} // namespace

// Most tests here read through the view, drop it, make the same reads again so that the slot gets
// loaded, and compare the two. indexHeld() tells which of them answered: it must be false while
// the view serves the reads and true after the slot took over.
class TestIndexFileView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void madeOnlyWhereALoadMendsNothing_data();
    void madeOnlyWhereALoadMendsNothing();
    void readsAnswerAsTheSlot();
    void aWriteTakesOverFromTheView();
    void overviewLinesReadAsTheSlot_data();
    void overviewLinesReadAsTheSlot();
    void aReplacedOverviewRetiresTheView();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestIndexFileView::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
}

void TestIndexFileView::init()
{
    Config::resetToDefaults();
    resetStore();
    messages->clear();
}

void TestIndexFileView::cleanup()
{
    resetStore();
}

// Wrong counts alone do not rule out a view, since opening one can correct them. The two rows with
// a longer bin differ only in whether the group was already marked as checked.
void TestIndexFileView::madeOnlyWhereALoadMendsNothing_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("viewed");
    QTest::newRow("as listed") << "listed" << true;
    QTest::newRow("counts and numbers other than listed") << "unlisted" << true;
    QTest::newRow("numbers out of order") << "order" << false;
    QTest::newRow("a number twice") << "twice" << false;
    QTest::newRow("an Overview line past the last record") << "line" << false;
    QTest::newRow("a bin longer than its records") << "bin" << false;
    QTest::newRow("a bin longer, already looked at in this run") << "bin checked" << true;
    QTest::newRow("ends in part of a record") << "part" << false;
    QTest::newRow("no Index file") << "none" << false;
    QTest::newRow("held by a slot") << "held" << false;
}

// One function covers both outcomes: a refused view must leave no trace in the group, and a
// granted one must leave the same figures and dirty state as a slot's load.
void TestIndexFileView::madeOnlyWhereALoadMendsNothing()
{
    QFETCH(QString, state);
    QFETCH(bool, viewed);
    QList<IndexRecord> records = threeRecords();
    Group *group = storedFolder(records);
    // Record 5 is removed and not counted. That leaves 2 and 9, of which 9 is both the unread and
    // the flagged one.
    const Listed truth{2, 1, 1, 2, 9};
    // In the "unlisted" row the group keeps the figures it was created with, so opening the view
    // has something to correct.
    if (state != QLatin1String("unlisted"))
        setListed(group, truth);
    const QString indexPath = group->filePath(QStringLiteral("Index"));
    if (state == QLatin1String("order") || state == QLatin1String("twice")) {
        // Gives the numbers 2, 1, 9 or 2, 2, 9.
        records[1].number = state == QLatin1String("order") ? 1 : 2;
        putFile(indexPath, indexFileBytes(records));
    } else if (state == QLatin1String("line")) {
        // 12 lies past 9, the last number in the Index.
        putFile(group->filePath(QStringLiteral("Overview")), overviewFileBytes(linesFor({2, 5, 9, 12})));
    } else if (state.startsWith(QLatin1String("bin"))) {
        // The appended bytes belong to no record, as if a store had written to the bin and stopped
        // before the Index.
        QFile bin(group->binPath(1));
        QVERIFY(bin.open(QIODevice::Append));
        bin.write("left by a store cut short");
        group->interruptedStoreChecked = state == QLatin1String("bin checked");
    } else if (state == QLatin1String("part")) {
        putFile(indexPath, indexFileBytes(records) + "1234567");
    } else if (state == QLatin1String("none")) {
        QVERIFY(QFile::remove(indexPath));
    } else if (state == QLatin1String("held")) {
        QVERIFY(indexFor(group));
    }
    // Taken after the state is set up, because loading the slot in the "held" row may itself touch
    // these values.
    const Listed before = listed(group);
    const bool interruptedBefore = group->interruptedStoreChecked;
    groupStore().setDirty(false);
    std::unique_ptr<IndexFileView> view = IndexFileView::open(group);
    QCOMPARE(bool(view), viewed);
    // Opening a view must not load a slot, whether or not the view is granted.
    QCOMPARE(indexHeld(group), state == QLatin1String("held"));
    if (!viewed) {
        // The slot's load is left to do what it does.
        QCOMPARE(listed(group), before);
        QCOMPARE(group->interruptedStoreChecked, interruptedBefore);
        QVERIFY(!groupStore().isDirty());
        return;
    }
    // The view keeps the removed record too, so this is 3 although the group counts 2 messages.
    QCOMPARE(view->records().size(), size_t(records.size()));
    // Also true in rows where the mark was not set before, so opening the view counts as having
    // looked.
    QVERIFY(group->interruptedStoreChecked);
    // What the view recorded in the group is what a load records.
    const Listed recorded = listed(group);
    const bool dirtied = groupStore().isDirty();
    view.reset();
    // Puts the old figures back, so the load starts from the same state as the view did and its
    // effect can be compared with what was recorded.
    setListed(group, before);
    groupStore().setDirty(false);
    QVERIFY(indexFor(group));
    QCOMPARE(recorded, listed(group));
    QCOMPARE(dirtied, groupStore().isDirty());
    // Comparing with the known figures as well keeps the view and the load from passing by being
    // wrong in the same way.
    QCOMPARE(recorded, truth);
}

void TestIndexFileView::readsAnswerAsTheSlot()
{
    Group *other = storedFolder({record(5)}, QStringLiteral("Other"));
    QList<IndexRecord> records = threeRecords();
    IndexRecord link = record(12, IndexFlag::Stored | IndexFlag::Link);
    // A link record holds the id of the target group in accountId and the message number there in
    // serverId, so following 12 leads to message 5 of "Other".
    link.accountId = other->id;
    link.serverId = 5;
    records << link << record(14, IndexFlag::Stored, 3);
    Group *group = storedFolder(records);
    // The live messages are 2, 9, 12 and 14; all but 2 are unread, and 9 is the flagged one.
    setListed(group, {4, 3, 1, 2, 14});
    group->interruptedStoreChecked = true;

    struct Reads
    {
        QList<std::optional<IndexRecord>> raw, live, followed;
        QList<int> byBin;
        QList<bool> read, flagged;
    };
    // The numbers 0 to 15 take in the live records, the removed 5, the gaps between them, and
    // numbers below the first and above the last.
    const auto readAll = [group] {
        Reads r;
        for (int n = 0; n <= 15; ++n) {
            r.raw << copyOf(indexRawRecord(group, n));
            r.live << copyOf(indexRecord(group, n, false));
            r.followed << copyOf(indexRecord(group, n, true));
            r.read << indexIsRead(group, n);
            r.flagged << indexIsFlagged(group, n);
        }
        r.byBin = indexNumbersByBin(group, nullptr);
        return r;
    };
    std::unique_ptr<IndexFileView> view = IndexFileView::open(group);
    QVERIFY(view);
    const Reads viewed = readAll();
    // Proves that the reads just made were answered without a slot; otherwise the comparison would
    // set the slot against itself.
    QVERIFY(!indexHeld(group));
    view.reset();
    const Reads loaded = readAll();
    QVERIFY(indexHeld(group));
    QCOMPARE(viewed.raw, loaded.raw);
    QCOMPARE(viewed.live, loaded.live);
    QCOMPARE(viewed.followed, loaded.followed);
    QCOMPARE(viewed.read, loaded.read);
    QCOMPARE(viewed.flagged, loaded.flagged);
    QCOMPARE(viewed.byBin, loaded.byBin);
    // The removed 5 does not appear, though its entry is still in the bin.
    QCOMPARE(viewed.byBin, (QList<int>{2, 9, 12, 14}));
    // The lists start with number 0, so position 12 is message 12, and following it gives the
    // target's number and not its own.
    QCOMPARE(viewed.followed.at(12)->number, 5);
}

void TestIndexFileView::aWriteTakesOverFromTheView()
{
    Group *group = storedFolder(threeRecords());
    setListed(group, {2, 1, 1, 2, 9});
    std::unique_ptr<IndexFileView> view = IndexFileView::open(group);
    QVERIFY(view);
    QVERIFY(!indexIsRead(group, 9));
    QVERIFY(view->fileUnchanged());

    // The write loads the slot while the view is still open, and from here reads must come from
    // the slot: the next check sees 9 as read although the mapped file still says unread.
    QVERIFY(group->setRead(9, true, true));
    QVERIFY(indexHeld(group));
    QVERIFY(indexIsRead(group, 9));
    // Still the file it mapped until the slot writes it.
    QVERIFY(view->fileUnchanged());
    QVERIFY(flushIndex(group, true));
    // Flushing writes the Index anew, so the view no longer matches what is on disk and must say
    // so, even though the object still exists.
    QVERIFY(!view->current());
    QVERIFY(!view->fileUnchanged());
    // The slot given up, the file is read again, not the view.
    indexDropAllSlotsForTesting();
    // The slot was dropped and the view is out of date, so this answer must come from the flushed
    // file. A read served by the old view would say false.
    QVERIFY(indexIsRead(group, 9));
    QVERIFY(indexHeld(group));
}

// All rows use the same three records; only the Overview differs. Each row with lines includes the
// one for message 9, which the last check of the test depends on.
void TestIndexFileView::overviewLinesReadAsTheSlot_data()
{
    QTest::addColumn<QStringList>("lines");
    const QString a = overviewLine(2, QStringLiteral("first"), QStringLiteral("a@x"));
    const QString b = overviewLine(9, QStringLiteral("second"), QStringLiteral("b@x"));
    const QString again = overviewLine(2, QStringLiteral("first again"), QStringLiteral("a@x"));
    QTest::newRow("in order") << QStringList{a, b};
    QTest::newRow("out of order") << QStringList{b, a};
    QTest::newRow("a number twice, the last counts") << QStringList{a, b, again};
    QTest::newRow("a line without a number") << QStringList{QStringLiteral("x\tbroken"), a, b};
    QTest::newRow("a record without a line") << QStringList{b};
    QTest::newRow("no lines") << QStringList{};
}

void TestIndexFileView::overviewLinesReadAsTheSlot()
{
    QFETCH(QStringList, lines);
    Group *group = storedFolder(threeRecords());
    setListed(group, {2, 1, 1, 2, 9});
    const QString path = group->filePath(QStringLiteral("Overview"));
    // The row without lines removes the file, so it tests a missing Overview and not an empty one.
    if (lines.isEmpty())
        QVERIFY(QFile::remove(path));
    else
        putFile(path, overviewFileBytes(lines));
    const auto readAll = [group] {
        QStringList read;
        // 2 and 9 are live, 5 is removed, and 0 and 10 have no record at all.
        QList<int> numbers{0, 2, 5, 9, 10};
        QStringList visited;
        indexVisitOverviewLines(group, numbers.cbegin(), numbers.cend(), false, [&visited](int, QByteArrayView line) {
            visited << QString::fromUtf8(line);
            return true;
        });
        for (int n : numbers) {
            read << indexOverviewLine(group, n, false);
            // The caller owns the returned overview, hence the unique_ptr. A dash stands for no
            // overview, which keeps the two lists aligned.
            const std::unique_ptr<Overview> summary(group->overview(n, false));
            read << (summary ? summary->subject : QStringLiteral("-"));
        }
        return read + visited;
    };
    std::unique_ptr<IndexFileView> view = IndexFileView::open(group);
    QVERIFY(view);
    const QStringList viewed = readAll();
    QVERIFY(!indexHeld(group));
    QVERIFY(view->fileUnchanged());
    view.reset();
    const QStringList loaded = readAll();
    QVERIFY(indexHeld(group));
    QCOMPARE(viewed, loaded);
    // Keeps two equally empty results from passing: "second" is the subject of message 9 and must
    // turn up whenever there are lines.
    QCOMPARE(viewed.contains(QStringLiteral("second")), !lines.isEmpty());
}

// The Index stays untouched here; exchanging the Overview alone has to be enough for the view to
// report a change.
void TestIndexFileView::aReplacedOverviewRetiresTheView()
{
    Group *group = storedFolder(threeRecords());
    setListed(group, {2, 1, 1, 2, 9});
    std::unique_ptr<IndexFileView> view = IndexFileView::open(group);
    QVERIFY(view);
    // Makes the view answer from the Overview before the file is exchanged.
    QCOMPARE(indexOverviewLine(group, 9, false), linesFor({9}).constFirst());
    QVERIFY(view->fileUnchanged());
    const QString path = group->filePath(QStringLiteral("Overview"));
    putFile(path + QStringLiteral("~"), overviewFileBytes(linesFor({2, 9})));
    // QFile::rename() does not overwrite an existing file, so the old one has to go first. The
    // path then names a different file, not the old one with new content.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + QStringLiteral("~"), path));
    QVERIFY(!view->fileUnchanged());
}

QTEST_GUILESS_MAIN(TestIndexFileView)
#include "tst_indexfileview.moc"
