// The SMTP sender against a real aiosmtpd (STARTTLS with each AUTH mechanism, TLS from the
// start, a wrong password) and against transcripts for what real servers will not answer
// (refused or stripped STARTTLS, 530s, refused recipients, silence, endless replies).
#include "mailfixture.h"
#include "smtpserver.h"
#include "transcript.h"

#include "message/transferencoding.h"
#include "store/fetchedmessage.h"
#include "store/groupindex.h"
#include "store/storing.h"
#include "accounts/accountlogin_p.h"
#include "transfer/smtpsender_p.h"

#include <QDir>
#include <QRandomGenerator>

using namespace mailfixture;

namespace {

// A generated message together with what the server should report about it, so that input and
// expectation come from the same place.
struct OutgoingMessage
{
    QByteArray raw;          // as stored in the outbox
    QString from;
    QStringList recipients;  // the expected envelope
    QByteArray subject;
};

// Builds message n, the same on each call. The remainders of n choose the features: multiples of 5
// carry a queue header, even numbers a Bcc, and n % 67 == 1 a body of at least one mebibyte. For 1
// to 200 the large ones are 1, 68 and 135, and message 10 has both a queue header and a Bcc.
OutgoingMessage outgoing(int n)
{
    OutgoingMessage m;
    const QByteArray id = QByteArray::number(n);
    m.subject = "outgoing " + id;
    QByteArray headers;
    const bool queued = n % 5 == 0;
    if (queued)
        headers += "X-ORVANE-RCPT-TO: <q" + id + "@example.net>, other" + id + "@example.net\n";
    headers += "From: \"Tester Example\" <tester@example.org>\n";
    headers += "To: To " + id + " <to" + id + "@example.net>\n";
    headers += "Cc: cc" + id + "@example.net\n";
    // The Bcc is folded over two lines, so removing it also has to remove the continuation line.
    if (n % 2 == 0)
        headers += "Bcc: hidden" + id + "@example.net,\n second" + id + "@example.net\n";
    headers += "Subject: " + m.subject + "\nMessage-ID: <" + id + ".smtp@example.org>\n";
    headers += "Content-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: 8bit\n";
    // Lines that start with a dot, one of them a lone dot, would end or alter the message if the
    // sender did not double the dot. The 8-bit letters show that the body passes through
    // unchanged.
    QByteArray body = ".a dot line\n..two\n.\n\xe9t\xe9 8-bit\nlast line\n";
    if (n % 67 == 1) {
        // Seeded with n, so a failure can be repeated with the same bytes.
        QRandomGenerator random{quint32(n)};
        while (body.size() < 1024 * 1024) {
            QByteArray line(76, 'x');
            for (char &c : line)
                c = char('A' + random.bounded(26));
            body += line + '\n';
        }
    }
    m.raw = headers + "\n" + body;
    m.from = "tester@example.org";
    // The queue header replaces the other recipients altogether: message 10 goes to q10 and
    // other10, not to its To, Cc or Bcc addresses.
    if (queued) {
        m.recipients = {"q" + id + "@example.net", "other" + id + "@example.net"};
    } else {
        // The order matters, since the test compares the whole list: To, then Cc, then both Bcc
        // addresses.
        m.recipients = {"to" + id + "@example.net", "cc" + id + "@example.net"};
        if (n % 2 == 0)
            m.recipients << "hidden" + id + "@example.net" << "second" + id + "@example.net";
    }
    return m;
}

// The bytes the server must see: the stored message without the queue headers and Bcc,
// CR LF line ends.
QByteArray onTheWire(const OutgoingMessage &m)
{
    QByteArray text;
    bool inBcc = false;
    bool inHeaders = true;
    // Text that ends in a line feed yields one empty piece at the end, which adds a surplus empty
    // line. The loop at the bottom takes it off.
    for (const QByteArray &line : m.raw.split('\n')) {
        if (inHeaders) {
            // The first empty line ends the headers. After it every line is kept, even one that
            // starts with a space or looks like a header.
            if (line.isEmpty())
                inHeaders = false;
            else if (line.startsWith(' ') || line.startsWith('\t')) {
                // A continuation line shares the fate of the header it belongs to, so the flag
                // stays as the last header line set it.
                if (inBcc)
                    continue;
            } else {
                inBcc = line.startsWith("Bcc:") || line.startsWith("X-ORVANE-");
                if (inBcc)
                    continue;
            }
        }
        text += line + "\r\n";
    }
    // For example "last line", CR LF, CR LF becomes "last line", CR LF. The expected text thus
    // ends in exactly one line end.
    while (text.endsWith("\r\n\r\n"))
        text.chop(2);
    return text;
}

// Puts a message in the outbox through the ordinary storing function, with the account noted on it
// so that messageNumbers(account) finds it there. Returns false if it could not be stored.
bool queueInOutbox(Account *account, const QByteArray &raw)
{
    FetchedMessage fetched;
    fetched.target = groupStore().outbox();
    fetched.raw = raw;
    fetched.account = account;
    return storeFetchedMessage(fetched);
}

// Runs one sender until it reports its end or the time is up. A timeout is not an error here: the
// report is returned without an end, so callers have to check complete or fatalReason()
// themselves.
ClientReport runSender(SMTPSender &sender, int timeoutMs = 240000)
{
    ClientReport report;
    QObject::connect(&sender, &SMTPSender::sendComplete,
                     [&report](Fetcher *, bool) { report.complete = true; });
    // Errors that are not fatal are collected as well. They do not have to end the transfer, so
    // the wait below goes by ended() and not by the first error.
    QObject::connect(&sender, &SMTPSender::sendError,
                     [&report](Fetcher *, AccountFetchReason reason, const QString &text,
                               bool fatal) { report.errors.append({int(reason), text, fatal}); });
    // A sender that does not start has nothing more to wait for, so whatever it has reported so
    // far is the result.
    if (!sender.send())
        return report;
    runUntil([&report] { return report.ended(); }, timeoutMs);
    return report;
}

// The forms in which a password could turn up in a log: as it is, in Base64 as AUTH LOGIN sends
// it, and within the Base64 of user, user and password joined by NUL bytes, as AUTH PLAIN sends
// it.
QList<QByteArray> secretForms(const QString &user, const QString &password)
{
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    return {p, p.toBase64(), (u + '\0' + u + '\0' + p).toBase64()};
}

// Its sender and recipient are the ones sendOne expects, so the two have to be changed together.
const QByteArray simpleMessage = "From: tester@example.org\nTo: friend@example.net\n"
                                 "Subject: hello\nMessage-ID: <m@example.org>\n\nbody\n";

// Gives the greeting and EHLO part of a transcript. In a multi-line reply all lines but the last
// have a hyphen after the code, so ehlo({"STARTTLS", "AUTH PLAIN"}) ends in "250-test",
// "250-STARTTLS", "250 AUTH PLAIN". Without extensions the reply is the single line "250 test".
QStringList ehlo(const QStringList &extensions)
{
    QStringList lines{"S: 220 test ESMTP", "C: EHLO ..."};
    if (extensions.isEmpty()) {
        lines << "S: 250 test";
        return lines;
    }
    lines << "S: 250-test";
    for (int i = 0; i < extensions.size(); ++i)
        lines << (i + 1 < extensions.size() ? "S: 250-" : "S: 250 ") + extensions.at(i);
    return lines;
}

// One complete delivery of simpleMessage, from MAIL FROM to the farewell. It is appended to the
// login part of a script to show that the message still goes out after it.
const QStringList sendOne = {"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                             "C: RCPT TO:<friend@example.net>", "S: 250 ok", "C: DATA",
                             "S: 354 go", "C: <data>", "S: 250 queued", "C: QUIT", "S: 221 bye",
                             "close"};

} // namespace

