#include "accountwindows/accountwindowsregistration.h"

#include "accountwindows/accounteditor.h"
#include "accountwindows/accountmanager.h"
#include "accountwindows/accountwizard.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "accounts/accountshooks.h"
#include "app/appports.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "folders/folderports.h"
#include "transfer/fetchererrorlist.h"

namespace {

class MainWindowAccountWindows final : public AccountWindows
{
public:
    void showAccountManager(QWidget *parent) override { AccountManager::open(parent); }
};

class AccountEditors final : public AccountEditing
{
public:
    void editAccount(Account *account, QWidget *parent) override { AccountEditor::open(account, parent); }
};

} // namespace

AccountWindows &accountManagerForMainWindow()
{
    static MainWindowAccountWindows windows;
    return windows;
}

AccountEditing &accountEditorsForFolders()
{
    static AccountEditors editors;
    return editors;
}

void registerAccountWindows()
{
    AccountsHooks &accounts = accountsHooks();
    accounts.runAccountWizard = [](qint32 type, QWidget *parent) {
        return AccountWizard::createAccount(type, parent);
    };
    // The editor's and the wizard's identity choice reaches the account through these.
    accounts.identityById = [](qint32 id) { return ::identityById(id); };
    accounts.identityId = [](const Identity *identity) { return identity ? identity->id() : 0; };

    // The Accounts window follows the list; a test that registers again replaces these.
    static QObject listener;
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    QObject::connect(&accountEvents(), &AccountEvents::accountCreated, &listener,
                     [](Account *account) { AccountManager::accountCreated(account); });
    QObject::connect(&accountEvents(), &AccountEvents::accountRemoved, &listener,
                     [](Account *account) { AccountManager::accountDeleted(account); });

    setAccountEditorOpener([](Account *account, QWidget *parent) {
        AccountEditor::open(account, parent);
    });
}
