// Offline IMAP fetch rate: N seeded messages in a loopback dovecot INBOX over STARTTLS,
// fetched by Sorvelle (one connection, one run, the account log on) into a fresh store, and by
// mbsync (when installed) into a fresh maildir on the same filesystem; FlushMail on is
// compared with mbsync's default FSync, off with "FSync no". Prints messages/s, bytes
// written and the ratio. Run by hand (see README).
#include "benchports.h"
#include "dovecotserver.h"
#include "fetchbench.h"
#include "testenvironment.h"
#include "../tests/transfer/transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsforstore.h"
#include "accounts/accountsregistration.h"
#include "compose/identityhooks.h"
#include "filters/filtersregistration.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/groupindex.h"
#include "store/grouptypes.h"
#include "store/textindex.h"
#include "store/storemessagegroups.h"
#include "store/storeports.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/platform/tcpquickack.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/imapfetcher.h"
#include "transfer/imapregistration.h"
#include "transfer/imaptext.h"
#include "transfer/transferregistration.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>

#include <sys/resource.h>

namespace {

qint64 bytesUnder(const QString &path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// IMAP_BENCH_LARGE=1: messages of 2 to 50 KB, as pop3_bench seeds them; else about 2.5 KB.
QByteArray benchMessage(int i)
{
    if (qEnvironmentVariableIntValue("IMAP_BENCH_LARGE"))
        return textBenchMessage(i, "bench");
    QByteArray raw = "From: Ann <ann@example.org>\r\nTo: tester@example.org\r\nSubject: Bench "
        + QByteArray::number(i) + "\r\nMessage-ID: <bench" + QByteArray::number(i)
        + "@example.org>\r\nDate: Tue, 14 Dec 2010 05:15:28 +0000\r\n\r\n";
    for (int line = 0; line < 40; ++line)
        raw += "A line of body text in message " + QByteArray::number(i) + ", line "
            + QByteArray::number(line) + ".\r\n";
    return raw;
}

struct Rate
{
    double seconds = 0;
    qint64 bytes = 0;
    int messages = 0;
    // The client's own processor time (Sorvelle only; the server's is not counted).
    double cpuSeconds = -1;
};

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One connection's transfer, waited for in a plain event loop as the program runs it (a
// polling loop would spin beside the server on the same processors). True when the server
// has more.
bool runTransfer(Account *account, Group *inbox)
{
    bool more = false;
    bool done = false;
    QEventLoop loop;
    auto *client = new IMAPFetcher(account, inbox);
    QObject::connect(client, &IMAPFetcher::fetchComplete, &loop, [&](Fetcher *, bool m) {
        more = m;
        done = true;
        loop.quit();
    });
    QObject::connect(client, &IMAPFetcher::fetchError, &loop,
                     [&](Fetcher *, AccountFetchReason reason, const QString &text, bool) {
                         std::fprintf(stderr, "error %d %s\n", int(reason), qPrintable(text));
                         done = true;
                         loop.quit();
                     });
    client->fetch();
    if (!done)
        loop.exec();
    delete client;
    return more;
}

// What a fetch into inbox took, from clock and the processor time cpuBefore on.
Rate fetchedRate(const QElapsedTimer &clock, double cpuBefore, Group *inbox)
{
    Rate rate;
    rate.seconds = clock.nsecsElapsed() / 1e9;
    rate.cpuSeconds = processorSeconds() - cpuBefore;
    rate.messages = inbox->messageCount;
    rate.bytes = bytesUnder(inbox->directory());
    return rate;
}

Rate sorvelleRun(DovecotServer &server, int count, bool flush)
{
    Config::setBool(ConfigKey::FlushMail, flush);
    QDir(configDirectory() + QStringLiteral("/Groups")).removeRecursively();
    createConfigDirectories();
    auto *account = new Account(QStringLiteral("Bench"), AccountType::OfflineIMAP,
                                QStringLiteral("localhost"), server.imapPort,
                                QStringLiteral("tester"), QStringLiteral("secret"),
                                AccountFlag::UseTLS | benchLogFlag(), 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(),
                                0, 0, 0, 1);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processorSeconds();
    bool more = true;
    int connections = 0;
    perfControl("enable");
    while (more) {
        ++connections;
        more = runTransfer(account, inbox);
    }
    saveGroups(true);
    perfControl("disable");
    const Rate rate = fetchedRate(clock, cpuBefore, inbox);
    // Each message once, as the server holds it less its CRs, in UID order.
    int same = 0;
    const QList<int> numbers = indexNumbers(inbox);
    for (int i = 0; i < numbers.size() && i < count; ++i) {
        QByteArray expected = benchMessage(i);
        expected.replace("\r", "");
        same += inbox->messageData(numbers.at(i), true) == expected ? 1 : 0;
    }
    // A second transfer finds nothing new.
    const int before = inbox->messageCount;
    runTransfer(account, inbox);
    std::printf("%d connections; %d of %d stored equal to the server's copy less CRs; last UID %d; "
                "a second transfer stored %d\n",
                connections, same, count, account->lastUid, inbox->messageCount - before);
    deleteAllAccounts();
    deleteAllGroups();
    if (rate.messages != count)
        std::fprintf(stderr, "stored %d of %d\n", rate.messages, count);
    return rate;
}

// An online account's transfer of INBOX into its IMAP folder, full messages, as the
// program runs it (FlushMail does not apply online).
Rate sorvelleOnlineRun(DovecotServer &server, int count)
{
    QDir(configDirectory() + QStringLiteral("/Groups")).removeRecursively();
    createConfigDirectories();
    auto *account = new Account(QStringLiteral("Bench"), AccountType::OnlineIMAP,
                                QStringLiteral("localhost"), server.imapPort,
                                QStringLiteral("tester"), QStringLiteral("secret"),
                                AccountFlag::UseTLS | benchLogFlag(), 0, 0, 0, 0, 0, 0, 0, 0,
                                QString(), QString(), 0, 0, 0, 1);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processorSeconds();
    perfControl("enable");
    transferAndWait(account);
    saveGroups(true);
    perfControl("disable");
    const Rate rate = fetchedRate(clock, cpuBefore, inbox);
    deleteAllAccounts();
    deleteAllGroups();
    if (rate.messages != count)
        std::fprintf(stderr, "stored %d of %d\n", rate.messages, count);
    return rate;
}

// The client's own dialogue with no client behind it: the same commands on the same
// connection (STARTTLS, LOGIN, SELECT, the UID listing, the UID FETCH of each message with
// as many in flight as the client keeps, a listing again after each round of 50 as the
// client lists when deleting from the server, LOGOUT),
// nothing parsed or stored beyond what the next command needs. What this run takes is the floor that the
// dialogue itself sets against this server.
struct DialogueStep
{
    QSslSocket *socket = nullptr;
    int tag = 0;

    QByteArray line()
    {
        while (!socket->canReadLine()) {
            if (!socket->waitForReadyRead(60000))
                return {};
        }
        return socket->readLine();
    }

    // Sends one command; its tag and a blank are what its tagged reply starts with.
    QByteArray send(const QByteArray &text)
    {
        const QByteArray prefix = QByteArray::number(++tag).rightJustified(4, '0') + ' ';
        socket->write(prefix + text + "\r\n");
        socket->flush();
        requestQuickAck(socket->socketDescriptor());
        return prefix;
    }

    // Reads to the tagged reply of prefix (the server answers in order); the literals'
    // bytes are read and dropped, the untagged lines handed to take.
    template<typename Take>
    bool await(const QByteArray &prefix, Take take)
    {
        for (;;) {
            QByteArray reply = line();
            if (reply.isEmpty())
                return false;
            while (reply.endsWith("}\r\n")) {
                const qsizetype open = reply.lastIndexOf('{');
                qint64 size = reply.mid(open + 1, reply.size() - open - 4).toLongLong();
                while (size > 0) {
                    if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(60000))
                        return false;
                    size -= socket->read(size).size();
                }
                reply = line();
            }
            if (reply.startsWith(prefix))
                return reply.startsWith(prefix + "OK");
            take(reply);
        }
    }

    template<typename Take>
    bool command(const QByteArray &text, Take take)
    {
        return await(send(text), take);
    }
};

struct DialogueRate : Rate
{
    // The time outside the message fetches: connecting, STARTTLS, LOGIN, SELECT, the UID
    // listings and LOGOUT, what the rounds of 50 cost.
    double restartSeconds = 0;
    int connections = 0;
};

// One connection's fetches: up to window messages in flight, perCommand UIDs in each UID
// FETCH. False when the server failed one.
bool dialogueFetches(DialogueStep &step, const QList<quint32> &batch, int window, int perCommand,
                     Rate &rate)
{
    const auto ignore = [](const QByteArray &) {};
    QList<QPair<QByteArray, int>> pending;
    int inFlight = 0;
    qsizetype next = 0;
    while (next < batch.size() || !pending.isEmpty()) {
        while (next < batch.size()
               && inFlight + qMin<qsizetype>(perCommand, batch.size() - next) <= window) {
            const QList<quint32> set = batch.mid(next, qMin<qsizetype>(perCommand, batch.size() - next));
            next += set.size();
            inFlight += int(set.size());
            pending.append({step.send("UID FETCH " + imapUidSet(set) + " (FLAGS BODY.PEEK[])"),
                            int(set.size())});
        }
        const auto [prefix, messages] = pending.takeFirst();
        if (!step.await(prefix, ignore))
            return false;
        inFlight -= messages;
        rate.messages += messages;
    }
    return true;
}

// How the replayed dialogue goes from one round of 50 to the next.
enum class Rounds {
    // On the same connection: "UID FETCH <last+1>:* (FLAGS)" again (the client now).
    OneConnection,
    // LOGOUT and a new connection, listing the UIDs above the last one fetched (the client
    // before its rounds went on on one connection).
    Restarts,
    // The same, every connection listing every UID (the client before that).
    RestartsListingAll,
};

// One connection, logged in with INBOX selected; false when a step failed.
bool openDialogue(QSslSocket &socket, DialogueStep &step, DovecotServer &server)
{
    socket.setPeerVerifyName(QStringLiteral("localhost"));
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.imapPort);
    const auto ignore = [](const QByteArray &) {};
    if (!socket.waitForConnected(10000) || !step.line().startsWith("* OK")
        || !step.command("STARTTLS", ignore))
        return false;
    socket.startClientEncryption();
    return socket.waitForEncrypted(10000) && step.command("LOGIN \"tester\" \"secret\"", ignore)
        && step.command("SELECT \"INBOX\"", ignore);
}

