#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class HookMembers;

class Filter;
class KnownSender;
class MailingList;
class Message;

// What the filters ask of the subsystems above them: windows, composing, bouncing,
// templates, contacts and identities. Each owner installs its part at start-up; an unset
// member does nothing and answers as if the thing asked about did not exist.
struct FilterHooks
{
    // --- Windows that follow the lists (filter manager, junk manager, list manager) ---
    std::function<void(Filter *filter)> filterAdded;
    std::function<void(Filter *filter)> filterRemoved;
    std::function<void(KnownSender *sender)> knownSenderAdded;
    std::function<void(KnownSender *sender)> knownSenderRemoved;
    std::function<void(MailingList *list)> mailingListAdded;
    std::function<void(MailingList *list)> mailingListRemoved;

    // --- Actions ---
    std::function<void(const QString &path)> playSample;
    // Adds an automatically created contact for every address of the text the book lacks.
    std::function<void(const QString &addresses)> addAddressesToContacts;
    // The template expanded against the message; empty when there is no such template.
    std::function<QByteArray(const QString &templateName, const Message &message)> expandTemplate;
    // A compose window in the given mode that sends at once without being shown.
    std::function<void(int mode, const Message &message, const QString &to)> sendComposed;
    // A bounce window that sends at once and deletes itself.
    std::function<void(const Message &message, const QString &addresses)> bounce;
    // A compose window on a mailto text, shown for the user to send.
    std::function<void(const QString &mailTo)> composeMailTo;

    // --- Contacts and identities ---
    std::function<bool(const QString &address)> isContactAddress;
    // The identity's name by id; empty when there is none.
    std::function<QString(int identityId)> identityName;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

// Compose modes the actions open windows in.
namespace FilterComposeMode {
enum : int { RespondWithTemplate = 5, Forward = 11, ForwardAsAttachment = 12, MailTo = 17 };
}

FilterHooks &filterHooks();
