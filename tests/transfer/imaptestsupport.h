/*
 * Builds and tears down the state an IMAP client test runs in, drives one fetch to its end, and
 * gives the test a second, hand-driven connection to the same server. The environment is set up
 * once; the store is then reset before a test and cleared after it. Accounts carry logging so that
 * the dialogue can be read back. A fetch reports through signals into a plain result record while
 * a polling loop turns events, whereas the raw session blocks on its own socket and needs no event
 * loop.
 */
#pragma once

// Shared by the IMAP client tests: a hermetic store with the IMAP client's hooks, accounts
// pointing at a server on 127.0.0.1, a raw IMAP session for changes made by "another
// client", and running one client until it completes or fails.
#include "messagerecorder.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "serverprocess.h"
#include "testenvironment.h"
#include "transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsregistration.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/imapfetcher.h"
#include "transfer/imapregistration.h"
#include "transfer/transferregistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace imaptest {

// QVERIFY leaves only this function, with a plain return, so the function has to stay void. The
// caller owns both objects and must keep them for as long as the tests run.
inline void startProcess(std::unique_ptr<TestEnvironment> &environment,
                         std::unique_ptr<MessageRecorder> &messages)
{
    qputenv("TZ", "UTC");
    // tzset makes the C library take up the TZ value just set, so local times come out as UTC on
    // every machine.
    tzset();
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    QVERIFY2(transferfixture::ensureTlsMaterial(), "the test certificates could not be made");
    // Must be set before installExtraTrustFromEnvironment, and after ensureTlsMaterial has made
    // sure of the certificates.
    qputenv("SORVELLE_EXTRA_CA_FILE",
            QFile::encodeName(transferfixture::tlsMaterial() + QStringLiteral("/ca.pem")));
    QVERIFY(installExtraTrustFromEnvironment());
}

inline void resetStore()
{
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    installTransferHooks();
    installMessagePortFakes();
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    registerImapClients();
    // emplace builds a fresh set of ports, which has to exist before addImap can be called on it.
    transferTestPorts().emplace();
    transferTestPorts()->addImap();
    IMAPFetcher::setTimeoutsForTesting(10000, 15000);
}

inline void clearStore()
{
    // Runs the deletions that objects asked for with deleteLater while the accounts and groups
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Each test starts with fresh account files and logs.
    for (Account *account : accountStore().accounts()) {
        // A kept connection belongs to its account's lifetime, not to the test.
        delete account->keptConnection;
        // Cleared so that deleting the account below does not meet a dangling pointer.
        account->keptConnection = nullptr;
        account->closeLog();
        QDir(account->directoryPath()).removeRecursively();
    }
    // Comes after the loop, which still needs each account for its log and directory path.
    deleteAllAccounts();
    indexDropAllSlotsForTesting();
    deleteAllGroups();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    transferTestPorts().reset();
}

// Logging is added to whatever flags are passed, so accountLog has something to read. Two accounts
// made with the defaults share the name "Mail" and id 1.
inline Account *imapAccount(AccountType type, quint16 port, quint32 flags = 0,
                            const QString &user = QStringLiteral("tester"),
                            const QString &password = QStringLiteral("secret"), int id = 1)
{
    return new Account(QStringLiteral("Mail"), type, QStringLiteral("localhost"), port, user,
                       password, flags | AccountFlag::Logging, 0, 0, 0, 0, 0, 0, 0, 0, QString(),
                       QString(), 0, 0, 0, id);
}

// Closes the log before reading it and opens it again, so the client can go on logging. A file
// that cannot be opened gives an empty array.
inline QByteArray accountLog(Account *account)
{
    account->closeLog();
    QFile file(account->logPath());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    account->openLog();
    return bytes;
}

// What one client reported.
struct Outcome
{
    bool completed = false;
    bool more = false;
    QList<QPair<int, QString>> errors;
};

// Connects the client's completion and error signals to the outcome.
inline void watch(IMAPFetcher *client, Outcome &outcome)
{
    // The lambda holds a reference, so the outcome must outlive the client or at least its last
    // signal.
    QObject::connect(client, &IMAPFetcher::fetchComplete, client,
                     [&outcome](Fetcher *, bool more) {
                         outcome.completed = true;
                         outcome.more = more;
                     });
    QObject::connect(client, &IMAPFetcher::fetchError, client,
                     [&outcome](Fetcher *, AccountFetchReason reason, const QString &text, bool) {
                         outcome.errors << qMakePair(int(reason), text);
                     });
}