// The cases use either a real server through freshSmtp() or a scripted transcript::Server. Both
// are followed by the same checks on the report, the outbox and the account's log.
class TestSmtpSender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startStore(environment, messages)); }
    void init()
    {
        QVERIFY(resetStore());
        // Brings back the normal time limits, which some rows of dialogues() shorten.
        SMTPSender::setTimeoutsForTesting({});
    }
    void cleanup() { clearStore(); }

    void emptyOutboxCompletesWithoutConnecting();
    void outboxArrivesIntact_data();
    void outboxArrivesIntact();
    void wrongPasswordKeepsOutbox();
    void unreadableMessageCountsAsFailed();
    void unfiledMessageIsHeldNotResent();
    void dialogues_data();
    void dialogues();
    void injectedStartTlsSaysWhatHappened();
    void refusedLoginAsksAgain();
    void refusedRecipientOverTwoLines();
    void envelopeSender_data();
    void envelopeSender();
    void internationalAddresses_data();
    void internationalAddresses();

private:
    // The program's one SMTP server, started over for each case with its user and offer.
    SmtpServer *freshSmtp(const QString &user, const QString &password,
                          const QString &onlyMechanism = {}, bool smtpUtf8 = false)
    {
        // Made on first use and then kept, so a run with only transcript cases does not start the
        // server at all.
        if (!smtp)
            smtp = std::make_unique<SmtpServer>(transferfixture::tlsMaterial());
        // Set before starting over, so that the restarted server already makes the right offer.
        smtp->offerSmtpUtf8 = smtpUtf8;
        if (!smtp->startOver(user, password, onlyMechanism)) {
            // The server's own log is printed here, because the caller sees no more than a null
            // pointer, which it must check before use.
            qWarning("%s", qPrintable(smtp->log()));
            return nullptr;
        }
        return smtp.get();
    }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<SmtpServer> smtp;
};

void TestSmtpSender::emptyOutboxCompletesWithoutConnecting()
{
    // Port 0 cannot be connected to, so completing without an error shows that the empty outbox
    // was noticed before any connection was tried.
    Account *account = mailAccount(AccountType::SMTP, 1, 0);
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 1000);
    QVERIFY(report.complete);
    QVERIFY(report.errors.isEmpty());
}

// Each way of logging in carries the same 200 messages, enough for the combinations of headers in
// outgoing() and three large bodies.
void TestSmtpSender::outboxArrivesIntact_data()
{
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<bool>("implicitTls");
    QTest::addColumn<int>("count");
    QTest::newRow("STARTTLS, CRAM-MD5") << "CRAM-MD5" << false << 200;
    QTest::newRow("STARTTLS, PLAIN") << "PLAIN" << false << 200;
    QTest::newRow("STARTTLS, LOGIN") << "LOGIN" << false << 200;
    QTest::newRow("TLS from the start") << "" << true << 200;
}

void TestSmtpSender::outboxArrivesIntact()
{
    QFETCH(QString, mechanism);
    QFETCH(bool, implicitTls);
    QFETCH(int, count);
    // The literal is split because the letter c after the escape is itself a hexadecimal digit and
    // would be read as part of it.
    const QString password = QString::fromUtf8("s\xc3\xa9" "cret-pass");
    SmtpServer *server = freshSmtp("tester", password, mechanism);
    QVERIFY(server);
    // UseTLS alone asks for STARTTLS on the plain port. NoStartTLS added to it means TLS from the
    // first byte, which is why the port changes as well.
    const quint32 flags = AccountFlag::UseTLS | (implicitTls ? AccountFlag::NoStartTLS : 0u);
    Account *account = mailAccount(AccountType::SMTP,
                                   implicitTls ? server->tlsPort : server->startTlsPort, flags, "tester",
                                   password);
    // Keyed by subject, which is unique for each n, so the test does not depend on the order in
    // which the messages arrive.
    QMap<QByteArray, OutgoingMessage> expected;
    for (int n = 1; n <= count; ++n) {
        const OutgoingMessage m = outgoing(n);
        expected.insert(m.subject, m);
        QVERIFY(queueInOutbox(account, m.raw));
    }
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender);
    QVERIFY2(report.complete, qPrintable(accountLog(account).right(3000) + server->log()));

    const QList<SmtpServer::Received> received = server->received();
    QCOMPARE(received.size(), count);
    for (const SmtpServer::Received &message : received) {
        // Nine is the length of "Subject: ", so the position is where the value begins. The value
        // ends at the next CR.
        const qsizetype at = message.data.indexOf("Subject: ") + 9;
        const QByteArray subject = message.data.mid(at, message.data.indexOf('\r', at) - at);
        QVERIFY2(expected.contains(subject), subject.constData());
        const OutgoingMessage &m = expected.value(subject);
        QCOMPARE(message.mailFrom, m.from);
        // The lists must match in order too, so a Bcc recipient left out or an address sent twice
        // would show.
        QCOMPARE(message.rcptTos, m.recipients);
        QCOMPARE(message.authUser, QStringLiteral("tester"));
        QVERIFY(message.tls);
        // Compares the whole message byte by byte. Doubled dots left in, changed line ends or a
        // Bcc line still present would fail here.
        QCOMPARE(message.data, onTheWire(m));
    }
    // Messages move from the outbox to "Sent mail": none is left behind and none is lost on the
    // way.
    QVERIFY(groupStore().outbox()->messageNumbers(account).isEmpty());
    QCOMPARE(groupStore().sentMail()->messageNumbers(account).size(), count);
    const QByteArray log = accountLog(account);
    // The log records the dialogue, but the password must not appear there in any of these forms.
    for (const QByteArray &secret : secretForms("tester", password))
        QVERIFY2(!log.contains(secret), secret.constData());
}