DialogueRate dialogueRun(DovecotServer &server, int count, int window, int perCommand,
                         Rounds rounds = Rounds::OneConnection)
{
    QElapsedTimer clock;
    clock.start();
    DialogueRate rate;
    quint32 last = 0;
    double fetching = 0;
    const auto ignore = [](const QByteArray &) {};
    std::unique_ptr<QSslSocket> socket;
    std::unique_ptr<DialogueStep> step;
    for (bool more = true; more;) {
        more = false;
        if (!socket) {
            ++rate.connections;
            socket = std::make_unique<QSslSocket>();
            step = std::make_unique<DialogueStep>(DialogueStep{socket.get()});
            if (!openDialogue(*socket, *step, server))
                break;
        }
        QList<quint32> uids;
        const QByteArray listing = "UID FETCH "
            + QByteArray::number(rounds == Rounds::RestartsListingAll ? 1 : last + 1) + ":* (FLAGS)";
        if (!step->command(listing, [&](const QByteArray &reply) {
                const qsizetype at = reply.indexOf("UID ");
                if (at >= 0)
                    uids.append(reply.mid(at + 4).split(' ').value(0).toUInt());
            }))
            break;
        std::sort(uids.begin(), uids.end());
        QList<quint32> batch;
        for (const quint32 uid : std::as_const(uids)) {
            if (uid <= last)
                continue;
            if (batch.size() >= 50) {
                more = true;
                break;
            }
            batch << uid;
        }
        const qint64 fetchStart = clock.nsecsElapsed();
        if (!dialogueFetches(*step, batch, window, perCommand, rate))
            break;
        fetching += (clock.nsecsElapsed() - fetchStart) / 1e9;
        if (!batch.isEmpty())
            last = batch.last();
        if (!more || rounds != Rounds::OneConnection) {
            step->command("LOGOUT", ignore);
            socket->waitForDisconnected(10000);
            step.reset();
            socket.reset();
        }
    }
    rate.seconds = clock.nsecsElapsed() / 1e9;
    rate.restartSeconds = rate.seconds - fetching;
    if (rate.messages != count)
        std::fprintf(stderr, "dialogue fetched %d of %d\n", rate.messages, count);
    return rate;
}


