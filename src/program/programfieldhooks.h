#pragma once

#include "compose/identityhooks.h"

// The field widgets' questions: the identities' answers, the templates', the accounts' (the
// account field offers every account of its type, disabled ones included), the address
// book's (aliases and the picker) and the calendar's (the date picker popup).
class ProgramFieldHooks : public IdentityFieldHooks
{
public:
    QMenu *templatesMenu(QWidget *parent) override;
    QMenu *buildAccountMenu(QWidget *parent, AccountType accountType, bool allowNone) override;
    Account *findAccount(int id) override;
    QPixmap accountPixmap(const Account *account) override;
    QString accountName(const Account *account) override;
    QString expandAliases(const QString &addresses) override;
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bareAddresses) override;
    QDate pickDate(QWidget *parent, const QPoint &pos, const QDate &initial) override;
};
