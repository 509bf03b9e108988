// The POP3 client against a real dovecot (whole and header-only transfers, plain and TLS,
// leave on server, delete from server, bodies on demand through the kept connection) and
// against transcripts for the replies dovecot will not give.
#include "dovecotserver.h"
#include "mailfixture.h"
#include "../store/storeportfakes.h"
#include "transcript.h"

#include "store/fetchedmessage.h"
#include "store/filesync.h"
#include "store/groupindex.h"
#include "store/storing.h"
#include "accounts/accountlogin_p.h"
#include "toolkit/platform/hostlookup.h"
#include "transfer/fetchbatch_p.h"
#include "transfer/popfetcher_p.h"
#include "toolkit/util/clock.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <optional>

using namespace mailfixture;

namespace {

// A message in its stored form (LF line ends): 8-bit text, lines starting with dots.
QByteArray popSample(int n, qsizetype bodyBytes = 600)
{
    // The fixed opening is 53 bytes long and the loop adds 61-byte lines, so the body may end up
    // to 60 bytes past bodyBytes. With 600 asked for, nine random lines bring it to 53 + 549 =
    // 602. A body size below 53 yields just the opening.
    QByteArray body;
    body += ".leading dot\n..two dots\n.\nnot the end\n";
    // UTF-8 and Latin-1 bytes stand side by side here, so the line is not valid in UTF-8 as a
    // whole. A store or client that decoded the text and encoded it again would change these
    // bytes, and the byte-exact comparisons would show it.
    body += "caf\xc3\xa9 \xe9\xe8 8-bit\n";
    // The seed depends on n alone, so the same n and size give the same message on each call.
    // Tests rely on this when they compare a stored message with one made earlier.
    QRandomGenerator random(quint32(n) + 7);
    while (body.size() < bodyBytes) {
        QByteArray line;
        for (int i = 0; i < 60; ++i)
            line += char('a' + random.bounded(26));
        body += line + '\n';
    }
    return "From: Sender " + QByteArray::number(n) + " <s" + QByteArray::number(n)
        + "@example.org>\nTo: tester@example.net\nSubject: message " + QByteArray::number(n)
        + "\nMessage-ID: <" + QByteArray::number(n) + ".pop@example.org>\n\n" + body;
}

// Works on its own copy, so the caller keeps the LF form to compare with what the store holds. The
// input must not contain CRLF already: "a\r\n" would become "a\r\r\n".
QByteArray crlf(QByteArray lf)
{
    return lf.replace("\n", "\r\n");
}

// Cuts after the first empty line and keeps that line: for "A: b\n\nbody" the index is 4 and the
// result the six bytes "A: b\n\n". The message must have an empty line. Without one the index is
// -1 and a single byte comes back.
QByteArray headerBlock(const QByteArray &message)
{
    return message.left(message.indexOf("\n\n") + 2);
}

// Runs one transfer to its end in a nested wait. The outcome of runUntil() is dropped, so when the
// time runs out before either an error or completion the caller sees a report whose complete is
// still false. Callers therefore have to check the report.
ClientReport runClient(POPFetcher &client, int timeoutMs = 240000)
{
    ClientReport report;
    // Connected without a context object, so the lambda runs directly inside the emit and the
    // report is already filled in when control returns to the waiting loop. Both connections come
    // before fetch() so that an error raised during that call is not missed.
    QObject::connect(&client, &POPFetcher::fetchComplete, [&report](Fetcher *, bool) {
        report.complete = true;
    });
    // Errors that do not end the transfer are collected too, which is why a report can be complete
    // and still hold an error, as for one refused RETR. Look at the fatal field, or at
    // fatalReason(), before taking an entry for the end.
    QObject::connect(&client, &POPFetcher::fetchError,
                     [&report](Fetcher *, AccountFetchReason reason, const QString &text,
                               bool fatal) { report.errors.append({int(reason), text, fatal}); });
    client.fetch();
    runUntil([&report] { return report.ended(); }, timeoutMs);
    return report;
}

// Keys the inbox messages of one account by their Message-ID. Two stored copies of a message share
// a key and show up as one entry, so a test that must notice duplicates has to count
// messageNumbers() as well.
QMap<QByteArray, QByteArray> storedByMessageId(Account *account)
{
    QMap<QByteArray, QByteArray> stored;
    for (int number : groupStore().inbox()->messageNumbers(account)) {
        const QByteArray raw = groupStore().inbox()->messageData(number, true);
        const qsizetype at = raw.indexOf("Message-ID: ");
        stored.insert(raw.mid(at + 12, raw.indexOf('\n', at) - at - 12), raw);
    }
    return stored;
}

// Mail text that compresses to well under half its size, with dot lines and 8-bit bytes.
QByteArray wordySample(int n, qsizetype bodyBytes)
{
    // The call to random.bounded(10) below has to match the number of entries here. A word added
    // without raising that bound would never be picked, and one removed would let the index run
    // past the end.
    static const char *const words[] = {"the ", "server ", "keeps ", "mail ", "for ", "a ",
                                        "while ", "and ", "caf\xc3\xa9 ", "then "};
    QByteArray body = ".leading dot\n..two dots\n";
    QRandomGenerator random(quint32(n) * 31 + 3);
    while (body.size() < bodyBytes) {
        body += words[random.bounded(10)];
        // On average one word in twelve ends its line, and one line end in four is followed by a
        // dot. The dots have to be doubled on the wire and undone by the client, and here they
        // fall at places that differ with n.
        if (random.bounded(12) == 0)
            body += random.bounded(4) == 0 ? "\n." : "\n";
    }
    // The loop can stop in the middle of a line, so a final line end is added. POP3 transfers
    // whole lines, and a message without it could not come back byte for byte.
    return "From: Sender <s@example.org>\nSubject: wordy " + QByteArray::number(n)
        + "\nMessage-ID: <" + QByteArray::number(n) + ".wordy@example.org>\n\n" + body + "\n";
}

QByteArray base64Sample(int n, qsizetype bodyBytes)
{
    // Base64 turns three bytes into four characters, so three quarters of bodyBytes are drawn:
    // 40000 asked for gives 30000 random bytes, 40000 characters and 527 lines. The line ends and
    // the headers come on top of bodyBytes.
    QRandomGenerator random(quint32(n) + 100);
    // Left uninitialized because the loop below overwrites each byte before the buffer is encoded.
    QByteArray data(bodyBytes * 3 / 4, Qt::Uninitialized);
    for (char &c : data)
        c = char(random.bounded(256));
    QByteArray body;
    const QByteArray encoded = data.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        body += encoded.mid(at, 76) + '\n';
    return "From: Sender <s@example.org>\nSubject: attachment " + QByteArray::number(n)
        + "\nMessage-ID: <" + QByteArray::number(n) + ".base64@example.org>\n"
          "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
        + body;
}

// Each stored message's bin entry as the bin holds it (record and body), by Message-ID.
QMap<QByteArray, QByteArray> entriesByMessageId(Group *group, Account *account)
{
    // Reads the entry from the bin file itself instead of through messageData(), which would
    // return the same text whether or not the entry is compressed. An unreadable bin or a header
    // that does not parse gives an empty map, and the caller's count of entries then fails.
    QMap<QByteArray, QByteArray> entries;
    for (int number : group->messageNumbers(account)) {
        const IndexRecord record = *indexRecord(group, number, false);
        const QByteArray raw = group->messageData(number, true);
        const qsizetype at = raw.indexOf("Message-ID: ");
        QFile bin(group->binPath(record.bin));
        if (!bin.open(QIODevice::ReadOnly) || !bin.seek(record.offset))
            return {};
        // An entry is a header of fixed size followed by storedLength bytes, which for a
        // compressed message is less than the length of its text. Reading by fullLength would run
        // into the next entry.
        const QByteArray entry = bin.read(binEntryHeaderSize + record.storedLength);
        IndexRecord header;
        if (!parseBinEntryHeader(entry, &header))
            return {};
        // What may differ between two fetches: when and where it was stored, the account.
        const QByteArray flags = QByteArray(header.has(IndexFlag::Compressed) ? "1 " : "0 ")
            + QByteArray::number(header.storedLength) + ' '
            + QByteArray::number(header.fullLength) + ' ';
        // The raw header bytes are skipped here, since they carry the fields that may differ. The
        // stored body follows as it lies in the bin, so two compressed bodies match only if the
        // compression gave the same bytes.
        entries.insert(raw.mid(at + 12, raw.indexOf('\n', at) - at - 12),
                       flags + entry.mid(binEntryHeaderSize));
    }
    return entries;
}

// Knows one name, at the loopback address, and keeps every name it was asked.
class LoopbackResolver : public HostResolver
{
public:
    // Names are compared byte for byte with this one, so it has to be set in the exact form the
    // client is expected to ask for. Any other name gets an empty answer.
    QByteArray known;
    QList<QByteArray> asked;
    QByteArray hostName() override { return "client.example"; }
    QByteArray officialName(const QByteArray &) override { return {}; }
    QByteArray firstIPv4Address(const QByteArray &name) override
    {
        // Recorded before the comparison, so that a question for an unknown name is kept as well.
        // The test can then tell a name that was not looked up from one that was looked up in the
        // wrong form.
        asked << name;
        return name == known ? QByteArray("127.0.0.1") : QByteArray();
    }
};

QStringList popLogin()
{
    // The steps of a plain login, to be put in front of a script: "S:" is a line from the server,
    // "C:" one expected from the client. The greeting carries no timestamp in angle brackets, so a
    // client set to log in securely has nothing to build an APOP digest from and sends USER and
    // PASS here too.
    return {"S: +OK ready", "C: USER tester", "S: +OK", "C: PASS secret", "S: +OK logged in"};
}

} // namespace

// The store is started once for the whole class, reset before each data row and cleared after it,
// so no row sees messages or accounts of another. Tests with a DovecotServer check real mailboxes,
// and those with a transcript::Server check the exact exchange of lines. A slot ending in _data
// supplies the rows for the test of the same name.
class TestPopFetcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startStore(environment, messages)); }
    void init() { QVERIFY(resetStore()); }
    void cleanup() { clearStore(); }

    void wholeMessagesByteExact_data();
    void wholeMessagesByteExact();
    void deleteFromServerEmptiesMailbox();
    void failedFlushLeavesMessageOnServer_data();
    void failedFlushLeavesMessageOnServer();
    void aheadAndDirectStoreTheSameEntries_data();
    void aheadAndDirectStoreTheSameEntries();
    void headersThenBodiesOnDemand();
    void apopAgainstDovecot_data();
    void apopAgainstDovecot();
    void wrongPassword();
    void loginRefusalsAgainstDovecot_data();
    void loginRefusalsAgainstDovecot();
    void internationalHostName_data();
    void internationalHostName();

    void dialogues_data();
    void dialogues();
    void nextTransferAfterRefusedLogin_data();
    void nextTransferAfterRefusedLogin();
    void noUidlMarkGoesWhenUidlWorks();
    void unstoredMessageStaysUnseen_data();
    void unstoredMessageStaysUnseen();
    void abortWhileTheMessageBeforeWaits();
    void popSessionOnlyWhenFree();
    void requestFallsBackToStoredCopy_data();
    void requestFallsBackToStoredCopy();
    void transferLogKeepsEveryLine();
    void pipelinedDialogue_data();
    void pipelinedDialogue();

