#pragma once

#include "toolkit/accounttype.h"

#include <QDate>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>

class Account;
class Identity;
class QMenu;
class QObject;
class QWidget;

// What the field widgets need from the identities, templates, accounts, address-book and
// calendar subsystems, which sit above the toolkit. Start-up installs the program's one,
// which overrides what the landed subsystems answer; a member left as it is here offers
// nothing (no identities, templates or accounts) and expands nothing.
class FieldHooks
{
public:
    virtual ~FieldHooks() = default;

    // Identities: the From texts of all identities (no empty entry), the identity with a
    // given From text (null when none), and an identity's From text.
    virtual QStringList identityFromTexts();
    virtual Identity *identityByFrom(const QString &from);
    virtual QString identityFromHeader(const Identity *identity);

    // A new menu of templates without a "None" item; each template's action carries its name
    // as data, and an empty list gives the single item "No templates defined" without data.
    virtual QMenu *templatesMenu(QWidget *parent);

    // A new menu of the accounts of that type (AccountNone: all), disabled ones included,
    // each action carrying the account id as data; with allowNone an item "None" without
    // data first.
    virtual QMenu *buildAccountMenu(QWidget *parent, AccountType accountType, bool allowNone);
    virtual Account *findAccount(int id);
    virtual QPixmap accountPixmap(const Account *account); // 18 x 18, null when none
    virtual QString accountName(const Account *account);

    // Aliases and distribution lists expanded (at top level).
    virtual QString expandAliases(const QString &addresses);
    // A new, not yet shown address-picker window with that parent, heading and initial
    // selection; it emits selectionChanged(QString) when the user confirms.
    virtual QWidget *createAddressPicker(QWidget *parent, const QString &title,
                                         const QString &initial, bool bareAddresses);

    // The date picker popup at pos; the null date when it was closed without a choice.
    virtual QDate pickDate(QWidget *parent, const QPoint &pos, const QDate &initial);
};

// The hooks in force: the installed ones, else a set that offers nothing.
FieldHooks &fieldHooks();
// Installs hooks (null: the empty set); the caller keeps ownership.
void setFieldHooks(FieldHooks *hooks);
