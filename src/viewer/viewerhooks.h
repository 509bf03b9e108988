#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class HookMembers;

class Group;
class Identity;
class Message;
class MessageEdit;
class QWidget;

// What the viewer and the editor widget ask of the compose window above them; an unset
// member does nothing.
struct ViewerHooks
{
    // Runs the spelling checker over the editor, from its cursor or from the start.
    std::function<void(MessageEdit *editor, bool fromCursor)> runSpellChecker;

    // --- Identities and the compose window ---
    // The identity's own sent-mail group, null when it has none.
    std::function<Group *(const Identity *identity)> identitySentMailGroup;
    // A compose window on the message in the given mode (5 for a template reply, 22 for
    // supersede) quoting the text given (empty: the window's own choice), shown; and one in
    // new-mail mode with these attachments.
    std::function<void(const Message &message, int mode, const QString &quoted, QWidget *parent)>
        composeFromMessage;
    std::function<void(const QList<QPair<QString, QString>> &namesAndTypes,
                       const QList<QByteArray> &data, QWidget *parent)>
        forwardAttachments;

    // --- Filters, junk filter and mailing lists ---
    // Whether the address is the posting address of a mailing list.
    std::function<bool(const QString &address)> isMailingListAddress;
    // Adds the address to the junk filter's known senders.
    std::function<void(const QString &address)> addKnownSender;
    // Whether the address is among the known senders; unset: it is not.
    std::function<bool(const QString &address)> isKnownSender;
    // Puts the address on the approved sender list.
    std::function<void(const QString &address, QWidget *parent)> whitelistAddress;

    // --- Address book ---
    // The contact editor on a new contact for the address.
    std::function<void(const QString &address, QWidget *parent)> newContactForAddress;
    // Contacts for the addresses of one header of the message ("To", "CC", "Reply-To").
    std::function<void(const Message &message, const QString &headerName, QWidget *parent)>
        deriveContactsFromHeader;
    // The contact editor on the contact read from a vCard text; false when it was no vCard.
    std::function<bool(const QString &vCardText, QWidget *parent)> openVCard;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

ViewerHooks &viewerHooks();
