#pragma once

#include "compose/identityhooks.h"

// The field widgets' questions: the identities' answers, the templates', the accounts' (the
// account field offers every account of its type, disabled ones included) and the address
// book's (aliases and the picker).
class ProgramFieldHooks : public IdentityFieldHooks
{
public:
    QMenu *templatesMenu(QWidget *parent) override;
    QMenu *buildAccountMenu(QWidget *parent, int accountType, bool allowNone) override;
    Account *findAccount(int id) override;
    QPixmap accountPixmap(const Account *account) override;
    QString accountName(const Account *account) override;
    QString expandAliases(const QString &addresses) override;
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bareAddresses) override;
};
