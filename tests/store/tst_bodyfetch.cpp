#include "keptconnectionfixture.h"

#include "store/binfile.h"
#include "store/groupindex.h"
#include "store/grouplist.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QFile>
#include <QTest>

#include <ctime>
#include <memory>

using namespace keptfixture;

namespace {

// Code that takes its time from the function given to startTest sees this one moment, so no result
// depends on when the test runs.
constexpr qint64 fixedNow = 1797314400;

// With Refused there is a connection and it notes the request, but turns it down; with
// NoConnection no request is noted. The test table carries the value cast to int.
enum Connection { Connected, NoConnection, Refused };

const QByteArray headerBlock = "From: Ann Example <ann@example.org>\n"
                               "Subject: Minutes\n"
                               "Message-ID: <m@x>\n"
                               "\n";
// The headers are those of headerBlock, Message-ID included, because a fetched body with another
// ID is refused. The lone byte E9 is not valid UTF-8, so a detour through decoded text would
// change the bytes.
const QByteArray fullMessage = "From: Ann Example <ann@example.org>\n"
                               "Subject: Minutes\n"
                               "Message-ID: <m@x>\n"
                               "\n"
                               "Caf\xe9 at ten.\n";

// Only the message with server id 21 has a UIDL stored.
class UidlAccounts final : public ConnectedAccounts
{
public:
    using ConnectedAccounts::ConnectedAccounts;
    // The empty answer for other ids is what the row with server id 22 relies on: without a UIDL
    // no request can be made, though the connection is up.
    QString accountUidl(Account *, int serverId) override
    {
        return serverId == 21 ? QStringLiteral("UIDL-21") : QString();
    }
};

} // namespace

class TestBodyFetch : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fetchRoutes_data();
    void fetchRoutes();
    void bodyReplacesHeaderBlock();
    void newsBodyGetsXref();
    void otherMessageIdRefused();
    void missingMessage();
    void replaceMissingRecord();
    void replaceRewritesSummary_data();
    void replaceRewritesSummary();

private:
    Group *headerOnlyIn(GroupType type, int accountId, int serverId);
    // What the group handed to the viewer, in order.
    void listen(Group *group);

    // Takes the addresses of connection and connected, not their values, so a test can change them
    // after startTest.
    UidlAccounts uidlAccounts{&connection, &connected};

    // Raw bytes of each message emitted, in order; listen() fills it.
    QList<QByteArray> shown;
};

void TestBodyFetch::initTestCase()
{
    startProcess();
}

void TestBodyFetch::init()
{
    startTest([] { return fixedNow; }, uidlAccounts, &uidlAccounts, true);
    // With these three on, a fetch may go out; fetchRoutes then turns single ones off for its
    // rows.
    Config::setBool(ConfigKey::AutoFetchBodies, true);
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    // One test object serves all tests and rows, so messages from the row before would still be in
    // the list.
    shown.clear();
}

void TestBodyFetch::cleanup()
{
    endTest();
}

// Gives a group of that type holding one header-only message, or null if storing returned no
// positive number. Callers check for null before they use it.
Group *TestBodyFetch::headerOnlyIn(GroupType type, int accountId, int serverId)
{
    auto *group = new Group(type == GroupType::Newsgroup ? QStringLiteral("comp.lang.c")
                                                         : QStringLiteral("Work"),
                            type);
    group->accountId = accountId;
    // The true after the bytes marks them as a header block alone; the record then carries
    // HeaderOnly, which the tests check.
    const int number = group->storeMessageData(headerBlock, true,
                                               storefixture::account(accountId), serverId, 0,
                                               false, false, false, 0, 0, false);
    return number > 0 ? group : nullptr;
}

void TestBodyFetch::listen(Group *group)
{
    // The slot runs within the emit, so fetchRoutes can look at shown right after fetchMessage()
    // without an event loop.
    connect(group, &Group::messageFetched, this,
            [this](Group *, int, Message message) { shown.append(message.rawData()); });
}

void TestBodyFetch::fetchRoutes_data()
{
    QTest::addColumn<GroupType>("type");
    QTest::addColumn<int>("accountId");
    QTest::addColumn<int>("serverId");
    QTest::addColumn<int>("link");
    QTest::addColumn<bool>("autoFetch");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("request"); // empty: no request goes out
    const GroupType folder = GroupType::Folder;
    const GroupType imap = GroupType::IMAPFolder;
    const GroupType news = GroupType::Newsgroup;
    // The request text names the kind of lookup and its key: POP3 asks by the stored UIDL, news by
    // article number and IMAP by uid, the last two taken from the server id.
    QTest::newRow("pop3 by uidl") << folder << popAccount << 21 << int(Connected) << true
                                  << true << "body uidl UIDL-21";
    QTest::newRow("nntp by article") << news << newsAccount << 4711 << int(Connected) << true
                                     << true << "article 4711";
    QTest::newRow("imap by uid") << imap << imapAccount << 99 << int(Connected) << true << true
                                 << "body uid 99";
    // Every request that cannot go out shows the stored header block instead.
    QTest::newRow("pop3 uidl no longer stored") << folder << popAccount << 22 << int(Connected)
                                                << true << true << "";
    QTest::newRow("imap no connection") << imap << imapAccount << 99 << int(NoConnection)
                                        << true << true << "";
    // The connection notes a refused request with this suffix, so here a request is expected and
    // the header block is shown as well.
    QTest::newRow("nntp refused") << news << newsAccount << 4711 << int(Refused) << true << true
                                  << "article 4711 refused";
    QTest::newRow("disabled account") << imap << disabledImapAccount << 99 << int(Connected)
                                      << true << true << "";
    QTest::newRow("auto fetch off") << imap << imapAccount << 99 << int(Connected) << false
                                    << true << "";
    QTest::newRow("offline") << imap << imapAccount << 99 << int(Connected) << true << false
                             << "";
    QTest::newRow("no account") << folder << 0 << 99 << int(Connected) << true << true << "";
}