// A refused password ends the transfer as a failed login. The message stays in the outbox for a
// later try, and the server has received nothing.
void TestSmtpSender::wrongPasswordKeepsOutbox()
{
    SmtpServer *server = freshSmtp("tester", "right");
    QVERIFY(server);
    Account *account = mailAccount(AccountType::SMTP, server->startTlsPort, AccountFlag::UseTLS,
                                   "tester", "wrong-one");
    QVERIFY(queueInOutbox(account, simpleMessage));
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 20000);
    QCOMPARE(report.fatalReason(), int(FetchLoginFailed));
    QCOMPARE(groupStore().outbox()->messageNumbers(account).size(), 1);
    QVERIFY(server->received().isEmpty());
    const QByteArray log = accountLog(account);
    for (const QByteArray &secret : secretForms("tester", "wrong-one"))
        QVERIFY2(!log.contains(secret), log.constData());
}

void TestSmtpSender::unreadableMessageCountsAsFailed()
{
    SmtpServer *server = freshSmtp("tester", "secret");
    QVERIFY(server);
    Account *account = mailAccount(AccountType::SMTP, server->startTlsPort, 0, QString(), QString());
    QVERIFY(queueInOutbox(account, simpleMessage));
    QVERIFY(queueInOutbox(account, outgoing(3).raw));
    // Message numbers are read before the damage is done, since the check at the end needs the
    // number of the message that cannot be sent.
    const QList<int> numbers = groupStore().outbox()->messageNumbers(account);
    QCOMPARE(numbers.size(), 2);
    // The second message's bytes are gone from its bin file.
    const IndexRecord second = *indexRecord(groupStore().outbox(), numbers.last(), false);
    // Flushed before the file is changed from outside, so that the stored bytes are in it when it
    // is cut.
    groupStore().outbox()->flush(true);
    // Cut where the second message begins. The first lies before that point and stays readable, so
    // one of the two can still be sent.
    QVERIFY(QFile::resize(groupStore().outbox()->binPath(second.bin), second.offset));
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 20000);
    // One unreadable message does not stop the others. The readable one is delivered, and the
    // failure is reported when the transfer ends.
    QCOMPARE(report.fatalReason(), int(FetchCompletedWithErrors));
    QCOMPARE(server->received().size(), 1);
    QCOMPARE(groupStore().outbox()->messageNumbers(account), QList<int>{numbers.last()});
}

// The server has taken the message but it cannot be filed. Sending it again would give the
// recipient a second copy, so it is kept in the outbox under a lock that later transfers respect.
void TestSmtpSender::unfiledMessageIsHeldNotResent()
{
    Config::setBool(ConfigKey::KeepSentMail, true);
    SmtpServer *server = freshSmtp("tester", "secret");
    QVERIFY(server);
    Account *account = mailAccount(AccountType::SMTP, server->startTlsPort, 0, QString(), QString());
    QVERIFY(queueInOutbox(account, simpleMessage));
    const int number = groupStore().outbox()->messageNumbers(account).first();
    // "Sent mail" cannot take the message: its directory is a file.
    groupStore().sentMail()->flush(true);
    const QString directory = groupStore().sentMail()->directory();
    // The directory has to go first, as a file cannot be created under a name that a directory
    // still holds.
    QVERIFY(QDir(directory).removeRecursively());
    QFile blocker(directory);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        SMTPSender sender(account, groupStore().outbox());
        const ClientReport report = runSender(sender, 20000);
        // The delivery itself worked; the error is about the filing, and the user has to hear of
        // it.
        QCOMPARE(report.fatalReason(), int(FetchCompletedWithErrors));
    }
    QCOMPARE(server->received().size(), 1);
    // Still in the outbox, locked (which takes it out of the live, unlocked numbers).
    QVERIFY(!indexIsDeleted(groupStore().outbox(), number, false));
    QVERIFY(indexIsLocked(groupStore().outbox(), number));
    // The text is still complete, so nothing is lost although the message is neither sent again
    // nor filed.
    QCOMPARE(groupStore().outbox()->messageData(number, true), simpleMessage);
    {
        SMTPSender sender(account, groupStore().outbox());
        // A second transfer passes over the locked message and completes. The server's count below
        // stays at one.
        QVERIFY(runSender(sender, 20000).complete);
    }
    QCOMPARE(server->received().size(), 1);
}

