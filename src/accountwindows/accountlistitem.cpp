/*
 * Supplies the text and icon of an account's row and passes other requests to the base item. The
 * account's update signal makes the row report changed data, so the view asks data() again and
 * nothing is cached here.
 */
#include "accountwindows/accountlistitem_p.h"

#include "accounts/account.h"
#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/platform/filetypeicons.h"

#include <QIcon>

namespace {

// A disabled account's icon carries the slash.
QPixmap rowPixmap(const Account *account)
{
    const QPixmap base = account->pixmap(QSize(18, 18));
    // A null picture is returned as it is, leaving nothing to draw the slash on.
    if (base.isNull() || !account->isDisabled())
        return base;
    const QPixmap *slash = getPixmap(QStringLiteral("slash"), QSize(16, 18));
    return slash ? overlayPixmap(base, *slash) : base;
}

} // namespace

AccountListItem::AccountListItem(OrvaneListView *view, Account *account)
    : OrvaneListViewItem(view), shown(account)
{
    connect(account, &Account::accountUpdated, this, &AccountListItem::slotAccountUpdated);
}

QVariant AccountListItem::data(int column, int role) const
{
    // The guarded pointer turns null if the account is destroyed before its row, and the base item
    // answers from then on.
    if (!shown)
        return OrvaneListViewItem::data(column, role);
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return shown->name();
        if (column == 1)
            return shown->typeName();
        // Columns after name and type show nothing.
        return QString();
    }
    if (role == Qt::DecorationRole) {
        if (column != 0)
            return QVariant();
        const QPixmap picture = rowPixmap(shown);
        return picture.isNull() ? QVariant() : QVariant(QIcon(picture));
    }
    return OrvaneListViewItem::data(column, role);
}

void AccountListItem::slotAccountUpdated(Account *)
{
    emitDataChanged();
}
