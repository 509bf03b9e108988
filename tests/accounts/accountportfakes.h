#pragma once

#include "installedport.h"

#include "accounts/account.h"
#include "accounts/accountports.h"

#include <QHash>
#include <QList>
#include <QStringList>

// Every port the accounts ask, answered by one fake for the life of this object. Out of the
// box it answers as a program without those subsystems would: no client is idle or failed
// at its connection, no status window, no main window and no quitting, no wizard, no client
// is made or started, no identities. What was asked is kept for the test to read.
class FakeAccountPorts final : public TransferClientControl,
                               public TransferStatusRows,
                               public AccountsShell,
                               public AccountCreation,
                               public ImapClients,
                               public NewsClients,
                               public PopClients,
                               public AccountIdentities,
                               public MessageArchive
{
public:
    struct GroupListing
    {
        Account *account = nullptr;
        QString file;
        qint64 since = 0;
    };

    // The wizard's runs by account type; with wizardMakesAccount each makes an account
    // named "Made" of its type.
    QList<AccountType> wizardRuns;
    bool wizardMakesAccount = false;
    // The news group listings asked for, each started when listingsStart holds.
    QList<GroupListing> listings;
    bool listingsStart = false;
    // The news sessions made, each newsSession.
    int newsSessionsMade = 0;
    Fetcher *newsSession = nullptr;
    QHash<qint32, Identity *> identities;
    QStringList archivePages;

    FakeAccountPorts()
        : controlPort(transferClientControl(), *this)
        , rowsPort(transferStatusRows(), *this)
        , shellPort(accountsShell(), *this)
        , creationPort(accountCreation(), *this)
        , imapPort(imapClients(), *this)
        , newsPort(newsClients(), *this)
        , popPort(popClients(), *this)
        , identitiesPort(accountIdentities(), *this)
        , archivePort(messageArchive(), *this)
    {
    }

    bool isIdle(Fetcher *) override { return false; }
    void quit(Fetcher *) override {}
    void release(Fetcher *, Account *) override {}
    bool failedAtConnectionSetup(Fetcher *) override { return false; }

    FetcherStatus *addAccountStatus(Account *, const QString &) override { return nullptr; }
    void deleteStatus(FetcherStatus *) override {}

    QWidget *mainWindow() override { return nullptr; }
    bool appClosing() override { return false; }

    Account *runAccountWizard(AccountType type, QWidget *) override
    {
        wizardRuns << type;
        if (!wizardMakesAccount)
            return nullptr;
        return new Account(QStringLiteral("Made"), type, QStringLiteral("h"), 0, QString(),
                           QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0,
                           0);
    }

    Fetcher *makeSession(Account *) override { return nullptr; }
    void selectGroup(Fetcher *, Group *, bool) override {}
    bool checkFolder(Fetcher *, const QString &) override { return false; }
    bool listFolders(Account *, const QString &) override { return false; }
    Fetcher *fetcherUsingGroup(Group *) override { return nullptr; }

    bool startGroupList(Account *account, const QString &file, qint64 since) override
    {
        listings.append(GroupListing{account, file, since});
        return listingsStart;
    }
    Fetcher *newSession(Account *) override
    {
        ++newsSessionsMade;
        return newsSession;
    }

    Identity *identityById(qint32 id) override { return identities.value(id); }
    qint32 identityId(const Identity *identity) override
    {
        return identities.key(const_cast<Identity *>(identity));
    }

    void openArchivePage(const QString &messageId) override { archivePages << messageId; }

private:
    InstalledPort<TransferClientControl> controlPort;
    InstalledPort<TransferStatusRows> rowsPort;
    InstalledPort<AccountsShell> shellPort;
    InstalledPort<AccountCreation> creationPort;
    InstalledPort<ImapClients> imapPort;
    InstalledPort<NewsClients> newsPort;
    InstalledPort<PopClients> popPort;
    InstalledPort<AccountIdentities> identitiesPort;
    InstalledPort<MessageArchive> archivePort;
};