// Each row is a script for the server and the outcome it must lead to. Lines with "S:" are said by
// the server and lines with "C:" are expected from the client, so a script also fixes the order of
// commands. The lists sent and notSent are then searched for in the bytes the client really wrote.
void TestSmtpSender::dialogues_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("reason");   // the last report: fatal reason, 0 = sendComplete
    QTest::addColumn<int>("left");     // messages still in the outbox
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QList<QByteArray>>("notSent");
    QTest::addColumn<bool>("shortTimeouts");
    using L = QList<QByteArray>;
    const quint32 tls = AccountFlag::UseTLS;
    // What must not leave the client before encryption is in place: a login, the password in any
    // form, or an envelope.
    const L secrets = {"AUTH", "secret", "c2VjcmV0", "MAIL FROM"};

    QTest::newRow("STARTTLS refused")
        << (ehlo({"STARTTLS", "AUTH PLAIN"}) + QStringList{"C: STARTTLS", "S: 454 not now", "wait"})
        << tls << simpleMessage << int(FetchUnexpectedResponse) << 1 << L{"STARTTLS"} << secrets
        << false;
    // The account asks for TLS, so the client tries STARTTLS even though the server did not offer
    // it. Going on in the clear would hand the login to whoever removed the offer.
    QTest::newRow("STARTTLS stripped from EHLO")
        << (ehlo({"AUTH PLAIN"}) + QStringList{"C: STARTTLS", "S: 502 unknown", "wait"}) << tls
        << simpleMessage << int(FetchUnexpectedResponse) << 1 << L{"STARTTLS"} << secrets
        << false;
    // Elsewhere a 530 asks for a login. Here that must not lead to one, since the connection is
    // not yet encrypted.
    QTest::newRow("530 to STARTTLS")
        << (ehlo({"STARTTLS"}) + QStringList{"C: STARTTLS", "S: 530 log in first", "wait"}) << tls
        << simpleMessage << int(FetchUnexpectedResponse) << 1 << L{} << secrets << false;
    // The extra line arrives unencrypted together with the go-ahead. Taken as a reply after the
    // handshake, it would pass for something the server said under TLS.
    QTest::newRow("plain line in the go-ahead's packet")
        << (ehlo({"STARTTLS"}) + QStringList{"C: STARTTLS", "S: 220 go\\r\\n250 AUTH PLAIN",
                                             "wait"})
        << tls << simpleMessage << int(FetchUnexpectedResponse) << 1 << L{} << secrets << false;
    // HELO knows no extensions and so no STARTTLS. Falling back to it would give up the encryption
    // asked for, so the transfer ends instead.
    QTest::newRow("EHLO refused with TLS asked")
        << QStringList{"S: 220 test", "C: EHLO ...", "S: 500 what", "wait"} << tls << simpleMessage
        << int(FetchUnexpectedResponse) << 1 << L{} << (secrets + L{"HELO"}) << false;
    // The same refusal without TLS asked for: falling back to HELO loses nothing needed here, and
    // the message goes out without a login.
    QTest::newRow("EHLO refused without TLS: HELO")
        << (QStringList{"S: 220 test", "C: EHLO ...", "S: 500 what", "C: HELO ...",
                        "S: 250 hi"} + sendOne)
        << quint32(0) << simpleMessage << 0 << 0 << L{"HELO "} << L{"AUTH"} << false;
    // The account has a user name and password, but they are not used when the server offers no
    // AUTH.
    QTest::newRow("no AUTH offered: no login")
        << (ehlo({"8BITMIME"}) + sendOne) << quint32(0) << simpleMessage << 0 << 0 << L{}
        << L{"AUTH", "secret"} << false;
    // A refusal of one mechanism is not final while another is on offer. The client goes on to
    // PLAIN in the same connection and then sends.
    QTest::newRow("CRAM-MD5 refused, PLAIN follows")
        << (ehlo({"AUTH CRAM-MD5 PLAIN"})
            + QStringList{"C: AUTH CRAM-MD5", "S: 334 PDEyMzQ1QGhvc3Q+", "C: ...", "S: 535 no",
                          "C: AUTH PLAIN dGVzdGVyAHRlc3RlcgBzZWNyZXQ=", "S: 235 ok"}
            + sendOne)
        << quint32(0) << simpleMessage << 0 << 0 << L{"AUTH PLAIN dGVzdGVyAHRlc3RlcgBzZWNyZXQ=\r\n"}
        << L{} << false;
    // PLAIN is not tried because the server did not offer it, and the message is not sent without
    // the login.
    QTest::newRow("CRAM-MD5 refused, nothing else offered")
        << (ehlo({"AUTH CRAM-MD5"}) + QStringList{"C: AUTH CRAM-MD5", "S: 504 no", "wait"})
        << quint32(0) << simpleMessage << int(FetchUnexpectedResponse) << 1 << L{}
        << L{"MAIL FROM", "AUTH PLAIN"} << false;
    // A 502 says that the command is not available, which is no verdict on the password. The
    // client carries on without a login and never sends the password.
    QTest::newRow("502 to AUTH LOGIN sends without login")
        << (ehlo({"AUTH LOGIN"}) + QStringList{"C: AUTH LOGIN", "S: 502 not here"} + sendOne)
        << quint32(0) << simpleMessage << 0 << 0 << L{} << L{"c2VjcmV0"} << false;
    // The server wants a login but offers no way to log in. That fails this message only: RSET
    // follows, and the session ends in the ordinary way.
    QTest::newRow("530 to MAIL FROM without a usable login fails the message")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 530 authenticate",
                                   "C: RSET", "S: 250 ok",
                                   "C: QUIT", "S: 221 bye", "close"})
        << quint32(0) << simpleMessage << int(FetchCompletedWithErrors) << 1 << L{}
        << L{"AUTH", "DATA"} << false;
    // The login was already tried once. A second AUTH after the 530 would not match the script,
    // which has RSET next, so the client cannot go round in circles.
    QTest::newRow("530 to MAIL FROM after a refused login does not loop")
        << (ehlo({"AUTH LOGIN"}) + QStringList{"C: AUTH LOGIN", "S: 502 not here",
                                               "C: MAIL FROM:<tester@example.org>",
                                               "S: 530 authenticate", "C: RSET", "S: 250 ok",
                                               "C: QUIT", "S: 221 bye", "close"})
        << quint32(0) << simpleMessage << int(FetchCompletedWithErrors) << 1 << L{} << L{"DATA"}
        << false;
    // RSET drops the sender already accepted, so the next message could start with a clean
    // envelope. The refusal is reported after QUIT, not in the middle of the session.
    QTest::newRow("refused RCPT: RSET, reported at the end")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                                   "C: RCPT TO:<friend@example.net>", "S: 550 no such user",
                                   "C: RSET", "S: 250 ok", "C: QUIT", "S: 221 bye", "close"})
        << quint32(0) << simpleMessage << int(FetchCompletedWithErrors) << 1 << L{"RSET\r\n"}
        << L{"DATA"} << false;
    // In a bounce the queue header stands below the "Resent-" lines, so it came with the original
    // message. It decides nothing and is not passed on.
    QTest::newRow("bounce goes to Resent-To, not to its queue header")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<me@example.org>", "S: 250 ok",
                                   "C: RCPT TO:<new@example.net>", "S: 250 ok", "C: DATA",
                                   "S: 354 go", "C: <data>", "S: 250 queued", "C: QUIT",
                                   "S: 221 bye",
                                   "close"})
        << quint32(0)
        << QByteArray("Resent-From: me@example.org\nResent-To: new@example.net\n"
                      "X-ORVANE-RCPT-TO: attacker@evil.example\nFrom: x@example.com\n"
                      "To: me@example.org\nSubject: s\n\nbody\n")
        << 0 << 0 << L{} << L{"attacker", "X-ORVANE"} << false;
    // The ">" and the space would close the address early and turn the rest into a parameter of
    // the command. The message fails before MAIL FROM is sent.
    QTest::newRow("envelope address that would change the command")
        << (ehlo({}) + QStringList{"C: RSET", "S: 250 ok", "C: QUIT", "S: 221 bye", "close"})
        << quint32(0)
        << QByteArray("From: tester@example.org\nTo: a@b> NOTIFY=NEVER\nSubject: s\n\nbody\n")
        << int(FetchCompletedWithErrors) << 1 << L{} << L{"MAIL FROM", "RCPT"} << false;
    // The connection is lost before the message was accepted, so the message stays in the outbox.
    QTest::newRow("close mid-dialogue")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>",
                                   "close"}) << quint32(0) << simpleMessage
        << int(FetchConnectionClosed) << 1 << L{} << L{} << false;
    // From here on, rows check that silence at each step of the dialogue ends the transfer as
    // timed out. They run with shortened limits, so that the pauses in the scripts outlast them.
    QTest::newRow("silence after the greeting")
        << QStringList{"S: 220 test", "C: EHLO ...", "sleep 5"} << quint32(0) << simpleMessage
        << int(FetchTimedOut) << 1 << L{} << L{} << true;
    QTest::newRow("silence after DATA")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                                   "C: RCPT TO:<friend@example.net>", "S: 250 ok", "C: DATA",
                                   "sleep 5"})
        << quint32(0) << simpleMessage << int(FetchTimedOut) << 1 << L{} << L{} << true;
    // The whole message has been sent, but without a reply nobody knows whether the server took
    // it. It stays in the outbox.
    QTest::newRow("silence after the message")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                                   "C: RCPT TO:<friend@example.net>", "S: 250 ok", "C: DATA",
                                   "S: 354 go", "C: <data>", "sleep 8"})
        << quint32(0) << simpleMessage << int(FetchTimedOut) << 1 << L{} << L{} << true;
    // The client must wait for the greeting, so not even EHLO may have been sent.
    QTest::newRow("silence before the greeting")
        << QStringList{"sleep 5"} << quint32(0) << simpleMessage << int(FetchTimedOut) << 1
        << L{} << L{"EHLO"} << true;
    // No answer to STARTTLS counts as no encryption, so nothing from the list of secrets may
    // follow.
    QTest::newRow("silence after STARTTLS")
        << (ehlo({"STARTTLS", "AUTH PLAIN"}) + QStringList{"C: STARTTLS", "sleep 5"}) << tls
        << simpleMessage << int(FetchTimedOut) << 1 << L{"STARTTLS"} << secrets << true;
    QTest::newRow("silence after AUTH")
        << (ehlo({"AUTH PLAIN"}) + QStringList{"C: AUTH PLAIN dGVzdGVyAHRlc3RlcgBzZWNyZXQ=",
                                               "sleep 5"}) << quint32(0)
        << simpleMessage << int(FetchTimedOut) << 1 << L{"AUTH PLAIN"} << L{"MAIL FROM"} << true;
    QTest::newRow("silence after the AUTH LOGIN password")
        << (ehlo({"AUTH LOGIN"})
            + QStringList{"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: dGVzdGVy",
                          "S: 334 UGFzc3dvcmQ6", "C: c2VjcmV0", "sleep 5"})
        << quint32(0) << simpleMessage << int(FetchTimedOut) << 1 << L{"c2VjcmV0"}
        << L{"MAIL FROM"} << true;
    // Each command waits for the reply to the one before it. RCPT therefore must not appear while
    // MAIL FROM is unanswered.
    QTest::newRow("silence after MAIL FROM")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>",
                                   "sleep 5"}) << quint32(0) << simpleMessage
        << int(FetchTimedOut) << 1 << L{"MAIL FROM"} << L{"RCPT"} << true;
    QTest::newRow("silence after RCPT TO")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                                   "C: RCPT TO:<friend@example.net>", "sleep 5"})
        << quint32(0) << simpleMessage << int(FetchTimedOut) << 1 << L{"RCPT TO"} << L{"DATA"}
        << true;
    // The message had already been refused, but the end is reported as a timeout because RSET got
    // no answer.
    QTest::newRow("silence after RSET")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 550 no", "C: RSET",
                                   "sleep 5"}) << quint32(0)
        << simpleMessage << int(FetchTimedOut) << 1 << L{"RSET"} << L{"RCPT"} << true;
    // The message went and was filed; only the farewell is missing.
    QTest::newRow("silence after QUIT")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                                   "C: RCPT TO:<friend@example.net>", "S: 250 ok", "C: DATA",
                                   "S: 354 go", "C: <data>", "S: 250 queued", "C: QUIT", "sleep 5"})
        << quint32(0) << simpleMessage << int(FetchTimedOut) << 0 << L{"QUIT"} << L{} << true;
    // A server that stops reading part way: the socket's buffers fill and nothing more is
    // written, so only the timer can end the transfer.
    QByteArray large = simpleMessage;
    // Reserves the full size at once, so the loop does not have to copy the growing text again and
    // again.
    large.reserve(24 * 1024 * 1024);
    const QByteArray filler = QByteArray(78, 'y') + '\n';
    // Adds lines of 79 bytes until the text reaches 24 MiB, meant to be more than the socket
    // buffers on both sides take in.
    while (large.size() < 24 * 1024 * 1024)
        large += filler;
    // A 535 is reported as a failed login, unlike the 504 above, which is an unexpected response.
    // The difference matters because a failed login makes the account ask for the password again.
    QTest::newRow("535 to AUTH PLAIN: the login was refused")
        << (ehlo({"AUTH PLAIN"})
            + QStringList{"C: AUTH PLAIN dGVzdGVyAHRlc3RlcgBzZWNyZXQ=",
                          "S: 535 5.7.8 Authentication credentials invalid", "wait"})
        << quint32(0) << simpleMessage << int(FetchLoginFailed) << 1 << L{} << L{"MAIL FROM"}
        << false;
    QTest::newRow("535 to the AUTH LOGIN password")
        << (ehlo({"AUTH LOGIN"})
            + QStringList{"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: dGVzdGVy",
                          "S: 334 UGFzc3dvcmQ6", "C: c2VjcmV0", "S: 535 no", "wait"})
        << quint32(0) << simpleMessage << int(FetchLoginFailed) << 1 << L{} << L{"MAIL FROM"}
        << false;
    // Both mechanisms on offer are refused. Only after the last one does it count as a failed
    // login.
    QTest::newRow("535 to CRAM-MD5, then to PLAIN")
        << (ehlo({"AUTH CRAM-MD5 PLAIN"})
            + QStringList{"C: AUTH CRAM-MD5", "S: 334 PDEyMzQ1QGhvc3Q+", "C: ...", "S: 535 no",
                          "C: AUTH PLAIN dGVzdGVyAHRlc3RlcgBzZWNyZXQ=", "S: 535 no", "wait"})
        << quint32(0) << simpleMessage << int(FetchLoginFailed) << 1 << L{} << L{"MAIL FROM"}
        << false;
    // Hostile servers: a reply that never ends, or whose lines drip forever, ends the
    // transfer with bounded memory and the outbox kept.
    QTest::newRow("greeting without an end")
        << QStringList{"endless 220-still greeting you"} << quint32(0) << simpleMessage
        << int(FetchTimedOut) << 1 << L{} << L{"EHLO"} << false;
    // Here a single line goes on without a line end. It ends as an unexpected response, not as a
    // timeout, so the client does not keep collecting until its time is up.
    QTest::newRow("greeting line without an end")
        << QStringList{"endless= 220 hello hello hello "} << quint32(0) << simpleMessage
        << int(FetchUnexpectedResponse) << 1 << L{} << L{"EHLO"} << false;
    QTest::newRow("EHLO reply without an end")
        << QStringList{"S: 220 test", "C: EHLO ...", "endless 250-PIPELINING"} << quint32(0)
        << simpleMessage << int(FetchTimedOut) << 1 << L{} << L{"MAIL FROM"} << false;
    // Each line arrives well within the time limit for a reply. The transfer still has to time
    // out, so a new line must not grant the server the full time again.
    QTest::newRow("greeting dripping forever")
        << QStringList{"drip 100 220-still here"} << quint32(0) << simpleMessage
        << int(FetchTimedOut) << 1 << L{} << L{"EHLO"} << true;
    QTest::newRow("EHLO reply dripping forever")
        << QStringList{"S: 220 test", "C: EHLO ...", "drip 100 250-8BITMIME"} << quint32(0)
        << simpleMessage << int(FetchTimedOut) << 1 << L{} << L{"MAIL FROM"} << true;
    // A reply is acted on at its last line: the message is filed only once the server has
    // said all it had to say about it.
    const QStringList untilTheDot = {"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                                     "C: RCPT TO:<friend@example.net>", "S: 250 ok", "C: DATA",
                                     "S: 354 go", "C: <data>"};
    QTest::newRow("reply to the message over two lines")
        << (ehlo({}) + untilTheDot
            + QStringList{"S: 250-2.0.0 queued as 7F3A", "S: 250 2.0.0 ok", "C: QUIT",
                          "S: 221 bye", "close"})
        << quint32(0) << simpleMessage << 0 << 0 << L{"QUIT"} << L{} << false;
    // The first line already says 250, but the last line never comes. The message is therefore not
    // taken as delivered and stays in the outbox.
    QTest::newRow("reply to the message dripping \"250-\" forever")
        << (ehlo({}) + untilTheDot + QStringList{"drip 100 250-still storing"}) << quint32(0)
        << simpleMessage << int(FetchTimedOut) << 1 << L{} << L{"QUIT"} << true;
    // Both lines belong to one refusal. Acting on each of them would send two RSETs, and the
    // replies would no longer match the commands.
    QTest::newRow("refused MAIL FROM over two lines: one RSET")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>",
                                   "S: 553-5.1.7 The sender address is", "S: 553 5.1.7 refused",
                                   "C: RSET", "S: 250 ok", "C: QUIT", "S: 221 bye", "close"})
        << quint32(0) << simpleMessage << int(FetchCompletedWithErrors) << 1 << L{"RSET\r\n"}
        << L{"RCPT", "DATA"} << false;
    // The server stops reading before it gives the go-ahead, so the large body has nowhere to go
    // and the client waits on writing instead of on a reply.
    QTest::newRow("server stops reading during the message")
        << (ehlo({}) + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                                   "C: RCPT TO:<friend@example.net>", "S: 250 ok", "C: DATA",
                                   "stall", "S: 354 go", "sleep 8"})
        << quint32(0) << large << int(FetchTimedOut) << 1 << L{"DATA"} << L{} << true;
}