private:
    // The server stays in the member dovecot and the tests get a plain pointer, which they must
    // not delete. A test that has to configure the server before it starts uses ownDovecot()
    // instead.
    DovecotServer *freshDovecot() { return transferfixture::freshDovecot(dovecot); }
    // For a case that configures the server: one of its own, not yet started.
    std::unique_ptr<DovecotServer> ownDovecot()
    {
        // The certificate and key are needed at construction, even by a test that then talks to
        // the plain port. The caller sets what it needs and calls start() itself.
        const QString material = transferfixture::tlsMaterial();
        auto server = std::make_unique<DovecotServer>(material + "/good.pem", material + "/good.key");
        server->addUser("tester", "secret");
        return server;
    }

    // Members are destroyed in reverse order, so the server and the recorder go before the
    // environment. Keep the environment first.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<DovecotServer> dovecot;
};

void TestPopFetcher::wholeMessagesByteExact_data()
{
    QTest::addColumn<bool>("tls");
    // Both rows leave FlushMail off. The behaviour with it on is covered by
    // failedFlushLeavesMessageOnServer.
    QTest::addColumn<bool>("flushMail");
    QTest::newRow("plain") << false << false;
    QTest::newRow("TLS") << true << false;
}

void TestPopFetcher::wholeMessagesByteExact()
{
    QFETCH(bool, tls);
    QFETCH(bool, flushMail);
    Config::setBool(ConfigKey::FlushMail, flushMail);
    DovecotServer *server = freshDovecot();
    QVERIFY(server);
    // Holds the LF form, keyed like the result of storedByMessageId(), while the server is given
    // the CRLF form. The comparison at the end thus covers line ends, dot-stuffing and 8-bit bytes
    // in one go.
    QMap<QByteArray, QByteArray> seeded;
    for (int n = 1; n <= 1000; ++n) {
        // Body sizes run from 300 to 3299 bytes: n = 1 asks for 337, and n = 100 for 300 + 3700 %
        // 3000 = 1000. Neighbouring messages differ in size, so a client that fetches smallest
        // first does not simply go through them in server order.
        QByteArray message = popSample(n, 300 + (n * 37) % 3000);
        if (n == 500) {
            // A 5 MB attachment.
            QByteArray attachment;
            QRandomGenerator random(5);
            // Each pass adds 77 bytes, so the loop ends after 68090 lines with 5242930 bytes, 50
            // more than 5 MiB.
            while (attachment.size() < 5 * 1024 * 1024) {
                QByteArray line(76, 'A');
                // The string holds the 64 characters of the base64 alphabet, and bounded(64)
                // yields 0 to 63, so the terminating zero is never picked.
                for (char &c : line)
                    c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[random.bounded(64)];
                attachment += line + '\n';
            }
            message += "\n" + attachment;
        }
        seeded.insert("<" + QByteArray::number(n) + ".pop@example.org>", message);
        QVERIFY(!server->deliver("tester", crlf(message)).isEmpty());
    }
    Account *account = mailAccount(AccountType::POP3, tls ? server->pop3sPort : server->pop3Port,
                                   tls ? quint32(AccountFlag::UseTLS) : 0u);

    {
        // The client lives in a block of its own so that it is gone before the store is read and
        // before the log is closed and removed further down.
        POPFetcher client(account, groupStore().inbox());
        const ClientReport report = runClient(client);
        QVERIFY2(report.complete, qPrintable(server->log() + accountLog(account).right(2000)));
    }
    const QMap<QByteArray, QByteArray> stored = storedByMessageId(account);
    // Compared first because value() below returns an empty array for a missing key and says
    // nothing about extra messages. Equal sizes plus a match for each seeded key mean that the two
    // maps are the same.
    QCOMPARE(stored.size(), seeded.size());
    for (auto it = seeded.cbegin(); it != seeded.cend(); ++it)
        QVERIFY2(stored.value(it.key()) == it.value(), it.key().constData());
    QCOMPARE(server->inbox("tester").size(), 1000);

    // Leave on server: a second run stores nothing and sends no RETR.
    account->closeLog();
    // The log was closed just before, otherwise the account could go on writing to the removed
    // file. Starting anew makes the log below hold the second run alone, without the RETRs of the
    // first.
    QFile::remove(account->logPath());
    {
        POPFetcher client(account, groupStore().inbox());
        QVERIFY(runClient(client).complete);
    }
    QCOMPARE(groupStore().inbox()->messageNumbers(account).size(), 1000);
    const QByteArray log = accountLog(account);
    // Shows that the second run did list the mailbox. Without this, a client that gave up early
    // would also pass the checks for no RETR and no DELE.
    QVERIFY(log.contains(">>>> UIDL"));
    QVERIFY2(!log.contains(">>>> RETR") && !log.contains(">>>> DELE"), log.constData());
    QVERIFY(!log.contains("secret"));
    QCOMPARE(server->inbox("tester").size(), 1000);
}

void TestPopFetcher::deleteFromServerEmptiesMailbox()
{
    DovecotServer *server = freshDovecot();
    QVERIFY(server);
    for (int n = 1; n <= 20; ++n)
        server->deliver("tester", crlf(popSample(n)));
    Account *account = mailAccount(AccountType::POP3, server->pop3Port, AccountFlag::DeleteFromServer);
    POPFetcher client(account, groupStore().inbox());
    QVERIFY(runClient(client).complete);
    QCOMPARE(groupStore().inbox()->messageNumbers(account).size(), 20);
    // DELE merely marks a message, and the server removes it at QUIT. The mailbox can be looked at
    // right away because completion is reported after the reply to QUIT has come.
    QVERIFY(server->inbox("tester").isEmpty());
}

void TestPopFetcher::failedFlushLeavesMessageOnServer_data()
{
    QTest::addColumn<bool>("filed");
    QTest::newRow("into the inbox") << false;
    QTest::newRow("filed by a filter into another folder") << true;
}

// "Leave messages on server" off, FlushMail on: the second message's flush fails as a disk
// that fills between the write and the fsync. It is not stored, not deleted and not seen;
// the next fetch stores it once.
void TestPopFetcher::failedFlushLeavesMessageOnServer()
{
    QFETCH(bool, filed);
    Config::setBool(ConfigKey::FlushMail, true);
    // Every message saved on its own, as a batch of one.
    FetchBatch::setLimitsForTesting(1);
    // A failing check returns from the test function at once, so the limits are put back by a
    // guard and not by a last statement. Otherwise later tests would run with batches of one.
    auto restoreLimits = qScopeGuard([] { FetchBatch::setLimitsForTesting(0); });
    DovecotServer *server = freshDovecot();
    QVERIFY(server);
    for (int n = 1; n <= 3; ++n)
        server->deliver("tester", crlf(popSample(n)));
    Group *target = filed ? findOrCreateGroup(QStringLiteral("Filed"), GroupType::Folder, nullptr, true)
                          : groupStore().inbox();
    // The filter that files every message into the other folder, for this test only.
    FilingFilters filing(target);
    // Declared after the filters it refers to and therefore destroyed before them. It stays empty
    // in the inbox row, where no filter is installed.
    std::optional<InstalledPort<MessageFiltering>> filter;
    if (filed)
        filter.emplace(messageFiltering(), filing);
    int stores = 0;
    bool failNext = false;
    // Arms the failure when the second message is added: the count goes 1, 2, 3 and the comparison
    // is true for 2 alone. The message is added before its file is synced, so the flag is up when
    // the hook sees that sync.
    QObject::connect(target, qOverload<Group *, int>(&Group::messageAdded), target,
                     [&] { failNext = ++stores == 2; });
    // A true result lets the sync go on and a false one makes it fail. The directory test keeps
    // syncs of other files, such as those outside the target group, from using up the one failure,
    // and clearing the flag makes it happen once.
    setSyncHookForTesting([&](const QFile &file) {
        if (!failNext || !file.fileName().startsWith(target->directory()))
            return true;
        failNext = false;
        return false;
    });
    Account *account = mailAccount(AccountType::POP3, server->pop3Port, AccountFlag::DeleteFromServer);
    {
        POPFetcher client(account, groupStore().inbox());
        // The failure has to end the whole transfer, not just skip the message, so the session
        // stops before QUIT and before message 3 is stored.
        QCOMPARE(runClient(client).fatalReason(), int(FetchMessageNotStored));
    }
    setSyncHookForTesting({});
    // The second message had already been added when its sync failed, so a count of one shows that
    // it was taken out of the index again.
    QCOMPARE(indexNumbers(target).size(), 1);
    // The one that was not saved was not deleted (and a session that ends without QUIT
    // deletes nothing).
    QVERIFY(!accountLog(account).contains(">>>> DELE 2"));
    // Asks the server anew on each call, so the same lambda serves before and after the second
    // run. The pattern includes the opening bracket and the dot, so a number matches as a whole.
    const auto onServer = [&server](int n) {
        for (const QByteArray &raw : server->inbox("tester"))
            if (raw.contains("Message-ID: <" + QByteArray::number(n) + ".pop@example.org>"))
                return true;
        return false;
    };
    QVERIFY(onServer(2));

    {
        POPFetcher client(account, groupStore().inbox());
        QVERIFY(runClient(client).complete);
    }
    QVERIFY(!onServer(2));
    QVERIFY(!onServer(3));
    // A sorted list instead of a map, so that a message stored twice would appear as an extra
    // entry. Message 1 was stored in the first run, whose session ended without QUIT, and must not
    // be stored again by the second.
    QStringList held;
    for (const int number : indexNumbers(target)) {
        const QByteArray raw = target->messageData(number, true);
        const qsizetype at = raw.indexOf("Message-ID: ");
        held << QString::fromLatin1(raw.mid(at, raw.indexOf('\n', at) - at));
    }
    held.sort();
    QCOMPARE(held, (QStringList{"Message-ID: <1.pop@example.org>", "Message-ID: <2.pop@example.org>",
                                "Message-ID: <3.pop@example.org>"}));
    // With the filter in place nothing may have gone to the inbox as well, neither from the failed
    // run nor from the one after it.
    if (filed)
        QCOMPARE(groupStore().inbox()->messageCount, 0);
}

