// The IMAP client against transcripts, for what a real server will not say: split and odd
// literals, interleaved untagged data, alerts, hostile greetings and STARTTLS answers,
// LOGINDISABLED, refused logins, pipelined fetches answered out of order, huge literals and
// endless lines, odd delimiters and folder names, refused commands, silence and closes;
// and a certificate for another name against a real TLS server.
#include "imaptestsupport.h"
#include "transcript.h"
#include "../store/storeportfakes.h"

#include "accounts/accountlogin_p.h"
#include "store/filesync.h"
#include "message/message.h"
#include "transfer/fetchbatch_p.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/textfiles.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <optional>

using namespace imaptest;

namespace {

// Filters that refuse the message whose subject is 6.
class FailingOnSixFilters final : public NoFilters
{
public:
    bool applyFilters(Message &message, Group **, bool, bool, bool, bool *) override
    {
        // The text is looked for anywhere in the raw bytes, so "Subject: 60" or a body quoting
        // "Subject: 6" would be refused too. That does no harm with the set 4, 6, 9, but a test
        // with UIDs from 60 to 69 would need a stricter match.
        return !message.rawData().contains("Subject: 6");
    }
};

// The server's bytes as one read of their own, written as a transcript row.
QString says(const QByteArray &bytes)
{
    // An "S= " row spells out its line ends, so a caller has to write "\r\n" into the bytes, and
    // can leave it out to end a read in the middle of a line. The hand-written "S: " rows below
    // have no line end in them.
    QString row = QStringLiteral("S= ");
    for (const char c : bytes) {
        // The backslash has to be escaped along with the control bytes, or a message holding a
        // backslash and an r would be read back as a CR. The casts to uchar matter where char is
        // signed: 0xe9 would otherwise be negative, pass for a control character and be printed
        // with its sign extended. As it is, 0xe9 gives \xe9 and a TAB gives \x09, two digits each.
        if (c == '\r')
            row += QLatin1String("\\r");
        else if (c == '\n')
            row += QLatin1String("\\n");
        else if (c == '\\')
            row += QLatin1String("\\\\");
        else if (uchar(c) < 0x20 || uchar(c) >= 0x7f)
            row += QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        else
            row += QLatin1Char(c);
    }
    return row;
}

// The same bytes one per read.
QStringList saysSplit(const QByteArray &bytes)
{
    // Each byte becomes a row, so a reply of 100 bytes gives 100 rows. No line, literal size or
    // tag reaches the client whole, which makes it keep partial input between reads.
    QStringList rows;
    for (const char c : bytes)
        rows << says(QByteArray(1, c));
    return rows;
}

// Tags are four digits with leading zeros and count up from 1 on every connection, so tagged(5,
// "LOGOUT") gives "0005 LOGOUT". A script has to number its commands exactly as the client sends
// them, and inserting a command shifts all the tags behind it.
QString tagged(int tag, const QString &text)
{
    // The text is put in last, by a call of its own, so a percent sign and digit inside it are not
    // taken for a place marker.
    return QStringLiteral("%1 %2").arg(tag, 4, 10, QLatin1Char('0')).arg(text);
}

// A greeting that names the capabilities, so that none is asked for.
const QByteArray greeting = "* OK [CAPABILITY IMAP4rev1] ready\r\n";

// A scripted offline fetch of one message whose FETCH reply is given; opening is the
// greeting and whatever comes before LOGIN, taking tags up to first - 1.
QStringList offlineFetch(const QStringList &fetchReply, const QStringList &after,
                         const QStringList &opening = {says(greeting)}, int first = 1)
{
    // Four tags are used here, from first to first + 3: LOGIN, SELECT, the listing and the fetch
    // of UID 5. With first = 1 the reply passed in must therefore close with tag 0004 and what
    // follows starts at 5; with first = 2, after a CAPABILITY, it is 0005 and 6. The listing asks
    // for 1:* because the account has no last UID yet.
    return opening
        + QStringList{"C: " + tagged(first, "LOGIN \"tester\" \"secret\""),
                      says(tagged(first, "OK logged in\r\n").toLatin1()),
                      "C: " + tagged(first + 1, "SELECT \"INBOX\""),
                      says("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n"
                           + tagged(first + 1, "OK [READ-WRITE] done\r\n").toLatin1()),
                      "C: " + tagged(first + 2, "UID FETCH 1:* (FLAGS)"),
                      says("* 1 FETCH (UID 5 FLAGS ())\r\n" + tagged(first + 2, "OK done\r\n").toLatin1()),
                      "C: " + tagged(first + 3, "UID FETCH 5 (FLAGS BODY.PEEK[])")}
        + fetchReply + after;
}

// The responses an answer may bring in these tests besides those its folder and messages
// account for.
constexpr int answerAllowance = 3000;

// The default tag fits a script whose message fetch was command 4. Callers whose opening or rounds
// took more commands pass the next free one.
QStringList loggedOut(int tag = 5)
{
    // The untagged BYE and the tagged OK come in one read, and the close follows at once, so the
    // client has to take the close as the expected end and not as a lost connection.
    return {"C: " + tagged(tag, "LOGOUT"), says("* BYE bye\r\n" + tagged(tag, "OK\r\n").toLatin1()),
            "close"};
}

// After a round that another client's expunge ended: INBOX selected again on the same
// connection, now empty, listed, and the transfer's end.
QStringList selectedAgainEmpty(int tag = 5)
{
    // Three tags are used from the one given: SELECT, listing, LOGOUT, so 5, 6 and 7 by default.
    // UIDVALIDITY stays 7, so the last UID already recorded stays valid, yet the listing asks for
    // 1:* because the folder now reports 0 messages.
    return QStringList{"C: " + tagged(tag, "SELECT \"INBOX\""),
                       says("* 0 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n"
                            + tagged(tag, "OK [READ-WRITE] done\r\n").toLatin1()),
                       "C: " + tagged(tag + 1, "UID FETCH 1:* (FLAGS)"),
                       says(tagged(tag + 1, "OK done\r\n").toLatin1())}
        + loggedOut(tag + 2);
}

// The line ends are CR LF as on the wire. What the store gives back has LF alone, so a test must
// strip the CRs from its copy before it compares.
const QByteArray message = "From: a@example.org\r\nSubject: s\r\n\r\nbody\r\n";

// The whole answer to a fetch of UID 5. What is passed as between stands after the closing bracket
// of the message and before the tagged OK, where a server may report changes made by other
// clients.
QByteArray fetchReplyOf(const QByteArray &literal, const QByteArray &between = {}, int tag = 4)
{
    // The size in braces counts the bytes on the wire, CRs included: for the message above it is
    // 41, though only 37 bytes are stored. Were the stored size used, the client would stop four
    // bytes early and read the rest as protocol.
    return "* 1 FETCH (UID 5 FLAGS (\\Seen) BODY[] {" + QByteArray::number(literal.size())
        + "}\r\n" + literal + ")\r\n" + between + tagged(tag, "OK done\r\n").toLatin1();
}

} // namespace

// Each case gives a transcript::Server the rows of a session, creates an account, runs the client
// and then compares the outcome, the store and the account. Checking server.failure() ahead of the
// outcome shows the first departure from the script instead of the error it led to. The client is
// expected to send exactly the "C: " rows, so any change to its command order shows up here.
class TestImapScripted : public QObject
{
    Q_OBJECT

private slots:
    // Both members are filled once for the process and shared by all cases. What a case leaves in
    // the store or among the recorded messages is cleared around each data row instead.
    void initTestCase() { startProcess(environment, messages); }
    // Qt Test calls this before every data row, not just before every function. Cases that shorten
    // the timeouts therefore need not put them back: the next row starts with 3000 and 15000
    // again.
    void init()
    {
        // The store and the recorded message boxes are emptied together, since several cases
        // compare the complete list of message texts or the complete contents of a folder.
        resetStore();
        messages->clear();
        IMAPFetcher::setTimeoutsForTesting(3000, 15000);
    }
    // This runs after a row that failed as well, so a QVERIFY that left the test early does not
    // leave its groups and accounts to the next row.
    void cleanup() { clearStore(); }