Rate mbsyncRun(DovecotServer &server, const QString &mbsync, const QString &ca, bool fsync)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/mbsync-XXXXXX"));
    const QString maildir = dir.filePath(QStringLiteral("mail"));
    QDir().mkpath(maildir);
    QFile config(dir.filePath(QStringLiteral("mbsyncrc")));
    config.open(QIODevice::WriteOnly);
    // FSync is a global option: it goes before the first section.
    config.write(QStringLiteral("%4IMAPAccount bench\nHost localhost\nPort %1\nUser tester\n"
                                "Pass secret\nSSLType STARTTLS\nCertificateFile %2\n\n"
                                "IMAPStore remote\nAccount bench\n\n"
                                "MaildirStore local\nPath %3/\nInbox %3/INBOX\n\n"
                                "Channel bench\nFar :remote:\nNear :local:\nPatterns INBOX\n"
                                "Sync Pull\nCreate Near\nSyncState *\n")
                     .arg(server.imapPort)
                     .arg(ca, maildir, fsync ? QString() : QStringLiteral("FSync no\n"))
                     .toUtf8());
    config.close();
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(mbsync, {QStringLiteral("-c"), config.fileName(), QStringLiteral("bench")});
    process.waitForFinished(-1);
    Rate rate;
    rate.seconds = clock.nsecsElapsed() / 1e9;
    rate.bytes = bytesUnder(maildir);
    rate.messages = int(QDir(maildir + QStringLiteral("/INBOX/cur")).entryList(QDir::Files).size()
                        + QDir(maildir + QStringLiteral("/INBOX/new")).entryList(QDir::Files).size());
    if (process.exitCode() != 0)
        std::fprintf(stderr, "mbsync: %s\n", process.readAllStandardError().constData());
    return rate;
}