void TestPopFetcher::aheadAndDirectStoreTheSameEntries_data()
{
    QTest::addColumn<QList<QByteArray>>("mailbox");
    QTest::addColumn<bool>("compressed");
    // Two texts with quite different sizes, both expected to be compressed. The small one is asked
    // for first, so it is the one that waits while the large one arrives.
    QTest::newRow("text") << QList<QByteArray>{wordySample(1, 30000), wordySample(2, 2000)} << true;
    QTest::newRow("text over many reads") << QList<QByteArray>{wordySample(3, 256 * 1024)} << true;
    QTest::newRow("incompressible attachment")
        << QList<QByteArray>{base64Sample(4, 40000), base64Sample(5, 3000)} << false;
    // A message that ends with the empty line after its headers. It covers an empty body, and the
    // store is expected to keep so short a message uncompressed.
    QTest::newRow("headers only") << QList<QByteArray>{headerBlock(popSample(6))} << false;
}

// A fetch that leaves mail on the server asks for the next message before storing one and
// compresses it on the worker meanwhile; one that deletes from the server stores each
// message itself before its DELE. Both must leave the same entries in the bins.
void TestPopFetcher::aheadAndDirectStoreTheSameEntries()
{
    QFETCH(QList<QByteArray>, mailbox);
    QFETCH(bool, compressed);
    DovecotServer *server = freshDovecot();
    QVERIFY(server);
    // The client asks for the smallest first; a larger message behind the others makes
    // every one of them followed by another when it arrives (the last is stored directly).
    qsizetype largest = 0;
    // The extra message must be larger than any other in the row, because the order of the RETRs
    // follows the sizes. With 30000-byte text as the largest, the attachment gets a body of more
    // than 34000 bytes and so comes last.
    for (const QByteArray &message : mailbox)
        largest = qMax(largest, message.size());
    for (const QByteArray &message : mailbox + QList<QByteArray>{base64Sample(99, largest + 4096)})
        QVERIFY(!server->deliver("tester", crlf(message)).isEmpty());

    Group *direct = findOrCreateGroup(QStringLiteral("Direct"), GroupType::Folder, nullptr, true);
    // Two accounts with numbers of their own, so that the second does not take the messages for
    // seen because the first has fetched them, and so that each one's messages can be picked out
    // of the store.
    Account *leaving = mailAccount(AccountType::POP3, server->pop3Port, 0, "tester", "secret", 1);
    Account *deleting = mailAccount(AccountType::POP3, server->pop3Port, AccountFlag::DeleteFromServer,
                                    "tester", "secret", 2);
    {
        // The account that leaves mail on the server has to go first. The other one empties the
        // mailbox, and nothing would be left to fetch after it.
        POPFetcher client(leaving, groupStore().inbox());
        QVERIFY(runClient(client).complete);
    }
    {
        POPFetcher client(deleting, direct);
        QVERIFY(runClient(client).complete);
    }
    // Shows that the second client really took the path that deletes. If it had left the mail,
    // both runs would have used the same path and the comparison would prove nothing.
    QVERIFY(server->inbox("tester").isEmpty());
    const QMap<QByteArray, QByteArray> ahead = entriesByMessageId(groupStore().inbox(), leaving);
    const QMap<QByteArray, QByteArray> here = entriesByMessageId(direct, deleting);
    QCOMPARE(ahead.size(), mailbox.size() + 1);
    // The key lists are compared before the entries, because the loop below goes through one map
    // and would miss a message that is in the other one alone.
    QCOMPARE(ahead.keys(), here.keys());
    for (auto it = ahead.cbegin(); it != ahead.cend(); ++it)
        QVERIFY2(it.value() == here.value(it.key()), it.key().constData());
    for (const QByteArray &message : mailbox) {
        const QByteArray id = message.mid(message.indexOf("Message-ID: ") + 12).split('\n').first();
        // The entry begins with the flag written by entriesByMessageId(). Checking it keeps the
        // test from passing when both paths agree but neither compresses the text.
        QVERIFY2(ahead.value(id).startsWith(compressed ? "1 " : "0 "), id.constData());
        // The check on the bins shows that both paths agree, this one that the text read back is
        // also the text that was delivered.
        QCOMPARE(storedByMessageId(leaving).value(id), message);
    }
}

void TestPopFetcher::headersThenBodiesOnDemand()
{
    Config::setBool(ConfigKey::AutoFetchBodies, true);
    DovecotServer *server = freshDovecot();
    QVERIFY(server);
    QList<QByteArray> seeded;
    for (int n = 1; n <= 5; ++n) {
        seeded << popSample(n);
        server->deliver("tester", crlf(seeded.last()));
    }
    Account *account = mailAccount(AccountType::POP3, server->pop3Port,
                                   AccountFlag::HeadersOnly | AccountFlag::DeleteFromServer);
    {
        POPFetcher client(account, groupStore().inbox());
        QVERIFY(runClient(client).complete);
    }
    // Headers only: nothing leaves the server in a transfer, whatever 0x0001 says.
    QCOMPARE(server->inbox("tester").size(), 5);
    // Keyed by Message-ID because store numbers follow the order of arrival, which is by size, not
    // the order of delivery.
    QMap<QByteArray, int> numberById;
    for (int number : groupStore().inbox()->messageNumbers(account)) {
        QVERIFY(indexIsHeaderOnly(groupStore().inbox(), number));
        const QByteArray raw = groupStore().inbox()->messageData(number, true);
        numberById.insert(raw.mid(raw.indexOf("Message-ID: ") + 12).split('\n').first(), number);
    }
    QCOMPARE(numberById.size(), 5);
    QCOMPARE(groupStore().inbox()->messageData(numberById.first(), true), headerBlock(seeded.first()));

    // Three bodies through the kept connection.
    QList<int> asked;
    for (int n : {2, 4, 5})
        asked << numberById.value("<" + QByteArray::number(n) + ".pop@example.org>");
    // The three requests follow each other without returning to the event loop, so the connection
    // has to queue those it cannot serve at once.
    for (int number : asked)
        QVERIFY(groupStore().inbox()->fetchMessage(number));
    QVERIFY(account->keptConnection);
    // Waits for the bodies and then for the connection to fall idle. The last body can be in the
    // store while the session still has work to do for it, such as its DELE.
    QVERIFY(runUntil([&] {
        for (int number : asked) {
            if (indexIsHeaderOnly(groupStore().inbox(), number))
                return false;
        }
        return account->keptConnection && account->keptConnection->isIdle();
    }, 20000));
    // The list gives the places of messages 2, 4 and 5 in seeded, which counts from 0.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(groupStore().inbox()->messageData(asked.at(i), true),
                 seeded.at(QList<int>{1, 3, 4}.at(i)));
    // The connection belongs to the account, which sets its pointer to null when the session has
    // ended. The local pointer must not be used after that.
    Fetcher *kept = account->keptConnection;
    kept->quit();
    QVERIFY(runUntil([&] { return account->keptConnection == nullptr; }, 10000));
    QCOMPARE(account->runningTransfers, 0);
    // Delete from server applies to the delivered bodies (at QUIT).
    QCOMPARE(server->inbox("tester").size(), 2);
    QVERIFY(!accountLog(account).contains("secret"));
}

void TestPopFetcher::apopAgainstDovecot_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestPopFetcher::apopAgainstDovecot()
{
    QFETCH(bool, tls);
    DovecotServer *server = freshDovecot();
    QVERIFY(server);
    server->deliver("tester", crlf(popSample(1)));
    Account *account = mailAccount(AccountType::POP3, tls ? server->pop3sPort : server->pop3Port,
                                   AccountFlag::SecureLogin | (tls ? AccountFlag::UseTLS : 0u));
    POPFetcher client(account, groupStore().inbox());
    QVERIFY2(runClient(client).complete, accountLog(account).constData());
    const QByteArray log = accountLog(account);
    // The digest is an MD5 sum in hex, 32 characters, and the log shows as many asterisks in its
    // place. The user name stays readable.
    QVERIFY2(log.contains(">>>> APOP tester ********************************"), log.constData());
    // With no USER in the log the login cannot have succeeded by falling back to the plain
    // password, which the client may do on TLS after a refused APOP.
    QVERIFY(!log.contains("USER") && !log.contains("PASS"));
    QCOMPARE(groupStore().inbox()->messageNumbers(account).size(), 1);
}

void TestPopFetcher::wrongPassword()
{
    DovecotServer *server = freshDovecot();
    QVERIFY(server);
    server->deliver("tester", crlf(popSample(1)));
    Account *account = mailAccount(AccountType::POP3, server->pop3sPort, AccountFlag::UseTLS,
                                   "tester", "wrong-password");
    POPFetcher client(account, groupStore().inbox());
    const ClientReport report = runClient(client);
    QCOMPARE(report.fatalReason(), int(FetchLoginFailed));
    // The error passes on the server's reply as it came, so the user sees the reason the server
    // gave.
    QVERIFY(report.errors.last().text.startsWith("-ERR"));
    QVERIFY(!accountLog(account).contains("wrong-password"));
    QVERIFY(groupStore().inbox()->messageNumbers(account).isEmpty());
}

// dovecot says [SYS/TEMP] when its password database cannot answer and [AUTH] to a wrong
// password: only the second is the user's to mend.
void TestPopFetcher::loginRefusalsAgainstDovecot_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("reply");
    QTest::newRow("password database unavailable")
        << "busy" << "secret" << int(FetchServiceUnavailable) << "-ERR [SYS/TEMP] ";
    QTest::newRow("wrong password")
        << "tester" << "wrong" << int(FetchLoginFailed) << "-ERR [AUTH] ";
}

void TestPopFetcher::loginRefusalsAgainstDovecot()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, reason);
    QFETCH(QString, reply);
    // A server of its own, because the failing user has to be set up before start(). The shared
    // one may be running already.
    auto server = ownDovecot();
    QVERIFY(server->failLoginsOf(QStringLiteral("busy")));
    QVERIFY2(server->start(), qPrintable(server->log()));
    Account *account = mailAccount(AccountType::POP3, server->pop3Port, 0, user, password);
    // Starts out as logged in, so that the check below can tell whether the refusal cleared it. A
    // wrong password has to clear it, and an unavailable password database must not.
    account->loggedIn = true;
    account->transfer(false, true);
    QVERIFY(runUntil([&] { return account->runningTransfers == 0; }, 20000));
    QVERIFY2(!account->errors.isEmpty(), accountLog(account).constData());
    QVERIFY2(account->errors.last().text.contains(reply), qPrintable(account->errors.last().text));
    QCOMPARE(account->loggedIn, reason != int(FetchLoginFailed));
    // The comparison works both ways: the text for an unavailable service has to appear for that
    // reason and must not appear for a wrong password.
    QCOMPARE(account->errors.last().text.startsWith("Service unavailable for account"),
             reason == int(FetchServiceUnavailable));
}