void TestSmtpSender::dialogues()
{
    QFETCH(QStringList, script);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, message);
    QFETCH(int, reason);
    QFETCH(int, left);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QList<QByteArray>, notSent);
    QFETCH(bool, shortTimeouts);
    // Divides each limit by 200, so that a limit of 300000 ms, for example, becomes 1500 ms.
    // init() restores the normal limits for the next row.
    if (shortTimeouts)
        SMTPSender::setTimeoutsForTesting([](int ms) { return ms / 200; });
    transcript::Server server(script);
    Account *account = mailAccount(AccountType::SMTP, 25, flags, "tester", "secret");
    QVERIFY(queueInOutbox(account, message));
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 15000);
    // Checked first, so that a transfer that never ended shows up as such, with its log, and not
    // as a wrong reason.
    QVERIFY2(report.ended(), qPrintable(accountLog(account)));
    QCOMPARE(report.fatalReason(), reason);
    // Success and a fatal reason exclude each other: reason 0 must come with sendComplete, and any
    // other reason without it.
    QCOMPARE(report.complete, reason == 0);
    QCOMPARE(groupStore().outbox()->messageNumbers(account).size(), left);
    // The client gave up long before a flood could fill its memory.
    QVERIFY2(server.flooded() < 4 * 1024 * 1024, QByteArray::number(server.flooded()).constData());
    const QByteArray received = server.received();
    // The transcript notes where the client left the script. That is checked before the searches
    // below, as it explains most of what could go wrong there.
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure() + "\n" + received));
    for (const QByteArray &line : sent)
        QVERIFY2(received.contains(line), received.constData());
    for (const QByteArray &text : notSent)
        QVERIFY2(!received.contains(text), received.constData());
    // Whatever way the dialogue ended, the log must not show the password in the clear.
    QVERIFY(!accountLog(account).contains("secret"));
}

