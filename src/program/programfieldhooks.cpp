/*
 * Passes each question of the field widgets on to the free functions of the accounts, compose and
 * contacts code, to Account or to DatePicker, keeping no state of its own. The leading :: matters
 * where the names are shared: without it the call would find the member itself.
 */
#include "program/programfieldhooks.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountlookups.h"
#include "calendar/datepicker.h"
#include "compose/templates.h"
#include "contacts/addresspicker.h"
#include "contacts/aliases.h"

#include <QMenu>

QMenu *ProgramFieldHooks::templatesMenu(QWidget *parent)
{
    return ::templatesMenu(false, nullptr, parent);
}

QMenu *ProgramFieldHooks::buildAccountMenu(QWidget *parent, AccountType accountType, bool allowNone)
{
    // An invalid QVariant reads as 0 through toInt(), as does data that is not a number, so such
    // items are cleared too. Only the menu's own actions are visited, not those of submenus.
    QMenu *menu = ::buildAccountMenu(nullptr, accountType, allowNone, parent, true);
    // The field reads an item without data as "None"; the accounts' menu gives it id 0.
    for (QAction *action : menu->actions())
        if (action->data().toInt() == 0)
            action->setData(QVariant());
    return menu;
}

Account *ProgramFieldHooks::findAccount(int id)
{
    // Id 0 means no account here and is answered without a lookup.
    return id ? ::findAccount(id) : nullptr;
}

QPixmap ProgramFieldHooks::accountPixmap(const Account *account)
{
    return account ? account->pixmap(QSize(18, 18)) : QPixmap();
}

QString ProgramFieldHooks::accountName(const Account *account)
{
    return account ? account->name() : QString();
}

QString ProgramFieldHooks::expandAliases(const QString &addresses)
{
    return ::expandAliases(addresses, true);
}

QWidget *ProgramFieldHooks::createAddressPicker(QWidget *parent, const QString &title,
                                                const QString &initial, bool bareAddresses)
{
    return ::createAddressPicker(parent, title, initial, bareAddresses);
}

QDate ProgramFieldHooks::pickDate(QWidget *parent, const QPoint &pos, const QDate &initial)
{
    // DatePicker takes the initial date before the position, the reverse of this method's order.
    return DatePicker::getDate(parent, initial, pos);
}