    // Qt Test finds the slots by name: a slot ending in _data fills the table for the slot without
    // the suffix and is not run as a test. Renaming one of a pair means renaming the other, or the
    // test would run without its rows.
    void offlineFetches_data();
    void offlineFetches();
    void connectionFailures_data();
    void connectionFailures();
    void certificateForAnotherName();
    void logins_data();
    void logins();
    void nextTransferAfterRefusedLogin_data();
    void nextTransferAfterRefusedLogin();
    void endlessAnswers_data();
    void endlessAnswers();
    void onlineTransferEnds_data();
    void onlineTransferEnds();
    void pipelinedFetches_data();
    void pipelinedFetches();
    void newUidsListed_data();
    void newUidsListed();
    void nextRoundListsOnlyNewUids_data();
    void nextRoundListsOnlyNewUids();
    void copiesOnDiskBeforeExpunge_data();
    void copiesOnDiskBeforeExpunge();
    void roundEndedByAnExpungeIsSaved();
    void leftoversMarkedByTheNextRun();
    void fetchSetFailures_data();
    void fetchSetFailures();
    void nothingStoredBehindAFailedMessage_data();
    void nothingStoredBehindAFailedMessage();
    void folderLists_data();
    void folderLists();
    void failedFolderListLeavesNothingBeside_data();
    void failedFolderListLeavesNothingBeside();
    void pollFallsBackWhenSearchIsRefused();
    void literalLoginIsMasked();
    void offlineBodyConnectionLogsOutWhenIdle();
    void noSessionForGroupNeedingRepair();
    void keptConnection_data();
    void keptConnection();
    void transferLogKeepsEveryLine();
    void literalLinesLoggedOneByOne_data();
    void literalLinesLoggedOneByOne();

private:
    // The environment is declared first and so destroyed last, after the recorder below it.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestImapScripted::offlineFetches_data()
{
    // Here stored is the message as the store gives it back, and box the text of the one message
    // box expected; an empty box means that none may appear.
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("box");
    // The expected text is derived by dropping every CR, which is what the client does with a
    // literal on its way into the store.
    QByteArray plain = message;
    plain.replace("\r", "");
    // The brace with the size, the CR LF pairs and the closing tag all fall across reads, so
    // neither a line nor the end of the literal may be judged from one read alone.
    QTest::newRow("literal split at every byte")
        << offlineFetch(saysSplit(fetchReplyOf(message)), loggedOut()) << plain << false
        << QString();
    // The literal has 12 bytes on the wire and 9 when stored. Its last byte is a line end, so the
    // closing bracket starts a line of its own and must not become part of the message.
    QTest::newRow("literal ends at a line end")
        << offlineFetch({says(fetchReplyOf("a: b\r\n\r\nxy\r\n"))}, loggedOut())
        << QByteArray("a: b\n\nxy\n") << false << QString();
    // A CR that is not followed by LF is dropped as well: "x\ry" is stored as "xy". The literal's
    // size still counts it, 13 bytes here, so the count has to be taken before CRs are removed.
    QTest::newRow("CR inside a literal line")
        << offlineFetch({says(fetchReplyOf("a: b\r\n\r\nx\ry\r\n"))}, loggedOut())
        << QByteArray("a: b\n\nxy\n") << false << QString();
    // The second FETCH carries flags and no body, and the EXISTS raises the count to 3. Neither
    // may add a message or end the command early: one message is stored and the run goes on to
    // LOGOUT at the tagged OK.
    QTest::newRow("untagged data between literal and OK")
        << offlineFetch({says(fetchReplyOf(
                            message, "* 3 EXISTS\r\n* 1 FETCH (FLAGS (\\Seen))\r\n* 2 RECENT\r\n"))},
                        loggedOut())
        << plain << false << QString();
    // The message was complete before the expunge was reported, so it is kept. Sequence numbers
    // have changed, though, so the client selects and lists again as commands 5 and 6 before it
    // logs out with 7.
    QTest::newRow("expunge ends the round: the folder is selected again")
        << offlineFetch({says(fetchReplyOf(message, "* 1 EXPUNGE\r\n"))}, selectedAgainEmpty())
        << plain << false << QString();
    // A server may send a body as a quoted string instead of a literal. The flags come after it
    // here, so the client has to go on reading items behind the closing quote.
    QTest::newRow("body as a quoted string")
        << offlineFetch({says("* 1 FETCH (UID 5 BODY[] \"Subject: q\" FLAGS ())\r\n0004 OK\r\n")},
                        loggedOut())
        << QByteArray("Subject: q") << false << QString();
    // Items are read by name, whatever the text in front of them holds.
    QTest::newRow("a label that reads like a UID")
        << offlineFetch({says("* 1 FETCH (X-LABELS (\"a UID 9\") UID 5 BODY[] {4}\r\nbody)\r\n"
                              "0004 OK\r\n")},
                        loggedOut())
        << QByteArray("body") << false << QString();
    // No capabilities in the greeting: the client asks before it logs in.
    QTest::newRow("alert code in the greeting")
        << offlineFetch({says(fetchReplyOf(message, {}, 5))}, loggedOut(6),
                        {says("* OK [ALERT] Maintenance tonight\r\n"), "C: 0001 CAPABILITY",
                         says("* CAPABILITY IMAP4rev1\r\n0001 OK\r\n")},
                        2)
        << plain << false
        << QStringLiteral("Message from IMAP server 'Mail':\n\nMaintenance tonight");
    // Row 0 is the greeting, row 1 the LOGIN command and row 2 its answer. That answer is replaced
    // by one with the alert in front of the same tagged OK, so the rest of the script and its tags
    // stay as they were.
    QStringList oldAlert = offlineFetch({says(fetchReplyOf(message))}, loggedOut());
    oldAlert[2] = says("* ALERT Old style\r\n0001 OK logged in\r\n");
    QTest::newRow("old alert form")
        << oldAlert << plain << false << QStringLiteral("Message from IMAP server 'Mail':\n\nOld style");
}

// Runs one scripted session to its end and checks what was stored and recorded. The message always
// has UID 5 in a folder with UIDVALIDITY 7, so the last checks are the same for all rows,
// including the one that selects an emptied folder afterwards.
void TestImapScripted::offlineFetches()
{
    QFETCH(QStringList, transcript);
    QFETCH(QByteArray, stored);
    QFETCH(bool, more);
    QFETCH(QString, box);
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    // An offline account stores into a local folder, so the group is an ordinary Folder with no
    // account, unlike the IMAPFolder groups that the online cases create.
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QVERIFY(outcome.completed);
    QCOMPARE(outcome.more, more);
    QCOMPARE(inbox->messageCount, 1);
    QCOMPARE(inbox->messageData(indexNumbers(inbox).first()), stored);
    // The UID recorded is the server's, not the message's number in the local folder. It decides
    // where the next listing starts, so it must stand at 5 even where the message was expunged on
    // the server afterwards.
    QCOMPARE(account->lastUid, 5);
    QCOMPARE(account->uidValidity, 7);
    if (box.isEmpty())
        QVERIFY(messages->texts().isEmpty());
    else
        QCOMPARE(messages->texts(), QStringList{box});
}

void TestImapScripted::connectionFailures_data()
{
    QTest::addColumn<QStringList>("transcript");
    // Qt Test wants a value's type to match its column exactly, which is why the rows write 0u,
    // quint32(...) and int(...) around flags and reasons. A bare 0 in this column would stop the
    // test at run time.
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("box");
    // UseTLS alone means that the connection starts in clear and is upgraded with STARTTLS. TLS
    // from the first byte needs NoStartTLS beside it, as in certificateForAnotherName().
    const quint32 starttls = AccountFlag::UseTLS;
    const QString hello = says(greeting);
    QTest::newRow("greeting BYE, then close")
        << QStringList{says("* BYE too busy\r\n"), "close"} << 0u << int(FetchConnectionClosed)
        << QString();
    // PREAUTH means that the session is already authenticated, and STARTTLS is allowed only before
    // that. The connection can no longer be encrypted, so the client gives up. The "wait" row
    // leaves the connection open, which shows that the client ended it by its own decision.
    QTest::newRow("PREAUTH greeting where STARTTLS is asked")
        << QStringList{says("* PREAUTH welcome\r\n"), "wait"} << starttls
        << int(FetchServiceUnavailable) << QString();
    // A refused STARTTLS must not lead to a login in clear. The test function checks this too, by
    // looking for LOGIN in all that the server received.
    QTest::newRow("STARTTLS refused")
        << QStringList{hello, "C: 0001 STARTTLS", says("0001 NO not today\r\n"), "wait"}
        << starttls << int(FetchUnexpectedResponse) << QString();
    // Both lines arrive in one read. The second was sent before the handshake and so without
    // protection; kept in the buffer, it would pass for an answer given inside TLS. The client
    // therefore ends the session when anything follows the OK.
    QTest::newRow("STARTTLS OK with a line injected behind it")
        << QStringList{hello, "C: 0001 STARTTLS", says("0001 OK begin\r\n0002 OK LOGIN done\r\n"),
                       "wait"}
        << starttls << int(FetchUnexpectedResponse) << QString();
    QTest::newRow("lower-case ok is no OK")
        << QStringList{hello, "C: 0001 LOGIN \"tester\" \"secret\"", says("0001 ok fine\r\n"),
                       "wait"}
        << 0u << int(FetchUnexpectedResponse) << QString();
    // Both things happen: the alert text is shown to the user in a message box, and the run ends
    // as a refused login. Showing the alert must not hide the refusal.
    QTest::newRow("tagged NO with an alert: the login was refused")
        << QStringList{hello, "C: 0001 LOGIN \"tester\" \"secret\"",
                       says("0001 NO [ALERT] Account locked\r\n"), "wait"}
        << 0u << int(FetchLoginFailed)
        << QStringLiteral("Message from IMAP server 'Mail':\n\nAccount locked");
    // The tagged OK says that the command worked, but no body came for UID 5. Taking this for
    // success would record the UID and the message would not be asked for again.
    QTest::newRow("UID FETCH answered without a literal")
        << offlineFetch({says("* 1 FETCH (UID 5 FLAGS ())\r\n0004 OK done\r\n")}, {"wait"}) << 0u
        << int(FetchUnexpectedResponse) << QString();
    // The number is beyond a 32-bit integer, whose largest value is 2147483647, so it must not be
    // cut down to something that looks acceptable. Just three bytes follow and then the server
    // waits: a client that began to collect the literal would end with FetchTimedOut instead.
    QTest::newRow("literal of 99999999999 bytes")
        << offlineFetch({says("* 1 FETCH (UID 5 BODY[] {99999999999}\r\nabc")}, {"wait"}) << 0u
        << int(FetchUnexpectedResponse) << QString();
    // 9 * 1024 * 1024 bytes come with no line end among them. The client has to give up on the
    // line by its length, because waiting for its end would let a server fill memory.
    QTest::newRow("endless line")
        << offlineFetch({says("* 1 FETCH (UID 5 " + QByteArray(9 * 1024 * 1024, 'x'))}, {"wait"})
        << 0u << int(FetchUnexpectedResponse) << QString();
    // Lines keep arriving, so a timer that starts afresh with all incoming data would not fire.
    // The run ends by the bound on the time of the whole answer.
    QTest::newRow("literal dripping forever")
        << offlineFetch({says("* 1 FETCH (UID 5 BODY[] {99999}\r\n"), "drip 100 a line"}, {})
        << 0u << int(FetchTimedOut) << QString();
    // Not even a greeting comes, so this covers the wait that begins before the client has sent
    // any command.
    QTest::newRow("silence") << QStringList{"wait"} << 0u << int(FetchTimedOut) << QString();
    // A close while the client waits for an answer is an error. On its own it says nothing against
    // the password, so the reason is the closed connection and not a refused login.
    QTest::newRow("close outside idle")
        << QStringList{hello, "C: 0001 LOGIN \"tester\" \"secret\"", "close"} << 0u
        << int(FetchConnectionClosed) << QString();
}

// Runs a session that must fail. It checks for exactly one error, since ending the connection
// after a failure could bring a second report, and for an empty folder, since none of these
// answers delivers a complete message.
void TestImapScripted::connectionFailures()
{
    QFETCH(QStringList, transcript);
    QFETCH(quint32, flags);
    QFETCH(int, reason);
    QFETCH(QString, box);
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143, flags);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.errors.first().first, reason);
    QCOMPARE(inbox->messageCount, 0);
    // Nothing goes in clear on a connection that asked for TLS.
    if (flags & AccountFlag::UseTLS)
        QVERIFY(!server.received().contains("LOGIN"));
    // The recorder's texts are compared as a whole list, so a box shown twice fails just as a
    // missing one does.
    if (box.isEmpty())
        QVERIFY(messages->texts().isEmpty());
    else
        QCOMPARE(messages->texts(), QStringList{box});
}

// A real TLS server is used because the check of a certificate belongs to the handshake, which a
// transcript of plain rows cannot show.
void TestImapScripted::certificateForAnotherName()
{
    transferfixture::ServerProcess server;
    QVERIFY2(server.startTlsServer(QStringLiteral("wrongname")), qPrintable(server.log()));
    // With both flags TLS begins with the first byte, so the handshake is the first thing that can
    // fail. The mismatch ends as FetchConnectFailed, like a server that cannot be reached, and no
    // login takes place.
    Account *account = imapAccount(AccountType::OfflineIMAP, server.port,
                                   AccountFlag::UseTLS | AccountFlag::NoStartTLS);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.errors.first().first, int(FetchConnectFailed));
}