// Plain bytes behind the STARTTLS go-ahead could be anyone's: the user is told that data
// arrived before the handshake, not shown the go-ahead as if it were the trouble.
void TestSmtpSender::injectedStartTlsSaysWhatHappened()
{
    // The same script as the go-ahead row in dialogues_data(), which checks the reason and what
    // was sent. Here it is the wording that counts.
    transcript::Server server(ehlo({"STARTTLS"})
                              + QStringList{"C: STARTTLS", "S: 220 go\\r\\n250 AUTH PLAIN", "wait"});
    Account *account = mailAccount(AccountType::SMTP, 25, AccountFlag::UseTLS, "tester", "secret");
    QVERIFY(queueInOutbox(account, simpleMessage));
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 15000);
    QCOMPARE(report.fatalReason(), int(FetchUnexpectedResponse));
    QCOMPARE(report.errors.last().text, QStringLiteral("The server sent data before the TLS handshake"));
}

// A refused login clears the account's login: the next transfer asks for it and sends what
// the user typed.
void TestSmtpSender::refusedLoginAsksAgain()
{
    // The length is given because the literal contains NUL bytes, at which a plain conversion
    // would stop: 6 + 1 + 6 + 1 + 5 makes 19.
    const QByteArray right = QByteArray("tester\0tester\0right", 19).toBase64();
    // Two scripts, one for each connection: the first refuses the stored password, the second
    // expects the newly typed one and then takes the message.
    transcript::Server server(
        {ehlo({"AUTH PLAIN"})
             + QStringList{"C: AUTH PLAIN dGVzdGVyAHRlc3RlcgBzZWNyZXQ=", "S: 535 no", "wait"},
         ehlo({"AUTH PLAIN"})
             + QStringList{"C: AUTH PLAIN " + QString::fromLatin1(right), "S: 235 ok"}
             + sendOne});
    Account *account = mailAccount(AccountType::SMTP, 25, 0, "tester", "secret");
    QVERIFY(queueInOutbox(account, simpleMessage));
    int prompts = 0;
    // Only the password is changed, so the user name in the second login is the one the dialog
    // already held.
    setLoginRunnerForTesting([&prompts](AccountLogin &dialog) {
        ++prompts;
        dialog.passwordField()->setText(QStringLiteral("right"));
        return int(QDialog::Accepted);
    });
    // Goes through the account and not through a sender of its own, since it is the account that
    // forgets the login and opens the prompt.
    account->transfer(true, false);
    QVERIFY(runUntil([&] { return account->runningTransfers == 0; }, 10000));
    // The first transfer used the stored password without asking. The refusal alone opens no
    // prompt either; it only marks the account as not logged in.
    QCOMPARE(prompts, 0);
    QVERIFY(!account->loggedIn);
    account->transfer(true, false);
    QVERIFY(runUntil([&] { return account->runningTransfers == 0; }, 10000));
    // The runner refers to a local variable, so it is removed before the checks below, any of
    // which may leave the function early.
    setLoginRunnerForTesting({});
    QCOMPARE(prompts, 1);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    // The second script ran to its end, so the message was really sent after the new login.
    QVERIFY(server.finished());
    QVERIFY(groupStore().outbox()->messageNumbers(account).isEmpty());
}

