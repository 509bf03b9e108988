// Ageing messages out of groups: the per-group tidy and the daily run over all groups.
#include "keptconnectionfixture.h"
#include "maintenancefixture.h"
#include "storeportfakes.h"
#include "testfiles.h"

#include "store/grouplist.h"
#include "store/indexfile.h"
#include "store/indextidy.h"
#include "store/storeevents.h"
#include "store/tidy.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/datehelpers.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// Tidy filters that count their runs and pass every group.
class CountedTidyFilters final : public NoFilters
{
public:
    // Answers true like a filter run that went well, so a tidy that did call it would carry on and
    // show up in the count alone.
    bool applyTidyFilters(Group *, qint64) override
    {
        ++runs;
        return true;
    }
    int runs = 0;
};

// Tidy filters that fail on one group.
class FailingTidyFilters final : public NoFilters
{
public:
    explicit FailingTidyFilters(Group *failing)
        : failing(failing)
    {
    }
    // A false answer makes the tidy of that one group fail; the other groups pass.
    bool applyTidyFilters(Group *group, qint64) override { return group != failing; }

private:
    Group *failing;
};

} // namespace

// QObject has to be the first base for moc. Qt Test runs initTestCase once, and init and cleanup
// around each test function, for a test with data around each of its rows.
class TestTidy : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void age_data();
    void age();
    void folderInWasteBasket();
    void tidyTarget();
    void tidyTargetTakesLinkedMessage();
    void imapTidyTargetAppendsOnServer();
    void onceADay();
    void failingGroupDoesNotStopTheRest();
    void emptyFoldersInWasteBasketGo();
    void tidyDaysZeroStillCompacted();
    void keptMessageSharesItsBin();
    void deleteMarked();
    void damagedOffsetsOneBox_data();
    void damagedOffsetsOneBox();
    void removalsInSlices_data();
    void removalsInSlices();

private:
    Group *newFolder(const QString &name, int tidyDays, Group *parent = nullptr);

};

void TestTidy::initTestCase()
{
    startProcess();
    // Several tests put folders into the waste basket and init() writes to it without asking. A
    // failure here keeps all the tests from running.
    QVERIFY(groupStore().wasteBasket());
}

void TestTidy::init()
{
    startTest();
    // Set anew for each test: folderInWasteBasket counts on these 3 days, between its messages of
    // 2 and 4 days.
    groupStore().wasteBasket()->tidyDays = 3;
}

void TestTidy::cleanup()
{
    endTest();
}

// With tidyDays 0 the folder's messages do not age out, which suits targets and folders that other
// tests only need to exist. Without a parent the folder stands outside the waste basket.
Group *TestTidy::newFolder(const QString &name, int tidyDays, Group *parent)
{
    Group *group = keep(new Group(name, GroupType::Folder, parent));
    group->tidyDays = tidyDays;
    return group;
}

void TestTidy::age_data()
{
    QTest::addColumn<int>("tidyDays");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("onlyRead");
    QTest::addColumn<bool>("tidied");
    QTest::newRow("8 days at tidyDays 7") << 7 << 8 << "" << false << true;
    QTest::newRow("6 days at tidyDays 7") << 7 << 6 << "" << false << false;
    // Age goes by the day, not by the exact hour: a message stored 7 days ago at this time of day
    // is still later than the cutoff, and the one of 8 days is the first to go.
    QTest::newRow("7 days, later in the day than the cutoff") << 7 << 7 << "" << false << false;
    QTest::newRow("flagged stays") << 7 << 30 << "flagged" << false << false;
    QTest::newRow("locked stays") << 7 << 30 << "locked" << false << false;
    QTest::newRow("TidyOnlyRead keeps unread") << 7 << 30 << "" << true << false;
    // The same age and flag as the row above; only the read state differs, so it alone decides.
    QTest::newRow("TidyOnlyRead takes read") << 7 << 30 << "read" << true << true;
    QTest::newRow("tidyDays 0 tidies nothing") << 0 << 300 << "" << false << false;
}

