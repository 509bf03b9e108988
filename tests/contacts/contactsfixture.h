#pragma once

// Shared by the address-book tests: a temporary HOME and configuration, default settings,
// recorded reports, and an empty address book before every case.
#include "../message/messageportfakes.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "contacts/contact.h"
#include "compose/composeports.h"
#include "contacts/contactsregistration.h"
#include "contacts/contactstore.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace contactsfixture {

struct Process
{
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

inline Process &process()
{
    static Process p;
    return p;
}

// In initTestCase: the temporary HOME and default settings; reports recorded unless the test
// scripts its prompts itself.
inline void startTestProcess(bool recordMessages = true)
{
    process().environment = std::make_unique<TestEnvironment>();
    if (recordMessages)
        process().messages = std::make_unique<MessageRecorder>();
    installMessagePortFakes();
    resetConfigDirectoryForTesting();
    Config::resetToDefaults();
    // The address book's own answers to the compose windows its commands open.
    recipientContacts().install(contactsForRecipients());
}

inline QString configFile(const QString &name)
{
    return configDirectory() + QLatin1Char('/') + name;
}

inline void forgetContacts()
{
    deleteAllContacts();
    contactStore().setLastId(0);
    contactStore().setDirty(false);
}

// No contacts in memory or on disk, no reports, default settings.
inline void cleanSlate()
{
    forgetContacts();
    for (const char *name : {"Contacts", "Contacts.backup", "Contacts~", "AddressBook",
                             "AddressBook.backup"})
        QFile::remove(configFile(QLatin1String(name)));
    if (process().messages)
        process().messages->clear();
    Config::resetToDefaults();
}

inline QStringList reportTexts()
{
    return process().messages ? process().messages->texts() : QStringList();
}

inline Contact *person(const QString &first, const QString &surname, const QString &address,
                       quint32 flags = 0, quint32 parent = 0)
{
    ContactFields fields;
    fields.firstName = first;
    fields.surname = surname;
    fields.address = address;
    fields.flags = flags;
    fields.parentId = parent;
    return new Contact(fields);
}

// The ids of the contact list, in order.
inline QList<quint32> listIds()
{
    QList<quint32> ids;
    for (const Contact *c : std::as_const(contactStore().contacts()))
        ids << c->id();
    return ids;
}

} // namespace contactsfixture
