#pragma once

#include "toolkit/accounttype.h"
#include "toolkit/util/port.h"

#include <QDate>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>

class Account;
class Identity;
class QMenu;
class QWidget;

// What the field widgets ask of the subsystems above the toolkit, one interface per concern:
// the identities and templates from the compose window's subsystem, the accounts from theirs,
// the address book's aliases and picker, the calendar's date picker. The program installs
// the one implementation of each at start-up.

// The identity field's choices.
class IdentityChoices
{
public:
    virtual ~IdentityChoices() = default;
    // The From texts of all identities (no empty entry).
    virtual QStringList identityFromTexts() = 0;
    // The identity with that From text; null when none.
    virtual Identity *identityByFrom(const QString &from) = 0;
    virtual QString identityFromHeader(const Identity *identity) = 0;
};

// The template field's choices.
class TemplateChoices
{
public:
    virtual ~TemplateChoices() = default;
    // A new menu of templates without a "None" item; each template's action carries its name
    // as data, and an empty list gives the single item "No templates defined" without data.
    virtual QMenu *templatesMenu(QWidget *parent) = 0;
};

// The account field's choices.
class AccountChoices
{
public:
    virtual ~AccountChoices() = default;
    // A new menu of the accounts of that type (AccountType::None: all), disabled ones included,
    // each action carrying the account id as data; with allowNone an item "None" without
    // data first.
    virtual QMenu *accountMenu(QWidget *parent, AccountType accountType, bool allowNone) = 0;
    // Null for id 0 and for an id no account has.
    virtual Account *findAccount(int id) = 0;
    virtual QPixmap accountPixmap(const Account *account) = 0; // 18 x 18, null when none
    virtual QString accountName(const Account *account) = 0;
};

// The address fields' aliases and picker.
class AddressChoices
{
public:
    virtual ~AddressChoices() = default;
    // Aliases and distribution lists expanded (at top level).
    virtual QString expandAliases(const QString &addresses) = 0;
    // A new, not yet shown address-picker window with that parent, heading and initial
    // selection; it emits selectionChanged(QString) when the user confirms.
    virtual QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                         bool bareAddresses) = 0;
};

// The date field's popup.
class DateChoices
{
public:
    virtual ~DateChoices() = default;
    // The date picker popup at pos; the null date when it was closed without a choice.
    virtual QDate pickDate(QWidget *parent, const QPoint &pos, const QDate &initial) = 0;
};

Port<IdentityChoices> &identityChoices();
Port<TemplateChoices> &templateChoices();
Port<AccountChoices> &accountChoices();
Port<AddressChoices> &addressChoices();
Port<DateChoices> &dateChoices();
