// News fetch speed: N complete articles (seeded, mixed sizes) in one group of a private INN
// server, fetched over plain loopback, anonymously, into fresh stores by Sorvelle (one
// connection, default settings; FlushNews off and on) and by slrnpull when it is installed,
// side by side on the same server and filesystem. Each Sorvelle run is a child process of
// its own, so every store starts empty.
//
//   nntp_bench [articles=10000]
#include "benchports.h"
#include "fetchbench.h"
#include "innserver.h"
#include "testenvironment.h"
#include "../tests/transfer/transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsforstore.h"
#include "accounts/accountsregistration.h"
#include "accounts/transferscheduling.h"
#include "compose/identityhooks.h"
#include "filters/filtersregistration.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/storemessagegroups.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/nntpregistration.h"
#include "transfer/transferregistration.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>

namespace {

const QString benchGroup = QStringLiteral("bench.group");

qint64 treeBytes(const QString &path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// The news account of a fresh store, online, with the bench group subscribed.
Account *benchAccount(quint16 port)
{
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Config::setBool(ConfigKey::SilentTransferErrors, true);
    // What a message asks of the subsystems above it, answered as the program answers.
    installBenchPorts();
    installTransferHooks();
    registerNntpClient();
    // The accounts' ports as the transfer tests have them: the real client base, status
    // window and news client, nothing above the transfers.
    transferTestPorts().emplace();
    transferTestPorts()->addNews();
    auto *account = new Account(QStringLiteral("Bench"), AccountType::News, QStringLiteral("127.0.0.1"),
                                port, QString(), QString(), benchLogFlag(), 0, 0, 0, 0, 0, 0, 0, 0,
                                QString(), QString(), 0, 0, 0, 0);
    new Group(benchGroup, GroupType::Newsgroup);
    saveGroups(true);
    return account;
}

// The child: one fetch into a fresh store; prints "seconds bytesWritten".
int fetchOnce(quint16 port, int articles, bool flush)
{
    TestEnvironment environment;
    Config::resetToDefaults();
    if (!createConfigDirectories() || !loadGroups())
        return 2;
    Config::setBool(ConfigKey::FlushNews, flush);
    Config::setInt(ConfigKey::NewNewsgroupArticles, articles);
    Account *account = benchAccount(port);
    const qint64 before = treeBytes(configDirectory());
    QElapsedTimer timer;
    timer.start();
    transferAndWait(account);
    const double seconds = timer.nsecsElapsed() / 1e9;
    Group *group = findGroup(benchGroup, GroupType::Newsgroup);
    const int stored = group ? int(group->messageNumbers(nullptr).size()) : 0;
    saveGroups(true);
    std::printf("%.6f %lld %d\n", seconds, static_cast<long long>(treeBytes(configDirectory()) - before),
                stored);
    return stored == articles ? 0 : 3;
}

// The child for the large group's behaviour: a new subscription with the default settings,
// then a second transfer; prints "first second" (articles stored after each).
int subscribeTwice(quint16 port)
{
    TestEnvironment environment;
    Config::resetToDefaults();
    if (!createConfigDirectories() || !loadGroups())
        return 2;
    Account *account = benchAccount(port);
    int counts[2] = {0, 0};
    for (int &count : counts) {
        transferAndWait(account);
        Group *group = findGroup(benchGroup, GroupType::Newsgroup);
        count = group ? int(group->messageNumbers(nullptr).size()) : 0;
    }
    std::printf("%d %d\n", counts[0], counts[1]);
    return 0;
}

struct Run
{
    double seconds = 0;
    qint64 written = 0;
    int stored = 0;
    bool ok = false;
};

Run runChild(const QString &self, quint16 port, int articles, bool flush)
{
    QProcess child;
    child.start(self, {QStringLiteral("--fetch"), QString::number(port), QString::number(articles),
                       flush ? QStringLiteral("1") : QStringLiteral("0")});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    Run run;
    if (fields.size() == 3) {
        run.seconds = fields.at(0).toDouble();
        run.written = fields.at(1).toLongLong();
        run.stored = fields.at(2).toInt();
        run.ok = child.exitCode() == 0;
    }
    return run;
}

Run runSlrnpull(quint16 port, int articles)
{
    Run run;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("slrnpull"));
    if (program.isEmpty())
        return run;
    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/news"));
    QFile conf(root.path() + QStringLiteral("/slrnpull.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return run;
    conf.write("default " + QByteArray::number(articles) + " 0 0\n" + benchGroup.toLatin1() + ' '
               + QByteArray::number(articles) + " 0 0\n");
    conf.close();
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(program, {QStringLiteral("-d"), root.path(), QStringLiteral("-h"),
                          QStringLiteral("127.0.0.1:%1").arg(port)});
    child.waitForFinished(-1);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.written = treeBytes(root.path());
    run.stored = articles;
    run.ok = child.exitCode() == 0;
    return run;
}

void report(const char *name, const Run &run, int articles, qint64 articleBytes)
{
    if (!run.ok) {
        std::printf("%-22s failed (stored %d)\n", name, run.stored);
        return;
    }
    std::printf("%-22s %9.0f articles/s %8.2f MB/s %9.0f bytes written/article\n", name,
                articles / run.seconds, articleBytes / run.seconds / 1e6,
                double(run.written) / articles);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--subscribe"))
        return subscribeTwice(quint16(args.at(2).toUInt()));
    if (args.size() == 5 && args.at(1) == QLatin1String("--fetch"))
        return fetchOnce(quint16(args.at(2).toUInt()), args.at(3).toInt(), args.at(4) == QLatin1String("1"));

    const int articles = args.size() > 1 ? args.at(1).toInt() : 10000;
    InnServer server;
    server.addGroup(benchGroup, QStringLiteral("Benchmark group"));
    if (!server.start()) {
        std::fprintf(stderr, "INN did not start:\n%s\n", qPrintable(server.log()));
        return 1;
    }
    QRandomGenerator random(20261215);
    QList<QByteArray> batch;
    qint64 articleBytes = 0;
    for (int i = 1; i <= articles; ++i) {
        // Mostly short text, some long, a few large binaries' worth.
        const int pick = int(random.bounded(100));
        const int size = pick < 70 ? 300 + int(random.bounded(2000))
            : pick < 95 ? 3000 + int(random.bounded(20000)) : 50000 + int(random.bounded(200000));
        QByteArray body;
        body.reserve(size + size / 70);
        while (body.size() < size) {
            QByteArray line(int(random.bounded(20, 76)), 'x');
            for (char &c : line)
                c = char('a' + random.bounded(26));
            body += line + '\n';
        }
        batch << InnServer::makeArticle(benchGroup, QStringLiteral("<bench%1@bench.test>").arg(i),
                                        QStringLiteral("Bench %1").arg(i), body);
        articleBytes += batch.last().size();
        if (qEnvironmentVariableIsSet("NNTP_BENCH_DUMP") && i == qEnvironmentVariableIntValue("NNTP_BENCH_DUMP")) {
            QFile dump(QStringLiteral("/tmp/i20inn/article.txt"));
            dump.open(QIODevice::WriteOnly);
            dump.write(batch.last());
        }
        if (batch.size() == 500 || i == articles) {
            if (!server.feedArticles(batch)) {
                server.stop();
                std::fprintf(stderr, "feeding failed:\n%s\n", qPrintable(server.log()));
                return 1;
            }
            batch.clear();
        }
    }
    std::printf("%d articles, %.1f MB, fetched from INN on 127.0.0.1:%u\n", articles,
                articleBytes / 1e6, server.port());
    std::fflush(stdout);
    // "hold": the server stays up for runs by hand (a profiler on "--fetch port N 0")
    // until a line arrives on standard input.
    if (args.size() > 2 && args.at(2) == QLatin1String("hold")) {
        char line[8];
        if (!std::fgets(line, sizeof line, stdin))
            line[0] = 0;
        server.stop();
        return 0;
    }

    {
        // The large group with the default settings: the newest 101 (the last number and the
        // default 100 before it), then nothing new.
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--subscribe"), QString::number(server.port())});
        child.waitForFinished(-1);
        std::printf("new subscription, then a second transfer: %s articles stored (expected 101 101)\n",
                    child.readAllStandardOutput().trimmed().replace(' ', " and ").constData());
    }
    const Run plain = runChild(app.applicationFilePath(), server.port(), articles, false);
    const Run flushed = runChild(app.applicationFilePath(), server.port(), articles, true);
    const Run slrn = runSlrnpull(server.port(), articles);
    report("Sorvelle", plain, articles, articleBytes);
    report("Sorvelle FlushNews", flushed, articles, articleBytes);
    if (QStandardPaths::findExecutable(QStringLiteral("slrnpull")).isEmpty()) {
        std::printf("slrnpull is not installed: no ratio\n");
    } else {
        report("slrnpull", slrn, articles, articleBytes);
        if (plain.ok && slrn.ok)
            std::printf("ratio Sorvelle/slrnpull (articles/s): %.2f\n", slrn.seconds / plain.seconds);
    }
    return 0;
}
