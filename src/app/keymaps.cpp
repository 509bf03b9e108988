/*
 * Holds four built-in keyboard layouts and picks one by the name in a setting. Each layout is a
 * table of rows pairing an action name with one key chord; toKeymap turns the rows into a Keymap
 * in table order, and keymapForSetting chooses the layout. The tables are independent: an action
 * missing from one gets no key from another, and a chord can differ in meaning between them.
 * Ctrl+N, for one, is SendMail in three tables and CreateFolder in the classic one.
 */
#include "app/keymaps_p.h"

#include <QCoreApplication>

namespace {

// On macOS Qt maps ControlModifier to the Command key by default, so Ctrl in the tables means
// Command there.
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
// For keys that stand alone, such as F5 or the bare letters of the linux table.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers CtrlAlt = Qt::ControlModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers AltShift = Qt::AltModifier | Qt::ShiftModifier;
// Properties sits on Alt with the numeric keypad's Enter; Alt+Return is a different key.
constexpr Qt::KeyboardModifiers AltKeypad = Qt::AltModifier | Qt::KeypadModifier;

// One table row. The two halves of the chord stay apart here and are joined in toKeymap.
struct Pair
{
    // An identifier, not a caption: it is not translated here and has to be Latin-1, as toKeymap
    // decodes it that way.
    const char *action;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
};

// Copies each row into an entry with its own string and key sequence, so the result does not
// depend on the temporary row array behind the initializer_list. Nothing is checked: a repeated
// action or chord would simply give a second entry.
Keymap toKeymap(std::initializer_list<Pair> pairs)
{
    Keymap keymap;
    keymap.reserve(int(pairs.size()));
    // The row {"Copy", Ctrl, Qt::Key_C} appends "Copy" with the one-chord sequence Ctrl+C.
    for (const Pair &pair : pairs)
        keymap.append({QString::fromLatin1(pair.action),
                       QKeySequence(QKeyCombination(pair.modifiers, pair.key))});
    return keymap;
}

} // namespace

// No chord occurs twice in this table, and a new row should keep to that: Qt treats a shortcut
// shared by two enabled actions in the same context as ambiguous and triggers neither. Ctrl+Period
// is ExpandContract here, so stepping through messages uses the Greater and Less keys, with Shift
// added for threads.
Keymap windowsKeymap()
{
    return toKeymap({
        {"EditMessage", Ctrl, Qt::Key_T},
        {"ExpandContract", Ctrl, Qt::Key_Period},
        {"ViewSource", AltShift, Qt::Key_H},
        {"Copy", Ctrl, Qt::Key_C},
        {"CopyMessage", CtrlShift, Qt::Key_C},
        {"CorrectJunk", CtrlAlt, Qt::Key_J},
        {"Cut", Ctrl, Qt::Key_X},
        {"DeleteMessage", Ctrl, Qt::Key_D},
        {"FindNext", None, Qt::Key_F3},
        {"FindText", CtrlShift, Qt::Key_F},
        {"Followup", Ctrl, Qt::Key_G},
        {"Forward", Ctrl, Qt::Key_F},
        {"KillDescendants", CtrlShift, Qt::Key_K},
        {"KillSender", Shift, Qt::Key_K},
        {"KillSubject", Ctrl, Qt::Key_K},
        {"MarkRead", Ctrl, Qt::Key_Q},
        {"MarkUnread", Ctrl, Qt::Key_U},
        {"NextMessage", Ctrl, Qt::Key_Greater},
        {"NextThread", CtrlShift, Qt::Key_Greater},
        {"OpenMessage", Ctrl, Qt::Key_O},
        {"Paste", Ctrl, Qt::Key_V},
        {"PostNews", CtrlShift, Qt::Key_N},
        {"PreviousMessage", Ctrl, Qt::Key_Less},
        {"PreviousThread", CtrlShift, Qt::Key_Less},
        {"Print", Ctrl, Qt::Key_P},
        {"Properties", AltKeypad, Qt::Key_Enter},
        {"Refresh", None, Qt::Key_F5},
        {"ReplaceText", Ctrl, Qt::Key_H},
        {"Reply", Ctrl, Qt::Key_R},
        {"ReplyAll", CtrlShift, Qt::Key_R},
        {"RequestBody", Ctrl, Qt::Key_B},
        {"RewrapParagraph", Ctrl, Qt::Key_W},
        {"Save", Ctrl, Qt::Key_S},
        {"Search", Ctrl, Qt::Key_E},
        {"SelectAll", Ctrl, Qt::Key_A},
        {"SendMail", Ctrl, Qt::Key_N},
        {"TransferAll", Ctrl, Qt::Key_M},
        {"UndeleteMessage", CtrlShift, Qt::Key_D},
        {"UserManual", None, Qt::Key_F1},
    });
}