void TestTidy::age()
{
    QFETCH(int, tidyDays);
    QFETCH(int, daysAgo);
    QFETCH(QString, state);
    QFETCH(bool, onlyRead);
    QFETCH(bool, tidied);
    Group *group = newFolder(QStringLiteral("Aged"), tidyDays);
    group->setFlag(GroupFlag::TidyOnlyRead, onlyRead);
    const int young = storeOn(group, 0, mail("<young@x>", "Young"));
    const int old = storeOn(group, daysAgo, mail("<old@x>", "Old"), state == "read",
                            state == "flagged");
    // The lock is set afterwards, through the index, while read and flagged are handed over as the
    // message is stored.
    if (state == "locked")
        QVERIFY(indexSetLocked(group, old, true));
    QStringList statuses;
    installAccountAnswers(madeUpAccounts());
    // Serves as the connection's context. It is destroyed before statuses, which ends the
    // connection before the list that the lambda writes to is gone.
    QObject listening;
    QObject::connect(&storeEvents(), &StoreEvents::status, &listening,
                     [&statuses](const QString &text, bool, bool) { statuses << text; });

    QVERIFY(group->tidy());
    // Forgets the index held in memory, so the checks below read what the tidy wrote to disk.
    indexDropAllSlotsForTesting();
    QCOMPARE(group->hasMessage(old), !tidied);
    QVERIFY(group->hasMessage(young));
    QCOMPARE(group->messageCount, tidied ? 1 : 2);
    if (tidyDays != 0)
        QVERIFY(statuses.contains(QStringLiteral("Tidying Aged...")));
    else
        QVERIFY(statuses.isEmpty());
    // The young message must still read back in full after its neighbour has gone.
    QCOMPARE(storedBytes(group, young), mail("<young@x>", "Young"));
}

void TestTidy::folderInWasteBasket()
{
    Group *target = newFolder(QStringLiteral("Target"), 0);
    // Its own 30 days would keep both messages. In the waste basket the basket's 3 days count
    // instead, so the one of 4 days goes and the one of 2 stays.
    Group *folder = newFolder(QStringLiteral("Binned"), 30, groupStore().wasteBasket());
    folder->setFlag(GroupFlag::TidyFilters, true);
    folder->setTidyTarget(target);
    CountedTidyFilters counted;
    InstalledPort<MessageFiltering> filters(messageFiltering(), counted);
    const int four = storeOn(folder, 4, mail("<four@x>", "Four"));
    const int two = storeOn(folder, 2, mail("<two@x>", "Two"));

    QVERIFY(folder->tidy());
    QVERIFY(!folder->hasMessage(four));
    QVERIFY(folder->hasMessage(two));
    // Neither the tidy filters nor the tidy target apply inside the waste basket, though the
    // folder has both set: its old messages are simply deleted.
    QCOMPARE(counted.runs, 0);
    QCOMPARE(target->messageCount, 0);
}

