#pragma once

#include "toolkit/util/port.h"

#include <QByteArray>
#include <QString>

class Message;

// What the filters ask of the subsystems above them, one interface per concern. The program
// installs the one implementation of each at start-up (the address book from the contacts,
// composing, templates and identities from the compose window's subsystem, bouncing from the
// viewer).

// The address book as the junk decision and the "add to address book" action see it.
class ContactAddresses
{
public:
    virtual ~ContactAddresses() = default;
    virtual bool isContactAddress(const QString &address) = 0;
    // Adds an automatically created contact for every address of the text the book lacks.
    virtual void addAddressesToContacts(const QString &addresses) = 0;
};
Port<ContactAddresses> &contactAddresses();

// Compose modes the actions open windows in; the numbers are the compose windows' own.
enum class FilterComposeMode : int {
    RespondWithTemplate = 5,
    Forward = 11,
    ForwardAsAttachment = 12,
    MailTo = 17
};

// Compose windows the actions and the mailing lists open.
class ComposeService
{
public:
    virtual ~ComposeService() = default;
    // A compose window in the given mode that sends at once without
    // being shown.
    virtual void sendComposed(FilterComposeMode mode, const Message &message, const QString &to) = 0;
    // A compose window on a mailto text, shown for the user to send; false when none could
    // be opened, so that nothing is sent.
    virtual bool composeMailTo(const QString &mailTo) = 0;
};
Port<ComposeService> &composeService();

// The templates an automatic reply is written from.
class ReplyTemplates
{
public:
    virtual ~ReplyTemplates() = default;
    // The template expanded against the message; empty when there is no such template.
    virtual QByteArray expandTemplate(const QString &templateName, const Message &message) = 0;
};
Port<ReplyTemplates> &replyTemplates();

// Bouncing a message on to other addresses.
class MessageBouncing
{
public:
    virtual ~MessageBouncing() = default;
    // A bounce window that sends at once and deletes itself.
    virtual void bounce(const Message &message, const QString &addresses) = 0;
};
Port<MessageBouncing> &messageBouncing();

// The identities a filter clause names by id.
class IdentityDirectory
{
public:
    virtual ~IdentityDirectory() = default;
    // The identity's name by id; empty when there is none.
    virtual QString identityName(int identityId) = 0;
};
Port<IdentityDirectory> &identityDirectory();
