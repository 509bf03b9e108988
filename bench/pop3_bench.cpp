// POP3 fetch rate: N seeded messages (2-50 KB) in a loopback dovecot maildir, fetched by
// Sorvelle into a fresh store (leave on server, FlushMail off and on), and a fresh copy of
// the same mailbox fetched by fetchmail (to a BSMTP file, no delivery process per message)
// and getmail6 (to an mboxrd file); all three start with no state, keep the mail on the
// server and use the same transport (plain or implicit TLS). Prints messages/s, the
// processor time of Sorvelle's run, time per message and the ratio against the faster peer.
// Run by hand (see README and run-pop3-bench.sh).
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
#include "store/grouptypes.h"
#include "store/storemessagegroups.h"
#include "store/storeports.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/mailclientregistration.h"
#include "transfer/popfetcher_p.h"
#include "transfer/transferregistration.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray popBenchMessage(int i)
{
    return textBenchMessage(i, "pop");
}

struct PopRate
{
    double seconds = 0;
    double processorSeconds = 0;
    // The server's processor time over its whole life (start included).
    double serverProcessorSeconds = 0;
    int messages = 0;
    double perSecond() const { return seconds > 0 ? messages / seconds : 0.0; }
};

// Processor time of the children that ended and were waited for: a peer once it has ended,
// the server (with every process it started) once it is stopped.
double childrenProcessorNow()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
}

double processorNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

PopRate sorvelleRun(quint16 port, bool tls, bool flush)
{
    Config::setBool(ConfigKey::FlushMail, flush);
    QDir(configDirectory() + QStringLiteral("/Groups")).removeRecursively();
    createConfigDirectories();
    auto *account = new Account(QStringLiteral("Bench"), AccountType::POP3, QStringLiteral("localhost"),
                                port, QStringLiteral("tester"), QStringLiteral("secret"),
                                (tls ? quint32(AccountFlag::UseTLS) : 0u) | benchLogFlag(), 0, 0, 0, 0, 0, 0, 0, 0,
                                QString(), QString(), 0, 0, 0, 1);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    QElapsedTimer clock;
    perfControl("enable");
    const double processorStart = processorNow();
    clock.start();
    // Waited for in a plain event loop, as the program runs it: processEvents with a time-out
    // never waits (it drops WaitForMoreEvents), so a polling loop spun a processor beside
    // the server on the same two cores.
    bool done = false;
    QEventLoop loop;
    auto *client = new POPFetcher(account, inbox);
    QObject::connect(client, &POPFetcher::fetchComplete, &loop, [&](Fetcher *, bool) {
        done = true;
        loop.quit();
    });
    QObject::connect(client, &POPFetcher::fetchError, &loop,
                     [&](Fetcher *, AccountFetchReason reason, const QString &text, bool fatal) {
                         std::fprintf(stderr, "error %d %s\n", int(reason), qPrintable(text));
                         if (fatal) {
                             done = true;
                             loop.quit();
                         }
                     });
    client->fetch();
    if (!done)
        loop.exec();
    delete client;
    saveGroups(true);
    PopRate rate;
    rate.seconds = clock.nsecsElapsed() / 1e9;
    rate.processorSeconds = processorNow() - processorStart;
    perfControl("disable");
    rate.messages = inbox->messageCount;
    deleteAllAccounts();
    deleteAllGroups();
    return rate;
}

PopRate peerRun(const QString &program, const QStringList &arguments, const QString &home,
                const std::function<int()> &count)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("FETCHMAILHOME"), home);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    const double processorStart = childrenProcessorNow();
    clock.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    PopRate rate;
    rate.seconds = clock.nsecsElapsed() / 1e9;
    rate.processorSeconds = childrenProcessorNow() - processorStart;
    rate.messages = count();
    if (process.exitStatus() != QProcess::NormalExit || (process.exitCode() != 0 && rate.messages == 0))
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), process.readAll().right(2000).constData());
    return rate;
}

