#include "accountwindows/accountwindowsregistration.h"

#include "accountwindows/accounteditor.h"
#include "accountwindows/accountmanager.h"
#include "accountwindows/accountwizard.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountshooks.h"
#include "app/mainwindowhooks.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "folders/folderports.h"
#include "folders/foldertree.h"
#include "transfer/fetchererrorlist.h"

namespace {

class AccountEditors final : public AccountEditing
{
public:
    void editAccount(Account *account, QWidget *parent) override { AccountEditor::open(account, parent); }
};

} // namespace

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
    accounts.accountCreated = [](Account *account) { AccountManager::accountCreated(account); };
    accounts.accountRemoved = [](Account *account) { AccountManager::accountDeleted(account); };
    // The editor's and the wizard's identity choice reaches the account through these.
    accounts.identityById = [](qint32 id) { return ::identityById(id); };
    accounts.identityId = [](const Identity *identity) { return identity ? identity->id() : 0; };

    setAccountEditorOpener([](Account *account, QWidget *parent) {
        AccountEditor::open(account, parent);
    });

    // An online IMAP account made in the wizard shows up in every open tree at once; the
    // tree's account rows are the folders' own answers (registerFolderAccountAnswers).
    if (!accounts.addAccountToAll)
        accounts.addAccountToAll = [](Account *account) { FolderTree::addAccountToAll(account); };

    mainWindowHooks().showAccountManager = [](QWidget *parent) { AccountManager::open(parent); };
}
