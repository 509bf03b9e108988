#pragma once

#include "toolkit/accounttype.h"

#include <QWidget>

class Account;
class QLabel;
class QLineEdit;
class ChangeButton;

// The account chooser: the account's icon, its name (or "None") and a button popping up
// the accounts of the field's type.
class AccountEdit : public QWidget
{
    Q_OBJECT

public:
    AccountEdit(bool allowNone, QWidget *parent);
    AccountEdit(AccountType accountType, bool allowNone, QWidget *parent);

    void setAccount(Account *account);
    Account *account() const { return chosen; }
    void updateText();

    QLineEdit *lineEdit() const { return line; }
    QLabel *pixmapLabel() const { return label; }

signals:
    void accountChanged(Account *account);

public slots:
    void slotButtonPressed();

private:
    AccountType type;
    bool allowNone;
    Account *chosen = nullptr;
    QLabel *label;
    QLineEdit *line;
    ChangeButton *button;
};
