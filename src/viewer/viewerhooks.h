#pragma once

#include <functional>

class MessageEdit;

// What the viewer and the editor widget ask of the compose window above them; an unset
// member does nothing.
struct ViewerHooks
{
    // Runs the spelling checker over the editor, from its cursor or from the start.
    std::function<void(MessageEdit *editor, bool fromCursor)> runSpellChecker;
};

ViewerHooks &viewerHooks();