// LOGIN goes only where the server takes it: after the capabilities are known, never in
// clear to a server that says LOGINDISABLED, and after TLS the capabilities are asked again.
void TestImapScripted::logins_data()
{
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("reason"); // 0: logged in and asked for the delimiter
    QTest::addColumn<QString>("text");
    // The rows after a successful LOGIN: the client asks for the hierarchy delimiter with the next
    // free tag. No answer is scripted, since the command alone proves that the login was accepted
    // and the test stops there.
    const auto listed = [](int tag) {
        return QStringList{"C: " + tagged(tag, "LIST \"\" \"\""), "wait"};
    };
    const QString encrypted = QStringLiteral("The server requires an encrypted connection to log in");
    // CAPABILITY takes tag 0001, so LOGIN becomes 0002 and LIST 0003. A greeting that brings the
    // capabilities saves that command, as in the scripts built on the constant greeting.
    QTest::newRow("capabilities asked when the greeting has none")
        << (QStringList{"S: * OK ready", "C: 0001 CAPABILITY", "S: * CAPABILITY IMAP4rev1",
                        "S: 0001 OK", "C: 0002 LOGIN \"tester\" \"secret\"", "S: 0002 OK in"}
            + listed(3))
        << 0u << 0 << QString();
    // The script has no "C: " row at all: the client must end after the greeting without sending a
    // command, because there is neither permission to log in nor a way to encrypt.
    QTest::newRow("LOGINDISABLED without STARTTLS ends without LOGIN")
        << QStringList{"S: * OK [CAPABILITY IMAP4rev1 LOGINDISABLED] ready", "wait"} << 0u
        << int(FetchUnexpectedResponse) << encrypted;
    QTest::newRow("LOGINDISABLED asked for ends without LOGIN")
        << QStringList{"S: * OK ready", "C: 0001 CAPABILITY",
                       "S: * CAPABILITY IMAP4rev1 LOGINDISABLED", "S: 0001 OK", "wait"}
        << 0u << int(FetchUnexpectedResponse) << encrypted;
    // The account has no TLS flag, yet the client upgrades by itself: the server refuses LOGIN in
    // clear and offers STARTTLS. The commands are then 0001 STARTTLS, 0002 CAPABILITY, 0003 LOGIN
    // and 0004 LIST.
    QTest::newRow("LOGINDISABLED with STARTTLS: LOGIN after TLS")
        << (QStringList{"S: * OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready",
                        "C: 0001 STARTTLS", "S: 0001 OK begin", "tls", "C: 0002 CAPABILITY",
                        "S: * CAPABILITY IMAP4rev1 AUTH=PLAIN", "S: 0002 OK",
                        "C: 0003 LOGIN \"tester\" \"secret\"", "S: 0003 OK in"}
            + listed(4))
        << 0u << 0 << QString();
    // The greeting is the same as in the row before, but NoStartTLS forbids the upgrade, so the
    // session ends with the message about encryption instead.
    QTest::newRow("LOGINDISABLED with STARTTLS on an account for TLS from the start")
        << QStringList{"S: * OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready", "wait"}
        << quint32(AccountFlag::NoStartTLS) << int(FetchUnexpectedResponse) << encrypted;
    // What the server said before the handshake no longer counts.
    QTest::newRow("capabilities asked again after STARTTLS")
        << (QStringList{"S: * OK [CAPABILITY IMAP4rev1 STARTTLS] ready", "C: 0001 STARTTLS",
                        "S: 0001 OK begin", "tls", "C: 0002 CAPABILITY",
                        "S: * CAPABILITY IMAP4rev1", "S: 0002 OK",
                        "C: 0003 LOGIN \"tester\" \"secret\"", "S: 0003 OK in"}
            + listed(4))
        << quint32(AccountFlag::UseTLS) << 0 << QString();
    // The answer given inside TLS still names LOGINDISABLED, and LOGIN follows as 0003 all the
    // same. The word holds the login back on a connection in clear, not on one that is already
    // encrypted.
    QTest::newRow("LOGINDISABLED before STARTTLS, none after it")
        << (QStringList{"S: * OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready",
                        "C: 0001 STARTTLS", "S: 0001 OK begin", "tls", "C: 0002 CAPABILITY",
                        "S: * CAPABILITY IMAP4rev1 LOGINDISABLED", "S: 0002 OK",
                        "C: 0003 LOGIN \"tester\" \"secret\"", "S: 0003 OK in"}
            + listed(4))
        << quint32(AccountFlag::UseTLS) << 0 << QString();
    // Without a capability list nothing is known to forbid the login, so the client tries it. A
    // server too simple to answer CAPABILITY can still be used.
    QTest::newRow("a refused CAPABILITY still logs in")
        << (QStringList{"S: * OK ready", "C: 0001 CAPABILITY", "S: 0001 BAD what",
                        "C: 0002 LOGIN \"tester\" \"secret\"", "S: 0002 OK in"}
            + listed(3))
        << 0u << 0 << QString();
    // BAD means that the command was not understood, which says nothing about the password. Were
    // it treated like NO, the account would lose a login that may be right.
    QTest::newRow("BAD to LOGIN is no refused login")
        << QStringList{"S: * OK [CAPABILITY IMAP4rev1] ready", "C: 0001 LOGIN \"tester\" \"secret\"",
                       "S: 0001 BAD syntax", "wait"}
        << 0u << int(FetchUnexpectedResponse) << QStringLiteral("0001 BAD syntax");
    // The response code decides, not the words behind it: the text speaks of an authentication
    // failure, but UNAVAILABLE marks it as a passing trouble of the server. The error text is the
    // complete reply line with its tag.
    QTest::newRow("NO [UNAVAILABLE] to LOGIN is the server's trouble")
        << QStringList{"S: * OK [CAPABILITY IMAP4rev1] ready",
                       "C: 0001 LOGIN \"tester\" \"secret\"",
                       "S: 0001 NO [UNAVAILABLE] Temporary authentication failure.", "wait"}
        << 0u << int(FetchServiceUnavailable)
        << QStringLiteral("0001 NO [UNAVAILABLE] Temporary authentication failure.");
    QTest::newRow("NO to LOGIN is a refused login")
        << QStringList{"S: * OK [CAPABILITY IMAP4rev1] ready", "C: 0001 LOGIN \"tester\" \"secret\"",
                       "S: 0001 NO [AUTHENTICATIONFAILED] Authentication failed.", "wait"}
        << 0u << int(FetchLoginFailed)
        << QStringLiteral("0001 NO [AUTHENTICATIONFAILED] Authentication failed.");
}

// Drives a client directly through listFolders() and stops at the point where the login has been
// decided: either the script has been used up or an error has come.
void TestImapScripted::logins()
{
    QFETCH(QStringList, transcript);
    QFETCH(quint32, flags);
    QFETCH(int, reason);
    QFETCH(QString, text);
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OnlineIMAP, 143, flags);
    // The client is used without Account::fetchGroupList() here, so the test creates the account's
    // directory itself before it asks for a list to be written there.
    QVERIFY(QDir().mkpath(account->directoryPath()));
    auto *client = new IMAPFetcher(account, nullptr);
    Outcome outcome;
    // The outcome is connected before listFolders() starts the session, so that no early error is
    // missed. The client holds on to it until it is deleted at the end of the function.
    watch(client, outcome);
    QVERIFY(client->listFolders(account->foldersPath()));
    // For a successful row the end is the last row of the script, since the LIST has no answer and
    // no signal would come. For a failing row it is the first error.
    QVERIFY(waitFor([&] { return server.finished() || !outcome.errors.isEmpty(); }, 10000));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    if (reason == 0) {
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    } else {
        QCOMPARE(outcome.errors.value(0).first, reason);
        QCOMPARE(outcome.errors.value(0).second, text);
    }
    // LOGIN goes out only on a connection that may carry it.
    if (text == QLatin1String("The server requires an encrypted connection to log in"))
        QVERIFY(!server.received().contains("LOGIN"));
    delete client;
}

// A refused LOGIN clears the account's login: the next transfer asks for it and sends what
// the user typed. A refusal that says the server cannot serve now says nothing against the
// password: the login stays, and the next transfer asks nothing and sends the same.
void TestImapScripted::nextTransferAfterRefusedLogin_data()
{
    QTest::addColumn<QString>("refusal");
    // asksAgain says whether the second transfer has to bring up the login dialog. The password
    // expected in its LOGIN follows from it.
    QTest::addColumn<bool>("asksAgain");
    QTest::newRow("NO") << "S: 0001 NO Authentication failed." << true;
    QTest::newRow("NO [UNAVAILABLE]")
        << "S: 0001 NO [UNAVAILABLE] Temporary authentication failure." << false;
}

void TestImapScripted::nextTransferAfterRefusedLogin()
{
    QFETCH(QString, refusal);
    QFETCH(bool, asksAgain);
    const QString hello = says(greeting);
    // The password that the second connection must send: the one typed into the dialog when the
    // client asks again, or the account's old one when it does not.
    const QString password = asksAgain ? QStringLiteral("right") : QStringLiteral("secret");
    // This server is given two scripts, one for each connection in the order they are made. Tags
    // start again at 0001 on the second, which runs a complete transfer of an empty folder so that
    // it can end without an error.
    transcript::Server server(
        {{hello, "C: 0001 LOGIN \"tester\" \"secret\"", refusal, "wait"},
         {hello, "C: 0001 LOGIN \"tester\" \"" + password + "\"", "S: 0001 OK in",
          "C: 0002 SELECT \"INBOX\"", "S: * 0 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
          "C: 0003 UID FETCH 1:* (FLAGS)", "S: 0003 OK", "C: 0004 LOGOUT", "S: * BYE",
          "S: 0004 OK", "close"}});
    QVERIFY(ensureSpecialGroups());
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    int prompts = 0;
    // Takes the place of the login dialog: it counts the calls, types a new password and accepts.
    // The count is what tells a kept login from one that was cleared.
    setLoginRunnerForTesting([&prompts](AccountLogin &dialog) {
        ++prompts;
        dialog.passwordField()->setText(QStringLiteral("right"));
        return int(QDialog::Accepted);
    });
    account->transfer(false, true);
    QVERIFY(waitFor([&] { return account->runningTransfers == 0; }, 10000));
    // The account starts with a login, so the first transfer asks nothing, and the refusal does
    // not open a dialog by itself either. The question belongs to the start of the next transfer.
    QCOMPARE(prompts, 0);
    QCOMPARE(account->loggedIn, !asksAgain);
    QCOMPARE(account->errors.size(), 1);
    QVERIFY2(account->errors.first().text.startsWith(asksAgain ? "Unable to login to account"
                                                               : "Service unavailable for account"),
             qPrintable(account->errors.first().text));
    account->transfer(false, true);
    QVERIFY(waitFor([&] { return account->runningTransfers == 0; }, 10000));
    setLoginRunnerForTesting({});
    QCOMPARE(prompts, asksAgain ? 1 : 0);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(server.finished());
    // The count is still 1, the error of the first transfer: the second added none.
    QCOMPARE(account->errors.size(), 1);
}

// The whole answer to one command is bounded in responses, bytes and time, however steadily
// its lines come: past a bound the run ends with reason 10, having stored nothing of that
// answer and sent no STORE or EXPUNGE. A folder's listing may be as long as its messages.
void TestImapScripted::endlessAnswers_data()
{
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<int>("reason"); // 0: completed
    // The opening stops after SELECT is sent and before it is answered, so that a row can let the
    // answer to SELECT itself run on without end. The other rows add selected first.
    const QStringList login{says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"",
                            says("0001 OK logged in\r\n"), "C: 0002 SELECT \"INBOX\""};
    const QString selected = says("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK\r\n");
    const QString listing = "C: 0003 UID FETCH 1:* (FLAGS)";
    // Untagged OK lines are valid at any time and carry nothing, so each one taken alone looks
    // harmless. They must not extend the time given to the fetch of UID 5.
    QTest::newRow("\"still working\" in answer to a message fetch")
        << (login
            + QStringList{selected, listing, says("* 1 FETCH (UID 5 FLAGS ())\r\n0003 OK\r\n"),
                          "C: 0004 UID FETCH 5 (FLAGS BODY.PEEK[])", "drip 100 * OK still working"})
        << int(FetchTimedOut);
    // The folder reports one message, yet FETCH lines come without a pause. Here the number of
    // responses or bytes has to stop the client, not a timer, since there is no silence at all.
    QTest::newRow("FETCH lines for ever in answer to the UID listing")
        << (login + QStringList{selected, listing, "endless * 1 FETCH (UID 5 FLAGS ())"})
        << int(FetchTimedOut);
    QTest::newRow("FETCH lines dripping in answer to the UID listing")
        << (login + QStringList{selected, listing, "drip 100 * 1 FETCH (UID 5 FLAGS ())"})
        << int(FetchTimedOut);
    QTest::newRow("\"still working\" in answer to SELECT")
        << (login + QStringList{"drip 100 * OK still working"}) << int(FetchTimedOut);
    // Every message listed is one the account has, marked \Deleted already: nothing is
    // fetched or marked. (Deleting from the server, the first listing names every UID.)
    const int messages = answerAllowance + 1000;
    QByteArray lines;
    for (int n = 1; n <= messages; ++n)
        lines += "* " + QByteArray::number(n) + " FETCH (UID " + QByteArray::number(n)
            + " FLAGS (\\Deleted))\r\n";
    // All listed messages are already marked, so no STORE is sent, but the EXPUNGE still is, as
    // command 4. The marks came from somewhere, and without it those messages would stay on the
    // server.
    QTest::newRow("a folder's long listing is whole")
        << (login
            + QStringList{says("* " + QByteArray::number(messages)
                               + " EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK\r\n"),
                          listing,
                          says(lines + "0003 OK\r\n"), "C: 0004 EXPUNGE", "S: 0004 OK"}
            + loggedOut(5))
        << 0;
}

