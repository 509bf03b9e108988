#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class Account;
class QCheckBox;
class QLineEdit;

// "Login Details": asks for the user name and password of an account that does not keep
// them between runs. The account's transfers are held while the dialog lives.
class AccountLogin : public QDialog
{
    Q_OBJECT

public:
    AccountLogin(Account *account, QWidget *parent);
    ~AccountLogin() override;

    QString userName() const;
    QString password() const;
    bool remember() const;

    QLineEdit *userField() const { return userEdit; }
    QLineEdit *passwordField() const { return passwordEdit; }
    QCheckBox *rememberBox() const { return rememberCheck; }

    // Runs the dialog modally; tests answer it through the runner below instead.
    int run();

private:
    QLineEdit *userEdit;
    QLineEdit *passwordEdit;
    QCheckBox *rememberCheck;
    QPointer<Account> account;
};

// Tests: answers every login prompt in place of exec (the dialog exists, so its hold is in
// force). An empty runner restores the modal dialog.
void setLoginRunnerForTesting(std::function<int(AccountLogin &dialog)> runner);
