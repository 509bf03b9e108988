// A batch-file account imports list mail, known senders' mail and spam through the filters
// and the trained junk filter; after a restart the same files load.
#include "filterportfakes.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "filterstestsupport.h"
#include "storetestsupport.h"

#include "accounts/account.h"
#include "accounts/accountsregistration.h"
#include "filters/filtersfile_p.h"
#include "filters/filtersregistration.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "filters/mailinglist.h"
#include "message/batchfile.h"
#include "message/messagefileports.h"
#include "message/messageports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace maintenancefixture;
using namespace filterstoretest;

// Sends seven messages through one mbox import and checks which folder each lands in, what the
// junk filter learned and what was appended to an archive file. init joins the store to the
// filters, mailing lists and junk filter and empties their state, because the test compares exact
// counts. The junk filter is trained before the import, since its verdicts rest on that.
// Afterwards everything is saved, cleared from memory and read back to stand for a restart, while
// the groups stay loaded so that their ids can still be compared.
class TestEndToEnd : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importRoutesEveryMessage();

private:
    // Held in an optional so that init can build new fakes for each test and cleanup can drop them
    // before endTest.
    std::optional<FakeFilterPorts> ports;
};

namespace {

// The serial gives every message its own Message-ID. Six training messages are built first, so the
// first imported one is e2e7. Text passed as extra must end in a line feed, because the line feed
// added after it forms the blank line that ends the headers.
QByteArray message(const QByteArray &from, const QByteArray &subject, const QByteArray &body,
                   const QByteArray &extra = {})
{
    static int serial = 0;
    ++serial;
    return "From: " + from + "\nTo: bob@example.net\nSubject: " + subject
           + "\nDate: Tue, 14 Dec 2010 05:15:28 +0000\nMessage-ID: <e2e" + QByteArray::number(serial)
           + "@example.org>\n" + extra + "\n" + body;
}

// The two bodies share no word, so after training each word points to one side only.
const QByteArray spamBody = "Cheap pills winner prize casino offer click now.\n";
const QByteArray goodBody = "The project meeting schedule moved to Thursday afternoon.\n";

QStringList subjectsIn(Group *group)
{
    QStringList subjects;
    for (int number : group->messageNumbers(nullptr))
        subjects << Message(group->messageData(number, true)).subject();
    // Sorting makes the comparisons independent of the order in which messages were filed.
    subjects.sort();
    return subjects;
}

} // namespace

void TestEndToEnd::initTestCase()
{
    startProcess();
}

void TestEndToEnd::init()
{
    startTest();
    installMessagePortFakes();
    installAccountsForStore();
    // From here on the ports lead to the account, store, filter, list and junk code under test, so
    // the import runs through all of them together.
    accountKinds().install(accountKindsForMessages());
    messageFiling().install(storeForMessageFiles());
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    listMembership().install(mailingListsForMessages());
    deleteAllFilters();
    deleteAllMailingLists();
    deleteAllKnownSenders();
    // The learned counts are compared exactly later, so they have to start at zero.
    junkState() = JunkState();
    ports.emplace();
}

void TestEndToEnd::cleanup()
{
    deleteAllMailingLists();
    deleteAllFilters();
    deleteAllKnownSenders();
    ports.reset();
    endTest();
}