// Runs one row under a small allowance. A successful row returns early; the others must end soon,
// with a single error, and leave the folder, the last UID and the server untouched.
void TestImapScripted::endlessAnswers()
{
    QFETCH(QStringList, transcript);
    QFETCH(int, reason);
    IMAPFetcher::setTimeoutsForTesting(400, 15000);
    // A sanitized build reads some ten thousand responses a second: the test allows fewer.
    IMAPFetcher::setAnswerAllowanceForTesting(answerAllowance);
    // The guard puts the allowance back when a failed QVERIFY leaves the function early too.
    // init() does not reset this value, so without the guard it would carry over into other tests.
    const auto restore = qScopeGuard([] { IMAPFetcher::setAnswerAllowanceForTesting(0); });
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143, AccountFlag::DeleteFromServer);
    account->uidValidity = 7;
    // For the long listing the last UID is 4000, the highest listed, so nothing counts as new.
    // UIDVALIDITY has to match the script's 7 for that UID to be taken as valid.
    account->lastUid = reason == 0 ? answerAllowance + 1000 : 0;
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    if (reason == 0) {
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
        QVERIFY(outcome.completed);
        QVERIFY(server.finished());
        return;
    }
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.errors.first().first, reason);
    // Bounded long before a flood fills memory or a drip runs for minutes.
    QVERIFY2(server.flooded() < 16 * 1024 * 1024, QByteArray::number(server.flooded()).constData());
    QVERIFY2(clock.elapsed() < 10000, QByteArray::number(clock.elapsed()).constData());
    QCOMPARE(inbox->messageCount, 0);
    QCOMPARE(account->lastUid, 0);
    const QByteArray received = server.received();
    // The account is set to delete from the server, so a client that took the broken answer for
    // complete would have marked and expunged. On an account that leaves its mail there the check
    // would prove nothing.
    QVERIFY2(!received.contains("STORE") && !received.contains("EXPUNGE"), received.constData());
}

// An online transfer that has brought its last folder up to date, or had none to begin with
// (the kept connection holds the only one), ends as a completed transfer: LOGOUT, and no
// error of any kind.
void TestImapScripted::onlineTransferEnds_data()
{
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<bool>("withFolder");
    // No group is given to the client, so there is no reason to log in: LOGOUT goes out as the
    // first command, right after the greeting.
    QTest::newRow("no folder to bring up to date")
        << QStringList{says(greeting), "C: 0001 LOGOUT", says("* BYE bye\r\n0001 OK\r\n"), "close"}
        << false;
    QTest::newRow("after its last folder")
        << (QStringList{says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", says("0001 OK\r\n"),
                        "C: 0002 SELECT \"INBOX\"",
                        says("* 0 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK\r\n"),
                        "C: 0003 UID FETCH 1:* (FLAGS)", says("0003 OK\r\n")}
            + loggedOut(4))
        << true;
    // The server answers LOGOUT and then keeps the connection open. The end of the transfer has to
    // come from the client's side, or it would count as running for as long as the server likes.
    QTest::newRow("a server that does not close after LOGOUT")
        << QStringList{says(greeting), "C: 0001 LOGOUT", says("* BYE bye\r\n0001 OK\r\n"), "wait"}
        << false;
}

void TestImapScripted::onlineTransferEnds()
{
    QFETCH(QStringList, transcript);
    QFETCH(bool, withFolder);
    IMAPFetcher::setTimeoutsForTesting(3000, 300);
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OnlineIMAP, 143);
    // For an online account the group belongs to the account and mirrors a folder on the server.
    // In the rows without a folder it exists as well but is not handed to the client, which must
    // then not select it.
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    auto *client = new IMAPFetcher(account, withFolder ? inbox : nullptr);
    Outcome outcome;
    watch(client, outcome);
    QVERIFY(client->fetch());
    QVERIFY(waitFor([&] { return outcome.completed || !outcome.errors.isEmpty(); }, 10000));
    // Deleting the client ahead of the checks means that a check that fails, and so leaves the
    // function, does not leave the client behind.
    delete client;
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(server.finished());
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(QString::number(outcome.errors.value(0).first)));
    QVERIFY(outcome.completed);
}

// One UID FETCH asks for the set of new UIDs; the messages are stored in UID order however
// the replies come, each deletion follows its message's store, and an expunge by another
// client ends the run after the message it came with.
namespace {

// The UID serves as sequence number and as subject too, which lets storedSubjects() read from the
// store which messages arrived. For UID 4 the body has 20 bytes. The script lists UID 4 as message
// 1 but its reply says message 4, so the client has to match replies by UID.
QByteArray fetchedBytes(int uid)
{
    const QByteArray body = "Subject: " + QByteArray::number(uid) + "\r\n\r\nbody\r\n";
    return "* " + QByteArray::number(uid) + " FETCH (UID " + QByteArray::number(uid)
        + " FLAGS () BODY[] {" + QByteArray::number(body.size()) + "}\r\n" + body + ")\r\n";
}

// One message in one read. A test that needs several in the same read joins the results of
// fetchedBytes() instead.
QString fetchedAlone(int uid)
{
    return says(fetchedBytes(uid));
}

// The rows up to and including the fetch of a set, so the next free tag is 0005. The UIDs have
// gaps, which is why the set is written as a list; neighbours would be joined to a range such as
// 37:40. It is built from greeting before main() runs and has to stay below it, since objects of
// one source file are initialised in order.
const QStringList setOpening = {says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"",
                                "S: 0001 OK", "C: 0002 SELECT \"INBOX\"", "S: * 3 EXISTS",
                                "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                                "C: 0003 UID FETCH 1:* (FLAGS)", "S: * 1 FETCH (UID 4 FLAGS ())",
                                "S: * 2 FETCH (UID 6 FLAGS ())", "S: * 3 FETCH (UID 9 FLAGS ())",
                                "S: 0003 OK", "C: 0004 UID FETCH 4,6,9 (FLAGS BODY.PEEK[])"};

// Reads the UIDs back from the subjects, in the order of the folder's index, so comparing the list
// checks the order of storing as well as the contents.
QList<int> storedSubjects(Group *inbox)
{
    QList<int> subjects;
    for (const int number : indexNumbers(inbox)) {
        const QByteArray raw = inbox->messageData(number);
        // The subject starts behind the nine characters of "Subject: ". In "Subject: 37\n" the
        // line end is at 11, so two characters are taken and give 37. A message that does not
        // start with that header would give a wrong number or 0.
        subjects << raw.mid(9, raw.indexOf('\n') - 9).toInt();
    }
    return subjects;
}

} // namespace

void TestImapScripted::pipelinedFetches_data()
{
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QList<int>>("storedUids");
    QTest::addColumn<bool>("more");
    QTest::newRow("three in one set")
        << (setOpening
            + QStringList{fetchedAlone(4), fetchedAlone(6), fetchedAlone(9), "S: 0004 OK",
                          "C: 0005 LOGOUT", "S: * BYE", "S: 0005 OK", "close"})
        << 0u << QList<int>{4, 6, 9} << false;
    // UID 9 arrives first and has to be held until 4 and 6 are in. Stored at once it would move
    // the last UID to 9, and a break at that moment would lose the other two.
    QTest::newRow("replies out of UID order")
        << (setOpening
            + QStringList{fetchedAlone(9), fetchedAlone(4), fetchedAlone(6), "S: 0004 OK",
                          "C: 0005 LOGOUT", "S: * BYE", "S: 0005 OK", "close"})
        << 0u << QList<int>{4, 6, 9} << false;
    // The STORE waits for the tagged OK and the saving of all three and names them in one set. The
    // four backslashes in the source are two in the row, and those stand for one on the wire.
    QTest::newRow("delete from server marks the batch in one store once it is saved")
        << (setOpening
            + QStringList{fetchedAlone(4), fetchedAlone(6), fetchedAlone(9), "S: 0004 OK",
                          "C: 0005 UID STORE 4,6,9 +FLAGS (\\\\Deleted)", "S: 0005 OK",
                          "C: 0006 EXPUNGE", "S: 0006 OK", "C: 0007 LOGOUT", "S: * BYE",
                          "S: 0007 OK", "close"})
        << quint32(AccountFlag::DeleteFromServer) << QList<int>{4, 6, 9} << false;
    // The round ends after the message the expunge came with; the folder is selected again
    // and what is left is fetched on the same connection.
    QTest::newRow("expunge by another client ends the round after its message")
        << (setOpening
            + QStringList{"S: * 3 EXPUNGE", fetchedAlone(4), fetchedAlone(6), fetchedAlone(9),
                          "S: 0004 OK", "C: 0005 SELECT \"INBOX\"", "S: * 2 EXISTS",
                          "S: * OK [UIDVALIDITY 7] v", "S: 0005 OK", "C: 0006 UID FETCH 5:* (FLAGS)",
                          "S: * 2 FETCH (UID 6 FLAGS ())", "S: 0006 OK",
                          "C: 0007 UID FETCH 6 (FLAGS BODY.PEEK[])", fetchedAlone(6), "S: 0007 OK",
                          "C: 0008 LOGOUT", "S: * BYE", "S: 0008 OK", "close"})
        << 0u << QList<int>{4, 6} << false;
}

// Runs one scripted set and compares the folder's order with the UIDs expected. These rows all
// complete without an error, whatever the order of the replies.
void TestImapScripted::pipelinedFetches()
{
    QFETCH(QStringList, transcript);
    QFETCH(quint32, flags);
    QFETCH(QList<int>, storedUids);
    QFETCH(bool, more);
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143, flags);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QVERIFY(outcome.completed);
    QCOMPARE(outcome.more, more);
    // In the row with the expunge UID 6 is sent twice: once behind the message that ended the
    // round and once after the folder was selected again. It must be in the folder once.
    QCOMPARE(storedSubjects(inbox), storedUids);
    QCOMPARE(account->lastUid, storedUids.last());
}