void TestTidy::tidyTarget()
{
    Group *target = newFolder(QStringLiteral("Archive"), 0);
    // Gives the moved message a deadline of its own to check: an hour after the move, not counted
    // from when it was first stored.
    target->deadlineOffset = 3600;
    Group *folder = newFolder(QStringLiteral("Busy"), 7);
    folder->setTidyTarget(target);
    // Raises the target's highest number, so the moved message must take the next one and not keep
    // the number it had in its old folder.
    const int already = storeOn(target, 20, mail("<already@x>", "Already"));
    // The byte 0xE9 alone is not valid UTF-8. A move that passed the text through a decoder would
    // change it, and the comparison of raw bytes would show that.
    const QByteArray raw = mail("<archived@x>", "Archived", "Caf\xe9\n");
    const int old = storeOn(folder, 10, raw, true, false, true);
    // Sets every mark that a move has to decide on. Read, replied, learned, the score and the
    // colour go along; junk, dealt with and deleted are left behind.
    QVERIFY(indexSetLearned(folder, old, true));
    QVERIFY(indexSetJunk(folder, old, true));
    QVERIFY(indexSetDealtWith(folder, old, true));
    QVERIFY(indexSetDeleted(folder, old, true));
    QVERIFY(indexSetScore(folder, old, 42));
    QVERIFY(indexSetColour(folder, old, 0x336699));

    QVERIFY(folder->tidy());
    QVERIFY(!folder->hasMessage(old));
    QCOMPARE(target->messageCount, 2);
    const int moved = target->highestNumber;
    QCOMPARE(moved, already + 1);
    QCOMPARE(storedBytes(target, moved), raw);
    const IndexRecord record = recordOf(target, moved);
    QVERIFY(record.has(IndexFlag::Read));
    QVERIFY(record.has(IndexFlag::Replied));
    QVERIFY(record.has(IndexFlag::Learned));
    QVERIFY(!record.has(IndexFlag::Junk));
    QVERIFY(!record.has(IndexFlag::DealtWith));
    QVERIFY(!record.has(IndexFlag::Deleted));
    QCOMPARE(record.score, 42);
    QCOMPARE(record.colour, 0x336699);
    // The bin of the day and the target's own deadline.
    QCOMPARE(record.bin, 15);
    QCOMPARE(record.deadline, quint32(fixedNow + 3600));
    // Stored anew: the target's tidy does not take it at once.
    QCOMPARE(record.storedTime, quint32(fixedNow));
    // The ID table must know the new copy by its new group and number. It is asked without the
    // angle brackets of the header.
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("archived@x"))
                .contains(StoredCopy{target->id, moved}));
}

void TestTidy::tidyTargetTakesLinkedMessage()
{
    Group *target = newFolder(QStringLiteral("Archive"), 0);
    Group *elsewhere = newFolder(QStringLiteral("Elsewhere"), 0);
    Group *folder = newFolder(QStringLiteral("Linking"), 7);
    folder->setTidyTarget(target);
    const QByteArray raw = mail("<linked@x>", "Linked");
    const int original = storeOn(elsewhere, 10, raw);
    const int own = storeOn(folder, 10, mail("<own@x>", "Own"));
    // A record of this group that names a message kept in another group.
    IndexRecord link = recordOf(folder, own);
    // The link starts as a copy of the own message's record, so it is just as old and the same
    // tidy picks it up.
    link.number = own + 1;
    // Assigned, not added, so that no flag of the copied record remains. In a link the next two
    // fields name the group and the number of the message it stands for.
    link.flags = IndexFlag::Stored | IndexFlag::Link;
    link.accountId = elsewhere->id;
    link.serverId = original;
    QVERIFY(indexAppend(folder, link));
    // The record was appended straight to the index, which leaves the group's highest number for
    // the test to raise.
    folder->highestNumber = link.number;

    QVERIFY(folder->tidy());
    QVERIFY(!folder->hasMessage(link.number));
    QCOMPARE(target->messageCount, 2);
    QList<QByteArray> moved;
    for (const int number : indexNumbers(target))
        moved << storedBytes(target, number);
    // Two messages arrived: the folder's own, and the bytes that the link pointed to, fetched from
    // the other group. The link itself was not copied.
    QCOMPARE(moved, (QList<QByteArray>{mail("<own@x>", "Own"), raw}));
    // Only the link went; the message it named stays where it is.
    QCOMPARE(storedBytes(elsewhere, original), raw);
}

void TestTidy::imapTidyTargetAppendsOnServer()
{
    keptfixture::RecordingConnection connection;
    // Handed over by address, so setting it to false further down cuts the connection for the next
    // tidy.
    bool connected = true;
    keptfixture::ConnectedAccounts accounts(&connection, &connected);
    InstalledAccounts installed(accounts, &accounts);
    Group *target = keptfixture::imapFolder(QStringLiteral("Archive"), keptfixture::imapAccount);
    // Not made through newFolder, so it has to be entered in the list of made groups by hand.
    made.append(target);
    Group *folder = newFolder(QStringLiteral("Busy"), 7);
    folder->setTidyTarget(target);
    const int old = storeOn(folder, 10, mail("<toserver@x>", "To the server"), true);

    QVERIFY(folder->tidy());
    // Appended with its state and storing time; the source waits for the server.
    QCOMPARE(connection.calls,
             QStringList{QStringLiteral("append to Archive seen 1 answered 0 flagged 0 date %1 "
                                        "from %2 move")
                             .arg(fixedNow - 10 * day)
                             .arg(old)});
    QCOMPARE(connection.appended, QList<QByteArray>{mail("<toserver@x>", "To the server")});
    // The source may go only when the server has answered. Deleted earlier, the message would be
    // lost if the append failed.
    QVERIFY(folder->hasMessage(old));
    connection.answerAll();
    QVERIFY(!folder->hasMessage(old));
    // The append leaves no local copy in the target.
    QCOMPARE(target->messageCount, 0);

    // Without a connection the message stays and the tidy reports it.
    const int stays = storeOn(folder, 10, mail("<stays@x>", "Stays"));
    connected = false;
    QVERIFY(!folder->tidy());
    QVERIFY(folder->hasMessage(stays));
}