// A refused recipient answered over two lines, as large providers answer: one RSET, and the
// next message goes out; the refusal, both its lines, is in the report at the end.
void TestSmtpSender::refusedRecipientOverTwoLines()
{
    // Refusal and delivery take place in one connection. A second RSET, or a new EHLO after the
    // refusal, would not fit the script.
    const QStringList script = ehlo({"PIPELINING"})
        + QStringList{"C: MAIL FROM:<tester@example.org>", "S: 250 ok",
                      "C: RCPT TO:<friend@example.net>",
                      "S: 550-5.1.1 The email account that you tried to reach does not exist.",
                      "S: 550 5.1.1 Please try double-checking the recipient's address.",
                      "C: RSET", "S: 250 ok"}
        + sendOne;
    transcript::Server server(script);
    Account *account = mailAccount(AccountType::SMTP, 25, 0, QString(), QString());
    // Two messages alike: whichever goes first is refused.
    QVERIFY(queueInOutbox(account, simpleMessage));
    QVERIFY(queueInOutbox(account, simpleMessage));
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 15000);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure() + "\n" + server.received()));
    QVERIFY(server.finished());
    QCOMPARE(report.fatalReason(), int(FetchCompletedWithErrors));
    // The lines are kept in order, each with its code and a line feed at its end, so the user
    // reads the server's full explanation.
    QCOMPARE(report.errors.last().text,
             QStringLiteral("550-5.1.1 The email account that you tried to reach does not exist.\n"
                            "550 5.1.1 Please try double-checking the recipient's address.\n"));
    // The refused message stays, while the delivered one has left the outbox.
    QCOMPARE(groupStore().outbox()->messageNumbers(account).size(), 1);
}

// The envelope sender: the queue header, else the resent sender, else Sender, else From; the
// queue header never goes on the wire, and a bounce (its "Resent-" lines first) does not
// obey one its original sender wrote.
void TestSmtpSender::envelopeSender_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("mailFrom");
    const QByteArray rest = "To: friend@example.net\nSubject: s\n";
    // All four possible senders are present, and the queue header wins because it stands above the
    // "Resent-" line. The angle brackets and the remark in parentheses are not part of the
    // address.
    QTest::newRow("X-ORVANE-MAIL-FROM")
        << "X-ORVANE-MAIL-FROM: <queue@example.org> (the queue)\nResent-From: resent@example.org\n"
           "Sender: sender@example.org\nFrom: from@example.org\n" + rest
        << "queue@example.org";
    // Resent-From is written last here and still comes before Sender and From, so between these
    // three the position does not decide.
    QTest::newRow("Resent-From")
        << "Sender: sender@example.org\nFrom: from@example.org\n"
           "Resent-From: Re <resent@example.org>\n" + rest
        << "resent@example.org";
    QTest::newRow("Sender")
        << "From: from@example.org\nSender: \"The Sender\" <sender@example.org>\n" + rest
        << "sender@example.org";
    QTest::newRow("From") << "From: From Me <from@example.org>\n" + rest << "from@example.org";
    // The queue header now stands below the "Resent-" lines, so the resent sender is used. The
    // recipient comes from Resent-To, as this message has no To.
    QTest::newRow("a bounce's queue header is not obeyed")
        << QByteArray("Resent-From: me@example.org\nResent-To: friend@example.net\n"
                      "X-ORVANE-MAIL-FROM: attacker@evil.example\nFrom: x@example.com\n"
                      "Subject: s\n")
        << "me@example.org";
}