// A later run of an offline account lists only the UIDs above the last one fetched while
// the server's UIDVALIDITY is the one kept; the progress texts count every message of the
// folder, as a listing of them all does.
void TestImapScripted::newUidsListed_data()
{
    QTest::addColumn<int>("lastUid");
    QTest::addColumn<int>("uidValidity");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QList<int>>("storedUids");
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("progress"); // the first progress text, empty when none
    const QStringList login = {says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", "S: 0001 OK",
                               "C: 0002 SELECT \"INBOX\""};
    // This ending fits a session with one listing and one fetch, commands 3 and 4. Rows with fewer
    // or more commands write out their own LOGOUT with the right tag.
    const QStringList logout = {"C: 0005 LOGOUT", "S: * BYE", "S: 0005 OK", "close"};
    // The sequence number and the UID are given separately, since these rows test that the
    // progress text counts by the first and the listing by the second.
    const auto listed = [](int sequence, int uid) {
        return QStringLiteral("S: * %1 FETCH (UID %2 FLAGS ())").arg(sequence).arg(uid);
    };
    QStringList known;
    for (int uid = 37; uid <= 40; ++uid)
        known << listed(uid, uid);
    // With 36 as the last UID the listing asks for 37:* and names four messages. The text still
    // says 37 of 40: the position comes from the sequence number and the total from EXISTS, not
    // from the four lines listed.
    QTest::newRow("40 listed and 36 known: the first text shows 37 of 40")
        << 36 << 7
        << (login
            + QStringList{"S: * 40 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                          "C: 0003 UID FETCH 37:* (FLAGS)"}
            + known
            + QStringList{"S: 0003 OK", "C: 0004 UID FETCH 37:40 (FLAGS BODY.PEEK[])",
                          fetchedAlone(37), fetchedAlone(38), fetchedAlone(39), fetchedAlone(40),
                          "S: 0004 OK"}
            + logout)
        << QList<int>{37, 38, 39, 40} << false << QStringLiteral("Fetching message 37 of 40...");
    // The listing starts at 21, though no message has that UID. UID 25 is the fourth of five
    // messages, so the text shows 4 of 5; the UID or the count of new messages would give 25 or 1.
    QTest::newRow("UIDs with gaps: positions are sequence numbers")
        << 20 << 7
        << (login
            + QStringList{"S: * 5 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                          "C: 0003 UID FETCH 21:* (FLAGS)", listed(4, 25), listed(5, 31),
                          "S: 0003 OK", "C: 0004 UID FETCH 25,31 (FLAGS BODY.PEEK[])",
                          fetchedAlone(25), fetchedAlone(31), "S: 0004 OK"}
            + logout)
        << QList<int>{25, 31} << false << QStringLiteral("Fetching message 4 of 5...");
    // EXISTS rises from 3 to 4 between two listing lines. The later number is the total to show, 3
    // of 4, and the new message is fetched in the same set as 3:4.
    QTest::newRow("mail arriving during the listing counts")
        << 2 << 7
        << (login
            + QStringList{"S: * 3 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                          "C: 0003 UID FETCH 3:* (FLAGS)", listed(3, 3), "S: * 4 EXISTS",
                          listed(4, 4), "S: 0003 OK", "C: 0004 UID FETCH 3:4 (FLAGS BODY.PEEK[])",
                          fetchedAlone(3), fetchedAlone(4), "S: 0004 OK"}
            + logout)
        << QList<int>{3, 4} << false << QStringLiteral("Fetching message 3 of 4...");
    // "n:*" names the highest message even when its UID is below n.
    QTest::newRow("nothing new")
        << 9 << 7
        << (login
            + QStringList{"S: * 3 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                          "C: 0003 UID FETCH 10:* (FLAGS)", listed(3, 9), "S: 0003 OK",
                          "C: 0004 LOGOUT", "S: * BYE", "S: 0004 OK", "close"})
        << QList<int>{} << false << QString();
    // The account knows UIDVALIDITY 5 and the server says 7, so the old last UID 6 means nothing
    // any more. The listing starts at 1, and 4 and 6 are fetched although they are not above it.
    QTest::newRow("UIDVALIDITY changed: every UID listed and fetched")
        << 6 << 5
        << (login
            + QStringList{"S: * 3 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                          "C: 0003 UID FETCH 1:* (FLAGS)", listed(1, 4), listed(2, 6), listed(3, 9),
                          "S: 0003 OK", "C: 0004 UID FETCH 4,6,9 (FLAGS BODY.PEEK[])",
                          fetchedAlone(4), fetchedAlone(6), fetchedAlone(9), "S: 0004 OK"}
            + logout)
        << QList<int>{4, 6, 9} << false << QStringLiteral("Fetching message 1 of 3...");
    // An empty folder has no highest message that 10:* could name, so the client asks for 1:*
    // instead. The last UID of 9 stays recorded.
    QTest::newRow("an empty folder is listed whole")
        << 9 << 7
        << (login
            + QStringList{"S: * 0 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                          "C: 0003 UID FETCH 1:* (FLAGS)", "S: 0003 OK", "C: 0004 LOGOUT",
                          "S: * BYE", "S: 0004 OK", "close"})
        << QList<int>{} << false << QString();
    // After "1 EXPUNGE" the last message moves from sequence number 3 to 2, so the listing has two
    // lines numbered 2. The client does not fetch from such a listing; it selects and lists again,
    // and the progress text counts from the second one, 1 of 2.
    QTest::newRow("an expunge during the listing: the folder is selected again")
        << 4 << 7
        << (login
            + QStringList{"S: * 3 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                          "C: 0003 UID FETCH 5:* (FLAGS)", listed(2, 6), "S: * 1 EXPUNGE",
                          listed(2, 9), "S: 0003 OK", "C: 0004 SELECT \"INBOX\"",
                          "S: * 2 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0004 OK",
                          "C: 0005 UID FETCH 5:* (FLAGS)", listed(1, 6), listed(2, 9), "S: 0005 OK",
                          "C: 0006 UID FETCH 6,9 (FLAGS BODY.PEEK[])", fetchedAlone(6),
                          fetchedAlone(9), "S: 0006 OK", "C: 0007 LOGOUT", "S: * BYE",
                          "S: 0007 OK", "close"})
        << QList<int>{6, 9} << false << QStringLiteral("Fetching message 1 of 2...");
}

// Sets up an account as an earlier run would have left it and runs the next one.
void TestImapScripted::newUidsListed()
{
    QFETCH(int, lastUid);
    QFETCH(int, uidValidity);
    QFETCH(QStringList, transcript);
    QFETCH(QList<int>, storedUids);
    QFETCH(bool, more);
    QFETCH(QString, progress);
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    account->lastUid = lastUid;
    account->uidValidity = uidValidity;
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QVERIFY(outcome.completed);
    QCOMPARE(outcome.more, more);
    QCOMPARE(storedSubjects(inbox), storedUids);
    QCOMPARE(account->uidValidity, 7);
    // With nothing stored the last UID must stay where it was, 9 in the rows without new mail, as
    // long as UIDVALIDITY is the one kept. Otherwise it is the highest UID stored, which is the
    // last of the list because storing goes in UID order.
    QCOMPARE(account->lastUid, storedUids.isEmpty() ? (uidValidity == 7 ? lastUid : 0)
                                                    : storedUids.last());
    const QString log = QString::fromUtf8(accountLog(account));
    static const QRegularExpression shown(QStringLiteral("Fetching message \\d+ of \\d+\\.\\.\\."));
    // The first match in the log is the first progress text. Where there is none the captured text
    // is empty, which equals the empty string in rows that expect no fetch.
    QCOMPARE(shown.match(log).captured(), progress);
}

// 60 messages listed, one more arriving while the first 50 are fetched. Deleting from the
// server, the second round fetches the ten the first listing left and lists only the UIDs
// above the highest one listed, which finds the new one; leaving mail on the server, one
// run fetches the 60 without a pause and the new one waits for the next transfer. The
// texts count the folder as a full listing would.
void TestImapScripted::nextRoundListsOnlyNewUids_data()
{
    QTest::addColumn<bool>("deleteFromServer");
    QTest::newRow("leaving mail on the server: one run") << false;
    QTest::newRow("deleting from the server: rounds of 50") << true;
}

void TestImapScripted::nextRoundListsOnlyNewUids()
{
    QFETCH(bool, deleteFromServer);
    Config::setBool(ConfigKey::FlushMail, false);
    // With both limits at 1, each UID FETCH names one UID and the next goes out after the tagged
    // OK. The script can then be written as strict pairs of command and answer, and the arrival of
    // the new message has a fixed place.
    IMAPFetcher::setFetchWindowForTesting(1, 1);
    const auto restoreWindow = qScopeGuard([] { IMAPFetcher::setFetchWindowForTesting(0); });
    QStringList transcript = {says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", "S: 0001 OK",
                              "C: 0002 SELECT \"INBOX\"", "S: * 60 EXISTS",
                              "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
                              "C: 0003 UID FETCH 1:* (FLAGS)"};
    for (int uid = 1; uid <= 60; ++uid)
        transcript << QStringLiteral("S: * %1 FETCH (UID %1 FLAGS ())").arg(uid);
    transcript << "S: 0003 OK";
    // The next free tag, shared by the two functions below, which add their rows and step it.
    // Fetches take 4 to 53 for the first 50 messages; deleting, STORE is 54, EXPUNGE 55 and the
    // second listing 56.
    int tag = 4;
    // The reply to UID 30 also reports 61 messages, which is the new mail arriving while the first
    // round is under way.
    const auto fetched = [&](int uid) {
        transcript << "C: " + tagged(tag, QStringLiteral("UID FETCH %1 (FLAGS BODY.PEEK[])").arg(uid))
                   << fetchedAlone(uid);
        if (uid == 30)
            transcript << "S: * 61 EXISTS";
        transcript << "S: " + tagged(tag++, QStringLiteral("OK"));
    };
    // Adds the STORE and EXPUNGE that end a round, or nothing when mail is left on the server, so
    // the caller need not ask.
    const auto forgotten = [&](const QString &set, int messages) {
        if (!deleteFromServer)
            return;
        // tag is read and stepped within one chained expression. This is right because <<
        // evaluates its left side first, which the language guarantees since C++17; as function
        // arguments the order would be open.
        transcript << "C: " + tagged(tag, "UID STORE " + set + " +FLAGS (\\\\Deleted)")
                   << "S: " + tagged(tag++, QStringLiteral("OK"))
                   << "C: " + tagged(tag, QStringLiteral("EXPUNGE"));
        // Each line says 1, since removing the first message makes the next one number 1. Fifty
        // messages thus give fifty equal lines.
        for (int i = 0; i < messages; ++i)
            transcript << QStringLiteral("S: * 1 EXPUNGE");
        transcript << "S: " + tagged(tag++, QStringLiteral("OK"));
    };
    // Deleting, the second round also finds the message that arrived meanwhile, so 61 are stored.
    // Leaving mail on the server, the run ends with the 60 it listed at the start.
    const int last = deleteFromServer ? 61 : 60;
    for (int uid = 1; uid <= 50; ++uid)
        fetched(uid);
    // The first listing already named UIDs up to 60, so the second asks for 61:* alone. After 50
    // of 61 messages were expunged 11 remain, and the new one is number 11.
    if (deleteFromServer) {
        forgotten(QStringLiteral("1:50"), 50);
        transcript << "C: " + tagged(tag, QStringLiteral("UID FETCH 61:* (FLAGS)"))
                   << QStringLiteral("S: * 11 FETCH (UID 61 FLAGS ())")
                   << "S: " + tagged(tag++, QStringLiteral("OK"));
    }
    for (int uid = 51; uid <= last; ++uid)
        fetched(uid);
    forgotten(QStringLiteral("51:61"), 11);
    transcript << loggedOut(tag);
    transcript::Server server(transcript);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143,
                                   deleteFromServer ? quint32(AccountFlag::DeleteFromServer) : 0u);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QVERIFY(outcome.completed && !outcome.more);
    QList<int> all;
    for (int uid = 1; uid <= last; ++uid)
        all << uid;
    QCOMPARE(storedSubjects(inbox), all);
    QCOMPARE(account->lastUid, last);
    const QByteArray log = accountLog(account);
    // The second text shows how positions move: after the expunge UID 51 is message 1 of 11, while
    // without one it stays 51 of 60, and the message that arrived later is not counted.
    const QByteArray second = deleteFromServer ? "Fetching message 1 of 11..." : "Fetching message 51 of 60...";
    QVERIFY2(log.contains("Fetching message 1 of 60...") && log.contains(second), log.constData());
}

// With FlushMail off the copies of messages deleted from the server reach the disk before
// the store that marks them and the EXPUNGE that makes the server forget them; when they
// cannot, they are taken back, and nothing is marked or expunged.
void TestImapScripted::copiesOnDiskBeforeExpunge_data()
{
    QTest::addColumn<bool>("syncFails");
    QTest::newRow("synced before the EXPUNGE") << false;
    QTest::newRow("a sync that fails stops the EXPUNGE") << true;
}

