#pragma once

// Shared by the account window tests: a temporary configuration with the special folders,
// the windows registered as the program registers them, scripted prompts, accounts made to
// order, and the hand that answers a modal window once it is up.
#include "installedport.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "../accounts/accountportfakes.h"
#include "scriptedprompts.h"
#include "testenvironment.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountports.h"
#include "accounts/accountsregistration.h"
#include "calendar/calendarregistration.h"
#include "compose/templatesregistration.h"
#include "contacts/contactsregistration.h"
#include "accountwindows/accountwindowsregistration.h"
#include "compose/identity.h"
#include "compose/identityhooks.h"
#include "message/messagefileports.h"
#include "compose/identitiesstore_p.h"
#include "filters/filter.h"
#include "folders/folderports.h"
#include "folders/folderregistration.h"
#include "message/messageports.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/fieldports.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "message/pgpports.h"
#include "transfer/transferports.h"

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace accountwindowstest {

struct Process
{
    std::unique_ptr<TestEnvironment> environment;
};

inline Process &process()
{
    static Process p;
    return p;
}

// In initTestCase: a temporary home, the images, default settings and the registrations.
inline bool startTestProcess()
{
    process().environment = std::make_unique<TestEnvironment>();
    if (!createConfigDirectories() || !initImages())
        return false;
    Config::resetToDefaults();
    installMessagePortFakes();
    identityChoices().install(identitiesForFields());
    storeIdentities().install(identitiesForStore());
    ownIdentities().install(ownIdentitiesForMessages());
    pgpIdentities().install(identitiesForPGP());
    messageIdentities().install(identitiesForMessages());
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    // The accounts' ports: the program's wizard and identities (the editor's and the wizard's
    // identity choice reaches the account through them), fakes for the clients, the status
    // window and the main window, which these tests run without.
    static FakeAccountPorts ports;
    accountCreation().install(accountWizardForAccounts());
    accountIdentities().install(identitiesForAccounts());
    // A double-click in "Transfer Errors" opens the editor.
    accountEditors().install(accountEditorsForTransfer());
    // New accounts' rows in the folder trees, as the program has them.
    registerFolderAccountRows();
    registerAccountWindows();
    // The folder tree's account rows open the editor, as in the program.
    static InstalledPort<AccountEditing> editors(accountEditing(), accountEditorsForFolders());
    // The field widgets ask the program's own answers, accounts included.
    templateChoices().install(templatesForFields());
    accountChoices().install(accountsForFields());
    addressChoices().install(addressBookForFields());
    dateChoices().install(datePickerForFields());
    return ensureSpecialGroups();
}

// No accounts, identities or filters; settings back to their defaults.
inline void cleanSlate()
{
    // A window deleted first may take child windows with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(window))
            windows << window;
    }
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    deleteAllFilters();
    for (Account *account : AccountPtrList(accountStore().accounts()))
        account->deleteFiles(false);
    deleteAllAccounts();
    accountStore().setLastId(0);
    while (!identities().list.isEmpty())
        delete identities().list.last();
    identities().primary = nullptr;
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, false);
}

// An account with the fields that matter to the windows; id 0 takes the next id.
inline Account *makeAccount(const QString &name, AccountType type, const QString &host = QString(),
                            quint32 flags = 0, qint32 port = 0, const QString &user = QString(),
                            const QString &password = QString(), qint32 id = 0)
{
    return new Account(name, type, host, port, user, password, flags, 0, 0, 0, 0, 0, 0, 0, 0,
                       QString(), QString(), 0, 0, 0, id);
}

inline Identity *makeIdentity(const QString &name, const QString &email)
{
    return new Identity(name, email, QString(), QString(), QString(), 0, 0, 0, QString(),
                        QString(), 0);
}

// Runs act on the first modal window of type T once it is up; act's window is the only
// argument. The hand gives up (the test then fails on what did not happen) after timeoutMs.
template <class T>
void whenModal(std::function<void(T *)> act, int timeoutMs = 20000)
{
    auto *timer = new QTimer;
    auto *left = new int(timeoutMs / 10);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, left, act] {
        T *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window && --*left > 0)
            return;
        timer->stop();
        timer->deleteLater();
        delete left;
        if (window)
            act(window);
    });
    timer->start();
}

// Spins the event loop until done() or the time is up.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

} // namespace accountwindowstest
