#pragma once

// Shared by the POP3 and SMTP client tests: a hermetic store with its special folders,
// accounts pointing at a local server and the runs of one client until it reports.
#include "messagerecorder.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "serverprocess.h"
#include "testenvironment.h"
#include "transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsregistration.h"
#include "accounts/transferclients.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/fetchercontrol.h"
#include "transfer/mailclientregistration.h"
#include "transfer/transferregistration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace mailfixture {

inline bool startStore(std::unique_ptr<TestEnvironment> &environment,
                       std::unique_ptr<MessageRecorder> &messages)
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    if (!transferfixture::ensureTlsMaterial())
        return false;
    qputenv("SORVELLE_EXTRA_CA_FILE",
            QFile::encodeName(transferfixture::tlsMaterial() + QStringLiteral("/ca.pem")));
    return installExtraTrustFromEnvironment() && createConfigDirectories();
}

// Before each test: defaults, online, the special folders and the clients' hooks.
inline bool resetStore()
{
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    installTransferHooks();
    installMessagePortFakes();
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    registerMailClients();
    transferTestPorts().emplace();
    transferTestPorts()->addPop();
    return ensureSpecialGroups();
}

inline void clearStore()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (Account *account : accountStore().accounts())
        account->deleteFiles(false);
    deleteAllAccounts();
    deleteAllGroups();
    clearTransferClientsForTesting();
    FetcherControl::destroyInstance();
    transferTestPorts().reset();
}

inline Account *mailAccount(AccountType type, quint16 port, quint32 flags,
                            const QString &user = QStringLiteral("tester"),
                            const QString &password = QStringLiteral("secret"), qint32 id = 1)
{
    return new Account(QStringLiteral("Box%1").arg(id), type, QStringLiteral("localhost"), port,
                       user, password, (qEnvironmentVariableIsSet("NOLOG") ? 0u : quint32(AccountFlag::Logging)) | flags, 0, 0, 0, 0, 0, 0, 0, 0,
                       QString(), QString(), 0, 0, 0, id);
}

inline QByteArray accountLog(Account *account)
{
    account->closeLog();
    QFile file(account->logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one client reported.
struct ClientReport
{
    struct Error
    {
        int reason;
        QString text;
        bool fatal;
    };
    QList<Error> errors;
    bool complete = false;
    bool ended() const { return complete || (!errors.isEmpty() && errors.last().fatal); }
    int fatalReason() const { return !errors.isEmpty() && errors.last().fatal ? errors.last().reason : 0; }
};

// Runs the event loop until done() holds or the time is up; unlike QTest::qWaitFor it does
// not sleep between events, so a dialogue of thousands of commands runs at full speed.
template <typename Done>
bool runUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

} // namespace mailfixture