void TestImapScripted::copiesOnDiskBeforeExpunge()
{
    QFETCH(bool, syncFails);
    Config::setBool(ConfigKey::FlushMail, false);
    // When the sync fails the script ends with "wait" after the fetch is answered, so a STORE or
    // EXPUNGE sent in spite of the failure would find no row to match.
    transcript::Server server(
        setOpening
        + QStringList{fetchedAlone(4), fetchedAlone(6), fetchedAlone(9), "S: 0004 OK"}
        + (syncFails ? QStringList{"wait"}
                     : QStringList{"C: 0005 UID STORE 4,6,9 +FLAGS (\\\\Deleted)", "S: 0005 OK",
                                   "C: 0006 EXPUNGE", "S: 0006 OK", "C: 0007 LOGOUT", "S: * BYE",
                                   "S: 0007 OK", "close"}));
    Account *account = imapAccount(AccountType::OfflineIMAP, 143, AccountFlag::DeleteFromServer);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    bool syncedBeforeExpunge = false;
    // The hook sees each file that is about to be synced and decides by its result whether the
    // sync succeeds. Files outside the inbox's directory succeed in both rows, so the failure is
    // known to come from the message copies.
    setSyncHookForTesting([&](const QFile &file) {
        if (!file.fileName().startsWith(inbox->directory()))
            return true;
        // The server's received bytes serve as the clock here: a sync of the inbox that happens
        // while no EXPUNGE has arrived is in time.
        if (!server.received().contains("EXPUNGE"))
            syncedBeforeExpunge = true;
        return !syncFails;
    });
    const Outcome outcome = runOfflineFetch(account, inbox);
    // The hook refers to local variables of this function, so it is removed before the checks, any
    // of which may return.
    setSyncHookForTesting({});
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(syncedBeforeExpunge);
    QCOMPARE(server.received().contains("EXPUNGE"), !syncFails);
    QCOMPARE(server.received().contains("UID STORE"), !syncFails);
    QCOMPARE(outcome.completed, !syncFails);
    if (syncFails)
        QCOMPARE(outcome.errors.value(0).first, int(FetchMessageNotStored));
    // The three messages were stored before the sync was tried. When it fails they are taken out
    // again and the last UID stays 0, so the next run fetches them anew, and no message is
    // doubled.
    QCOMPARE(storedSubjects(inbox), syncFails ? QList<int>() : (QList<int>{4, 6, 9}));
    QCOMPARE(account->lastUid, syncFails ? 0 : 9);
}

// A round that another client's expunge ended is saved before the folder is selected
// again, with FlushMail off too.
void TestImapScripted::roundEndedByAnExpungeIsSaved()
{
    Config::setBool(ConfigKey::FlushMail, false);
    QVERIFY(ensureSpecialGroups());
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    // This case goes through Account::transfer(), which chooses the folder by itself. The test has
    // to ask the account for it, or the hook would watch the wrong directory.
    Group *inbox = account->targetGroup();
    QVERIFY(inbox);
    bool synced = false;
    bool syncedBeforeSelect = false;
    transcript::Server server(offlineFetch({says(fetchReplyOf(message, "* 1 EXPUNGE\r\n"))},
                                           selectedAgainEmpty()));
    setSyncHookForTesting([&](const QFile &file) {
        if (file.fileName().startsWith(inbox->directory())) {
            synced = true;
            // Exactly one SELECT received means that the first round has run and the second has
            // not begun. The value is kept once true, since later syncs happen after the second
            // SELECT.
            syncedBeforeSelect = syncedBeforeSelect || server.received().count("SELECT") == 1;
        }
        return true;
    });
    account->transfer(false, true);
    QVERIFY(waitFor([&] { return account->runningTransfers == 0; }, 10000));
    setSyncHookForTesting({});
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(server.finished());
    QCOMPARE(inbox->messageCount, 1);
    QVERIFY(synced && syncedBeforeSelect);
    QCOMPARE(account->lastUid, 5);
}

// A run deleting from the server that failed after it saved messages it had not yet
// marked: the next one marks those the server still has before it fetches the new ones,
// and expunges them with the rest.
void TestImapScripted::leftoversMarkedByTheNextRun()
{
    // The rows hold two details. The listing starts at 1 although the last UID is 4, or the
    // leftover would not be seen. And the STORE for 4 and the fetch of 6 are sent one after the
    // other before either is answered. UID 3 is marked already and is not marked again; the single
    // EXPUNGE at the end covers all three.
    transcript::Server server(QStringList{
        says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", "S: 0001 OK",
        "C: 0002 SELECT \"INBOX\"", "S: * 3 EXISTS", "S: * OK [UIDVALIDITY 7] v", "S: 0002 OK",
        "C: 0003 UID FETCH 1:* (FLAGS)", "S: * 1 FETCH (UID 3 FLAGS (\\\\Deleted))",
        "S: * 2 FETCH (UID 4 FLAGS ())", "S: * 3 FETCH (UID 6 FLAGS ())", "S: 0003 OK",
        "C: 0004 UID STORE 4 +FLAGS (\\\\Deleted)", "C: 0005 UID FETCH 6 (FLAGS BODY.PEEK[])",
        "S: 0004 OK", fetchedAlone(6), "S: 0005 OK", "C: 0006 UID STORE 6 +FLAGS (\\\\Deleted)",
        "S: 0006 OK", "C: 0007 EXPUNGE", "S: 0007 OK", "C: 0008 LOGOUT", "S: * BYE", "S: 0008 OK",
        "close"});
    Account *account = imapAccount(AccountType::OfflineIMAP, 143, AccountFlag::DeleteFromServer);
    // The state an interrupted run leaves: UIDs up to 4 are saved here while the server still has
    // them. UID 4 must be marked but not fetched again, so 6 alone is stored below.
    account->uidValidity = 7;
    account->lastUid = 4;
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY2(outcome.completed, qPrintable(outcome.errors.value(0).second));
    QCOMPARE(storedSubjects(inbox), QList<int>{6});
    QCOMPARE(account->lastUid, 6);
}

// A set that fails part-way: the messages before the failure are stored in order, saved
// and recorded; nothing is half-stored, nothing is marked (the next run marks what it
// saved) and nothing is expunged.
void TestImapScripted::fetchSetFailures_data()
{
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QList<int>>("storedUids");
    QTest::addColumn<int>("reason");
    const QStringList first = setOpening + QStringList{fetchedAlone(4)};
    // UID 9 did arrive but must not be stored. Recorded as the last UID it would pass over 6,
    // which the next listing would then leave out, so the result stops at 4.
    QTest::newRow("a UID missing from the reply")
        << (first + QStringList{fetchedAlone(9), "S: 0004 OK", "wait"})
        << QList<int>{4} << int(FetchUnexpectedResponse);
    // Nothing comes before the gap, so nothing is stored and the last UID stays 0, though two
    // complete messages were received.
    QTest::newRow("the first UID missing from the reply")
        << (setOpening + QStringList{fetchedAlone(6), fetchedAlone(9), "S: 0004 OK", "wait"})
        << QList<int>{} << int(FetchUnexpectedResponse);
    QTest::newRow("one message over the limit inside the set")
        << (first + QStringList{says("* 2 FETCH (UID 6 BODY[] {99999999999}\r\nabc"), "wait"})
        << QList<int>{4} << int(FetchUnexpectedResponse);
    // The time limit ends the run inside the second message. UID 4, complete before it, must still
    // be saved on this way out.
    QTest::newRow("one message dripping forever inside the set")
        << (first + QStringList{says("* 2 FETCH (UID 6 BODY[] {99999}\r\n"), "drip 100 a line"})
        << QList<int>{4} << int(FetchTimedOut);
    // A NO at the end does not undo what came before it: UID 4 arrived whole and is kept. The rest
    // counts as an unexpected answer even with the code UNAVAILABLE, which has a reason of its own
    // when it answers LOGIN.
    QTest::newRow("a tagged NO for the set")
        << (first
            + QStringList{"S: 0004 NO [UNAVAILABLE] Some messages could not be FETCHed", "wait"})
        << QList<int>{4} << int(FetchUnexpectedResponse);
    // 40 bytes are announced and 12 arrive before the close. The piece received has a valid header
    // line, so the count alone shows that the message is not complete.
    QTest::newRow("the connection closes inside a message of the set")
        << (first
            + QStringList{says("* 2 FETCH (UID 6 FLAGS () BODY[] {40}\r\nSubject: 6\r\n"), "close"})
        << QList<int>{4} << int(FetchConnectionClosed);
}

void TestImapScripted::fetchSetFailures()
{
    QFETCH(QStringList, transcript);
    QFETCH(QList<int>, storedUids);
    QFETCH(int, reason);
    transcript::Server server(transcript);
    // Deleting from the server is switched on so that the missing STORE and EXPUNGE mean
    // something: the run had a saved message it could have marked.
    Account *account = imapAccount(AccountType::OfflineIMAP, 143, AccountFlag::DeleteFromServer);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.errors.first().first, reason);
    QCOMPARE(storedSubjects(inbox), storedUids);
    QCOMPARE(account->lastUid, storedUids.isEmpty() ? 0 : storedUids.last());
    const QByteArray sent = server.received();
    QVERIFY(!sent.contains("UID STORE"));
    QVERIFY(!sent.contains("EXPUNGE"));
}

// The third message of the set arrives before the second, which then cannot be stored or
// its batch (of one) cannot be saved: the third, already in, is not stored on the way out,
// or its UID, recorded, would pass over the second and it would never be fetched again.
void TestImapScripted::nothingStoredBehindAFailedMessage_data()
{
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("the store fails") << false;
    QTest::newRow("the save fails") << true;
}

void TestImapScripted::nothingStoredBehindAFailedMessage()
{
    QFETCH(bool, saveFails);
    Config::setBool(ConfigKey::FlushMail, true);
    // Uncompressed, each message is stored as soon as it and those before it are in.
    Config::setInt(ConfigKey::CompressionThreshold, 0);
    // A batch is saved after each single message, so the save of UID 4 is over before UID 6 is
    // stored. A failure at 6 can then undo no more than 6.
    FetchBatch::setLimitsForTesting(1);
    auto restoreLimits = qScopeGuard([] { FetchBatch::setLimitsForTesting(0); });
    // All three messages and the tagged OK come in one read, with 9 ahead of 6. When 6 fails, 9 is
    // thus already in memory and waiting for its turn, which is the state this test is about.
    transcript::Server server(setOpening
                              + QStringList{says(fetchedBytes(4) + fetchedBytes(9) + fetchedBytes(6)
                                                 + tagged(4, "OK done\r\n").toLatin1()),
                                            "wait"});
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    int stores = 0;
    connect(inbox, qOverload<Group *, int>(&Group::messageAdded), this, [&] { ++stores; });
    // The store of the second message fails, as in a filter that cannot go on.
    FailingOnSixFilters failingOnSix;
    std::optional<InstalledPort<MessageFiltering>> filter;
    if (!saveFails)
        filter.emplace(messageFiltering(), failingOnSix);
    setSyncHookForTesting([&](const QFile &file) {
        // The sync fails once the second message has been added, and just for files of the inbox.
        // While UID 4 is saved the count is 1 and the sync succeeds; with UID 6 it is 2 and the
        // save fails.
        return !saveFails || stores != 2 || !file.fileName().startsWith(inbox->directory());
    });
    const Outcome outcome = runOfflineFetch(account, inbox);
    setSyncHookForTesting({});
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.value(0).first, int(FetchMessageNotStored));
    // UID 6 is not in the folder in either row: it was refused, or added and taken back. The last
    // UID stays at 4, so the next listing names both 6 and 9 again.
    QCOMPARE(storedSubjects(inbox), QList<int>{4});
    QCOMPARE(account->lastUid, 4);
}

