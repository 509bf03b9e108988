#pragma once

#include "installedport.h"

#include "toolkit/fieldports.h"

#include <QCoreApplication>
#include <QMenu>

// The toolkit's ports answered as a program with nothing above the toolkit would: one
// class per port, for a test to derive the answers it asks about from and install with
// InstalledPort.

// No identities to choose from.
class NoIdentityChoices : public IdentityChoices
{
public:
    QStringList identityFromTexts() override { return {}; }
    Identity *identityByFrom(const QString &) override { return nullptr; }
    QString identityFromHeader(const Identity *) override { return {}; }
};

// No templates: the menu says so.
class NoTemplateChoices : public TemplateChoices
{
public:
    QMenu *templatesMenu(QWidget *parent) override
    {
        auto *menu = new QMenu(parent);
        menu->addAction(QCoreApplication::translate("TemplateEdit", "No templates defined"));
        return menu;
    }
};

// No accounts: the menu holds at most "None".
class NoAccountChoices : public AccountChoices
{
public:
    QMenu *accountMenu(QWidget *parent, AccountType, bool allowNone) override
    {
        auto *menu = new QMenu(parent);
        if (allowNone)
            menu->addAction(QCoreApplication::translate("AccountEdit", "None"));
        return menu;
    }
    Account *findAccount(int) override { return nullptr; }
    QPixmap accountPixmap(const Account *) override { return {}; }
    QString accountName(const Account *) override { return {}; }
};

// No address book: addresses stay as typed and no picker opens.
class NoAddressChoices : public AddressChoices
{
public:
    QString expandAliases(const QString &addresses) override { return addresses; }
    QWidget *createAddressPicker(QWidget *, const QString &, const QString &, bool) override
    {
        return nullptr;
    }
};

// No calendar: the popup closes without a choice.
class NoDateChoices : public DateChoices
{
public:
    QDate pickDate(QWidget *, const QPoint &, const QDate &) override { return {}; }
};

// Every toolkit port at once, for the life of this object.
class FakeToolkitPorts
{
public:
    NoIdentityChoices identities;
    NoTemplateChoices templates;
    NoAccountChoices accounts;
    NoAddressChoices addresses;
    NoDateChoices dates;

private:
    InstalledPort<IdentityChoices> identitiesPort{identityChoices(), identities};
    InstalledPort<TemplateChoices> templatesPort{templateChoices(), templates};
    InstalledPort<AccountChoices> accountsPort{accountChoices(), accounts};
    InstalledPort<AddressChoices> addressesPort{addressChoices(), addresses};
    InstalledPort<DateChoices> datesPort{dateChoices(), dates};
};