void TestBodyFetch::fetchRoutes()
{
    QFETCH(GroupType, type);
    QFETCH(int, accountId);
    QFETCH(int, serverId);
    QFETCH(int, link);
    QFETCH(QString, request);
    QFETCH(bool, autoFetch);
    QFETCH(bool, online);
    Config::setBool(ConfigKey::AutoFetchBodies, autoFetch);
    Config::setBool(ConfigKey::Online, online);
    Group *group = headerOnlyIn(type, accountId, serverId);
    QVERIFY(group);
    listen(group);
    // Set after the message is stored, so the state of the connection bears on the fetch alone.
    connected = link != NoConnection;
    connection.refuse = link == Refused;
    const int number = group->highestNumber;

    // True in every row: showing the stored header block counts as success too.
    QVERIFY(group->fetchMessage(number));
    // An empty request must compare with an empty list, not with a list holding one empty string.
    QCOMPARE(connection.calls, request.isEmpty() ? QStringList() : QStringList{request});
    // A refused request is noted in calls but will bring no answer, so it counts as not queued and
    // the header block must appear at once.
    const bool queued = !request.isEmpty() && !connection.refuse;
    if (queued) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        // The last newline, the blank line, is left off the comparison: the message must begin
        // with the three header lines, and a header added behind them would still pass.
        QVERIFY(shown.first().startsWith(headerBlock.left(headerBlock.size() - 1)));
    }
    // answerAll() was not called, so in no row may the record claim a complete body.
    QVERIFY(storefixture::recordOf(group, number).has(IndexFlag::HeaderOnly));
}

void TestBodyFetch::bodyReplacesHeaderBlock()
{
    Group *group = headerOnlyIn(GroupType::IMAPFolder, imapAccount, 99);
    QVERIFY(group);
    // A second message, so the one replaced is not the last in the group and the count to keep is
    // 2.
    store(group, "<other@x>", true);
    listen(group);
    const int number = 1;
    const IndexRecord before = storefixture::recordOf(group, number);
    QVERIFY(before.has(IndexFlag::HeaderOnly));
    const int unread = group->unreadCount;
    const QString overviewBefore = indexOverviewLine(group, number, true);
    connection.bodies.insert(QStringLiteral("99"), fullMessage);

    QVERIFY(group->fetchMessage(number));
    connection.answerAll();

    QCOMPARE(shown, QList<QByteArray>{fullMessage});
    const IndexRecord after = storefixture::recordOf(group, number);
    QCOMPARE(after.number, number);
    QVERIFY(!after.has(IndexFlag::HeaderOnly));
    // The full message goes into the same bin behind the old entry; the record keeps its number
    // and moves to the higher offset.
    QCOMPARE(after.bin, before.bin);
    QVERIFY(after.offset > before.offset);
    QCOMPARE(after.serverId, 99);
    QCOMPARE(storefixture::storedBytes(group, number), fullMessage);
    // Read from the bin itself at the old offset. The old entry keeps number 1, so without the
    // Removed flag the bin would hold two live entries for one message.
    const IndexRecord old = storefixture::binHeaderAt(group->binPath(before.bin), before.offset);
    QCOMPARE(old.number, number);
    QVERIFY(old.has(IndexFlag::Removed));
    QCOMPARE(group->messageCount, 2);
    // Filling in a body is not a new arrival: neither count moves, and the summary line stays the
    // same because the headers did.
    QCOMPARE(group->unreadCount, unread);
    QCOMPARE(indexOverviewLine(group, number, true), overviewBefore);

    // Once complete, it is read from the store without asking the server.
    shown.clear();
    // Emptied so that a request made by the second fetch would stand out.
    connection.calls.clear();
    QVERIFY(group->fetchMessage(number));
    QVERIFY(connection.calls.isEmpty());
    QCOMPARE(shown, QList<QByteArray>{fullMessage});
}