void TestImapScripted::folderLists_data()
{
    // delimiterLine answers LIST with an empty pattern and listing answers LIST with "*". The last
    // two columns are the delimiter the account ends up with and the lines of its folder file.
    QTest::addColumn<QByteArray>("delimiterLine");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("lines");
    // The same folder as a literal, as a quoted string and as a bare word. The forms mean the same
    // to IMAP, so one line must come of them.
    const QByteArray sameName = "* LIST () \".\" {4}\r\nSame\r\n* LIST () \".\" \"Same\"\r\n"
                                "* LIST () \".\" Same\r\n";
    // The server does not list INBOX, yet it gets a line, with a question mark where listed
    // folders have n.
    QTest::newRow("dot delimiter, one name three ways")
        << QByteArray("* LIST (\\Noselect) \".\" \"\"\r\n") << sameName << QStringLiteral(".")
        << QStringList{QStringLiteral("\"INBOX\" ?"), QStringLiteral("\"Same\" n")};
    // NIL means that the server has no hierarchy, so the delimiter becomes empty. INBOX is listed
    // here and gets n.
    QTest::newRow("NIL delimiter")
        << QByteArray("* LIST (\\Noselect) NIL \"\"\r\n") << QByteArray("* LIST () NIL INBOX\r\n")
        << QString() << QStringList{QStringLiteral("\"INBOX\" n")};
    // On the wire the delimiter is a quoted, escaped backslash, and one backslash must remain of
    // it. The name "inbox" counts as INBOX in any case of letters, so no second line is added for
    // it.
    QTest::newRow("backslash delimiter")
        << QByteArray("* LIST (\\Noselect) \"\\\\\" \"\"\r\n") << QByteArray("* LIST () \"\\\\\" inbox\r\n")
        << QStringLiteral("\\") << QStringList{QStringLiteral("\"inbox\" n")};
    QTest::newRow("TAB delimiter refused")
        << QByteArray("* LIST (\\Noselect) \"\t\" \"\"\r\n") << QByteArray()
        << QString() << QStringList{QStringLiteral("\"INBOX\" ?")};
    // The folder file has one folder per line, so a name with a line break in it could add a line
    // such as "Evil" that no folder stands for. Names with control characters are left out,
    // whether encoded or sent raw in a literal. The \Noselect folder is left out as well.
    QTest::newRow("control characters in names")
        << QByteArray("* LIST (\\Noselect) \"/\" \"\"\r\n")
        << QByteArray("* LIST () \"/\" a&AAk-b\r\n* LIST () \"/\" &AAo-end\r\n"
                      "* LIST () \"/\" {11}\r\nx\n\"Evil\" y\r\n* LIST (\\Noselect) \"/\" Parent\r\n"
                      "* LIST () \"/\" Good\r\n")
        << QStringLiteral("/") << QStringList{QStringLiteral("\"Good\" n"), QStringLiteral("\"INBOX\" ?")};
}

void TestImapScripted::folderLists()
{
    QFETCH(QByteArray, delimiterLine);
    QFETCH(QByteArray, listing);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, lines);
    transcript::Server server(QStringList{
        says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", says("0001 OK in\r\n"),
        "C: 0002 LIST \"\" \"\"", says(delimiterLine + "0002 OK\r\n"),
        "C: 0003 LSUB \"\" \"*\"", says("0003 OK\r\n"), "C: 0004 LIST \"\" \"*\"",
        says(listing + "0004 OK\r\n"), "C: 0005 LOGOUT", says("* BYE\r\n0005 OK\r\n"), "close"});
    Account *account = imapAccount(AccountType::OnlineIMAP, 143);
    // A delimiter that no row expects is set beforehand, so an empty result proves that the answer
    // was taken and not that nothing happened.
    account->setHierarchyDelimiter(QStringLiteral("?"));
    account->fetchGroupList(true, false);
    QVERIFY(waitFor([&] { return !account->groupListRunning; }));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(account->hierarchyDelimiter(), delimiter);
    // The file ends with a line end, so the empty piece behind it is skipped.
    QCOMPARE(readTextFileQuietly(account->foldersPath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             lines);
}

void TestImapScripted::failedFolderListLeavesNothingBeside_data()
{
    QTest::addColumn<QStringList>("ending");
    QTest::newRow("LIST refused") << QStringList{says("0004 NO no listing today\r\n"), "close"};
    // One folder has been received when the connection closes. A list with that folder alone would
    // look valid, so it must not replace the old file.
    QTest::newRow("connection closed mid-list")
        << QStringList{says("* LIST () \".\" Half\r\n"), "close"};
}

// The list of the last complete fetch stays; nothing of the failed one is left beside it.
void TestImapScripted::failedFolderListLeavesNothingBeside()
{
    QFETCH(QStringList, ending);
    transcript::Server server(QStringList{says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"",
                                          says("0001 OK in\r\n"), "C: 0002 LIST \"\" \"\"",
                                          says("* LIST (\\Noselect) \".\" \"\"\r\n0002 OK\r\n"),
                                          "C: 0003 LSUB \"\" \"*\"", says("0003 OK\r\n"),
                                          "C: 0004 LIST \"\" \"*\""}
                              + ending);
    Account *account = imapAccount(AccountType::OnlineIMAP, 143);
    const QString path = account->foldersPath();
    // A list as an earlier fetch would have left it. "Kept" is in neither scripted answer, so
    // finding it afterwards shows that the file was not written anew.
    QVERIFY(writeTextFileQuietly(path, QStringLiteral("\"INBOX\" n\n\"Kept\" n\n")));
    account->fetchGroupList(true, false);
    QVERIFY(waitFor([&] { return !account->groupListRunning; }));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
    QCOMPARE(readTextFileQuietly(path), QStringLiteral("\"INBOX\" n\n\"Kept\" n\n"));
}

// The kept connection polls with NOOP and learns of a second message. Its UID SEARCH is refused,
// so it asks for the UIDs by sequence number instead, 1:2, and then fetches UID 2, which it does
// not have yet.
void TestImapScripted::pollFallsBackWhenSearchIsRefused()
{
    // The second timeout is cut to 150 so that the idle connection polls soon. At the usual 15000
    // the NOOP would come too late for the wait below.
    IMAPFetcher::setTimeoutsForTesting(3000, 150);
    const QByteArray first = "Subject: one\r\n\r\n1\r\n";
    const QByteArray second = "Subject: two\r\n\r\n2\r\n";
    const auto literalReply = [](const QByteArray &tag, int uid, const QByteArray &bytes) {
        return "* " + QByteArray::number(uid) + " FETCH (UID " + QByteArray::number(uid)
            + " FLAGS (\\Seen) BODY[] {" + QByteArray::number(bytes.size()) + "}\r\n" + bytes
            + ")\r\n" + tag + " OK done\r\n";
    };
    transcript::Server server(QStringList{
        says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", says("0001 OK in\r\n"),
        "C: 0002 SELECT \"INBOX\"", says("* 1 EXISTS\r\n* OK [UIDVALIDITY 3] v\r\n0002 OK\r\n"),
        "C: 0003 UID FETCH 1:* (FLAGS)", says("* 1 FETCH (UID 1 FLAGS ())\r\n0003 OK\r\n"),
        "C: 0004 UID FETCH 1 (FLAGS BODY.PEEK[])", says(literalReply("0004", 1, first)),
        "C: 0005 NOOP", says("* 2 EXISTS\r\n0005 OK\r\n"), "C: 0006 UID SEARCH UID 1:*",
        says("0006 NO no search here\r\n"), "C: 0007 FETCH 1:2 UID",
        says("* 1 FETCH (UID 1)\r\n* 2 FETCH (UID 2)\r\n0007 OK\r\n"),
        "C: 0008 UID FETCH 2 (FLAGS BODY.PEEK[])", says(literalReply("0008", 2, second)), "wait"});
    Account *account = imapAccount(AccountType::OnlineIMAP, 143);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    auto *client = qobject_cast<IMAPFetcher *>(account->imapSession(inbox, true, false));
    QVERIFY(client);
    QVERIFY(waitFor([&] { return client->isIdle(); }));
    client->selectGroup(inbox, true);
    // A departure from the script ends the wait as well, so that the next check can show its text
    // instead of a timeout.
    QVERIFY(waitFor([&] { return inbox->messageCount == 2 || !server.failure().isEmpty(); }));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(indexNumbers(inbox), (QList<int>{1, 2}));
    // The read state comes from the \Seen flag in the fetch reply. The client asks with BODY.PEEK,
    // which does not set that flag on the server.
    QVERIFY(indexIsRead(inbox, 2));
}

void TestImapScripted::literalLoginIsMasked()
{
    // Both arguments need literals; every part is logged with the password masked.
    transcript::Server server(QStringList{
        says(greeting), "C: 0001 LOGIN {4}", says("+ go on\r\n"), "C: jo\"e {6}",
        says("+ go on\r\n"), "C: p\\\\a\"ss", says("0001 OK in\r\n"), "C: 0002 LIST \"\" \"\"",
        says("0002 NO no\r\n"), "wait"});
    // The name has a quote in it and the password a quote and a backslash, which is why both go
    // out as literals, of 4 and 6 bytes. After each size the client has to wait for the server's
    // "+" line before it sends the text.
    Account *account = imapAccount(AccountType::OnlineIMAP, 143, 0, QStringLiteral("jo\"e"),
                                   QStringLiteral("p\\a\"ss"));
    account->fetchGroupList(true, false);
    QVERIFY(waitFor([&] { return !account->groupListRunning; }));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    const QByteArray log = accountLog(account);
    // The name is logged in plain text together with the size of the password that follows; the
    // password itself must not appear, although it goes out as a line of its own without the word
    // LOGIN.
    QVERIFY2(log.contains("jo\"e {6}"), log.constData());
    QVERIFY2(!log.contains("p\\a\"ss"), log.constData());
}

void TestImapScripted::offlineBodyConnectionLogsOutWhenIdle()
{
    // The first timeout is shortened so that the client, idle after its one body, soon logs out.
    // The wait below ends with the completed outcome, which follows that LOGOUT.
    IMAPFetcher::setTimeoutsForTesting(300, 15000);
    const QByteArray body = "Subject: s\r\n\r\nwhole body\r\n";
    transcript::Server server(QStringList{
        says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", says("0001 OK in\r\n"),
        "C: 0002 SELECT \"INBOX\"", says("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK\r\n"),
        "C: 0003 UID FETCH 1:* (FLAGS)", says("* 1 FETCH (UID 5 FLAGS ())\r\n0003 OK\r\n"),
        "C: 0004 UID FETCH 5 (BODY.PEEK[])",
        says("* 1 FETCH (UID 5 BODY[] {" + QByteArray::number(body.size()) + "}\r\n" + body
             + ")\r\n0004 OK\r\n"),
        "C: 0005 LOGOUT", says("* BYE\r\n0005 OK\r\n"), "close"});
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    // The local folder's name is not the server's: the UIDs belong to INBOX.
    Group *local = findOrCreateGroup(QStringLiteral("Filtered"), GroupType::Folder, nullptr, true);
    auto *client = new IMAPFetcher(account, nullptr);
    Outcome outcome;
    watch(client, outcome);
    QByteArray fetched;
    // The signal passes the data by reference, so the function takes a copy to look at after the
    // client is gone.
    connect(client, &IMAPFetcher::messageFetched, client,
            [&fetched](Group *, int, QByteArray &data) { fetched = data; });
    // The 5 is the UID on the server. The script shows that the client selects INBOX for it,
    // whatever the local group is called, and asks for the body without its flags.
    QVERIFY(client->fetchBody(local, 5, 1));
    QVERIFY(waitFor([&] { return outcome.completed || !outcome.errors.isEmpty(); }));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QCOMPARE(fetched, QByteArray("Subject: s\n\nwhole body\n"));
    delete client;
}

