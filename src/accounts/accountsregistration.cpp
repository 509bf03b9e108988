#include "accounts/accountsregistration.h"

#include "accounts/account.h"
#include "accounts/accountkeptsessions.h"
#include "accounts/accountimapsession.h"
#include "accounts/accountlist.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accountfetchiddialog.h"
#include "accounts/accountsfile.h"
#include "accounts/accountports.h"
#include "accounts/transferscheduling.h"
#include "message/messageports.h"
#include "store/storehooks.h"
#include "store/threadmenu.h"
#include "toolkit/util/logfile.h"
#include "toolkit/util/shellhooks.h"

namespace {

class AccountTypes final : public AccountKinds
{
public:
    int accountType(Account &account) override { return int(account.type()); }
};

} // namespace

AccountKinds &accountKindsForMessages()
{
    static AccountTypes kinds;
    return kinds;
}

void registerAccountsShellHooks(ShellHooks &hooks)
{
    hooks.setStartStep(StartStep::Accounts, QStringLiteral("accounts"),
                       [] { return readAccounts(false); });
    hooks.setStartStep(StartStep::CheckImapFolders, QStringLiteral("IMAP folders"), [] {
        checkImapFolders();
        return true;
    });
    hooks.setTickStep(TickStep::Accounts, QStringLiteral("accounts"), [] { writeAccounts(); });
    hooks.setTickStep(TickStep::NewGroupLists, QStringLiteral("new group lists"),
                      [] { checkNewGroups(); });
    hooks.setQuitStep(QuitStep::Accounts, QStringLiteral("accounts"), [] {
        writeAccounts();
        // The lines the logs still hold in memory: the account logs' and the global log's.
        flushAllLogs();
    });
    hooks.autoTransfer = [](bool force) { autoTransfer(force); };
}

void installAccountStoreHooks()
{
    StoreHooks hooks = storeHooks();
    hooks.accountById = [](int id) { return findAccount(id); };
    hooks.accountId = [](const Account *account) { return account ? account->id() : 0; };
    hooks.accountType = [](const Account *account) { return account ? account->type() : 0; };
    hooks.accountDisabled = [](const Account *account) {
        return account && account->isDisabled();
    };
    hooks.accountOnlineImap = [](const Account *account) {
        return account && account->isOnlineIMAP();
    };
    hooks.accountDelimiter = [](const Account *account) {
        return account ? account->hierarchyDelimiter() : QString();
    };
    hooks.accountName = [](const Account *account) {
        return account ? account->name() : QString();
    };
    hooks.abortTransfers = [](Account *account) {
        if (account)
            account->abort();
    };
    hooks.suspendTransfers = [](Account *account, bool suspend) {
        if (account)
            account->suspendTransfers(suspend);
    };
    hooks.accountUidl = [](Account *account, int serverId) {
        return account ? account->uidl(serverId) : QString();
    };
    setStoreHooks(hooks);
    // A thread menu's relative known only by its Message-ID is asked of the news accounts.
    setMessageFetchRequest([](const QString &messageId, QWidget *parent) {
        requestMessageFetch(messageId, parent);
    });
    installKeptSessionStoreHook();
}