// An international server name goes to the resolver and to the certificate check in its
// ACE form: a certificate for that form passes (the server's refusing greeting arrives over
// TLS), one for another name does not, and a name IDNA cannot read is never looked up.
void TestPopFetcher::internationalHostName_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");
    // The literal is split because a hex escape takes in as many hex digits as follow. Without the
    // split the c of "cher" would be read as part of \xbc.
    const QString name = QString::fromUtf8("b\xc3\xbc" "cher.example");
    QTest::newRow("certificate for the ACE form")
        << name << "international" << int(FetchServiceUnavailable) << "-ERR go away";
    // Capitals have to be folded before the name is encoded, so this row expects the same ACE form
    // in the lookup and the same certificate to match as the row above.
    QTest::newRow("in capitals")
        << QString::fromUtf8("B\xc3\x9c" "CHER.example") << "international"
        << int(FetchServiceUnavailable) << "-ERR go away";
    // The empty text means that the wording is not checked. It also tells this row from the next
    // one, which has the same reason: here the name is looked up and the connection fails later,
    // at the certificate.
    QTest::newRow("certificate for another name")
        << name << "wrongname" << int(FetchConnectFailed) << QString();
    // The space makes the name invalid. Here the message is compared in full and shows the name as
    // the user typed it.
    QTest::newRow("no valid name")
        << QString::fromUtf8("b\xc3\xbc cher.example") << "international" << int(FetchConnectFailed)
        << QString::fromUtf8("The host name b\xc3\xbc cher.example is not a valid name");
}

void TestPopFetcher::internationalHostName()
{
    QFETCH(QString, host);
    QFETCH(QString, leaf);
    QFETCH(int, reason);
    QFETCH(QString, text);
    transferfixture::ServerProcess server;
    QVERIFY2(server.startTlsServer(leaf), qPrintable(server.log()));
    LoopbackResolver resolver;
    // The ACE form shared by the rows with a valid name. A client that asked for the UTF-8 name
    // would get no address and fail to connect.
    resolver.known = "xn--bcher-kva.example";
    setHostResolverForTesting(&resolver);
    // Three rows use the same host in effect. With an address cached from the row before, the
    // resolver would not be asked, and the check on its questions would fail.
    clearHostCacheForTesting();
    Account *account = mailAccount(AccountType::POP3, server.port, AccountFlag::UseTLS);
    account->setHost(host);
    POPFetcher client(account, groupStore().inbox());
    // s_server passes on what it reads from its input once the handshake is done.
    QTimer greeting;
    // Sent again every 200 ms because the test does not know when the handshake ends. The first
    // copy to get through refuses the session, which shows that the certificate was accepted.
    QObject::connect(&greeting, &QTimer::timeout, [&] { server.send("-ERR go away\n"); });
    greeting.start(200);
    const ClientReport report = runClient(client, 15000);
    // The resolver is a local object, so it is taken out before the first check that could return
    // from the function.
    setHostResolverForTesting(nullptr);
    QCOMPARE(report.fatalReason(), reason);
    if (!text.isEmpty())
        QCOMPARE(report.errors.last().text, text);
    for (const QByteArray &asked : std::as_const(resolver.asked))
        QCOMPARE(asked, QByteArray("xn--bcher-kva.example"));
    // The list may be empty in one case alone, the invalid name, which is the row with a failed
    // connection and a text to compare. For a certificate with another name the list has to hold
    // at least one question.
    QCOMPARE(resolver.asked.isEmpty(), reason == int(FetchConnectFailed) && !text.isEmpty());
}