// Comma and Period step through messages here, with Shift added for threads, which is why
// ExpandContract sits on Ctrl+Shift+P and not on Ctrl+Period. An Alt letter can also be the
// mnemonic of a menu, so a new Alt row has to be checked against the menu titles as well as
// against this table.
Keymap classicKeymap()
{
    return toKeymap({
        {"OpenMessage", Ctrl, Qt::Key_O},
        {"SendMail", CtrlShift, Qt::Key_M},
        {"PostNews", CtrlShift, Qt::Key_N},
        {"CreateFolder", Ctrl, Qt::Key_N},
        {"Save", Ctrl, Qt::Key_S},
        {"Print", Ctrl, Qt::Key_P},
        {"Cut", Ctrl, Qt::Key_X},
        {"Copy", Ctrl, Qt::Key_C},
        {"Paste", Ctrl, Qt::Key_V},
        {"MoveMessage", CtrlShift, Qt::Key_V},
        {"CopyMessage", CtrlShift, Qt::Key_C},
        {"Search", CtrlShift, Qt::Key_F},
        {"DeleteMessage", Ctrl, Qt::Key_D},
        {"ToggleAllGroups", CtrlShift, Qt::Key_J},
        {"ToggleAllMessages", Ctrl, Qt::Key_J},
        {"PreviousThread", CtrlShift, Qt::Key_Comma},
        {"PreviousMessage", Ctrl, Qt::Key_Comma},
        {"NextMessage", Ctrl, Qt::Key_Period},
        {"NextThread", CtrlShift, Qt::Key_Period},
        {"ViewSource", CtrlShift, Qt::Key_S},
        {"TransferAll", None, Qt::Key_F9},
        {"Calendar", CtrlShift, Qt::Key_H},
        {"AddressBook", CtrlShift, Qt::Key_B},
        {"Reply", Ctrl, Qt::Key_R},
        {"ReplyAll", Alt, Qt::Key_R},
        {"Followup", Alt, Qt::Key_G},
        {"Forward", Alt, Qt::Key_W},
        {"Bounce", Alt, Qt::Key_B},
        {"Catchup", CtrlShift, Qt::Key_A},
        {"EditMessage", Ctrl, Qt::Key_E},
        {"Properties", AltKeypad, Qt::Key_Enter},
        {"SelectAll", Ctrl, Qt::Key_A},
        {"FindText", Ctrl, Qt::Key_F},
        {"FindNext", None, Qt::Key_F3},
        {"ReplaceText", Ctrl, Qt::Key_H},
        {"RewrapParagraph", Ctrl, Qt::Key_W},
        {"RenameFolder", CtrlShift, Qt::Key_R},
        {"DeleteFolder", CtrlShift, Qt::Key_D},
        {"UndeleteMessage", Ctrl, Qt::Key_U},
        {"Expunge", CtrlShift, Qt::Key_X},
        {"EmptyWaste", CtrlShift, Qt::Key_E},
        {"LaunchURL", Ctrl, Qt::Key_L},
        {"TransferStatus", CtrlShift, Qt::Key_W},
        {"GlobalLog", CtrlShift, Qt::Key_L},
        {"ExpandContract", CtrlShift, Qt::Key_P},
        {"Refresh", None, Qt::Key_F5},
        {"ShowImages", CtrlShift, Qt::Key_I},
        {"Tidy", CtrlShift, Qt::Key_T},
        {"ForwardAttachment", Alt, Qt::Key_A},
        {"FollowupCC", Alt, Qt::Key_C},
        {"ResendMail", Alt, Qt::Key_L},
        {"ResendNews", Alt, Qt::Key_N},
        {"SendCancel", Alt, Qt::Key_X},
        {"Supersede", Alt, Qt::Key_S},
        {"MarkRead", Ctrl, Qt::Key_Q},
        {"MarkUnread", CtrlShift, Qt::Key_Q},
        {"FlagMessage", Ctrl, Qt::Key_G},
        {"UnflagMessage", CtrlShift, Qt::Key_G},
        {"UUDecode", CtrlShift, Qt::Key_U},
        {"YDecode", CtrlShift, Qt::Key_Y},
        {"Rot13", CtrlShift, Qt::Key_Z},
        {"RequestBody", Ctrl, Qt::Key_B},
        {"CorrectJunk", Alt, Qt::Key_J},
        {"KillSender", CtrlShift, Qt::Key_K},
        {"KillSubject", Ctrl, Qt::Key_K},
    });
}