void TestTidy::onceADay()
{
    Group *folder = newFolder(QStringLiteral("Daily"), 7);
    const int first = storeOn(folder, 10, mail("<first@x>", "First"));
    QVERIFY(tidyAllGroups(false));
    QVERIFY(!folder->hasMessage(first));
    // The day of the run is written down, and this is what holds back a second run on the same
    // day.
    QCOMPARE(Config::getInt(ConfigKey::LastTidy), todayNumber());

    const int second = storeOn(folder, 10, mail("<second@x>", "Second"));
    // Succeeds without doing anything, as today's run is done; the message is old enough and yet
    // stays. Passing true below runs the tidy all the same.
    QVERIFY(tidyAllGroups(false));
    QVERIFY(folder->hasMessage(second));
    QVERIFY(tidyAllGroups(true));
    QVERIFY(!folder->hasMessage(second));

    // The next day runs again.
    testNow() += day;
    const int third = storeOn(folder, 10, mail("<third@x>", "Third"));
    QVERIFY(tidyAllGroups(false));
    QVERIFY(!folder->hasMessage(third));
}

void TestTidy::failingGroupDoesNotStopTheRest()
{
    Group *failing = newFolder(QStringLiteral("Failing"), 7);
    // Without this flag the filters are not asked for the group, and nothing would fail.
    failing->setFlag(GroupFlag::TidyFilters, true);
    Group *later = newFolder(QStringLiteral("Later"), 7);
    FailingTidyFilters failingFilters(failing);
    InstalledPort<MessageFiltering> filters(messageFiltering(), failingFilters);
    const int kept = storeOn(failing, 10, mail("<kept@x>", "Kept"));
    const int gone = storeOn(later, 10, mail("<gone@x>", "Gone"));
    // Guards the test itself: were the failing group last, its failure could not show whether the
    // run goes on to the groups after it.
    QVERIFY(groupStore().groups().indexOf(failing) < groupStore().groups().indexOf(later));
    messages->clear();

    // The run as a whole reports failure even though the other group was tidied.
    QVERIFY(!tidyAllGroups(true));
    QVERIFY(failing->hasMessage(kept));
    QVERIFY(!later->hasMessage(gone));
    // The expiry still ran: the tidied message's line left the log.
    QVERIFY(!fileBytes(messageIdTable().logPath()).contains("gone@x"));
    // The message of the failed group is still stored, so its line must stay in the log.
    QVERIFY(fileBytes(messageIdTable().logPath()).contains("kept@x"));
    QCOMPARE(messages->texts(),
             QStringList{QStringLiteral("The tidy could not finish these groups: Failing")});
}

void TestTidy::emptyFoldersInWasteBasketGo()
{
    // A QPointer turns null when its group is destroyed, which is what the checks below look for.
    // Plain pointers would be left dangling.
    QPointer<Group> empty = newFolder(QStringLiteral("Empty"), 0, groupStore().wasteBasket());
    // Lies inside Empty. With no message in either, both must go, the folder below as well as the
    // one holding it.
    QPointer<Group> below = newFolder(QStringLiteral("Below"), 0, empty);
    QPointer<Group> full = newFolder(QStringLiteral("Full"), 0, groupStore().wasteBasket());
    QPointer<Group> outside = newFolder(QStringLiteral("Outside"), 0);
    storeOn(full, 0, mail("<full@x>", "Full"));
    // Read now, because the group can no longer be asked once the tidy has deleted it.
    const QString emptyDirectory = empty->directory();

    QVERIFY(tidyAllGroups(true));
    QVERIFY(!empty);
    QVERIFY(!below);
    QVERIFY(full);
    QVERIFY(outside);
    // The rule is for folders in the basket, not for the basket itself.
    QVERIFY(groupStore().wasteBasket());
    QVERIFY(!QFileInfo::exists(emptyDirectory));
}

