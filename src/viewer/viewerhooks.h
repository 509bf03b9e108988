#pragma once

#include <QString>

#include <functional>

class MessageEdit;

// What the viewer and the editor widget ask of the compose window above them; an unset
// member does nothing.
struct ViewerHooks
{
    // Runs the spelling checker over the editor, from its cursor or from the start.
    std::function<void(MessageEdit *editor, bool fromCursor)> runSpellChecker;

    // --- Filters, junk filter and mailing lists ---
    // Whether the address is the posting address of a mailing list.
    std::function<bool(const QString &address)> isMailingListAddress;
    // Adds the address to the junk filter's known senders.
    std::function<void(const QString &address)> addKnownSender;
};

ViewerHooks &viewerHooks();