void TestPopFetcher::dialogues_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("reason");     // fatal reason, 0 = completed
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<QByteArray>>("sent");    // lines the client must have sent
    QTest::addColumn<QList<QByteArray>>("notSent"); // text nothing it sent may contain

    // A single step carries header, empty line and body line by means of the line ends inside it.
    // The step's own line end closes the body, and the dot that ends the message is a step of its
    // own.
    const QString m1 = "S: Message-ID: <1@x>\r\n\r\none";
    const QString m2 = "S: Message-ID: <2@x>\r\n\r\ntwo";
    const QString m3 = "S: Message-ID: <3@x>\r\n\r\nthree";
    const QStringList quit = {"C: QUIT", "S: +OK bye", "close"};
    using L = QList<QByteArray>;

    // The digest is the MD5 sum of the timestamp, angle brackets included, followed directly by
    // the password. These are the values of the example in the RFC, so a mistake in the order or
    // in the brackets shows at once.
    QTest::newRow("RFC 1939 APOP digest")
        << (QStringList{"S: +OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>",
                        "C: APOP mrose c4c9334bac560ecc979e58001b3e22fb", "S: +OK", "C: STAT",
                        "S: +OK 0 0"} + quit)
        << quint32(AccountFlag::SecureLogin) << "mrose" << "tanstaaf" << 0 << 0
        << L{"APOP mrose c4c9334bac560ecc979e58001b3e22fb\r\n"} << L{"PASS"};
    // Falling back to USER and PASS on an open connection would give away the password that APOP
    // was chosen to protect, so the refusal has to end the session. The list of unwanted text
    // covers the password itself too.
    QTest::newRow("APOP refused in clear ends without the password")
        << QStringList{"S: +OK ready <1.2@host>", "C: APOP...", "S: -ERR no APOP", "wait"}
        << quint32(AccountFlag::SecureLogin) << "tester" << "secret"
        << int(FetchLoginFailed) << 0 << L{} << L{"USER", "PASS", "secret"};
    // On TLS the line is encrypted, so sending the password after a refused APOP is acceptable and
    // the same refusal leads to a completed session.
    QTest::newRow("APOP refused on TLS falls back to USER and PASS")
        << (QStringList{"S: +OK ready <1.2@host>", "C: APOP...", "S: -ERR no APOP",
                        "C: USER tester", "S: +OK", "C: PASS secret", "S: +OK", "C: STAT",
                        "S: +OK 0 0"} + quit)
        << quint32(AccountFlag::SecureLogin | AccountFlag::UseTLS) << "tester" << "secret" << 0
        << 0 << L{"PASS secret\r\n"} << L{};
    QTest::newRow("greeting without timestamp gets USER and PASS")
        << (popLogin() + QStringList{"C: STAT", "S: +OK 0 0"} + quit)
        << quint32(AccountFlag::SecureLogin) << "tester" << "secret" << 0 << 0
        << L{"USER tester\r\n"} << L{"APOP"};
    QTest::newRow("refused PASS")
        << QStringList{"S: +OK ready", "C: USER tester", "S: +OK", "C: PASS secret", "S: -ERR [AUTH] bad", "wait"}
        << quint32(0) << "tester" << "secret" << int(FetchLoginFailed) << 0 << L{} << L{};
    // USER carries no password, so its refusal says nothing about one, even with an [AUTH] code.
    // Treating it as a failed login would make the account ask the user for a new password without
    // need.
    QTest::newRow("refused USER is no refused login")
        << QStringList{"S: +OK ready", "C: USER tester", "S: -ERR [AUTH] plaintext disallowed",
                       "wait"}
        << quint32(0) << "tester" << "secret" << int(FetchUnexpectedResponse) << 0 << L{}
        << L{"PASS"};
    QTest::newRow("greeting refused")
        << QStringList{"S: -ERR go away", "wait"} << quint32(0) << "tester" << "secret"
        << int(FetchServiceUnavailable) << 0 << L{} << L{"USER"};
    // The order is by size, and equal sizes keep the server's order: 300 (2), 300 (3), 5000 (1).
    // The three commands are matched as one string, which also shows that nothing was sent between
    // them.
    QTest::newRow("sizes 5000/300/300 fetched smallest first")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 3 5600", "C: UIDL", "S: +OK", "S: 1 a", "S: 2 b",
                          "S: 3 c", "S: .", "C: LIST", "S: +OK", "S: 1 5000", "S: 2 300",
                          "S: 3 300", "S: .", "C: RETR 2", "S: +OK", m2, "S: .", "C: RETR 3",
                          "S: +OK", m3, "S: .", "C: RETR 1", "S: +OK", m1, "S: ."}
            + quit)
        << quint32(0) << "tester" << "secret" << 0 << 3 << L{"RETR 2\r\nRETR 3\r\nRETR 1\r\n"}
        << L{"DELE"};
    // Without UIDLs the client cannot tell which messages it has fetched before. Mail that stays
    // on the server would be stored again at each transfer, so the transfer ends with an error
    // instead.
    QTest::newRow("refused UIDL under leave on server stores and deletes nothing")
        << (popLogin() + QStringList{"C: STAT", "S: +OK 2 100", "C: UIDL", "S: -ERR no UIDL", "wait"})
        << quint32(0) << "tester" << "secret" << int(FetchUnexpectedResponse) << 0 << L{}
        << L{"RETR", "DELE", "TOP"};
    // When the mail is deleted anyway, nothing has to be remembered and the missing UIDLs do no
    // harm. Each message is sized by a LIST of its own just before its RETR, and the DELEs follow
    // after both have been fetched.
    QTest::newRow("refused UIDL with delete from server fetches and deletes each")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 2 100", "C: UIDL", "S: -ERR no UIDL", "C: LIST 1",
                          "S: +OK 1 50", "C: RETR 1", "S: +OK", m1, "S: .", "C: LIST 2",
                          "S: +OK 2 50", "C: RETR 2", "S: +OK", m2, "S: .", "C: DELE 1", "S: +OK",
                          "C: DELE 2", "S: +OK"}
            + quit)
        << quint32(AccountFlag::DeleteFromServer) << "tester" << "secret" << 0 << 2
        << L{"DELE 1\r\n", "DELE 2\r\n"} << L{};
    // The client tries LIST for the single message once the full listing is refused. That is
    // refused too, and the message is still fetched, since its size is not needed for the RETR.
    QTest::newRow("refused LIST fetches the new UIDLs without deleting")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 a", "S: .",
                          "C: LIST", "S: -ERR no LIST", "C: LIST 1", "S: -ERR no", "C: RETR 1",
                          "S: +OK", m1, "S: ."}
            + quit)
        << quint32(0) << "tester" << "secret" << 0 << 1 << L{"RETR 1\r\n"} << L{"DELE"};
    // A refused RETR concerns one message. The transfer goes on to the next and completes, so the
    // expected reason is 0 with one message stored.
    QTest::newRow("refused RETR skips the message")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 2 100", "C: UIDL", "S: +OK", "S: 1 a", "S: 2 b", "S: .",
                          "C: LIST", "S: +OK", "S: 1 10", "S: 2 20", "S: .", "C: RETR 1",
                          "S: -ERR locked", "C: RETR 2", "S: +OK", m2, "S: ."}
            + quit)
        << quint32(0) << "tester" << "secret" << 0 << 1 << L{"RETR 2\r\n"} << L{};
    // TOP is an optional command, so a server may refuse it. The account then gets the whole
    // message although it asked for headers.
    QTest::newRow("refused TOP falls back to RETR")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 a", "S: .", "C: LIST",
                          "S: +OK", "S: 1 10", "S: .", "C: TOP 1 0", "S: -ERR no TOP",
                          "C: RETR 1", "S: +OK", m1, "S: ."}
            + quit)
        << quint32(AccountFlag::HeadersOnly) << "tester" << "secret" << 0 << 1
        << L{"RETR 1\r\n"} << L{};
    // The size given by STAT equals the uidValidity that dialogues() sets on the account, 4242. An
    // unchanged size must not be taken to mean that there is nothing new: one message may have
    // gone and another of the same size come.
    QTest::newRow("equal mailbox size still lists")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 1 4242", "C: UIDL", "S: +OK", "S: 1 a", "S: .",
                          "C: LIST", "S: +OK", "S: 1 10", "S: .", "C: RETR 1", "S: +OK", m1, "S: ."}
            + quit)
        << quint32(0) << "tester" << "secret" << 0 << 1 << L{"RETR 1\r\n"} << L{};
    // The half message is dropped. Without the dot that ends it the client cannot know that it is
    // complete, so nothing is stored.
    QTest::newRow("close mid-message")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 a", "S: .", "C: LIST",
                          "S: +OK", "S: 1 10", "S: .", "C: RETR 1", "S: +OK", "S: Subject: half",
                          "close"})
        << quint32(0) << "tester" << "secret" << int(FetchConnectionClosed) << 0 << L{} << L{};
    // The sleep of 4 s is twice the time-out that dialogues() sets, so the client gives up while
    // the server is still holding the connection open.
    QTest::newRow("silence")
        << QStringList{"S: +OK ready", "C: USER tester", "sleep 4"} << quint32(0) << "tester" << "secret"
        << int(FetchTimedOut) << 0 << L{} << L{};
    // The time-out (2 s here) counts from the last line: a message arriving slowly but
    // steadily, longer than that in all, completes; silence within a message ends it.
    QTest::newRow("slow steady message completes")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 a", "S: .", "C: LIST",
                          "S: +OK", "S: 1 10", "S: .", "C: RETR 1", "S: +OK", "S: Message-ID: <1@x>",
                          "sleep 1.2", "S: Subject: slow", "sleep 1.2", "S: ", "sleep 1.2",
                          "S: body", "S: ."}
            + quit)
        << quint32(0) << "tester" << "secret" << 0 << 1 << L{"RETR 1\r\n"} << L{};
    // The first pause of 1.2 s is within the time-out of 2 s and must not end the transfer. The
    // second one of 4 s must.
    QTest::newRow("silence mid-message")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 a", "S: .", "C: LIST",
                          "S: +OK", "S: 1 10", "S: .", "C: RETR 1", "S: +OK", "S: Subject: half",
                          "sleep 1.2", "S: more", "sleep 4"})
        << quint32(0) << "tester" << "secret" << int(FetchTimedOut) << 0 << L{} << L{};

    // Left on the server, a message is stored while the next one is asked for and arrives;
    // whatever ends the transfer then, a message taken in whole is stored.
    const QStringList twoListed = popLogin()
        + QStringList{"C: STAT", "S: +OK 2 100", "C: UIDL", "S: +OK", "S: 1 a", "S: 2 b", "S: .",
                      "C: LIST", "S: +OK", "S: 1 10", "S: 2 20", "S: .", "C: RETR 1", "S: +OK", m1,
                      "S: .", "C: RETR 2"};
    // The first message was complete before the connection went away, so one is stored although
    // the transfer ends with a fatal error.
    QTest::newRow("server closes while the message before waits to be stored")
        << (twoListed + QStringList{"close"}) << quint32(0) << "tester" << "secret"
        << int(FetchConnectionClosed) << 1 << L{"RETR 2\r\n"} << L{};
    QTest::newRow("server closes mid-message while the one before waits")
        << (twoListed + QStringList{"S: +OK", "S: Message-ID: <2@x>", "close"}) << quint32(0)
        << "tester" << "secret" << int(FetchConnectionClosed) << 1 << L{} << L{};
    QTest::newRow("silence while the message before waits to be stored")
        << (twoListed + QStringList{"sleep 4"}) << quint32(0) << "tester" << "secret"
        << int(FetchTimedOut) << 1 << L{} << L{};
    // Builds a script in which four messages have arrived and the fifth has been asked for. It has
    // no step for CAPA, so the client must not ask for capabilities before these RETRs.
    QStringList fiveListed = popLogin()
        + QStringList{"C: STAT", "S: +OK 5 100", "C: UIDL", "S: +OK"};
    for (int n = 1; n <= 5; ++n)
        fiveListed << QString("S: %1 u%1").arg(n);
    fiveListed << "S: ." << "C: LIST" << "S: +OK";
    // Sizes of 10 to 50 rise with the number, so smallest first is also the server's order and the
    // RETRs below can be written as a simple count.
    for (int n = 1; n <= 5; ++n)
        fiveListed << QString("S: %1 %2").arg(n).arg(10 * n);
    fiveListed << "S: .";
    for (int n = 1; n <= 4; ++n)
        fiveListed << QString("C: RETR %1").arg(n) << "S: +OK"
                   << QString("S: Message-ID: <%1@x>\r\n\r\nbody %1").arg(n) << "S: .";
    // Messages 1 to 4 have come in whole and may still be waiting to be stored when the server
    // closes. All four must be kept, not just the one before the last request.
    QTest::newRow("server closes while several messages wait to be stored")
        << (fiveListed + QStringList{"C: RETR 5", "close"}) << quint32(0) << "tester"
        << "secret" << int(FetchConnectionClosed) << 4 << L{"RETR 5\r\n"} << L{};
    // With the refusal there is no further message whose arrival could trigger the storing of the
    // first. The client still has to store it before it says QUIT.
    QTest::newRow("last RETR refused while the message before waits")
        << (twoListed + QStringList{"S: -ERR locked"} + quit) << quint32(0) << "tester"
        << "secret" << 0 << 1 << L{} << L{"DELE"};
    QTest::newRow("both stored when the second completes")
        << (twoListed + QStringList{"S: +OK", m2, "S: ."} + quit) << quint32(0) << "tester"
        << "secret" << 0 << 2 << L{} << L{"DELE"};
    // Deleting from the server, the DELEs follow the save of the messages they name: the
    // messages of a batch are fetched one after the other, saved, then deleted.
    QTest::newRow("delete from server sends the DELEs once the messages are saved")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 2 100", "C: UIDL", "S: +OK", "S: 1 a", "S: 2 b", "S: .",
                          "C: LIST", "S: +OK", "S: 1 10", "S: 2 20", "S: .", "C: RETR 1", "S: +OK",
                          m1, "S: .", "C: RETR 2", "S: +OK", m2, "S: .", "C: DELE 1", "S: +OK",
                          "C: DELE 2", "S: +OK"}
            + quit)
        << quint32(AccountFlag::DeleteFromServer) << "tester" << "secret" << 0 << 2
        << L{"RETR 2\r\nDELE 1\r\nDELE 2\r\n"} << L{};

    // Hostile servers: however a reply goes on, the client gives up with bounded memory,
    // stores nothing of the message in hand and deletes nothing.
    const QStringList oneListed = popLogin()
        + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 a", "S: .",
                      "C: LIST", "S: +OK", "S: 1 10", "S: .", "C: RETR 1", "S: +OK",
                      "S: Message-ID: <1@x>", "S: "};
    // The rows below all delete from the server, so a DELE would be possible in each of them and
    // its absence means something.
    const quint32 deleting = AccountFlag::DeleteFromServer;
    // "endless=" goes on without a line end and "endless" followed by a space sends whole lines. A
    // line that never ends is given up as an unexpected response, and lines that never stop as a
    // time-out.
    QTest::newRow("greeting without an end")
        << QStringList{"endless= +OK ready and ready and ready "} << deleting << "tester"
        << "secret" << int(FetchUnexpectedResponse) << 0 << L{} << L{"USER"};
    QTest::newRow("listing line without an end")
        << (popLogin() + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK",
                                     "endless= 1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        << deleting << "tester" << "secret" << int(FetchUnexpectedResponse) << 0 << L{}
        << L{"RETR", "DELE"};
    QTest::newRow("message without an end")
        << (oneListed + QStringList{"endless a line of a message that never ends"}) << deleting
        << "tester" << "secret" << int(FetchTimedOut) << 0 << L{} << L{"DELE"};
    QTest::newRow("message line without an end")
        << (oneListed + QStringList{"endless= xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})
        << deleting << "tester" << "secret" << int(FetchUnexpectedResponse) << 0 << L{}
        << L{"DELE"};
    // A line every 200 ms keeps the silence timer (2 s) from ever running out; the message
    // as a whole still has to end.
    QTest::newRow("message dripping forever")
        << (oneListed + QStringList{"drip 200 one more line"}) << deleting << "tester"
        << "secret" << int(FetchTimedOut) << 0 << L{} << L{"DELE"};
    // Like the dripping message above, but within the UIDL listing: the limit on the whole reply
    // has to hold for listings as well. Nothing may be fetched on the strength of a listing that
    // never ended.
    QTest::newRow("listing dripping forever")
        << (popLogin() + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK",
                                     "drip 200 1 a"})
        << deleting << "tester" << "secret" << int(FetchTimedOut) << 0 << L{}
        << L{"RETR", "DELE"};
}

void TestPopFetcher::dialogues()
{
    QFETCH(QStringList, script);
    QFETCH(quint32, flags);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, reason);
    QFETCH(int, stored);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QList<QByteArray>, notSent);
    // The sleeps in the scripts are chosen around these 2 s: 1.2 s has to pass and 4 s has to
    // fail. A change here means going through the scripts as well.
    Config::setInt(ConfigKey::POPTimeout, 2);
    // Lowered so that the endless replies reach the limit quickly. It applies to the whole
    // process, so it is put back right after the run, before any check that could return from the
    // function.
    LineClient::setReplyLimitForTesting(256 * 1024);
    transcript::Server server(script);
    Account *account = mailAccount(AccountType::POP3, 110, flags, user, password);
    // Matches the mailbox size in the row "equal mailbox size still lists". The other scripts
    // report different sizes.
    account->uidValidity = 4242;
    POPFetcher client(account, groupStore().inbox());
    QElapsedTimer clock;
    clock.start();
    const ClientReport report = runClient(client, 15000);
    LineClient::setReplyLimitForTesting(0);
    // The client gave up long before a flood could fill its memory, and a drip within a
    // few time-outs.
    QVERIFY2(server.flooded() < 4 * 1024 * 1024, QByteArray::number(server.flooded()).constData());
    // The run itself may take 15 s, so a client that hangs is caught here, or by the check on the
    // report below, and not mistaken for one that gave up in time.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY2(report.ended(), qPrintable(accountLog(account)));
    QCOMPARE(report.fatalReason(), reason);
    QCOMPARE(report.complete, reason == 0);
    QCOMPARE(groupStore().inbox()->messageNumbers(account).size(), stored);
    const QByteArray received = server.received();
    // Checked before the lines sent, because a departure from the script explains the rest. The
    // message includes what was received so that the place can be found.
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure() + "\n" + received));
    // Most of these strings end in CRLF, so "RETR 1\r\n" is not satisfied by a longer number and
    // the line is known to have been sent in full.
    for (const QByteArray &line : sent)
        QVERIFY2(received.contains(line), received.constData());
    for (const QByteArray &text : notSent)
        QVERIFY2(!received.contains(text), received.constData());
    const QByteArray log = accountLog(account);
    if (!password.isEmpty())
        QVERIFY2(!log.contains(password.toUtf8()), log.constData());
}