void print(const char *name, const Rate &rate)
{
    std::printf("%-28s %8d messages %8.2f s %10.1f messages/s %12lld bytes\n", name, rate.messages,
                rate.seconds, rate.seconds > 0 ? rate.messages / rate.seconds : 0.0,
                static_cast<long long>(rate.bytes));
    if (rate.cpuSeconds >= 0 && rate.messages > 0)
        std::printf("%-28s client processor time %.2f s (%.0f us per message)\n", "", rate.cpuSeconds,
                    rate.cpuSeconds * 1e6 / rate.messages);
}

void printDialogue(const char *name, const DialogueRate &rate)
{
    print(name, rate);
    if (rate.seconds > 0)
        std::printf("%-28s %d connections; outside the fetches %.2f s (%.0f%% of the time)\n", "",
                    rate.connections, rate.restartSeconds, 100 * rate.restartSeconds / rate.seconds);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QString material = QFileInfo(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                                : QStringLiteral("tls-material"))
                                 .absoluteFilePath();
    TestEnvironment environment;
    createConfigDirectories();
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(material + QStringLiteral("/ca.pem")));
    installExtraTrustFromEnvironment();
    installTransferHooks();
    // What a message asks of the subsystems above it, answered as the program answers.
    installBenchPorts();
    registerImapClients();
    // The accounts' ports as the transfer tests have them: the real client base, status
    // window and IMAP client, nothing above the transfers.
    TransferTestPorts ports;
    ports.addImap();
    // IMAP_BENCH_WINDOW sets how many messages the client keeps in flight (1: one at a
    // time), to measure what the window gains; IMAP_BENCH_SET how many UIDs one UID FETCH
    // asks for (1: one message per command).
    const int window = qEnvironmentVariableIntValue("IMAP_BENCH_WINDOW") > 0
        ? qEnvironmentVariableIntValue("IMAP_BENCH_WINDOW")
        : IMAPFetcher::fetchWindow;
    const int perCommand = qMin(window, qEnvironmentVariableIntValue("IMAP_BENCH_SET") > 0
                                            ? qEnvironmentVariableIntValue("IMAP_BENCH_SET")
                                            : IMAPFetcher::fetchSetSize);
    IMAPFetcher::setFetchWindowForTesting(window, perCommand);
    // IMAP_BENCH_NO_TEXT_INDEX=1: the store keeps no text index, to see what its background
    // pass costs the fetch.
    if (qEnvironmentVariableIntValue("IMAP_BENCH_NO_TEXT_INDEX"))
        setTextIndexingEnabled(false);

    // A third argument "off" or "on" runs only that FlushMail setting, a fourth "alone"
    // leaves mbsync out (for profiling).
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool alone = argc > 4
        && (qstrcmp(argv[4], "alone") == 0 || qstrcmp(argv[4], "dialogue") == 0
            || qstrcmp(argv[4], "client") == 0);
    const QString mbsync = alone ? QString() : QStandardPaths::findExecutable(QStringLiteral("mbsync"));
    for (const bool flush : {false, true}) {
        if ((only == QLatin1String("off") && flush) || (only == QLatin1String("on") && !flush))
            continue;
        // A fresh home per run: dovecot keeps its index and uidlist there.
        DovecotServer server(material + QStringLiteral("/good.pem"), material + QStringLiteral("/good.key"));
        server.addUser(QStringLiteral("tester"), QStringLiteral("secret"));
        for (const QByteArray &line : qgetenv("IMAP_BENCH_DOVECOT").split(';'))
            if (!line.isEmpty())
                server.addConfigLine(QString::fromUtf8(line));
        for (int i = 0; i < count; ++i)
            server.deliver(QStringLiteral("tester"), benchMessage(i));
        if (!server.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(server.log()));
            return 1;
        }
        // "dialogue" as the fourth argument runs only the dialogue alone (for profiling).
        const bool dialogueOnly = argc > 4 && qstrcmp(argv[4], "dialogue") == 0;
        // IMAP_BENCH_ONLINE=1: an online account instead (FlushMail off and on alike).
        const bool onlineRun = qEnvironmentVariableIntValue("IMAP_BENCH_ONLINE") != 0;
        const Rate ours = dialogueOnly ? Rate{}
                          : onlineRun  ? sorvelleOnlineRun(server, count)
                                       : sorvelleRun(server, count, flush);
        if (!dialogueOnly)
            print(onlineRun ? "sorvelle online" : flush ? "sorvelle FlushMail on" : "sorvelle FlushMail off",
                  ours);
        // The dialogue alone, once: it stores nothing, so FlushMail does not apply.
        Rate floor;
        // "client" runs only Sorvelle (to compare client settings back to back), "peer"
        // Sorvelle and mbsync side by side without the dialogues.
        if (!flush && !(argc > 4 && (qstrcmp(argv[4], "client") == 0 || qstrcmp(argv[4], "peer") == 0))) {
            const DialogueRate pipelined = dialogueRun(server, count, window, perCommand);
            printDialogue("dialogue alone (floor)", pipelined);
            floor = pipelined;
            // One command in flight, as the client sent them before: what the window gains.
            printDialogue("dialogue one at a time", dialogueRun(server, count, 1, 1));
            // A new connection for every round, as the client made them before.
            printDialogue("dialogue, restarts", dialogueRun(server, count, window, perCommand,
                                                            Rounds::Restarts));
            // Every UID listed on every connection, as the client listed them before that.
            printDialogue("dialogue, restarts listing all",
                          dialogueRun(server, count, window, perCommand, Rounds::RestartsListingAll));
        }
        if (mbsync.isEmpty()) {
            std::printf(alone ? "mbsync left out\n" : "mbsync not installed (Debian isync): no ratio\n");
            continue;
        }
        // FlushMail on is measured against both of mbsync's settings: its fastest (FSync no,
        // not durable) and its default (an fsync per message and per journal entry).
        for (const bool peerSyncs : {false, true}) {
            if (peerSyncs && !flush)
                continue;
            const Rate theirs = mbsyncRun(server, mbsync, material + QStringLiteral("/ca.pem"), peerSyncs);
            print(peerSyncs ? "mbsync FSync default" : "mbsync FSync no", theirs);
            const double ratio = (ours.messages / ours.seconds) / (theirs.messages / theirs.seconds);
            std::printf("ratio sorvelle/mbsync %.2f (target >= %s)\n", ratio,
                        peerSyncs ? "2.0" : "1.0");
            if (floor.seconds > 0)
                std::printf("ratio dialogue alone/mbsync %.2f\n",
                            (floor.messages / floor.seconds) / (theirs.messages / theirs.seconds));
        }
    }
    return 0;
}