// Runs the event loop until the predicate holds or the time is up.
template <typename Predicate> bool waitFor(Predicate done, int ms = 20000)
{
    // The predicate is tested before the clock, so a condition that already holds succeeds even
    // with ms at 0.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deferred deletions alone when no event loop is running, so they are
        // sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// One offline fetch into target by a fresh client.
inline Outcome runOfflineFetch(Account *account, Group *target)
{
    Outcome outcome;
    auto *client = new IMAPFetcher(account, target);
    watch(client, outcome);
    client->fetch();
    // The first error ends the wait too. After a timeout the outcome has completed false and no
    // errors, which is how a caller recognises one.
    waitFor([&] { return outcome.completed || !outcome.errors.isEmpty(); });
    // Deleting the client drops its connections before the outcome they refer to goes out of
    // scope.
    delete client;
    return outcome;
}

// A plain IMAP session of "another client", logged in.
class RawImap
{
public:
    bool open(quint16 port, const QByteArray &user = "tester", const QByteArray &password = "secret")
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        // The readLine here consumes the server's greeting, which would otherwise head the reply
        // to LOGIN.
        if (!socket.waitForConnected(5000) || readLine().isEmpty())
            return false;
        return command("LOGIN \"" + user + "\" \"" + password + "\"").last().contains(" OK");
    }
    // The untagged lines and the tagged reply.
    QList<QByteArray> command(const QByteArray &line)
    {
        const QByteArray tag = "r" + QByteArray::number(++counter);
        socket.write(tag + ' ' + line + "\r\n");
        QList<QByteArray> lines;
        for (;;) {
            const QByteArray reply = readLine();
            // Empty means that no full line came in time; the list then ends without a tagged
            // reply.
            if (reply.isEmpty())
                break;
            lines << reply;
            // The space keeps tag "r1" from matching a reply tagged "r10".
            if (reply.startsWith(tag + ' '))
                break;
        }
        return lines;
    }
    // APPEND with the message as a synchronising literal.
    bool append(const QByteArray &folder, const QByteArray &flags, const QByteArray &message)
    {
        const QByteArray tag = "r" + QByteArray::number(++counter);
        // The braces announce the literal's exact byte count: a 12-byte message sends "{12}".
        socket.write(tag + " APPEND " + folder + " (" + flags + ") {"
                     + QByteArray::number(message.size()) + "}\r\n");
        // The server must invite the literal with "+" before the message may be sent; any other
        // line counts as a refusal.
        if (!readLine().startsWith('+'))
            return false;
        // The extra CR LF ends the APPEND command and is not part of the announced size.
        socket.write(message + "\r\n");
        for (;;) {
            const QByteArray reply = readLine();
            if (reply.isEmpty())
                return false;
            if (reply.startsWith(tag + ' '))
                return reply.contains(" OK");
        }
    }
    bool ok(const QByteArray &line)
    {
        const QList<QByteArray> lines = command(line);
        return !lines.isEmpty() && lines.last().contains(" OK");
    }
    // Returns the line with its line end, so a blank line is still not empty and an empty result
    // means only failure. The 5000 ms apply to each wait for data, not to the whole line.
    QByteArray readLine()
    {
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(5000))
                return QByteArray();
        }
        return socket.readLine();
    }

private:
    QTcpSocket socket;
    // Shared by command and append, so no tag is used twice in a session.
    int counter = 0;
};

inline QByteArray seededMessage(int i, int bodyLines = 3)
{
    QByteArray raw = "From: Ann <ann@example.org>\r\nTo: tester@example.org\r\nSubject: Message "
        + QByteArray::number(i) + "\r\nMessage-ID: <m" + QByteArray::number(i)
        + "@example.org>\r\nDate: Tue, 14 Dec 2010 05:15:28 +0000\r\n\r\n";
    for (int line = 0; line < bodyLines; ++line)
        raw += "Body line " + QByteArray::number(line) + " of message " + QByteArray::number(i)
            + "\r\n";
    return raw;
}

} // namespace imaptest