void TestPopFetcher::nextTransferAfterRefusedLogin_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<bool>("asksAgain");
    // The end of a session with an empty mailbox. These rows are about the login, so no message
    // has to be transferred.
    const QStringList done{"C: STAT", "S: +OK 0 0", "C: QUIT", "S: +OK", "close"};
    // Stops at the PASS line without an answer, so that each row can add its own refusal.
    const QStringList user{"S: +OK ready", "C: USER tester", "S: +OK", "C: PASS secret"};
    // The second session after a refused password. It expects the password that the login runner
    // of the test types, so sending the old one again departs from the script.
    const QStringList typed =
        QStringList{"S: +OK ready", "C: USER tester", "S: +OK", "C: PASS right", "S: +OK"} + done;
    const quint32 apop = AccountFlag::SecureLogin;
    // The three dots accept any digest after the user name, since it changes with the timestamp.
    // The row thus shows that APOP was sent, not which password went into it.
    const QStringList apopAccepted =
        QStringList{"S: +OK ready <3.4@host>", "C: APOP tester...", "S: +OK"} + done;
    QTest::newRow("PASS")
        << quint32(0) << (user + QStringList{"S: -ERR [AUTH] Authentication failed.", "wait"})
        << typed << true;
    // Many servers send no code at all. A refusal of PASS without one counts as a wrong password.
    QTest::newRow("PASS without a code")
        << quint32(0) << (user + QStringList{"S: -ERR Authentication failed.", "wait"}) << typed
        << true;
    QTest::newRow("APOP")
        << apop << QStringList{"S: +OK ready <1.2@host>", "C: APOP tester...", "S: -ERR no", "wait"}
        << apopAccepted << true;
    // Codes that blame the mailbox or the server (RFC 2449, RFC 3206), not the password.
    const QStringList again = popLogin() + done;
    QTest::newRow("mailbox in use")
        << quint32(0) << (user + QStringList{"S: -ERR [IN-USE] Mailbox in use", "wait"})
        << again << false;
    QTest::newRow("temporary failure")
        << quint32(0)
        << (user + QStringList{"S: -ERR [SYS/TEMP] Temporary authentication failure.", "wait"})
        << again << false;
    QTest::newRow("permanent failure")
        << quint32(0) << (user + QStringList{"S: -ERR [SYS/PERM] Disk broken", "wait"}) << again
        << false;
    // The code is written in lower case on purpose: response codes have to be recognized in any
    // case.
    QTest::newRow("logged in too soon")
        << quint32(0) << (user + QStringList{"S: -ERR [login-delay] Wait 900 seconds", "wait"})
        << again << false;
    QTest::newRow("APOP with the mailbox in use")
        << apop
        << QStringList{"S: +OK ready <1.2@host>", "C: APOP tester...",
                       "S: -ERR [IN-USE] Mailbox locked by another client", "wait"}
        << apopAccepted << false;
}

// A refused login clears the account's login, so the next transfer asks for it and sends
// what the user typed, not the refused password again. A refusal whose code blames the
// mailbox or the server ends the transfer as the server's trouble: the login stays, and the
// next transfer asks nothing and logs in as before.
void TestPopFetcher::nextTransferAfterRefusedLogin()
{
    QFETCH(quint32, flags);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, accepted);
    QFETCH(bool, asksAgain);
    // One script for each connection, in this order. The first ends in "wait", so it is up to the
    // client to close after the refusal.
    transcript::Server server({refused, accepted});
    Account *account = mailAccount(AccountType::POP3, 110, flags);
    int prompts = 0;
    // Takes the place of the login dialog, which would otherwise wait for a user. It types a
    // password that differs from the refused one and counts how often it was called.
    setLoginRunnerForTesting([&prompts](AccountLogin &dialog) {
        ++prompts;
        dialog.passwordField()->setText(QStringLiteral("right"));
        return int(QDialog::Accepted);
    });
    account->transfer(false, true);
    QVERIFY(runUntil([&] { return account->runningTransfers == 0; }, 10000));
    // The first transfer has a stored login and uses it without asking. The refusal on its own
    // must not open a dialog either; that is left to the next transfer.
    QCOMPARE(prompts, 0);
    QCOMPARE(account->loggedIn, !asksAgain);
    QVERIFY(!account->errors.isEmpty());
    const QString text = account->errors.last().text;
    QVERIFY2(text.startsWith(asksAgain ? "Unable to login to account"
                                       : "Service unavailable for account"),
             qPrintable(text));
    // The last step of each refused script is "wait" and the one before it the refusal. Dropping
    // the three characters "S: " leaves the reply itself, so "S: -ERR no" is looked for as "-ERR
    // no".
    QVERIFY2(text.contains(refused.at(refused.size() - 2).mid(3)), qPrintable(text));
    account->transfer(false, true);
    QVERIFY(runUntil([&] { return account->runningTransfers == 0; }, 10000));
    setLoginRunnerForTesting({});
    QCOMPARE(prompts, asksAgain ? 1 : 0);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    // Both scripts have to be played to the end, which shows that the second transfer really
    // connected and said QUIT.
    QVERIFY(server.finished());
    // One error from the first transfer and none from the second, so the second login was
    // accepted.
    QCOMPARE(account->errors.size(), 1);
}

void TestPopFetcher::noUidlMarkGoesWhenUidlWorks()
{
    const QStringList script = popLogin()
        + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 a", "S: .", "C: LIST",
                      "S: +OK", "S: 1 10", "S: .", "C: RETR 1", "S: +OK", "S: Message-ID: <1@x>",
                      "S: ", "S: one", "S: .", "C: QUIT", "S: +OK", "close"};
    transcript::Server server(script);
    // An earlier run found no UIDL; leave on server is set.
    Account *account = mailAccount(AccountType::POP3, 110, AccountFlag::NoUidl);
    POPFetcher client(account, groupStore().inbox());
    QVERIFY(runClient(client, 15000).complete);
    // The mark may not last once a UIDL command has worked, or the account would go on being
    // treated as one whose server cannot identify its messages.
    QVERIFY(!account->hasFlag(AccountFlag::NoUidl));
    QVERIFY(!server.received().contains("DELE"));
}

void TestPopFetcher::unstoredMessageStaysUnseen_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<quint32>("flags");
    QTest::newRow("delete from server")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 1 100", "C: UIDL", "S: +OK", "S: 1 lost-uidl", "S: .",
                          "C: LIST", "S: +OK", "S: 1 10", "S: .", "C: RETR 1", "S: +OK",
                          "S: Message-ID: <1@x>", "S: ", "S: one", "S: .", "wait"})
        << quint32(AccountFlag::DeleteFromServer);
    // The first store fails while the second message arrives: neither is seen.
    QTest::newRow("leave on server, the next message arriving")
        << (popLogin()
            + QStringList{"C: STAT", "S: +OK 2 100", "C: UIDL", "S: +OK", "S: 1 lost-uidl",
                          "S: 2 next-uidl", "S: .", "C: LIST", "S: +OK", "S: 1 10", "S: 2 10", "S: .",
                          "C: RETR 1", "S: +OK", "S: Message-ID: <1@x>", "S: ", "S: one", "S: .",
                          "C: RETR 2", "S: +OK", "S: Message-ID: <2@x>", "S: ", "S: two", "S: .",
                          "wait"})
        << quint32(0);
}

void TestPopFetcher::unstoredMessageStaysUnseen()
{
    QFETCH(QStringList, script);
    QFETCH(quint32, flags);
    transcript::Server server(script);
    Account *account = mailAccount(AccountType::POP3, 110, flags);
    // The target cannot store: its directory is a file.
    Group *target = groupStore().inbox();
    // Written out before the directory goes, so that no pending data of the group gets in the way
    // of what the test sets up.
    target->flush(true);
    const QString directory = target->directory();
    // Removing the directory would not be enough, since the store could create it again. A file of
    // the same name prevents that and makes the store fail on its first write.
    QVERIFY(QDir(directory).removeRecursively());
    QFile blocker(directory);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    POPFetcher client(account, target);
    QCOMPARE(runClient(client, 15000).fatalReason(), int(FetchMessageNotStored));
    // Not stored, so neither deleted nor remembered as seen.
    QVERIFY(!account->seenUidl("lost-uidl"));
    // In the first row no such UIDL exists and the check holds by itself. In the second the
    // message arrived in whole, but the failure of the one before it must keep it from being
    // marked.
    QVERIFY(!account->seenUidl("next-uidl"));
    QVERIFY(!server.received().contains("DELE"));
    // The file has to go so that the directory can be created again for the tests that follow.
    QFile::remove(directory);
}