void TestTidy::tidyDaysZeroStillCompacted()
{
    Group *folder = newFolder(QStringLiteral("Never"), 0);
    const int doomed = storeOn(folder, 0, mail("<doomed@x>", "Doomed", compressible(50)));
    const int kept = storeOn(folder, 0, mail("<kept0@x>", "Kept"));
    QVERIFY(folder->deleteMessage(doomed, false, true, true));
    // Brings the bin file on disk up to date, so that the size taken next still includes the
    // deleted message's bytes.
    QVERIFY(folder->flush(true));
    const qint64 before = QFileInfo(folder->binPath(15)).size();

    QVERIFY(folder->tidy());
    // No message is old enough to go here; the file shrinks because the tidy compacts the bin even
    // when nothing ages out.
    QVERIFY(QFileInfo(folder->binPath(15)).size() < before);
    indexDropAllSlotsForTesting();
    QCOMPARE(storedBytes(folder, kept), mail("<kept0@x>", "Kept"));
}

void TestTidy::keptMessageSharesItsBin()
{
    Group *folder = newFolder(QStringLiteral("Shared"), 7);
    const QByteArray keptRaw = mail("<keptflag@x>", "Kept");
    const int gone = storeOn(folder, 10, mail("<gonesame@x>", "Gone", compressible(40)));
    // Stored between the two that go, so the compaction must drop an entry before it and one after
    // it, and move it to the front of the bin.
    const int kept = storeOn(folder, 10, keptRaw, false, true);
    const int alsoGone = storeOn(folder, 10, mail("<gonetoo@x>", "Gone too"));
    const int bin = recordOf(folder, kept).bin;
    // All three were stored on the same day and should share a bin. In separate bins the rest of
    // the test would prove nothing.
    QCOMPARE(recordOf(folder, gone).bin, bin);

    QVERIFY(folder->tidy());
    QVERIFY(messages->texts().isEmpty());
    QVERIFY(!folder->hasFlag(GroupFlag::NeedsRepair));
    indexDropAllSlotsForTesting();
    QVERIFY(!folder->hasMessage(gone));
    QVERIFY(!folder->hasMessage(alsoGone));
    QCOMPARE(storedBytes(folder, kept), keptRaw);
    // The bin was compacted down to the flagged message: the tidied entries' headers said
    // Removed by the time the compaction read them.
    QCOMPARE(QFileInfo(folder->binPath(bin)).size(), qint64(binEntryHeaderSize + keptRaw.size()));
}

void TestTidy::deleteMarked()
{
    Group *folder = newFolder(QStringLiteral("Marked"), 0);
    const int a = storeOn(folder, 0, mail("<a@x>", "A"));
    const int b = storeOn(folder, 0, mail("<b@x>", "B"));
    const int c = storeOn(folder, 0, mail("<c@x>", "C"));
    QVERIFY(indexSetDeleted(folder, a, true));
    QVERIFY(indexSetDeleted(folder, c, true));
    QList<int> removedNotices;
    connect(folder, &Group::messageDeleted, this,
            [&removedNotices](Group *, int number) { removedNotices << number; });
    QVERIFY(indexDeleteMarked(folder, false));
    // One notice for each removed message in number order, then a 0 that closes the batch. The
    // unmarked b is not announced.
    QCOMPARE(removedNotices, (QList<int>{a, c, 0}));
    QVERIFY(!folder->hasMessage(a));
    QVERIFY(folder->hasMessage(b));
    QVERIFY(!folder->hasMessage(c));
    QCOMPARE(folder->messageCount, 1);
}

