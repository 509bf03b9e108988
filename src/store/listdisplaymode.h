#pragma once

// Which of a group's messages a message list shows. Only lists, filters and the store's open
// hand it around; nothing stores it.
enum class ListDisplayMode : int {
    // The group decides as it opens: its own "show read and unread" flag, else unread or
    // flagged ones while it has any. A list forced to it shows every message.
    GroupDefault = 0,
    // The unread messages and the flagged ones.
    UnreadOrFlagged = 1,
    // Every message, while the list still counts as showing unread or flagged ones: the
    // show-all toggle stays unchecked and turns it to EveryMessage, as from UnreadOrFlagged.
    EveryMessageForNow = 2,
    // Every message, the show-all toggle checked.
    EveryMessage = 3,
};