// The user stops the transfer just after a large message has arrived, while it is being
// compressed for the store and the next one is asked for: the large one is stored once, the
// next run fetches only the other.
void TestPopFetcher::abortWhileTheMessageBeforeWaits()
{
    // 40000 lines of about 60 bytes come to roughly 2.4 MB, enough for the compression to be still
    // under way when the abort comes.
    QStringList large{"S: Message-ID: <large@x>", "S: "};
    for (int i = 0; i < 40000; ++i)
        large << "S: line " + QString::number(i) + " of a large message that takes a while to compress";
    // The sizes listed are not the real ones. The large message is announced with 10 and the small
    // one with 20, so that smallest first makes the client fetch the large one before the other.
    const QStringList listing = popLogin()
        + QStringList{"C: STAT", "S: +OK 2 100", "C: UIDL", "S: +OK", "S: 1 large", "S: 2 small",
                      "S: .", "C: LIST", "S: +OK", "S: 1 10", "S: 2 20", "S: ."};
    Account *account = mailAccount(AccountType::POP3, 110, 0);
    {
        transcript::Server first(listing + QStringList{"C: RETR 1", "S: +OK"} + large
                                 + QStringList{"S: .", "C: RETR 2", "wait"});
        POPFetcher client(account, groupStore().inbox());
        // runClient() waits for the end of the transfer, but this test has to step in halfway, so
        // it collects the errors itself.
        ClientReport report;
        connect(&client, &POPFetcher::fetchError,
                [&report](Fetcher *, AccountFetchReason r, const QString &text, bool f) {
                    report.errors.append({int(r), text, f});
                });
        client.fetch();
        // The client asks for message 2 after it has taken in the dot of message 1. When this line
        // arrives, the large message is complete on the client's side and message 2 stays
        // unanswered.
        QVERIFY2(runUntil([&] { return first.received().contains("RETR 2"); }, 15000),
                 first.received().constData());
        client.abortFetch();
        // There is no wait in between: abortFetch() reports the error and finishes the storing
        // before it returns.
        QCOMPARE(report.fatalReason(), int(FetchAborted));
    }
    QCOMPARE(groupStore().inbox()->messageNumbers(account).size(), 1);
    // Written when the transfer stopped: what it stored stays seen.
    QVERIFY(account->readUidls());
    QVERIFY(account->seenUidl("large"));
    QVERIFY(!account->seenUidl("small"));
    QVERIFY(account->writeUidls(true));

    transcript::Server second(listing
                              + QStringList{"C: RETR 2", "S: +OK", "S: Message-ID: <small@x>",
                                            "S: ", "S: small", "S: .", "C: QUIT", "S: +OK",
                                            "close"});
    {
        POPFetcher client(account, groupStore().inbox());
        QVERIFY(runClient(client, 15000).complete);
    }
    QVERIFY2(second.failure().isEmpty(), qPrintable(second.failure()));
    // Counted before the map is built, since a large message stored twice would disappear in the
    // map.
    QCOMPARE(groupStore().inbox()->messageNumbers(account).size(), 2);
    const QMap<QByteArray, QByteArray> stored = storedByMessageId(account);
    QCOMPARE(stored.keys(), (QList<QByteArray>{"<large@x>", "<small@x>"}));
}

void TestPopFetcher::popSessionOnlyWhenFree()
{
    // No server listens for this test. It checks when the account hands out a session, not what
    // the session does.
    Account *account = mailAccount(AccountType::POP3, 1, 0);
    Config::setBool(ConfigKey::Online, false);
    QVERIFY(!account->popSession());
    Config::setBool(ConfigKey::Online, true);
    // Makes the account look busy. While a transfer runs popSession() gives nothing, and the next
    // check shows that it has not left a connection behind either.
    account->transferStarted();
    QVERIFY(!account->popSession());
    QVERIFY(!account->keptConnection);
    account->transferEnded(false);
    Fetcher *kept = account->popSession();
    QVERIFY(kept);
    // A second call returns the session that exists instead of opening another. It counts as one
    // running transfer, which in turn is what keeps the account busy.
    QCOMPARE(account->popSession(), kept);
    QCOMPARE(account->runningTransfers, 1);
}

void TestPopFetcher::requestFallsBackToStoredCopy_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("fatal");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("deleted");

    const QStringList start = popLogin();
    // The listing has a UIDL, but not the one asked for, so the message is gone from the server.
    // The session itself is fine, hence an error that is not fatal.
    QTest::newRow("UIDL gone")
        << (start + QStringList{"C: UIDL", "S: +OK", "S: 1 other", "S: .", "wait"}) << quint32(0)
        << int(FetchArticleUnavailable) << false << false << false;
    // The number 7 comes from the listing of this session. Message numbers can change between
    // sessions, so the request is tied to the UIDL and the number is looked up each time.
    QTest::newRow("RETR refused")
        << (start + QStringList{"C: UIDL", "S: +OK", "S: 7 u1", "S: .", "C: RETR 7", "S: -ERR gone",
                                "wait"})
        << quint32(0) << int(FetchUnexpectedResponse) << true << false << false;
    // The Message-ID is the one of the stored header block, so the body takes its place. The DELE
    // comes only after that.
    QTest::newRow("body delivered and deleted")
        << (start + QStringList{"C: UIDL", "S: +OK", "S: 7 u1", "S: .", "C: RETR 7", "S: +OK",
                                "S: Message-ID: <r@x>", "S: Subject: s", "S: ", "S: body", "S: .",
                                "C: DELE 7", "S: +OK", "wait"})
        << quint32(AccountFlag::DeleteFromServer) << 0 << false << true << true;
    // The body belongs to a message with another Message-ID. It must not replace the stored header
    // block, and since nothing was delivered the message is not deleted, although the account
    // deletes from the server.
    QTest::newRow("body of another message kept on the server")
        << (start + QStringList{"C: UIDL", "S: +OK", "S: 7 u1", "S: .", "C: RETR 7", "S: +OK",
                                "S: Message-ID: <other@x>", "S: ", "S: body", "S: .", "wait"})
        << quint32(AccountFlag::DeleteFromServer) << 0 << false << false << false;
}

void TestPopFetcher::requestFallsBackToStoredCopy()
{
    QFETCH(QStringList, script);
    QFETCH(quint32, flags);
    QFETCH(int, reason);
    QFETCH(bool, fatal);
    QFETCH(bool, replaced);
    QFETCH(bool, deleted);
    transcript::Server server(script);
    Account *account = mailAccount(AccountType::POP3, 110, flags);
    QVERIFY(account->readUidls());
    // The number given to the UIDL becomes the serverId of the stored message, which links the
    // two. The list is written to its file before the client starts, with the dirty mark set by
    // hand.
    const qint32 id = account->addUidl("u1");
    account->uidlsDirty = true;
    QVERIFY(account->writeUidls(true));
    FetchedMessage fetched;
    fetched.target = groupStore().inbox();
    fetched.raw = "Message-ID: <r@x>\nSubject: s\n\n";
    fetched.headerOnly = true;
    fetched.account = account;
    fetched.serverId = id;
    QVERIFY(storeFetchedMessage(fetched));
    const int number = groupStore().inbox()->messageNumbers(account).first();
    messages->clear();

    // Set up before the request, so that a signal sent during fetchMessage() is counted.
    QSignalSpy shown(groupStore().inbox(), &Group::messageFetched);
    // No target group is given because this client serves a request. The group to be filled comes
    // with fetchMessage().
    POPFetcher client(account, nullptr);
    ClientReport report;
    connect(&client, &POPFetcher::fetchError,
            [&report](Fetcher *, AccountFetchReason r, const QString &text, bool f) {
                report.errors.append({int(r), text, f});
            });
    client.fetchMessage(groupStore().inbox(), number, "u1");
    // A client that has not begun may be idle as well, so being idle counts only once the server
    // has received a line.
    QVERIFY(runUntil([&] {
        return !report.errors.isEmpty() || (client.isIdle() && server.received().contains("\n"));
    }, 10000));
    if (reason == 0) {
        QVERIFY(runUntil([&] { return client.isIdle(); }, 10000));
        QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.value(0).text));
    } else {
        QCOMPARE(report.errors.first().reason, reason);
        QCOMPARE(report.errors.first().fatal, fatal);
        // The group shows what it has: the header block.
        QCOMPARE(shown.size(), 1);
    }
    // A message counts as replaced when its index entry is no longer marked as header only. In the
    // rows with an error it has to stay as it was.
    QCOMPARE(!indexIsHeaderOnly(groupStore().inbox(), number), replaced);
    QCOMPARE(server.received().contains("DELE"), deleted);
}

// The account log of a transfer, line for line: every status text, every line sent and
// received (the password masked, message lines as they came, 8-bit bytes, dot-stuffing and
// all) in the order they happened, each stamped with the time.
void TestPopFetcher::transferLogKeepsEveryLine()
{
    const qint64 now = 1797314400;
    // With the clock standing still each log line carries the same stamp, and the lines can be
    // compared as a whole. The guard sets the clock going again even if a check returns early.
    setClockForTesting([] { return now; });
    auto restoreClock = qScopeGuard([] { setClockForTesting({}); });
    // LIST gives 60 for message 1 and 30 for message 2, so RETR 2 comes first. The two lines with
    // escapes send a lone Latin-1 byte and an additional CR in front of the line end.
    const QStringList script = popLogin()
        + QStringList{"C: STAT", "S: +OK 2 90", "C: UIDL", "S: +OK", "S: 1 aaa", "S: 2 bbb",
                      "S: .", "C: LIST", "S: +OK", "S: 1 60", "S: 2 30", "S: .", "C: RETR 2",
                      "S: +OK 30 octets", "S: Message-ID: <2@x>", "S: ", "S: ..two dots",
                      "S: caf\\xe9", "S: .", "C: RETR 1", "S: +OK", "S: Message-ID: <1@x>",
                      "S: Subject: one", "S: ", "S: body\\r", "S: .", "C: QUIT", "S: +OK bye",
                      "close"};
    transcript::Server server(script);
    Account *account = mailAccount(AccountType::POP3, 110, 0);
    POPFetcher client(account, groupStore().inbox());
    const ClientReport report = runClient(client, 15000);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(report.complete);
    // The C locale keeps the month name in English whatever the system language is. The stamp is
    // made in local time.
    const QString stamp = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(now),
                                                QStringLiteral("MMM dd hh:mm:ss "));
    // The serial number tells clients apart in the log and depends on how many were created
    // before, so it is asked for and not written into the expected text.
    const QString serial = QStringLiteral("(%1) ").arg(client.serial());
    QStringList expected;
    // The dot-stuffed line is logged with both dots, as it came. The Latin-1 byte appears as
    // UTF-8, the additional CR is gone, and the password shows as six asterisks. "Idle" comes
    // before "Transfer complete".
    for (const char *line : {"Connecting to localhost...", "Connected", "<<<< +OK ready",
                             "Logging in to mailbox tester...", ">>>> USER tester", "<<<< +OK",
                             ">>>> PASS ******", "<<<< +OK logged in",
                             "Listing mailbox contents...", ">>>> STAT", "<<<< +OK 2 90",
                             "Listing mailbox contents...", ">>>> UIDL", "<<<< +OK",
                             "<<<< 1 aaa", "<<<< 2 bbb", "<<<< .", "Listing mailbox contents...",
                             ">>>> LIST", "<<<< +OK", "<<<< 1 60", "<<<< 2 30", "<<<< .",
                             ">>>> RETR 2", "<<<< +OK 30 octets", "<<<< Message-ID: <2@x>",
                             "<<<< ", "<<<< ..two dots", "<<<< caf\xc3\xa9", "<<<< .",
                             ">>>> RETR 1", "<<<< +OK", "<<<< Message-ID: <1@x>",
                             "<<<< Subject: one", "<<<< ", "<<<< body", "<<<< .",
                             ">>>> QUIT", "<<<< +OK bye", "Idle",
                             "Transfer complete"})
        expected << stamp + serial + QString::fromUtf8(line);
    const QStringList logged = QString::fromUtf8(accountLog(account)).split(QLatin1Char('\n'),
                                                                             Qt::SkipEmptyParts);
    QCOMPARE(logged, expected);
}

