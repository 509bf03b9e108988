#include "accountwindows/accountwindowsregistration.h"

#include "accountwindows/accounteditor.h"
#include "accountwindows/accountmanager.h"
#include "accountwindows/accountwizard.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "app/mainwindowhooks.h"
#include "folders/folderhooks.h"
#include "transfer/transferports.h"

namespace {

class WizardAccountCreation final : public AccountCreation
{
public:
    Account *runAccountWizard(qint32 type, QWidget *parent) override
    {
        return AccountWizard::createAccount(type, parent);
    }
};

class ErrorListAccountEditors final : public AccountEditors
{
public:
    void openEditor(Account *account, QWidget *parent) override { AccountEditor::open(account, parent); }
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

void registerAccountWindows()
{
    // The Accounts window follows the list; a test that registers again replaces these.
    static QObject listener;
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    QObject::connect(&accountEvents(), &AccountEvents::accountCreated, &listener,
                     [](Account *account) { AccountManager::accountCreated(account); });
    QObject::connect(&accountEvents(), &AccountEvents::accountRemoved, &listener,
                     [](Account *account) { AccountManager::accountDeleted(account); });

    FolderHooks &folders = folderHooks();
    // The folder tree's account rows, named and pictured like in the Accounts window. Filled
    // only where the program's wiring has not filled them already.
    if (!folders.onlineImapAccounts)
        folders.onlineImapAccounts = [] {
            QList<Account *> online;
            for (Account *account : std::as_const(accountList)) {
                if (account->isOnlineIMAP())
                    online << account;
            }
            return online;
        };
    if (!folders.accountName)
        folders.accountName = [](const Account *account) { return account->name(); };
    if (!folders.accountDisabled)
        folders.accountDisabled = [](const Account *account) { return account->isDisabled(); };
    if (!folders.accountPixmap)
        folders.accountPixmap = [](const Account *account, int size) {
            return account->pixmap(QSize(size, size));
        };
    if (!folders.accountObject)
        folders.accountObject = [](Account *account) -> QObject * { return account; };
    folders.setAccountDisabled = [](Account *account, bool disabled) {
        if (account)
            account->setFlag(AccountFlag::Disabled, disabled);
    };
    folders.editAccount = [](Account *account, QWidget *parent) {
        AccountEditor::open(account, parent);
    };

    mainWindowHooks().showAccountManager = [](QWidget *parent) { AccountManager::open(parent); };
}