// A folder marked for repair must not be opened for a transfer. The refusal comes before anything
// is set up: no connection is kept and no transfer counted, so nothing has to be undone.
void TestImapScripted::noSessionForGroupNeedingRepair()
{
    Account *account = imapAccount(AccountType::OnlineIMAP, 9);
    Group *folder = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    folder->setFlag(GroupFlag::NeedsRepair, true);
    QVERIFY(!account->imapSession(folder, false, false));
    QVERIFY(!account->keptConnection);
    QCOMPARE(account->runningTransfers, 0);
}

void TestImapScripted::keptConnection_data()
{
    QTest::addColumn<QStringList>("tail");
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("reason");
    // A refused NOOP is no reason to drop the connection: the next poll goes out on it as 0003.
    // The second NOOP in the script proves that the first refusal was survived.
    QTest::newRow("refused NOOP leaves it idle")
        << QStringList{"C: 0002 NOOP", says("0002 NO busy\r\n"), "C: 0003 NOOP", says("0003 OK\r\n"),
                       "wait"}
        << false << 0;
    // A command the user asked for is different: its refusal is reported as FetchServerError.
    QTest::newRow("refused queued command")
        << QStringList{"C: 0002 CREATE \"New\"", says("0002 NO [CANNOT] no\r\n"), "wait"} << true
        << int(FetchServerError);
}

void TestImapScripted::keptConnection()
{
    QFETCH(QStringList, tail);
    QFETCH(bool, create);
    QFETCH(int, reason);
    IMAPFetcher::setTimeoutsForTesting(3000, 150);
    transcript::Server server(QStringList{says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"",
                                          says("0001 OK in\r\n")}
                              + tail);
    Account *account = imapAccount(AccountType::OnlineIMAP, 143);
    // No folder is given, so the session is idle as soon as LOGIN has succeeded, and the first
    // command of the tail has tag 0002. The client belongs to the account here and the test does
    // not delete it.
    auto *client = qobject_cast<IMAPFetcher *>(account->imapSession(nullptr, true, false));
    QVERIFY(client);
    Outcome outcome;
    watch(client, outcome);
    // The account may delete the client at any time while events are handled. The guard turns null
    // then, and the waits below check it before they call isIdle().
    QPointer<IMAPFetcher> guard(client);
    QVERIFY(waitFor([&] { return !guard || client->isIdle(); }));
    if (create)
        QVERIFY(client->createFolder(QStringLiteral("New")));
    QVERIFY(waitFor([&] { return reason ? !outcome.errors.isEmpty() : server.finished(); }));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    if (reason == 0) {
        QVERIFY(outcome.errors.isEmpty());
        QVERIFY(waitFor([&] { return guard && client->isIdle(); }));
    } else {
        QCOMPARE(outcome.errors.value(0).first, reason);
    }
}

// The account log of an offline fetch, line for line: status texts, commands and replies,
// each message literal's lines as they came, in the order they happened.
void TestImapScripted::transferLogKeepsEveryLine()
{
    const qint64 now = 1797314400;
    // The clock is fixed because each log line starts with the time, and two lines a second apart
    // would not match the expected text. The constant can be used without being captured since its
    // value is known at compile time.
    setClockForTesting([] { return now; });
    auto restoreClock = qScopeGuard([] { setClockForTesting({}); });
    // 27 bytes with the CR LF pairs, and 26 for the second message, the sizes that the expected
    // log shows. The 0xe9 is not valid UTF-8; the log has it as the character with that Latin-1
    // code, written in UTF-8.
    const QByteArray first = "Message-ID: <a@x>\r\n\r\ncaf\xe9\r\n";
    const QByteArray second = "Message-ID: <b@x>\r\n\r\ntwo\r\n";
    const QStringList script = QStringList{
        says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", says("0001 OK logged in\r\n"),
        "C: 0002 SELECT \"INBOX\"",
        says("* 2 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK [READ-WRITE] done\r\n"),
        "C: 0003 UID FETCH 1:* (FLAGS)",
        says("* 1 FETCH (UID 5 FLAGS ())\r\n* 2 FETCH (UID 6 FLAGS ())\r\n0003 OK done\r\n"),
        "C: 0004 UID FETCH 5:6 (FLAGS BODY.PEEK[])",
        says("* 1 FETCH (UID 5 FLAGS () BODY[] {" + QByteArray::number(first.size()) + "}\r\n"
             + first + ")\r\n* 2 FETCH (UID 6 FLAGS (\\Seen) BODY[] {"
             + QByteArray::number(second.size()) + "}\r\n" + second + ")\r\n0004 OK done\r\n")}
        + loggedOut();
    transcript::Server server(script);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(outcome.completed);
    const QString stamp = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(now),
                                                QStringLiteral("MMM dd hh:mm:ss "));
    const QStringList logged = QString::fromUtf8(accountLog(account)).split(QLatin1Char('\n'),
                                                                             Qt::SkipEmptyParts);
    // Between the time and the text each line has a serial that the test cannot know beforehand.
    // It is taken from the first line, and the comparison then demands the same one in all others.
    const QString serial = logged.value(0).mid(stamp.size()).section(QLatin1Char(' '), 0, 0);
    QStringList expected;
    // The order is part of what is tested: each progress text stands before the first line of its
    // message's reply, and the password is masked. An empty line of a message is logged as the
    // arrow and a space, so skipping empty pieces above does not lose it.
    for (const char *line : {
                             "Connecting to localhost...",
                             "Connected",
                             "<<<< * OK [CAPABILITY IMAP4rev1] ready",
                             "Logging in...",
                             ">>>> 0001 LOGIN \"tester\" \"******\"",
                             "<<<< 0001 OK logged in",
                             "Selecting folder...",
                             ">>>> 0002 SELECT \"INBOX\"",
                             "<<<< * 2 EXISTS",
                             "<<<< * OK [UIDVALIDITY 7] v",
                             "<<<< 0002 OK [READ-WRITE] done",
                             "Fetching message flags...",
                             ">>>> 0003 UID FETCH 1:* (FLAGS)",
                             "<<<< * 1 FETCH (UID 5 FLAGS ())",
                             "<<<< * 2 FETCH (UID 6 FLAGS ())",
                             "<<<< 0003 OK done",
                             ">>>> 0004 UID FETCH 5:6 (FLAGS BODY.PEEK[])",
                             "Fetching message 1 of 2...",
                             "<<<< * 1 FETCH (UID 5 FLAGS () BODY[] {27}",
                             "<<<< Message-ID: <a@x>",
                             "<<<< ",
                             "<<<< caf\xc3\xa9",
                             "<<<< )",
                             "Fetching message 2 of 2...",
                             "<<<< * 2 FETCH (UID 6 FLAGS (\\Seen) BODY[] {26}",
                             "<<<< Message-ID: <b@x>",
                             "<<<< ",
                             "<<<< two",
                             "<<<< )",
                             "<<<< 0004 OK done",
                             "Disconnecting...",
                             ">>>> 0005 LOGOUT",
                             "<<<< * BYE bye",
                             "<<<< 0005 OK",
                             "Idle",
                             "Transfer complete"})
        expected << stamp + serial + QLatin1Char(' ') + QString::fromUtf8(line);
    QCOMPARE(logged, expected);
}

// However a literal's lines arrive (together in one read here), the log has each of them as
// a line of its own, less its CRs, and the line that ends the literal with what follows it.
void TestImapScripted::literalLinesLoggedOneByOne_data()
{
    QTest::addColumn<QByteArray>("literal");
    // The lines expected after the one that opens the literal, without time, serial and arrow. The
    // last holds the bracket that closes the FETCH.
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("CR LF lines") << QByteArray("A: b\r\n\r\nxy\r\nlast\r\n")
                                 << QStringList{"A: b", "", "xy", "last", ")"};
    // The same lines are expected as in the row before: the CR vanishes and does not split "xy" in
    // two.
    QTest::newRow("a CR inside a line") << QByteArray("A: b\r\n\r\nx\ry\r\nlast\r\n")
                                        << QStringList{"A: b", "", "xy", "last", ")"};
    QTest::newRow("LF alone ends lines") << QByteArray("A: b\n\nline\nend\n")
                                         << QStringList{"A: b", "", "line", "end", ")"};
    // A line made of a CR alone becomes empty but is still a line, so there are two empty lines,
    // one for the header's end and one for this.
    QTest::newRow("a line of CRs") << QByteArray("A: b\r\n\r\r\n\r\nz\r\n")
                                   << QStringList{"A: b", "", "", "z", ")"};
    // The literal ends without a line end, so the bracket that follows on the wire lands on the
    // same line and is logged as "xy)". Elsewhere it stands alone.
    QTest::newRow("literal ending inside a line")
        << QByteArray("A: b\r\n\r\nxy") << QStringList{"A: b", "", "xy)"};
    QTest::newRow("8-bit bytes") << QByteArray("A: b\r\n\r\n\xe9\xff\r\n")
                                 << QStringList{"A: b", "", QString::fromUtf8("\xc3\xa9\xc3\xbf"), ")"};
}

void TestImapScripted::literalLinesLoggedOneByOne()
{
    QFETCH(QByteArray, literal);
    QFETCH(QStringList, logged);
    const QStringList script = QStringList{
        says(greeting), "C: 0001 LOGIN \"tester\" \"secret\"", says("0001 OK logged in\r\n"),
        "C: 0002 SELECT \"INBOX\"",
        says("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK [READ-WRITE] done\r\n"),
        "C: 0003 UID FETCH 1:* (FLAGS)", says("* 1 FETCH (UID 5 FLAGS ())\r\n0003 OK done\r\n"),
        "C: 0004 UID FETCH 5 (FLAGS BODY.PEEK[])",
        says("* 1 FETCH (UID 5 FLAGS () BODY[] {" + QByteArray::number(literal.size()) + "}\r\n"
             + literal + ")\r\n0004 OK done\r\n")}
        + loggedOut();
    transcript::Server server(script);
    Account *account = imapAccount(AccountType::OfflineIMAP, 143);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(outcome.completed);
    const QStringList lines = QString::fromUtf8(accountLog(account)).split(QLatin1Char('\n'));
    qsizetype at = 0;
    // The reply to the listing also begins with "* 1 FETCH (UID 5 FLAGS ()", so the text looked
    // for goes on to BODY[], which only the message's reply has.
    while (at < lines.size() && !lines.at(at).contains(QLatin1String("<<<< * 1 FETCH (UID 5 FLAGS () BODY[]")))
        ++at;
    QVERIFY(at < lines.size());
    QStringList literalLines;
    // As many lines are taken as are expected, which leaves out the tagged OK and what comes
    // after. A log that is too short gives a shorter list and fails the comparison.
    for (qsizetype i = at + 1; i < lines.size() && literalLines.size() < logged.size(); ++i) {
        const qsizetype prefix = lines.at(i).indexOf(QLatin1String("<<<< "));
        QVERIFY2(prefix >= 0, qPrintable(lines.at(i)));
        // Five characters, the arrow and its space, are cut off together with the time and serial
        // before them. What remains is the line as received, empty ones included.
        literalLines << lines.at(i).mid(prefix + 5);
    }
    QCOMPARE(literalLines, logged);
}

// The class with Q_OBJECT stands in this source file and not in a header, so the code that moc
// generates for it has to be included below, after the class is complete.
QTEST_MAIN(TestImapScripted)
#include "tst_imapscripted.moc"
