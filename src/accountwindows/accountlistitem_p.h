#pragma once

#include "accounts/account.h"

#include "toolkit/orvanelistviewitem.h"

#include <QObject>
#include <QPointer>


// One row of the Accounts window. Its text and icon are read from the live account whenever
// the row is painted, and every change through the account's setters repaints it.
class AccountListItem : public QObject, public OrvaneListViewItem
{
    Q_OBJECT

public:
    AccountListItem(OrvaneListView *view, Account *account);

    Account *account() const { return shown; }
    QVariant data(int column, int role) const override;

public slots:
    void slotAccountUpdated(Account *account);

private:
    QPointer<Account> shown;
};