// Many rows are bare letters, the same keys a user types into text. The modifier often picks a
// variant of one action: K is KillSubject, Shift+K is KillSender and Ctrl+K is KillDescendants.
// Ctrl+W means Close here, so RewrapParagraph, on Ctrl+W in the windows and classic tables, uses
// Ctrl+Backslash.
Keymap linuxKeymap()
{
    return toKeymap({
        {"Close", Ctrl, Qt::Key_W},
        {"Copy", Ctrl, Qt::Key_C},
        {"CorrectJunk", None, Qt::Key_J},
        {"Cut", Ctrl, Qt::Key_X},
        {"DeleteFolder", CtrlShift, Qt::Key_Delete},
        {"DeleteMessage", None, Qt::Key_Delete},
        {"EditMessage", None, Qt::Key_E},
        {"Exit", Ctrl, Qt::Key_Q},
        {"ExpandContract", Ctrl, Qt::Key_Period},
        {"FindNext", None, Qt::Key_F3},
        {"FindText", Ctrl, Qt::Key_F},
        {"Followup", None, Qt::Key_R},
        {"Forward", Shift, Qt::Key_F},
        {"ForwardAttachment", None, Qt::Key_F},
        {"KillDescendants", Ctrl, Qt::Key_K},
        {"KillSender", Shift, Qt::Key_K},
        {"KillSubject", None, Qt::Key_K},
        {"MarkRead", None, Qt::Key_D},
        {"MarkUnread", None, Qt::Key_U},
        {"NextMessage", None, Qt::Key_N},
        {"NextThread", Shift, Qt::Key_N},
        {"OpenMessage", Ctrl, Qt::Key_O},
        {"Paste", Ctrl, Qt::Key_V},
        {"PostNews", CtrlShift, Qt::Key_N},
        {"PreviousMessage", None, Qt::Key_P},
        {"PreviousThread", Shift, Qt::Key_P},
        {"Print", Ctrl, Qt::Key_P},
        {"Properties", AltKeypad, Qt::Key_Enter},
        {"Refresh", None, Qt::Key_F5},
        {"ReplaceText", Ctrl, Qt::Key_H},
        {"Reply", None, Qt::Key_A},
        {"ReplyAll", None, Qt::Key_G},
        {"RequestBody", None, Qt::Key_B},
        {"RewrapParagraph", Ctrl, Qt::Key_Backslash},
        {"Save", Ctrl, Qt::Key_S},
        {"Search", None, Qt::Key_F4},
        {"SelectAll", Ctrl, Qt::Key_A},
        {"SendMail", Ctrl, Qt::Key_N},
        {"TransferAll", None, Qt::Key_F9},
        {"UserManual", None, Qt::Key_F1},
        {"ViewSource", None, Qt::Key_V},
    });
}

// FindNext takes Ctrl+G, so Followup moves to Ctrl+Shift+G; TransferAll takes Ctrl+Shift+N, so
// PostNews moves to Ctrl+Alt+N. Properties and ReplaceText, which the other three tables bind,
// have no row here and so get no key from this layout.
Keymap macKeymap()
{
    return toKeymap({
        {"Options", Ctrl, Qt::Key_Comma},
        {"Close", Ctrl, Qt::Key_W},
        {"Copy", Ctrl, Qt::Key_C},
        {"Cut", Ctrl, Qt::Key_X},
        {"Reply", Ctrl, Qt::Key_R},
        {"ReplyAll", CtrlShift, Qt::Key_R},
        {"Paste", Ctrl, Qt::Key_V},
        {"Forward", CtrlShift, Qt::Key_F},
        {"TransferAll", CtrlShift, Qt::Key_N},
        {"Exit", Ctrl, Qt::Key_Q},
        {"FindNext", Ctrl, Qt::Key_G},
        {"FindText", Ctrl, Qt::Key_F},
        {"CorrectJunk", CtrlShift, Qt::Key_J},
        {"DeleteMessage", Ctrl, Qt::Key_Backspace},
        {"MarkUnread", CtrlShift, Qt::Key_U},
        {"FlagMessage", CtrlShift, Qt::Key_L},
        {"SendMail", Ctrl, Qt::Key_N},
        {"DeriveSender", Ctrl, Qt::Key_Y},
        {"Followup", CtrlShift, Qt::Key_G},
        {"Save", Ctrl, Qt::Key_S},
        {"RewrapParagraph", Ctrl, Qt::Key_Backslash},
        {"Search", CtrlAlt, Qt::Key_F},
        {"SelectAll", Ctrl, Qt::Key_A},
        {"PostNews", CtrlAlt, Qt::Key_N},
        {"OpenMessage", Ctrl, Qt::Key_O},
        {"Print", Ctrl, Qt::Key_P},
        {"Bounce", CtrlShift, Qt::Key_B},
        {"UserManual", Ctrl, Qt::Key_Question},
        {"Refresh", None, Qt::Key_F5},
    });
}

// The case of the value does not matter: "Classic" and "CLASSIC" both become "classic". The
// comparison is with the words as translated in the "MainWindow" context, and only the value is
// lowered, so a translation has to be in lower case to match. With no translation loaded the words
// are those written here.
Keymap keymapForSetting(const QString &value)
{
    const QString wanted = value.toLower();
    if (wanted == QCoreApplication::translate("MainWindow", "classic"))
        return classicKeymap();
    if (wanted == QCoreApplication::translate("MainWindow", "linux"))
        return linuxKeymap();
    if (wanted == QCoreApplication::translate("MainWindow", "windows"))
        return windowsKeymap();
    if (wanted == QCoreApplication::translate("MainWindow", "macosx"))
        return macKeymap();
    // A value that matches no name gives an empty keymap, not a default layout, so the caller can
    // tell that no built-in layout was chosen.
    return {};
}