void TestSmtpSender::envelopeSender()
{
    QFETCH(QByteArray, headers);
    QFETCH(QString, mailFrom);
    SmtpServer *server = freshSmtp("tester", "secret");
    QVERIFY(server);
    Account *account = mailAccount(AccountType::SMTP, server->startTlsPort, 0, QString(), QString());
    // The headers end in a line feed already, so the one added here makes the empty line before
    // the body.
    QVERIFY(queueInOutbox(account, headers + "\nbody\n"));
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 20000);
    QVERIFY2(report.complete, qPrintable(accountLog(account)));
    const QList<SmtpServer::Received> received = server->received();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().mailFrom, mailFrom);
    QCOMPARE(received.first().rcptTos, QStringList{"friend@example.net"});
    // Holds for each row, whether the queue header was obeyed or passed over.
    QVERIFY(!received.first().data.contains("X-ORVANE"));
}

// International addresses: a domain goes in its ACE form to any server; a local part beyond
// ASCII only to a server that offers SMTPUTF8. Otherwise that message stays in the outbox,
// nothing of it sent, the report names the address, and the other message still goes.
void TestSmtpSender::internationalAddresses_data()
{
    QTest::addColumn<bool>("smtpUtf8");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("mailFrom");    // empty: the message is not sent
    QTest::addColumn<QStringList>("rcptTos"); // or the address the report names
    QTest::addColumn<bool>("saysSmtpUtf8");
    // The encoded form of the domain used in the rows below. It is plain ASCII, so any server can
    // be given it.
    const QString ace = QStringLiteral("xn--bcher-kva.example");
    QTest::newRow("recipient's domain in ACE")
        << false
        << QByteArray("From: tester@example.org\nTo: Freund <freund@b\xc3\xbc" "cher.example>\n")
        << "tester@example.org" << QStringList{"freund@" + ace} << false;
    QTest::newRow("sender's domain in ACE")
        << false << QByteArray("From: tester@b\xc3\xbc" "cher.example\nTo: friend@example.net\n")
        << "tester@" + ace << QStringList{"friend@example.net"} << false;
    // A local part has no ASCII form to fall back on. The sender column is empty to say that
    // nothing is sent, and the recipient column holds the address as the report must show it, with
    // its domain not converted.
    QTest::newRow("non-ASCII local part without SMTPUTF8")
        << false
        << QByteArray("From: tester@example.org\nTo: j\xc3\xbcrgen@b\xc3\xbc" "cher.example\n")
        << QString() << QStringList{QString::fromUtf8("j\xc3\xbcrgen@b\xc3\xbc" "cher.example")}
        << false;
    // The same rule applies to the sender's address: the recipient is plain, but the message
    // cannot go.
    QTest::newRow("non-ASCII sender without SMTPUTF8")
        << false << QByteArray("From: j\xc3\xbcrgen@example.org\nTo: friend@example.net\n")
        << QString() << QStringList{QString::fromUtf8("j\xc3\xbcrgen@example.org")} << false;
    // Even when the server takes UTF-8 addresses, only the local part is sent that way. The domain
    // still goes in its ACE form.
    QTest::newRow("non-ASCII local part with SMTPUTF8")
        << true
        << QByteArray("From: tester@example.org\nTo: j\xc3\xbcrgen@b\xc3\xbc" "cher.example\n")
        << "tester@example.org" << QStringList{QString::fromUtf8("j\xc3\xbcrgen@") + ace} << true;
}

void TestSmtpSender::internationalAddresses()
{
    QFETCH(bool, smtpUtf8);
    QFETCH(QByteArray, headers);
    QFETCH(QString, mailFrom);
    QFETCH(QStringList, rcptTos);
    QFETCH(bool, saysSmtpUtf8);
    SmtpServer *server = freshSmtp("tester", "secret", {}, smtpUtf8);
    QVERIFY(server);
    Account *account = mailAccount(AccountType::SMTP, server->startTlsPort, 0, QString(), QString());
    const QByteArray international = headers + "Subject: international\n\nbody\n";
    // Queued together with a plain message, so each row also shows that trouble with one address
    // does not hold up the rest.
    QVERIFY(queueInOutbox(account, international));
    QVERIFY(queueInOutbox(account, simpleMessage));
    SMTPSender sender(account, groupStore().outbox());
    const ClientReport report = runSender(sender, 20000);
    QVERIFY2(report.ended(), qPrintable(accountLog(account)));
    const QList<SmtpServer::Received> received = server->received();
    // Looked up by subject and not by position, because the message may be absent and the order of
    // arrival is not what is tested.
    const auto sentInternational =
        std::find_if(received.cbegin(), received.cend(),
                     [](const auto &m) { return m.data.contains("Subject: international"); });
    // The plain message goes whatever became of the other.
    QVERIFY(std::any_of(received.cbegin(), received.cend(),
                        [](const auto &m) { return m.data.contains("Subject: hello"); }));
    if (mailFrom.isEmpty()) {
        QCOMPARE(received.size(), 1);
        QVERIFY(sentInternational == received.cend());
        QCOMPARE(report.fatalReason(), int(FetchCompletedWithErrors));
        // The report has to name the address, or the user could not tell which message to change.
        QVERIFY2(report.errors.last().text.contains(rcptTos.first()),
                 qPrintable(report.errors.last().text));
        const QList<int> left = groupStore().outbox()->messageNumbers(account);
        QCOMPARE(left.size(), 1);
        // The message kept in the outbox is unchanged, so it can go out later through a server
        // that accepts it.
        QCOMPARE(groupStore().outbox()->messageData(left.first(), true), international);
        // Nothing of it went to the server, not even its envelope.
        QVERIFY(!accountLog(account).contains("\xc3\xbc"));
        // The checks below are for a message that was sent, and the iterator points at no element
        // here.
        return;
    }
    QVERIFY2(report.complete, qPrintable(accountLog(account)));
    QCOMPARE(received.size(), 2);
    QVERIFY(sentInternational != received.cend());
    QCOMPARE(sentInternational->mailFrom, mailFrom);
    QCOMPARE(sentInternational->rcptTos, rcptTos);
    // The option must be requested for the address that needs it and be absent in the rows where
    // the ACE form was enough.
    QCOMPARE(sentInternational->mailOptions.contains(QStringLiteral("SMTPUTF8")), saysSmtpUtf8);
}

// Supplies main() with the Qt application object and event loop the senders need. The moc output
// is included after it because the test class, with its Q_OBJECT, is defined in a source file and
// not in a header.
QTEST_MAIN(TestSmtpSender)
#include "tst_smtpsender.moc"
