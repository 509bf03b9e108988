/*
 * Lets the user pick a news account from which unavailable messages should be fetched, and queues
 * their ids there. requestMessageFetches() first checks that there are ids and a news account,
 * then chooseAccount() runs the dialog and returns the selection, and addFetchIds() records the
 * ids for that account's next fetch. Nothing is downloaded at this point. A runner held in a
 * function-local static can stand in for exec(), so the choice can be made without showing the
 * dialog.
 */
#include "accounts/accountfetchiddialog.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountports.h"
#include "toolkit/accountedit.h"
#include "toolkit/util/showmessage.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::function<int(AccountFetchIDDialog &)> &fetchIdRunner()
{
    static std::function<int(AccountFetchIDDialog &)> runner;
    return runner;
}

} // namespace

// The runner stays in force until it is replaced; passing an empty function brings back exec(),
// because chooseAccount() tests it before calling it.
void setFetchIdRunnerForTesting(std::function<int(AccountFetchIDDialog &dialog)> runner)
{
    fetchIdRunner() = std::move(runner);
}

AccountFetchIDDialog::AccountFetchIDDialog(const QStringList &messageIds, QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , ids(new QLineEdit(this))
    , chooser(new AccountEdit(AccountType::News, false, this))
    , messageIds(messageIds)
{
    setWindowTitle(tr("Request Message Fetch"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("This message is currently unavailable.  If you would like "
                                    "to attempt to fetch it,\nplease select an account to fetch "
                                    "it from"),
                                 this));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Message ID:"), this), 0, 0);
    ids->setReadOnly(true);
    ids->setText(messageIds.join(QStringLiteral(", ")));
    grid->addWidget(ids, 0, 1);
    grid->addWidget(new QLabel(tr("Fetch from account:"), this), 1, 0);
    grid->addWidget(chooser, 1, 1);
    layout->addLayout(grid);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *fetch = buttons->addButton(tr("Fetch"), QDialogButtonBox::AcceptRole);
    // With ActionRole the button box emits neither accepted nor rejected for this button, so its
    // click is connected separately and the dialog stays open after it.
    QPushButton *google = buttons->addButton(tr("Fetch from &Google"), QDialogButtonBox::ActionRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    fetch->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(google, &QPushButton::clicked, this, &AccountFetchIDDialog::slotGoogle);
    layout->addWidget(buttons);
    // The list's stored order, unsorted: the last news account is the one offered.
    for (Account *account : accountStore().accounts()) {
        if (account->isNews())
            chooser->setAccount(account);
    }
}

void AccountFetchIDDialog::slotGoogle()
{
    for (const QString &id : std::as_const(messageIds))
        messageArchive()->openArchivePage(id);
}

Account *AccountFetchIDDialog::chooseAccount(const QStringList &messageIds)
{
    // The dialog lives on the stack, so the chosen account is read from chooser before the return
    // destroys both. A result other than Accepted gives null.
    AccountFetchIDDialog dialog(messageIds, nullptr);
    const int result = fetchIdRunner() ? fetchIdRunner()(dialog) : dialog.exec();
    return result == QDialog::Accepted ? dialog.chooser->account() : nullptr;
}

void requestMessageFetches(const QStringList &messageIds, QWidget *parent)
{
    if (messageIds.isEmpty())
        return;
    if (!hasNewsAccount()) {
        showMessageTo(parent, MessageInformation,
                      "There are no news accounts set up to retrieve messages");
        return;
    }
    Account *account = AccountFetchIDDialog::chooseAccount(messageIds);
    // A null account covers a cancelled dialog, which ends silently; the notice appears only when
    // addFetchIds() reports success.
    if (account && account->addFetchIds(messageIds))
        showMessageTo(parent, MessageInformation,
                      "The message(s) will be retrieved on the account's next fetch");
}

void requestMessageFetch(const QString &messageId, QWidget *parent)
{
    requestMessageFetches(QStringList{messageId}, parent);
}
