/*
 * Lets the rest of the program open the account windows without knowing their classes. Four
 * stateless adapters, one per port interface, pass a call straight on to the wizard, the Accounts
 * window or the editor. Each accessor hands out a reference to a function-local static, built on
 * the first call and kept until the program ends, so callers do not own it. registerAccountWindows
 * hands out none of them; it ties the account list's created and removed events to the Accounts
 * window.
 */
#include "accountwindows/accountwindowsregistration.h"

#include "accountwindows/accounteditor_p.h"
#include "accountwindows/accountmanager_p.h"
#include "accountwindows/accountwizard_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "app/appports.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "folders/folderports.h"
#include "transfer/transferports.h"

namespace {

class WizardAccountCreation final : public AccountCreation
{
public:
    // The result is null when the user cancelled the wizard.
    Account *runAccountWizard(AccountType type, QWidget *parent) override
    {
        return AccountWizard::createAccount(type, parent);
    }
};

class ErrorListAccountEditors final : public AccountEditors
{
public:
    void openEditor(Account *account, QWidget *parent) override { AccountEditor::open(account, parent); }
};

class MainWindowAccountWindows final : public AccountWindows
{
public:
    void showAccountManager(QWidget *parent) override { AccountManager::open(parent); }
};

class FolderAccountEditors final : public AccountEditing
{
public:
    void editAccount(Account *account, QWidget *parent) override { AccountEditor::open(account, parent); }
};

} // namespace

AccountCreation &accountWizardForAccounts()
{
    static WizardAccountCreation wizard;
    return wizard;
}

AccountEditors &accountEditorsForTransfer()
{
    static ErrorListAccountEditors editors;
    return editors;
}

AccountWindows &accountManagerForMainWindow()
{
    static MainWindowAccountWindows windows;
    return windows;
}

AccountEditing &accountEditorsForFolders()
{
    static FolderAccountEditors editors;
    return editors;
}

void registerAccountWindows()
{
    // The Accounts window follows the list; a test that registers again replaces these.
    static QObject listener;
    // Drops each earlier connection from the account events to this listener. Without it, a second
    // registration would run both handlers twice for one account.
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    QObject::connect(&accountEvents(), &AccountEvents::accountCreated, &listener,
                     [](Account *account) { AccountManager::accountCreated(account); });
    QObject::connect(&accountEvents(), &AccountEvents::accountRemoved, &listener,
                     [](Account *account) { AccountManager::accountDeleted(account); });
}