int countPrefixedLines(const QString &path, const QByteArray &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    while (!file.atEnd()) {
        if (file.readLine().startsWith(prefix))
            ++n;
    }
    return n;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

PopRate fetchmailRun(const QString &fetchmail, quint16 port, bool tls, const QString &ca)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/fetchmail-XXXXXX"));
    const QString out = dir.filePath(QStringLiteral("out.bsmtp"));
    const QString rc = dir.filePath(QStringLiteral("fetchmailrc"));
    QByteArray text = "set no syslog\nset no bouncemail\npoll localhost port "
        + QByteArray::number(port) + " proto POP3 auth password\n"
        + "  user \"tester\" there with password \"secret\" is \"tester\" here\n"
        + "  options keep fetchall bsmtp \"" + out.toUtf8() + "\"";
    // Plain means plain: without sslproto '' fetchmail switches to STLS on its own.
    if (tls)
        text += " ssl sslcertck sslcertfile \"" + ca.toUtf8() + "\"";
    else
        text += " sslproto ''";
    writeFile(rc, text + '\n');
    return peerRun(fetchmail,
                   {QStringLiteral("-N"), QStringLiteral("-s"), QStringLiteral("-f"), rc,
                    QStringLiteral("-i"), dir.filePath(QStringLiteral("fetchids"))},
                   dir.path(), [&] { return countPrefixedLines(out, "MAIL FROM:"); });
}

// getmail6 (6.18) installs its SIGCHLD handler only after the fork of each delivery: a child
// that ends first leaves the parent waiting out its 180-s time-out, and the run stops there
// ("waiting child pid ... timed out"). This wrapper runs getmail unchanged except that the
// parent waits for the child with waitpid, the same work without the race.
const char getmailWaitWrapper[] = R"(import os, runpy, sys
from getmailcore import baseclasses
from getmailcore.exceptions import getmailOperationError

def _prepare_child(self):
    pass

def _wait_for_child(self, childpid):
    pid, status = os.waitpid(childpid, 0)
    if pid != childpid:
        raise getmailOperationError('got child pid %d, not %d' % (pid, childpid))
    if not os.WIFEXITED(status):
        raise getmailOperationError('child pid %d failed to exit' % pid)
    return os.WEXITSTATUS(status)

baseclasses.ForkingBase._prepare_child = _prepare_child
baseclasses.ForkingBase._wait_for_child = _wait_for_child
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name='__main__')
)";

PopRate getmailRun(const QString &getmail, quint16 port, bool tls, const QString &ca)
{
    // getmail will not deliver to an mbox as root, and with "user = ..." it hands every
    // message to a child under that user, which timed out here on each one. As root the
    // whole of getmail therefore runs as nobody (setpriv), in a directory nobody owns
    // outside the bench's own (which only root may enter), with its own copy of the CA.
    // Its mboxrd delivery forks and fsyncs per message; on a tmpfs the fsync costs nothing,
    // so it does not sync per message, like the other two.
    const passwd *nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0 && !nobody) {
        std::fprintf(stderr, "getmail6: no user nobody to run it as\n");
        return PopRate();
    }
    const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/pop3-bench-getmail-XXXXXX"));
    const QString out = dir.filePath(QStringLiteral("out.mbox"));
    writeFile(out, QByteArray());
    const QString rc = dir.filePath(QStringLiteral("getmailrc"));
    const QString caCopy = dir.filePath(QStringLiteral("ca.pem"));
    QFile::copy(ca, caCopy);
    QByteArray text = "[retriever]\ntype = " + QByteArray(tls ? "SimplePOP3SSLRetriever" : "SimplePOP3Retriever")
        + "\nserver = localhost\nport = " + QByteArray::number(port)
        + "\nusername = tester\npassword = secret\n";
    if (tls)
        text += "ca_certs = " + caCopy.toUtf8() + "\n";
    text += "\n[destination]\ntype = Mboxrd\npath = " + out.toUtf8() + "\n";
    text += "\n[options]\nread_all = true\ndelete = false\nverbose = 0\n";
    writeFile(rc, text);
    const QString wrapper = dir.filePath(QStringLiteral("getmail-waitpid.py"));
    writeFile(wrapper, getmailWaitWrapper);
    QString program = QStringLiteral("/usr/bin/python3");
    QStringList arguments = {wrapper, getmail, QStringLiteral("--rcfile"), rc,
                             QStringLiteral("--getmaildir"), dir.path()};
    if (nobody) {
        for (const QString &path : {dir.path(), out, rc, caCopy, wrapper}) {
            if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                std::fprintf(stderr, "getmail6: cannot hand %s to nobody\n", qPrintable(path));
                return PopRate();
            }
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            std::fprintf(stderr, "getmail6: setpriv missing, cannot run it as nobody\n");
            return PopRate();
        }
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                QStringLiteral("--clear-groups"), program}
            + arguments;
        program = setpriv;
    }
    return peerRun(program, arguments, dir.path(), [&] { return countPrefixedLines(out, "From "); });
}

