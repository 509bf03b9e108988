#pragma once

#include "toolkit/accounttype.h"

#include <QStringList>
#include <QtGlobal>

class Account;
class Identity;
class QMenu;
class QWidget;

Account *defaultSendAccount();
Account *accountForIdentity(AccountType type, Identity *identity);
Account *sendingAccount(Identity *identity);
Account *postingAccount(const QString &newsgroups, Identity *identity, bool strict);
Account *bestAccountForGroups(AccountType type, const QStringList &names, bool strict);

// Fills menu (cleared first), or a new popup with that parent: "None" first when asked,
// then the accounts of the type (0: all) in sort order; each action carries the account id
// in its data ("None" 0).
QMenu *buildAccountMenu(QMenu *menu, AccountType type, bool withNone, QWidget *parent,
                        bool includeDisabled);
// The accounts that keep logs; "No logs available" (id 0) when none does.
QMenu *buildLogMenu(QMenu *menu, QWidget *parent);
