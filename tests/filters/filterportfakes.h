#pragma once

#include "installedport.h"

#include "filters/filterports.h"
#include "message/message.h"

#include <QHash>
#include <QStringList>

// Every port the filters ask, answered by one fake for the life of this object. Out of the
// box it answers as a program without those subsystems would: no contacts, no templates, no
// identities, no compose window for a mailto text. The calls are kept in order as
// "contacts <text>", "template <name>", "compose <mode> <to> <message's To>",
// and "bounce <to>"; the mailto texts a window opened on, apart.
class FakeFilterPorts final : public ContactAddresses,
                              public ComposeService,
                              public ReplyTemplates,
                              public MessageBouncing,
                              public IdentityDirectory
{
public:
    QStringList calls;
    QStringList mailTo;
    QStringList contacts;
    // Each expands to "To: <the message's From>", a blank line and its name.
    QStringList templates;
    QHash<int, QString> identities;
    bool canCompose = false;

    FakeFilterPorts()
        : contactsPort(contactAddresses(), *this)
        , composePort(composeService(), *this)
        , templatesPort(replyTemplates(), *this)
        , bouncingPort(messageBouncing(), *this)
        , identitiesPort(identityDirectory(), *this)
    {
    }

    bool isContactAddress(const QString &address) override { return contacts.contains(address); }
    void addAddressesToContacts(const QString &addresses) override { calls << "contacts " + addresses; }
    void sendComposed(FilterComposeMode mode, const Message &message, const QString &to) override
    {
        calls << QStringLiteral("compose %1 %2 %3").arg(int(mode)).arg(to, message.to());
    }
    bool composeMailTo(const QString &text) override
    {
        if (canCompose)
            mailTo << text;
        return canCompose;
    }
    QByteArray expandTemplate(const QString &name, const Message &message) override
    {
        calls << "template " + name;
        if (!templates.contains(name))
            return {};
        return "To: " + message.from().toLatin1() + "\n\n" + name.toLatin1() + "\n";
    }
    void bounce(const Message &, const QString &addresses) override { calls << "bounce " + addresses; }
    QString identityName(int identityId) override { return identities.value(identityId); }

private:
    InstalledPort<ContactAddresses> contactsPort;
    InstalledPort<ComposeService> composePort;
    InstalledPort<ReplyTemplates> templatesPort;
    InstalledPort<MessageBouncing> bouncingPort;
    InstalledPort<IdentityDirectory> identitiesPort;
};
