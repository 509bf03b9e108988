// The account the wizard's answers make, and the offer to fetch its folder or newsgroup list.
#include "accountwindows/accountwizard_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/transferscheduling.h"
#include "compose/identity.h"
#include "toolkit/identityedit.h"
#include "toolkit/msgbox.h"
#include "toolkit/util/onlinestate.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

Account *AccountWizard::createAccount(AccountType startType, QWidget *parent)
{
    QPointer<AccountWizard> wizard = new AccountWizard(startType, parent);
    const bool finished = wizard->exec() == QDialog::Accepted;
    // The parent may have gone while the wizard ran.
    if (!wizard)
        return nullptr;
    QPointer<Account> account = finished ? wizard->makeAccount() : nullptr;
    delete wizard;
    if (!account)
        return nullptr;

    if (isOnline() && account->needsGroupList()) {
        account->suspendTransfers(true);
        const QString what = account->isNews() ? tr("newsgroups") : tr("folders");
        const bool fetch = MsgBox::confirm(
            nullptr,
            tr("Would you like to fetch a list of %1 from the account you have just added?")
                .arg(what),
            tr("&Yes"), tr("&No"), 1);
        if (!account)
            return nullptr;
        account->suspendTransfers(false);
        if (fetch) {
            // The new account's first connection: a certificate it cannot trust is said at once.
            const UserTransferRequest request;
            account->fetchGroupList(true, true);
        }
    }
    return account;
}

Account *AccountWizard::makeAccount()
{
    const AccountType kind = accountType();
    const bool ssl = sslCheck->isChecked();
    quint32 flags = AccountFlag::DeleteFromServer;
    qint32 autoSeconds = 0;
    if (kind == AccountType::OnlineIMAP) {
        flags |= AccountFlag::HeadersOnly;
        autoSeconds = 60;
    }
    // A port of TLS from the first byte (IMAP 993, POP3 995, news 563, SMTP 465): the
    // server there never greets in plain text, so STARTTLS would wait for nothing.
    if (ssl && isImplicitTlsPort(kind, port))
        flags |= AccountFlag::NoStartTLS;
    // The encryption and forget-login bits go in before the account's first write, so that
    // no copy of the file says "plain connection" or holds details the user wants asked for.
    if (ssl)
        flags |= AccountFlag::UseTLS;
    const bool askEveryTime = askLoginCheck->isChecked();
    if (askEveryTime)
        flags |= AccountFlag::ForgetLogin;
    Identity *identity = identityEdit->identity();
    auto *account = new Account(finishHost, kind, finishHost, port, userEdit->text(),
                                passwordEdit->text(), flags, autoSeconds, 0, 1, 0, 0, 1,
                                identity ? identity->id() : 0, 0, prefixEdit->text(), QString(),
                                0, 0, 0, 0);
    // What was typed here serves this run; the login prompt first comes after a restart.
    account->loggedIn = true;
    return account;
}