void TestEndToEnd::importRoutesEveryMessage()
{
    QTemporaryDir dir;
    Config::setBool(ConfigKey::BayesEnabled, true);
    Config::setInt(ConfigKey::BayesThreshold, 50);
    // Three messages of each kind are learned below, which meets this minimum of 2; with fewer the
    // junk filter would give no verdict.
    Config::setInt(ConfigKey::BayesRequiredMessages, 2);
    Account *account = new Account(QStringLiteral("Batch"), AccountType::Batch, dir.filePath("in.mbox"),
                                   0, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(),
                                   QString(), 0, 0, 0, 9);
    Group *listFolder = keep(new Group(QStringLiteral("Dev list"), GroupType::MailingListFolder));
    Group *bills = keep(new Group(QStringLiteral("Bills"), GroupType::Folder));
    const QString archive = dir.filePath("reports.mbox");

    // A match here does not end the handling: "Casino report" is archived and still judged as
    // junk, and "Weekly report" is archived and still reaches the inbox.
    addFilter({clause("Subject", 1, "report")}, {action(FilterActionType::AppendFile, archive)},
              FilterFlag::ReceivingMail | FilterFlag::Chain | FilterFlag::AllowJunk, QStringLiteral("Archive"));
    // The target group is passed as its id in text form. Without AllowJunk a matched message skips
    // the junk filter, so the invoice adds nothing to the learned counts.
    addFilter({clause("Subject", 1, "invoice")}, {action(FilterActionType::MoveTo, QString::number(bills->id))},
              FilterFlag::ReceivingMail, QStringLiteral("Bills"));
    // The filter and the list are tied together: the list is given this filter and the same
    // folder, and both links are checked again after the reload.
    Filter *routing = new Filter(QStringLiteral("Dev"), {clause("Mailing-List", 1, "dev@lists.example")}, listFolder);
    new MailingList(0, QStringLiteral("Dev"), QStringLiteral("dev@lists.example"), {}, {}, listFolder, routing, 0, {});
    new KnownSender(QStringLiteral("*@friends.example"), false, true, false);

    for (int i = 0; i < 3; ++i) {
        Message spam(message("x@spam.example", "Winner", spamBody));
        junkLearn(spam, true);
        Message good(message("colleague@work.example", "Meeting", goodBody));
        junkLearn(good, false);
    }

    QByteArray mbox;
    // Each message gets an mbox separator line in front. The body already ends in a line feed, so
    // the one added here leaves a blank line before the next separator.
    const auto add = [&mbox](const QByteArray &bytes) {
        mbox += "From someone Tue Dec 14 05:15:28 2010\n" + bytes + "\n";
    };
    add(message("poster@x", "List post 1", goodBody, "Mailing-List: list dev@lists.example\n"));
    // Carries the spam text on purpose: it must reach the list folder because the list filter
    // takes it before the junk filter can.
    add(message("poster@x", "List post 2", spamBody, "Mailing-List: list dev@lists.example\n"));
    add(message("shop@x", "Your invoice", goodBody));
    // Same spam text again, but the sender matches *@friends.example, so it stays in the inbox and
    // is learned as good.
    add(message("pal@friends.example", "Cheap pills", spamBody));
    add(message("x@spam.example", "Winner again", spamBody));
    add(message("y@spam.example", "Casino report", spamBody));
    add(message("colleague@work.example", "Weekly report", goodBody));
    QFile file(dir.filePath("in.mbox"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(mbox);
    // Closing flushes the buffered bytes; the import opens the file by name and would otherwise
    // see it incomplete.
    file.close();

    QVERIFY(importBatchFile(file.fileName(), groupStore().inbox(), true, false, account));

    QCOMPARE(subjectsIn(listFolder), (QStringList{"List post 1", "List post 2"}));
    QCOMPARE(subjectsIn(bills), QStringList{"Your invoice"});
    QCOMPARE(subjectsIn(groupStore().junk()), (QStringList{"Casino report", "Winner again"}));
    // Only the presence of the two messages is checked here, so other inbox mail would not matter.
    QVERIFY(subjectsIn(groupStore().inbox()).contains(QStringLiteral("Cheap pills")));
    QVERIFY(subjectsIn(groupStore().inbox()).contains(QStringLiteral("Weekly report")));
    // Junk mail remembers the group it was headed for, here the inbox given to the import.
    for (int number : groupStore().junk()->messageNumbers(nullptr))
        QCOMPARE(indexOriginalGroup(groupStore().junk(), number), groupStore().inbox());
    // Learned: the three with junk allowed and not junk (known sender, the good report),
    // and the two judged junk; list mail, the invoice are filed by filters without it.
    QCOMPARE(junkState().junkLearned, 3u + 2u);
    QCOMPARE(junkState().goodLearned, 3u + 2u);
    // Counts verdicts on arriving mail only; the three junk messages learned by hand are not in
    // it.
    QCOMPARE(junkState().junkByAdaptive, 2u);
    QFile reports(archive);
    QVERIFY(reports.open(QIODevice::ReadOnly));
    const QByteArray archived = reports.readAll();
    // The leading line feed ties the match to the start of a line. The two hits are "Casino
    // report" and "Weekly report".
    QCOMPARE(archived.count("\nSubject: "), 2);

    // Marked by hand so that the saves do not depend on whether earlier steps left changes
    // pending.
    filterStore().setDirty(true);
    mailingListStore().setDirty(true);
    knownSenderStore().setDirty(true);
    junkData().setDirty(true);
    QVERIFY(writeFilters());
    QVERIFY(writeMailingLists());
    QVERIFY(saveJunkData(true));
    const QStringList names = filterNames();
    // A copy, not a reference, so it keeps its values when the state is reset below.
    const JunkState before = junkState();

    deleteAllMailingLists();
    deleteAllFilters();
    deleteAllKnownSenders();
    junkState() = JunkState();
    QVERIFY(readFilters(false));
    QVERIFY(loadJunkData());
    // Lists refer to filters and groups by id, so the ids read here must still fit the filters
    // read just before.
    QVERIFY(readMailingLists(false));
    QCOMPARE(filterNames(), names);
    const QList<MailingList *> &lists = mailingListStore().lists();
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first()->filterId(), findFilterByName(QStringLiteral("Dev"))->id());
    QCOMPARE(lists.first()->groupId(), listFolder->id);
    // Known senders have no save or load call of their own in this test, so this also shows that
    // they travel with the calls above.
    QVERIFY(isKnownSender(QStringLiteral("pal@friends.example")));
    QCOMPARE(junkState().tokens.size(), before.tokens.size());
    QCOMPARE(junkState().junkLearned, before.junkLearned);
    delete account;
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
