/*
 * Asks for an account's user name and password in a modal dialog. Constructing the dialog suspends
 * the account's transfers and destroying it resumes them, so the hold lasts as long as the object,
 * not just while it is on screen. The caller calls run, then reads the fields while the dialog
 * still exists; nothing entered is stored in the account here.
 */
#include "accounts/accountlogin_p.h"

#include "accounts/account.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::function<int(AccountLogin &)> &loginRunner()
{
    // A local static, so the runner is ready at first use and stays in force for later dialogs
    // until replaced.
    static std::function<int(AccountLogin &)> runner;
    return runner;
}

} // namespace

void setLoginRunnerForTesting(std::function<int(AccountLogin &dialog)> runner)
{
    loginRunner() = std::move(runner);
}

AccountLogin::AccountLogin(Account *account, QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , userEdit(new QLineEdit(this))
    , passwordEdit(new QLineEdit(this))
    , rememberCheck(new QCheckBox(tr("&Remember these details and don't ask me again"), this))
    , account(account)
{
    // Paired with the call in the destructor. It comes first, so the hold is in force before the
    // fields are filled from the account.
    account->suspendTransfers(true);
    setWindowTitle(tr("Login Details"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please provide login details for account '%1'")
                                     .arg(account->name()),
                                 this));
    auto *grid = new QGridLayout;
    auto *userLabel = new QLabel(tr("&User name:"), this);
    userLabel->setBuddy(userEdit);
    auto *passwordLabel = new QLabel(tr("&Password:"), this);
    passwordLabel->setBuddy(passwordEdit);
    // What the account already knows is filled in, so the user need only correct or complete it.
    userEdit->setText(account->user());
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setText(account->password());
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(userEdit, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(passwordEdit, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(rememberCheck);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *login = buttons->addButton(tr("Login"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    login->setDefault(true);
    // These two connections give run its result: Login ends exec with Accepted, Cancel with
    // Rejected. Without them the buttons would not close the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

AccountLogin::~AccountLogin()
{
    // The guarded pointer is null if the account was deleted while the dialog was open; then there
    // is nothing to resume.
    if (account)
        account->suspendTransfers(false);
}

QString AccountLogin::userName() const { return userEdit->text(); }
QString AccountLogin::password() const { return passwordEdit->text(); }
bool AccountLogin::remember() const { return rememberCheck->isChecked(); }

int AccountLogin::run()
{
    // The test runner receives the fully built dialog and can fill its fields; its return value
    // takes the place of the one from exec.
    if (loginRunner())
        return loginRunner()(*this);
    return exec();
}