void TestPopFetcher::pipelinedDialogue_data()
{
    QTest::addColumn<QStringList>("capa");
    QTest::addColumn<bool>("pipelined");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("refused");
    const QStringList announced{"C: CAPA", "S: +OK Capability list follows", "S: TOP", "S: UIDL",
                                "S: PIPELINING", "S: ."};
    QTest::newRow("PIPELINING announced") << announced << true << quint32(0) << 0;
    // Capability names have to be recognized in any case. This row also has the DELEs sent ahead.
    QTest::newRow("announced in lower case, deleting from server")
        << QStringList{"C: CAPA", "S: +OK", "S: pipelining", "S: ."} << true
        << quint32(AccountFlag::DeleteFromServer) << 0;
    // Message 3 is refused while others are outstanding. The replies after it must still be
    // matched to the right commands, so a reply of one line must not upset the count.
    QTest::newRow("announced, one RETR refused") << announced << true << quint32(0) << 3;
    // PIPELINING-LATER is a different capability that merely begins with the same letters. A
    // client that compared beginnings would send ahead here and break the script.
    QTest::newRow("CAPA without PIPELINING")
        << QStringList{"C: CAPA", "S: +OK", "S: TOP", "S: PIPELINING-LATER", "S: UIDL", "S: ."}
        << false << quint32(0) << 0;
    // A server that does not know CAPA is an ordinary one. The refusal is no error and the
    // commands go out one at a time.
    QTest::newRow("CAPA refused") << QStringList{"C: CAPA", "S: -ERR unknown command"} << false
                                  << quint32(AccountFlag::DeleteFromServer) << 0;
}

// Ten messages to fetch: the client asks what the server can do, and only a server that
// announces PIPELINING gets RETRs ahead of its replies: eight outstanding at most, topped up
// as each reply ends, the replies arriving several in one read; the DELEs of the saved
// messages then go out together, with no RETR outstanding. The log reads as the dialogue
// of one command at a time either way, each command beside its reply.
void TestPopFetcher::pipelinedDialogue()
{
    QFETCH(QStringList, capa);
    QFETCH(bool, pipelined);
    QFETCH(quint32, flags);
    QFETCH(int, refused);
    // One batch, saved at the end: the DELEs then have one place in the dialogue.
    Config::setBool(ConfigKey::FlushMail, false);
    constexpr int count = 10;
    // The lines of message n as they travel, with the dot line already stuffed. The same lines
    // serve for the script, for the expected log and, with the dot undone, for the stored text.
    const auto wire = [](int n) {
        return QStringList{"Message-ID: <" + QString::number(n) + "@x>",
                           "Subject: pipelined " + QString::number(n), "", "..dot line",
                           "body " + QString::number(n)};
    };
    // The total of 550 is the sum of the sizes listed below, 10 + 20 + ... + 100.
    QStringList rows = popLogin() + QStringList{"C: STAT", "S: +OK 10 550", "C: UIDL", "S: +OK"};
    for (int n = 1; n <= count; ++n)
        rows << QStringLiteral("S: %1 u%1").arg(n);
    rows << "S: ." << "C: LIST" << "S: +OK";
    // Smallest first: the server's order.
    for (int n = 1; n <= count; ++n)
        rows << QStringLiteral("S: %1 %2").arg(n).arg(n * 10);
    rows << "S: ." << capa;
    // While the script is built, dialogue collects the log expected from the first RETR on, and
    // replies the text of each reply for the case where several are sent in one go.
    QStringList dialogue;
    QStringList replies;
    for (int n = 1; n <= count; ++n) {
        const QStringList reply = n == refused ? QStringList{"-ERR no such message"}
                                               : QStringList{"+OK"} + wire(n) + QStringList{"."};
        dialogue << ">>>> RETR " + QString::number(n);
        QString read;
        for (const QString &line : reply) {
            dialogue << "<<<< " + line;
            // The line end is written as an escape for the server to expand. That lets a whole
            // reply, or several of them, fit into one "S=" step, which adds no line end of its
            // own.
            read += line + "\\r\\n";
        }
        replies << read;
        if (!pipelined) {
            rows << "C: RETR " + QString::number(n);
            // Time enough for a client that sends ahead to show it.
            if (n == 1)
                rows << "sleep 0.3";
            for (const QString &line : reply)
                rows << "S: " + line;
        }
    }
    if (pipelined) {
        // After eight RETRs the pause gives a client that would send a ninth the time to do so.
        // The end of reply 1 then allows RETR 9 and the end of reply 2 RETR 10, which keeps eight
        // outstanding. Replies 3 to 10 follow in a single piece, so the client has to take several
        // messages out of one read.
        for (int n = 1; n <= 8; ++n)
            rows << "C: RETR " + QString::number(n);
        rows << "sleep 0.3" << "S= " + replies.at(0) << "C: RETR 9" << "S= " + replies.at(1)
             << "C: RETR 10" << "S= " + replies.mid(2).join(QString());
    }
    // The loop deletes all ten messages, so a row that deletes must not also have a refused RETR.
    // A refused message has no DELE.
    if (flags & AccountFlag::DeleteFromServer) {
        for (int n = 1; n <= count; ++n) {
            rows << "C: DELE " + QString::number(n);
            // Gives a client that wrongly sends the next DELE ahead the time to show it, as with
            // the first RETR.
            if (!pipelined && n == 1)
                rows << "sleep 0.3";
            if (!pipelined)
                rows << "S: +OK";
            dialogue << QStringLiteral("Deleting message %1...").arg(n)
                     << ">>>> DELE " + QString::number(n) << "<<<< +OK";
        }
        // Sent ahead, the DELEs are answered together.
        if (pipelined)
            rows << "sleep 0.3" << "S= " + QString("+OK\\r\\n").repeated(count);
    }
    rows << "C: QUIT" << "S: +OK" << "close";
    dialogue << ">>>> QUIT" << "<<<< +OK" << "Idle" << "Transfer complete";
    transcript::Server server(rows);
    Account *account = mailAccount(AccountType::POP3, 110, flags);
    POPFetcher client(account, groupStore().inbox());
    ClientReport report;
    connect(&client, &POPFetcher::fetchComplete, [&report](Fetcher *, bool) { report.complete = true; });
    connect(&client, &POPFetcher::fetchError,
            [&report](Fetcher *, AccountFetchReason r, const QString &text, bool f) {
                report.errors.append({int(r), text, f});
            });
    // Run by hand instead of with runClient(), since the checks below look at what the server has
    // received in the middle of the transfer.
    client.fetch();
    QVERIFY2(runUntil([&] { return server.received().contains("RETR 1"); }, 15000),
             qPrintable(server.failure()));
    // The server pauses 0.3 s before it answers the first RETR. What has arrived by now was
    // therefore sent without waiting for a reply: one command, or eight of them.
    QCOMPARE(server.received().contains("RETR 2"), pipelined);
    QCOMPARE(server.received().contains("RETR 8"), pipelined);
    QVERIFY(!server.received().contains("RETR 9"));
    if (flags & AccountFlag::DeleteFromServer) {
        QVERIFY2(runUntil([&] { return server.received().contains("DELE 1"); }, 15000),
                 qPrintable(server.failure()));
        // With pipelining all ten DELEs come before the first answer. Without it the server is
        // still holding back the reply to DELE 1.
        QCOMPARE(server.received().contains("DELE 10"), pipelined);
    }
    QVERIFY(runUntil([&] { return report.ended(); }, 15000));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(report.complete);
    // The refused RETR is reported once and does not keep the transfer from completing.
    QCOMPARE(report.errors.size(), refused ? 1 : 0);

    QMap<QByteArray, QByteArray> expected;
    for (int n = 1; n <= count; ++n) {
        // The store holds the text with the stuffing undone, so "..dot line" becomes ".dot line".
        // No other line of these messages contains two dots in a row, which is why a plain replace
        // will do. A refused message is left out of the expected map.
        if (n != refused)
            expected.insert("<" + QByteArray::number(n) + "@x>",
                            wire(n).join('\n').replace("..", ".").toLatin1() + '\n');
    }
    QCOMPARE(storedByMessageId(account), expected);
    QStringList logged;
    // Each line starts with the time and the client's serial number in brackets. Taking what
    // follows the first ") " leaves the text alone, and any later ") " stays in it.
    for (const QString &line : QString::fromUtf8(accountLog(account)).split('\n', Qt::SkipEmptyParts))
        logged << line.section(QStringLiteral(") "), 1);
    // The login and the listing come before the first RETR, so its place is above 0, and -1 would
    // mean that it was not found. From here to the end the log has to match in full.
    const qsizetype first = logged.indexOf(">>>> RETR 1");
    QVERIFY(first > 0);
    QCOMPARE(logged.mid(first), dialogue);
}

// The class with Q_OBJECT is declared in a .cpp, so the code that moc generates for it has to be
// included after the class, as the next line does.
QTEST_MAIN(TestPopFetcher)
#include "tst_popfetcher.moc"
