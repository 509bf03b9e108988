#pragma once

#include "toolkit/util/port.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class Group;
class Identity;
class Message;
class MessageEdit;
class QWidget;

// What the viewer and the editor widget ask of the subsystems above them, one interface per
// concern. The program installs the one implementation of each at start-up (the compose
// windows, the spelling checker and the identities from the compose window's subsystem, the
// approved senders from the filter windows, the address book from the contacts).

// Compose windows opened from a shown message.
class ComposeWindows
{
public:
    virtual ~ComposeWindows() = default;
    // A compose window on the message in the given mode (5 for a template reply, 22 for
    // supersede) quoting the text given (empty: the window's own choice), shown.
    virtual void composeFromMessage(const Message &message, int mode, const QString &quoted,
                                    QWidget *parent) = 0;
    // A compose window in new-mail mode with these attachments, shown.
    virtual void forwardAttachments(const QList<QPair<QString, QString>> &namesAndTypes,
                                    const QList<QByteArray> &data, QWidget *parent) = 0;
};
Port<ComposeWindows> &composeWindows();

// The editor's spelling commands.
class SpellChecking
{
public:
    virtual ~SpellChecking() = default;
    // Runs the spelling checker over the editor, from its cursor or from the start.
    virtual void runSpellChecker(MessageEdit *editor, bool fromCursor) = 0;
};
Port<SpellChecking> &spellChecking();

// Where a sent message of an identity is kept.
class SentMailGroups
{
public:
    virtual ~SentMailGroups() = default;
    // The identity's own sent-mail group, null when it has none.
    virtual Group *identitySentMailGroup(const Identity *identity) = 0;
};
Port<SentMailGroups> &sentMailGroups();

// The approved sender list, with the prompts that go with a change to it.
class SenderApproval
{
public:
    virtual ~SenderApproval() = default;
    // Puts the address on the approved sender list.
    virtual void whitelistAddress(const QString &address, QWidget *parent) = 0;
};
Port<SenderApproval> &senderApproval();

// The address book's editors on addresses and cards found in a message.
class AddressBook
{
public:
    virtual ~AddressBook() = default;
    // The contact editor on a new contact for the address.
    virtual void newContactForAddress(const QString &address, QWidget *parent) = 0;
    // Contacts for the addresses of one header of the message ("To", "CC", "Reply-To").
    virtual void deriveContactsFromHeader(const Message &message, const QString &headerName,
                                          QWidget *parent) = 0;
    // The contact editor on the contact read from a vCard text; false when it was no vCard.
    virtual bool openVCard(const QString &vCardText, QWidget *parent) = 0;
};
Port<AddressBook> &addressBook();
