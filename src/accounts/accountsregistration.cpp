#include "accounts/accountsregistration.h"

#include "accounts/account.h"
#include "accounts/accountkeptsessions.h"
#include "accounts/accountimapsession_p.h"
#include "accounts/accountlist.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accountfetchiddialog.h"
#include "accounts/accountsfile.h"
#include "accounts/accountports.h"
#include "accounts/transferscheduling.h"
#include "message/messageports.h"
#include "store/threadmenu.h"
#include "toolkit/util/logfile.h"
#include "toolkit/util/lifecycle.h"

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

void registerAccountsLifecycle(Lifecycle &hooks)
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
}

void registerThreadMenuFetches()
{
    // A thread menu's relative known only by its Message-ID is asked of the news accounts.
    setMessageFetchRequest([](const QString &messageId, QWidget *parent) {
        requestMessageFetch(messageId, parent);
    });
}