void printRate(const char *name, const PopRate &rate)
{
    std::printf("  %-24s %6d messages %8.2f s %9.1f msg/s %8.1f us/msg", name, rate.messages,
                rate.seconds, rate.perSecond(),
                rate.messages > 0 ? rate.seconds * 1e6 / rate.messages : 0.0);
    if (rate.processorSeconds > 0)
        std::printf("  (processor %.2f s, server %.2f s)", rate.processorSeconds,
                    rate.serverProcessorSeconds);
    std::printf("\n");
    std::fflush(stdout);
}

// A fresh server (its own home: dovecot keeps index and uidlist files there) holding the
// seeded mailbox.
std::unique_ptr<DovecotServer> seededServer(const QString &material, int count)
{
    auto server = std::make_unique<DovecotServer>(material + QStringLiteral("/good.pem"),
                                                  material + QStringLiteral("/good.key"));
    server->addUser(QStringLiteral("tester"), QStringLiteral("secret"));
    for (int i = 0; i < count; ++i)
        server->deliver(QStringLiteral("tester"), popBenchMessage(i));
    if (!server->start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server->log()));
        return nullptr;
    }
    return server;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts;
    for (const QString &n : QString::fromLocal8Bit(argc > 1 ? argv[1] : "1000,3000,10000")
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        counts << n.toInt();
    const QString material = QFileInfo(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                                : QStringLiteral("tls-material"))
                                 .absoluteFilePath();
    const QString ca = material + QStringLiteral("/ca.pem");
    TestEnvironment environment;
    createConfigDirectories();
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(ca));
    installExtraTrustFromEnvironment();
    installTransferHooks();
    // What a message asks of the subsystems above it, answered as the program answers.
    installBenchPorts();
    registerMailClients();
    // The accounts' ports as the transfer tests have them: the real client base, status
    // window and POP3 client, nothing above the transfers.
    TransferTestPorts ports;
    ports.addPop();

    // Narrowing by environment, for profiling and for one locked row at a time (see
    // run-pop3-bench.sh): POP3_BENCH_TRANSPORTS=plain,tls, POP3_BENCH_FLUSH=off,on,
    // POP3_BENCH_PEERS=fetchmail,getmail or none.
    const auto chosen = [](const char *variable, const QByteArray &choice) {
        const QByteArray value = qgetenv(variable);
        return value.isEmpty() || value.split(',').contains(choice);
    };
    QList<bool> tlsChoices;
    for (const bool tls : {false, true}) {
        if (chosen("POP3_BENCH_TRANSPORTS", tls ? "tls" : "plain"))
            tlsChoices << tls;
    }
    QList<bool> flushChoices;
    for (const bool flush : {false, true}) {
        if (chosen("POP3_BENCH_FLUSH", flush ? "on" : "off"))
            flushChoices << flush;
    }
    const QString fetchmail = chosen("POP3_BENCH_PEERS", "fetchmail")
        ? QStandardPaths::findExecutable(QStringLiteral("fetchmail")) : QString();
    const QString getmail = chosen("POP3_BENCH_PEERS", "getmail")
        ? QStandardPaths::findExecutable(QStringLiteral("getmail")) : QString();
    // Time per message (FlushMail off) of earlier rows, also of earlier runs of this
    // program when POP3_BENCH_RESULTS names a file: "tls count seconds-per-message".
    const QString resultsPath = QString::fromLocal8Bit(qgetenv("POP3_BENCH_RESULTS"));
    QMap<bool, QPair<int, double>> firstPerMessage;
    if (!resultsPath.isEmpty()) {
        QFile results(resultsPath);
        if (results.open(QIODevice::ReadOnly)) {
            while (!results.atEnd()) {
                const QList<QByteArray> fields = results.readLine().simplified().split(' ');
                if (fields.size() == 3 && !firstPerMessage.contains(fields[0] == "1"))
                    firstPerMessage.insert(fields[0] == "1", {fields[1].toInt(), fields[2].toDouble()});
            }
        }
    }
    for (const int count : counts) {
        for (const bool tls : tlsChoices) {
            std::printf("%d messages, %s\n", count, tls ? "TLS" : "plain");
            std::fflush(stdout);
            PopRate ours[2];
            // One run against a fresh server, which is stopped after it so that its
            // processor time can be read.
            const auto measured = [&](bool peer, const std::function<PopRate(quint16 port)> &run) {
                auto server = seededServer(material, count);
                if (!server)
                    return PopRate();
                const double serverStart = childrenProcessorNow();
                PopRate rate = run(tls ? server->pop3sPort : server->pop3Port);
                server.reset();
                // A peer is a child as well: its own time is not the server's.
                rate.serverProcessorSeconds =
                    childrenProcessorNow() - serverStart - (peer ? rate.processorSeconds : 0.0);
                return rate;
            };
            for (const bool flush : flushChoices) {
                ours[flush] = measured(false, [&](quint16 port) { return sorvelleRun(port, tls, flush); });
                printRate(flush ? "sorvelle FlushMail on" : "sorvelle FlushMail off", ours[flush]);
            }
            double best = 0;
            if (!fetchmail.isEmpty()) {
                const PopRate rate =
                    measured(true, [&](quint16 port) { return fetchmailRun(fetchmail, port, tls, ca); });
                printRate("fetchmail (BSMTP)", rate);
                best = std::max(best, rate.perSecond());
            }
            if (!getmail.isEmpty()) {
                const PopRate rate =
                    measured(true, [&](quint16 port) { return getmailRun(getmail, port, tls, ca); });
                printRate("getmail6 (mboxrd)", rate);
                best = std::max(best, rate.perSecond());
            }
            // Each of Sorvelle's rows against the peer of this run: FlushMail on is the default.
            for (const bool flush : flushChoices) {
                if (best > 0 && ours[flush].messages > 0)
                    std::printf("  ratio sorvelle (FlushMail %s) / faster peer %.2f\n",
                                flush ? "on" : "off", ours[flush].perSecond() / best);
            }
            if (ours[0].messages == 0)
                continue;
            const double perMessage = ours[0].seconds / ours[0].messages;
            if (!firstPerMessage.contains(tls)) {
                firstPerMessage.insert(tls, {count, perMessage});
            } else if (firstPerMessage.value(tls).second > 0) {
                std::printf("  time per message against %d messages %.2f (target <= 1.10)\n",
                            firstPerMessage.value(tls).first,
                            perMessage / firstPerMessage.value(tls).second);
            }
            if (!resultsPath.isEmpty()) {
                QFile results(resultsPath);
                if (results.open(QIODevice::Append))
                    results.write(QByteArray(tls ? "1 " : "0 ") + QByteArray::number(count) + ' '
                                  + QByteArray::number(perMessage, 'g', 9) + '\n');
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