void TestBodyFetch::newsBodyGetsXref()
{
    Group *group = headerOnlyIn(GroupType::Newsgroup, newsAccount, 4711);
    QVERIFY(group);
    listen(group);
    const int number = group->highestNumber;
    connection.bodies.insert(QStringLiteral("4711"), fullMessage);
    QVERIFY(group->fetchMessage(number));
    connection.answerAll();
    // The XRef line goes behind the last header and before the blank line, with the group's name
    // and the message's number in it.
    const QByteArray expected = "From: Ann Example <ann@example.org>\n"
                                "Subject: Minutes\n"
                                "Message-ID: <m@x>\n"
                                "XRef: orvane comp.lang.c:"
                                + QByteArray::number(number)
                                + "\n"
                                  "\n"
                                  "Caf\xe9 at ten.\n";
    QCOMPARE(storefixture::storedBytes(group, number), expected);
    // The viewer gets the bytes as stored, XRef included, not as the server sent them.
    QCOMPARE(shown, QList<QByteArray>{expected});
}

void TestBodyFetch::otherMessageIdRefused()
{
    Group *group = headerOnlyIn(GroupType::IMAPFolder, imapAccount, 99);
    QVERIFY(group);
    auto *target = new Group(QStringLiteral("Archive"), GroupType::Folder);
    listen(group);
    const int number = group->highestNumber;
    QByteArray stranger = fullMessage;
    // Only the Message-ID differs, so nothing else can be the cause of the refusal.
    stranger.replace("<m@x>", "<stranger@x>");
    connection.bodies.insert(QStringLiteral("99"), stranger);
    // The body is not there yet, so the copy cannot be made now: the call returns -1, asks for the
    // body and leaves the copy in pendingCopies.
    QCOMPARE(group->copyMessage(number, target, false), -1);
    connection.answerAll();

    QCOMPARE(messages->texts(),
             QStringList{QStringLiteral(
                 "The ID of the message just fetched doesn't match the ID originally fetched")});
    // The refused bytes must reach neither the viewer nor the store; the header block stays as it
    // was and can be fetched again.
    QVERIFY(shown.isEmpty());
    QVERIFY(storefixture::recordOf(group, number).has(IndexFlag::HeaderOnly));
    QCOMPARE(storefixture::storedBytes(group, number), headerBlock);
    // The copy still waits for the right body.
    QCOMPARE(group->pendingCopies.size(), 1);
    QCOMPARE(target->messageCount, 0);
}

void TestBodyFetch::missingMessage()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    listen(group);
    QVERIFY(group->messageData(7).isEmpty());
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Message does not exist")});
    messages->clear();
    // The same lookup with true as second argument fails without a message to the user; the list
    // was cleared above so that this shows.
    QVERIFY(group->messageData(7, true).isEmpty());
    QVERIFY(messages->texts().isEmpty());
    QVERIFY(!group->fetchMessage(7));
    QVERIFY(shown.isEmpty());
}

void TestBodyFetch::replaceMissingRecord()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    // Replacing needs a record to replace: for an unknown number it returns false and must not add
    // a message.
    QVERIFY(!group->replaceMessage(3, fullMessage, false));
    QCOMPARE(group->messageCount, 0);
}

void TestBodyFetch::replaceRewritesSummary_data()
{
    QTest::addColumn<bool>("opened");
    QTest::newRow("closed group") << false;
    QTest::newRow("open group") << true;
}

// A message window saves into a group that need not be open: the stored bytes and the
// summary file change either way, and the answer says so.
void TestBodyFetch::replaceRewritesSummary()
{
    QFETCH(bool, opened);
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = group->storeMessageData(fullMessage, false, nullptr, 0, 0, false, false,
                                               false, 0, 0, false);
    QVERIFY(number > 0);
    if (opened) {
        // No GroupViewer exists here; the address merely stands for one and must not be read
        // through. Being static, it stays valid after the test returns.
        static char viewer;
        QVERIFY(group->open(reinterpret_cast<GroupViewer *>(&viewer), ListDisplayMode::GroupDefault));
    }
    QByteArray edited = fullMessage;
    // The new subject differs in length and text, so bytes or a summary left from before cannot
    // match.
    edited.replace("Subject: Minutes", "Subject: Agenda");
    QVERIFY(group->replaceMessage(number, edited, true));
    QCOMPARE(storefixture::storedBytes(group, number), edited);
    QFile summaries(group->filePath(QStringLiteral("Overview")));
    QVERIFY(summaries.open(QIODevice::ReadOnly));
    const QByteArray text = summaries.readAll();
    // The tabs show Agenda as a field of its own. Minutes must be gone from the whole file: a new
    // line added beside the old one would not do.
    QVERIFY2(text.contains("\tAgenda\t") && !text.contains("Minutes"), text.constData());
    // An open group also holds its summaries in memory, and that copy has to follow. For a closed
    // group the save must not leave any loaded.
    if (opened)
        QCOMPARE(group->overviews.byNumber.value(number)->subject, QStringLiteral("Agenda"));
    else
        QVERIFY(group->overviews.byNumber.isEmpty());
}

// Opening a group shows the wait cursor, which needs the GUI application.
QTEST_MAIN(TestBodyFetch)
#include "tst_bodyfetch.moc"