// The Index of a group whose old messages the tidy removes points every record at the wrong
// place in its bin; writing the removals back finds each header damaged. The user hears of
// the damage once, and the group is marked for the repair.
void TestTidy::damagedOffsetsOneBox_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("told");
    QTest::newRow("offsets past the bin's end") << "past" << "Unable to seek to message in bin file";
    QTest::newRow("offsets at other messages' headers")
        << "shifted" << "Message has invalid header in bin file";
}

void TestTidy::damagedOffsetsOneBox()
{
    QFETCH(QString, damage);
    QFETCH(QString, told);
    Group *group = newFolder(QStringLiteral("Damaged"), 7);
    // Flagged ones are never tidied: the bin keeps live records, so the removals are
    // written back into it.
    for (int i = 1; i <= 20; ++i)
        storeOn(group, 10, mail("<old" + QByteArray::number(i) + "@x>", "Old"), false, i % 2 == 0);
    // The records must be on disk, and then forgotten in memory, before the file is changed;
    // otherwise the tidy would go on using the good offsets.
    QVERIFY(group->flush(true));
    indexDropAllSlotsForTesting();
    const QString indexPath = group->filePath(QStringLiteral("Index"));
    QList<IndexRecord> records = parseIndexBytes(fileBytes(indexPath));
    QCOMPARE(records.size(), 20);
    // The loop below overwrites offsets as it goes, and the last record takes the first one's.
    // Read from the changed list, that would be the wrong value.
    const QList<IndexRecord> intact = records;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Either far past the end of a bin of twenty short messages, where the seek fails, or each
        // record at the next one's entry, where (19 + 1) % 20 leads the last back to the first.
        // There the seek works, but the header belongs to another message.
        if (damage == "past")
            records[i].offset += 1000000;
        else
            records[i].offset = intact.at((i + 1) % intact.size()).offset;
    }
    putFile(indexPath, indexFileBytes(records));

    messages->clear();
    group->tidy();
    // Ten messages, the unflagged odd ones, are removed and each meets a damaged offset, yet the
    // text appears once.
    QCOMPARE(messages->texts(), QStringList{told});
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
}

void TestTidy::removalsInSlices_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("window served") << "";
    QTest::newRow("a message flagged meanwhile") << "flag";
    QTest::newRow("a second tidy asked meanwhile") << "tidy";
    QTest::newRow("group deleted meanwhile") << "delete";
}

