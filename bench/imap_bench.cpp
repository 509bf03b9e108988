// Offline IMAP fetch rate: N seeded messages in a loopback dovecot INBOX over STARTTLS,
// fetched by Sorvelle (50 per connection, restarts included) into a fresh store, and by
// mbsync (when installed) into a fresh maildir on the same filesystem; FlushMail on is
// compared with mbsync's default FSync, off with "FSync no". Prints messages/s, bytes
// written and the ratio. Run by hand (see README).
#include "dovecotserver.h"
#include "testenvironment.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsregistration.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/groupindex.h"
#include "store/grouptypes.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/imapfetcher.h"
#include "transfer/imapregistration.h"
#include "transfer/transferregistration.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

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

QByteArray benchMessage(int i)
{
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
};

Rate sorvelleRun(DovecotServer &server, int count, bool flush)
{
    Config::setBool(ConfigKey::FlushMail, flush);
    QDir(configDirectory() + QStringLiteral("/Groups")).removeRecursively();
    createConfigDirectories();
    auto *account = new Account(QStringLiteral("Bench"), AccountOfflineIMAP,
                                QStringLiteral("localhost"), server.imapPort,
                                QStringLiteral("tester"), QStringLiteral("secret"),
                                AccountFlag::UseTLS, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(),
                                0, 0, 0, 1);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    int connections = 0;
    while (more) {
        ++connections;
        bool done = false;
        more = false;
        auto *client = new IMAPFetcher(account, inbox);
        QObject::connect(client, &IMAPFetcher::fetchComplete, client, [&](Fetcher *, bool m) {
            more = m;
            done = true;
        });
        QObject::connect(client, &IMAPFetcher::fetchError, client,
                         [&](Fetcher *, AccountFetchReason reason, const QString &text, bool) {
                             std::fprintf(stderr, "error %d %s\n", int(reason), qPrintable(text));
                             done = true;
                         });
        client->fetch();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        delete client;
    }
    saveGroups(true);
    Rate rate;
    rate.seconds = clock.nsecsElapsed() / 1e9;
    rate.messages = inbox->messageCount;
    rate.bytes = bytesUnder(inbox->directory());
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
    {
        bool done = false;
        auto *client = new IMAPFetcher(account, inbox);
        QObject::connect(client, &IMAPFetcher::fetchComplete, client, [&](Fetcher *, bool) { done = true; });
        QObject::connect(client, &IMAPFetcher::fetchError, client,
                         [&](Fetcher *, AccountFetchReason, const QString &, bool) { done = true; });
        client->fetch();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        delete client;
    }
    std::printf("%d connections; %d of %d stored equal to the server's copy less CRs; last UID %d; "
                "a second transfer stored %d\n",
                connections, same, count, account->lastUid, inbox->messageCount - before);
    deleteAllAccounts();
    deleteAllGroups();
    if (rate.messages != count)
        std::fprintf(stderr, "stored %d of %d\n", rate.messages, count);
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
    installAccountStoreHooks();
    registerImapClients();

    const QString mbsync = QStandardPaths::findExecutable(QStringLiteral("mbsync"));
    for (const bool flush : {false, true}) {
        // A fresh home per run: dovecot keeps its index and uidlist there.
        DovecotServer server(material + QStringLiteral("/good.pem"), material + QStringLiteral("/good.key"));
        server.addUser(QStringLiteral("tester"), QStringLiteral("secret"));
        for (int i = 0; i < count; ++i)
            server.deliver(QStringLiteral("tester"), benchMessage(i));
        if (!server.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(server.log()));
            return 1;
        }
        const Rate ours = sorvelleRun(server, count, flush);
        print(flush ? "sorvelle FlushMail on" : "sorvelle FlushMail off", ours);
        if (mbsync.isEmpty()) {
            std::printf("mbsync not installed (Debian isync): no ratio\n");
            continue;
        }
        const Rate theirs = mbsyncRun(server, mbsync, material + QStringLiteral("/ca.pem"), flush);
        print(flush ? "mbsync FSync default" : "mbsync FSync no", theirs);
        const double ratio = (ours.messages / ours.seconds) / (theirs.messages / theirs.seconds);
        std::printf("ratio sorvelle/mbsync %.2f (target >= 1.0)\n", ratio);
    }
    return 0;
}
