#include "accounts/accountsregistration.h"

#include "accounts/account.h"
#include "accounts/accountkeptsessions.h"
#include "accounts/accountimapsession_p.h"
#include "accounts/accountlist.h"
#include "accounts/accountlookups.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accountfetchiddialog.h"
#include "accounts/accountsfile.h"
#include "accounts/accountports.h"
#include "accounts/transferscheduling.h"
#include "message/messageports.h"
#include "store/threadmenu.h"
#include "toolkit/fieldports.h"
#include "toolkit/util/logfile.h"
#include "toolkit/util/lifecycle.h"

#include <QMenu>

namespace {

class AccountTypes final : public AccountKinds
{
public:
    AccountType accountType(Account &account) override { return account.type(); }
};

// The account field offers every account of its type, disabled ones included.
class FieldAccounts final : public AccountChoices
{
public:
    QMenu *accountMenu(QWidget *parent, AccountType accountType, bool allowNone) override
    {
        QMenu *menu = ::buildAccountMenu(nullptr, accountType, allowNone, parent, true);
        // The field reads an item without data as "None"; the accounts' menu gives it id 0.
        for (QAction *action : menu->actions())
            if (action->data().toInt() == 0)
                action->setData(QVariant());
        return menu;
    }
    Account *findAccount(int id) override { return id ? ::findAccount(id) : nullptr; }
    QPixmap accountPixmap(const Account *account) override
    {
        return account ? account->pixmap(QSize(18, 18)) : QPixmap();
    }
    QString accountName(const Account *account) override
    {
        return account ? account->name() : QString();
    }
};

} // namespace

AccountChoices &accountsForFields()
{
    static FieldAccounts accounts;
    return accounts;
}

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