// The removals of a tidy run in slices with the window served between them, and leave the
// files as a tidy in one turn does; what an event changes meanwhile is taken into account.
void TestTidy::removalsInSlices()
{
    QFETCH(QString, meanwhile);
    // Makes a group of 24 messages: of the 20 old ones 5, 10, 15 and 20 are flagged, so 16 go and
    // 8 stay. Both groups are filled by the same steps, which is what lets their files be compared
    // byte by byte later.
    const auto fill = [this](const QString &name) {
        Group *group = newFolder(name, 7);
        for (int i = 1; i <= 24; ++i) {
            const QByteArray id = "<slice" + QByteArray::number(i) + "@x>";
            // Old ones on two days, every fifth flagged, and four of today.
            const qint64 daysAgo = i > 20 ? 0 : 10 + i % 2;
            storeOn(group, daysAgo, mail(id, "Slice " + QByteArray::number(i), compressible(i)), i % 3 == 0,
                    i % 5 == 0);
        }
        return group;
    };
    Group *oneTurn = fill(QStringLiteral("One turn"));
    Group *sliced = fill(QStringLiteral("Sliced"));
    // The one-turn tidy sees the change an event makes to the sliced one before it starts.
    const int flaggedMeanwhile = 3;
    // Message 3 is among the last four to be removed, so a flag set after the first slice still
    // comes in time to save it.
    if (meanwhile == "flag")
        QVERIFY(oneTurn->setFlagged(flaggedMeanwhile, true));
    // More than the 16 removals, so the whole tidy fits into one slice.
    setTidySliceForTesting(1000);
    QVERIFY(oneTurn->tidy());

    setTidySliceForTesting(4);
    // Lets the timer and the checks see that the group has been deleted, which the bare pointer
    // cannot tell.
    QPointer<Group> watched(sliced);
    QList<int> countsAtTurns;
    // The removals' progress, of the sixteen steps (the compaction's counts bins).
    QList<qint64> progress;
    QObject listening;
    // Takes in the reports that count to 16, and after them one closing report with a total of 0.
    // Those of the compaction have other totals and are passed over.
    QObject::connect(&storeEvents(), &StoreEvents::progress, &listening, [&progress](qint64 done, qint64 total) {
        if (total == 16 || (total == 0 && !progress.isEmpty() && progress.last() != 0))
            progress << done;
    });
    // With an interval of 0 it fires whenever the event loop gets a turn, so each count taken
    // marks a moment when the tidy let the window work.
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, &listening, [&] {
        if (!watched)
            return;
        countsAtTurns << watched->messageCount;
        // The change is made in the first turn alone, after one slice of four. Later turns only
        // note the count.
        if (countsAtTurns.size() != 1)
            return;
        // A failing QVERIFY in here leaves the lambda, not the test: the failure is recorded and
        // the tidy runs on.
        if (meanwhile == "flag")
            QVERIFY(watched->setFlagged(flaggedMeanwhile, true));
        else if (meanwhile == "tidy")
            QVERIFY(watched->tidy());
        else if (meanwhile == "delete")
            QVERIFY(watched->deleteGroup(false, true));
    });
    turn.start();
    // Must come back true even if the group was deleted during the call. In that case sliced
    // dangles from here on and may not be used.
    QVERIFY(sliced->tidy());
    turn.stop();
    // The setting is shared by the whole process and would otherwise carry over into the rows and
    // tests that follow.
    setTidySliceForTesting(0);

    if (meanwhile == "delete") {
        QVERIFY(!watched);
        // Turns after the deletion return before counting, so the first is the only one noted.
        QCOMPARE(countsAtTurns.size(), 1);
        return;
    }
    // Sixteen old unflagged messages go, four a slice from the top down: the window saw
    // the count fall between slices, never inside one.
    QCOMPARE(countsAtTurns.first(), 24 - 4);
    // The sixteen removals take four slices of four, the last of them 4, 3, 2 and 1.
    QVERIFY(countsAtTurns.size() >= 4);
    for (qsizetype i = 1; i < countsAtTurns.size(); ++i)
        QVERIFY(countsAtTurns.at(i) <= countsAtTurns.at(i - 1));
    // Reports come after 4, 8 and 12 steps, and the end is told by the 0, not by 16. Flagging a
    // message meanwhile does not change the steps.
    QCOMPARE(progress, (QList<qint64>{4, 8, 12, 0}));
    // 8 are left in both groups, or 9 when message 3 was flagged in time.
    QCOMPARE(sliced->messageCount, oneTurn->messageCount);
    QCOMPARE(sliced->hasMessage(flaggedMeanwhile), meanwhile == "flag");

    // Both groups are written out in full before the files are compared, or changes still waiting
    // in memory would look like a difference.
    QVERIFY(oneTurn->flush(true));
    QVERIFY(sliced->flush(true));
    indexDropAllSlotsForTesting();
    QCOMPARE(fileBytes(sliced->filePath(QStringLiteral("Index"))),
             fileBytes(oneTurn->filePath(QStringLiteral("Index"))));
    QCOMPARE(fileBytes(sliced->filePath(QStringLiteral("Overview"))),
             fileBytes(oneTurn->filePath(QStringLiteral("Overview"))));
    // Not every bin need have a file. One missing on both sides compares as empty and equal.
    for (int bin = 0; bin < binCount; ++bin)
        QCOMPARE(fileBytesOrEmpty(sliced->binPath(bin)), fileBytesOrEmpty(oneTurn->binPath(bin)));
    for (const int number : indexNumbers(sliced))
        QCOMPARE(storedBytes(sliced, number), storedBytes(oneTurn, number));
    QCOMPARE(messages->texts(), QStringList());
}

QTEST_MAIN(TestTidy)
#include "tst_tidy.moc"
