#pragma once

#include "installedport.h"

#include "toolkit/fieldports.h"
#include "toolkit/options/groupnamefield_p.h"
#include "toolkit/options/optionsports.h"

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

// No spelling checker: the language stays as it was and is named by its code.
class NoLanguageChoices : public LanguageChoices
{
public:
    QString chooseDictionaryLanguage(const QString &current) override { return current; }
    QString dictionaryLanguageName(const QString &code) override { return code; }
};

// No character sets to offer.
class NoCharsetChoices : public CharsetChoices
{
public:
    QMenu *charsetMenu(int, QWidget *) override { return nullptr; }
    QString charsetName(int) override { return {}; }
};

// No groups; a group field is a read-only name with its button disabled.
class NoGroupChoices : public GroupChoices
{
public:
    Group *findGroupById(int) override { return nullptr; }
    GroupField *createGroupEdit(const QList<int> &, QWidget *parent) override
    {
        return new GroupNameField({}, parent);
    }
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
    NoLanguageChoices languages;
    NoCharsetChoices charsets;
    NoGroupChoices groups;

private:
    InstalledPort<IdentityChoices> identitiesPort{identityChoices(), identities};
    InstalledPort<TemplateChoices> templatesPort{templateChoices(), templates};
    InstalledPort<AccountChoices> accountsPort{accountChoices(), accounts};
    InstalledPort<AddressChoices> addressesPort{addressChoices(), addresses};
    InstalledPort<DateChoices> datesPort{dateChoices(), dates};
    InstalledPort<LanguageChoices> languagesPort{languageChoices(), languages};
    InstalledPort<CharsetChoices> charsetsPort{charsetChoices(), charsets};
    InstalledPort<GroupChoices> groupsPort{groupChoices(), groups};
};
