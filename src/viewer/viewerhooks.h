#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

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
    // supersede), shown; and one in new-mail mode with these attachments.
    std::function<void(const Message &message, int mode, QWidget *parent)> composeFromMessage;
    std::function<void(const QList<QPair<QString, QString>> &namesAndTypes,
                       const QList<QByteArray> &data, QWidget *parent)>
        forwardAttachments;

    // --- Filters, junk filter and mailing lists ---
    // Whether the address is the posting address of a mailing list.
    std::function<bool(const QString &address)> isMailingListAddress;
    // Adds the address to the junk filter's known senders.
    std::function<void(const QString &address)> addKnownSender;
};

ViewerHooks &viewerHooks();
