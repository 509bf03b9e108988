/*
 * Builds the commands of a compose window from two constant tables: one gives default keys by
 * action name for four keymaps, the other describes the commands that do not depend on what the
 * window sends. createActions runs the steps in a fixed order, first making the actions, then
 * setting their check marks and enabled states from the send options, and only then connecting
 * them to the window's slots. The made actions are kept in actionSet, which the later steps read.
 * setDefaultShortcuts works apart from this chain: it picks one keymap column from the
 * configuration and hands its keys to the main window base class by action name.
 */
#include "compose/sendwindow.h"

#include "message/pgp.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"

#include <QActionGroup>

namespace {

// One row per command, giving its key in each of the four keymaps.
struct ComposeKey
{
    // Must be spelt exactly as the name given to makeAction, since the name is all that links a
    // key to its action.
    const char *action;
    // The position is the index returned by composeKeymapIndex, so the two orders must change
    // together. An empty string means the keymap sets no key for the command. All four have to be
    // written out: a left-out one would be a null pointer, which setDefaultShortcuts dereferences.
    const char *keys[4]; // classic, linux, windows, macosx
};

// SendMail and PostNews carry the same keys without competing, because a window makes at most one
// of the two. A key can mean different things in different columns: Ctrl+W rewraps a paragraph in
// classic but closes the window in macosx, so compare a new key with the others in its own column.
// Some names, such as WriteMail and Close, belong to commands that are not made by the functions
// below.
const ComposeKey composeKeymaps[] = {
    {"SendMail", {"Ctrl+Shift+G", "Ctrl+Return", "Ctrl+Return", ""}},
    {"PostNews", {"Ctrl+Shift+G", "Ctrl+Return", "Ctrl+Return", ""}},
    {"SaveDraft", {"Ctrl+S", "Ctrl+S", "Ctrl+S", "Ctrl+S"}},
    {"SaveTemplate", {"Ctrl+S", "", "", ""}},
    {"Print", {"Ctrl+P", "Ctrl+P", "Ctrl+P", "Ctrl+P"}},
    {"Undo", {"Ctrl+Z", "Ctrl+Z", "Ctrl+Z", "Ctrl+Z"}},
    {"Redo", {"Ctrl+Y", "Ctrl+Y", "Ctrl+Y", "Ctrl+Shift+Z"}},
    {"Cut", {"Ctrl+X", "Ctrl+X", "Ctrl+X", "Ctrl+X"}},
    {"Copy", {"Ctrl+C", "Ctrl+C", "Ctrl+C", "Ctrl+C"}},
    {"Paste", {"Ctrl+V", "Ctrl+V", "Ctrl+V", "Ctrl+V"}},
    {"Snip", {"Ctrl+Shift+N", "Ctrl+Shift+P", "Ctrl+Shift+P", "Ctrl+Shift+P"}},
    {"EditHeaders", {"Ctrl+Shift+H", "", "", ""}},
    {"AttachFile", {"Ctrl+Shift+A", "", "", "Ctrl+Shift+A"}},
    {"Bold", {"Ctrl+B", "Ctrl+B", "Ctrl+B", "Ctrl+B"}},
    {"Italic", {"Ctrl+I", "Ctrl+I", "Ctrl+I", "Ctrl+I"}},
    {"Underline", {"Ctrl+U", "Ctrl+U", "Ctrl+U", "Ctrl+U"}},
    {"LeftJustify", {"Ctrl+L", "Ctrl+L", "Ctrl+L", "Ctrl+{"}},
    {"CentreJustify", {"Ctrl+E", "Ctrl+E", "Ctrl+E", "Ctrl+|"}},
    {"RightJustify", {"Ctrl+R", "Ctrl+R", "Ctrl+R", "Ctrl+}"}},
    {"Justified", {"Ctrl+J", "Ctrl+J", "Ctrl+J", ""}},
    {"BulletList", {"Ctrl+Shift+B", "", "", ""}},
    {"NumberList", {"Ctrl+Shift+N", "", "", ""}},
    {"HighImportance", {"Alt+U", "", "", ""}},
    {"LowImportance", {"Alt+L", "", "", ""}},
    {"RequestReceipt", {"Alt+R", "", "", ""}},
    {"Encrypt", {"Alt+C", "", "", ""}},
    {"Sign", {"Alt+S", "", "", ""}},
    {"ToggleMailNews", {"Ctrl+T", "", "", ""}},
    {"SpellCheck", {"F7", "F7", "F7", "Ctrl+;"}},
    {"SaveFolder", {"Ctrl+Shift+C", "", "", ""}},
    {"SaveFile", {"Ctrl+Shift+F", "Ctrl+Shift+S", "Ctrl+Shift+S", "Ctrl+Shift+S"}},
    {"SelectAll", {"Ctrl+A", "Ctrl+A", "Ctrl+A", "Ctrl+A"}},
    {"FindText", {"Ctrl+F", "Ctrl+F", "Ctrl+Shift+F", "Ctrl+F"}},
    {"FindAgain", {"F3", "F3", "F3", "Ctrl+G"}},
    {"ReplaceText", {"Ctrl+H", "Ctrl+H", "Ctrl+H", ""}},
    {"SwapCase", {"Ctrl+Shift+S", "Ctrl+Shift+C", "Ctrl+Shift+C", "Ctrl+Shift+C"}},
    {"Transpose", {"Ctrl+Shift+T", "Ctrl+Shift+T", "Ctrl+Shift+T", "Ctrl+Shift+T"}},
    {"InsertText", {"Ctrl+Shift+I", "", "", ""}},
    {"RewrapParagraph", {"Ctrl+W", "Ctrl+Backslash", "", "Ctrl+Backslash"}},
    {"WriteMail", {"", "Ctrl+N", "Ctrl+N", "Ctrl+N"}},
    {"WriteNews", {"", "Ctrl+Shift+N", "Ctrl+Shift+N", "Ctrl+Alt+N"}},
    {"Close", {"", "", "", "Ctrl+W"}},
};

// Turns one table entry into a key sequence. Two spellings are mapped to key codes by hand and the
// rest goes to Qt's parser. The caller filters out empty entries beforehand.
QKeySequence composeKey(const char *text)
{
    const QString key = QString::fromLatin1(text);
    // "Ctrl+Return" names the main Return key, never the keypad's Enter.
    if (key == QLatin1String("Ctrl+Return"))
        return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Return));
    // The table writes this key as a word, so it is translated to its key code here instead of
    // being left to the parser.
    if (key == QLatin1String("Ctrl+Backslash"))
        return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Backslash));
    // PortableText reads the modifier names untranslated, so "Ctrl+Shift+G" means the same in
    // every interface language. With it, Ctrl stands for the Command key on macOS.
    return QKeySequence(key, QKeySequence::PortableText);
}

// The commands every compose window has, in the order they are made; Send, Save as Draft
// and Save as Template, which depend on the window, are made before them.
struct CommandAction
{
    // Identifies the action in the keymap table too, so renaming it here alone would cut it off
    // from its default key.
    const char *name;
    char code; // its letter in a toolbar layout; 0 for none
    // An empty string gives the action a null icon. The colour command starts that way and
    // receives a drawn swatch after the loop.
    const char *icon;
    bool checkable;
    // Says which field of actionSet receives the made action, which lets one loop fill all the
    // named fields. Two rows with the same member would overwrite each other's pointer and leave
    // another field unset, and the later steps use these pointers mostly without a check.
    hQAction *SendWindowActions::*member;
    // Kept in the source language, because static data is set up before a translator can be
    // installed. createCommandActions translates it when a window is made. The context in
    // QT_TRANSLATE_NOOP has to stay "SendWindow", the class whose tr() does the lookup.
    const char *text;
    const char *tip;
};

// The toolbar letters are case-sensitive: 'B' is Bold and 'b' the bulleted list, 'C' is Copy and
// 'c' the colour. Each non-zero letter occurs once, and 'S' and 'D' are used by createSendActions,
// so a new row needs a letter that is still free, or 0.
const CommandAction commandActions[] = {
    {"Undo", 'u', "editundo", false, &SendWindowActions::undo,
     QT_TRANSLATE_NOOP("SendWindow", "&Undo"),
     QT_TRANSLATE_NOOP("SendWindow", "Undo the last edit operation")},
    {"Redo", 'R', "editredo", false, &SendWindowActions::redo,
     QT_TRANSLATE_NOOP("SendWindow", "&Redo"),
     QT_TRANSLATE_NOOP("SendWindow", "Redo the last undone operation")},
    {"Cut", 'X', "editcut", false, &SendWindowActions::cut,
     QT_TRANSLATE_NOOP("SendWindow", "Cu&t"),
     QT_TRANSLATE_NOOP("SendWindow", "Delete the selected text but first copy it to the clipboard")},
    {"Copy", 'C', "editcopy", false, &SendWindowActions::copy,
     QT_TRANSLATE_NOOP("SendWindow", "&Copy"),
     QT_TRANSLATE_NOOP("SendWindow", "Copy the selected text to the clipboard")},
    {"Paste", 'V', "editpaste", false, &SendWindowActions::paste,
     QT_TRANSLATE_NOOP("SendWindow", "&Paste"),
     QT_TRANSLATE_NOOP("SendWindow", "Paste the contents of the clipboard into the message")},
    {"SelectAll", 0, "", false, &SendWindowActions::selectAll,
     QT_TRANSLATE_NOOP("SendWindow", "Select &All"),
     QT_TRANSLATE_NOOP("SendWindow", "Select all the text in the message")},
    {"ClearSelection", 0, "", false, &SendWindowActions::clearSelection,
     QT_TRANSLATE_NOOP("SendWindow", "Cl&ear Selection"),
     QT_TRANSLATE_NOOP("SendWindow", "Deselect the selected text")},
    {"SwapCase", 0, "", false, &SendWindowActions::swapCase,
     QT_TRANSLATE_NOOP("SendWindow", "&Swap Case"),
     QT_TRANSLATE_NOOP("SendWindow", "Swap the case of the next character")},
    {"Transpose", 0, "", false, &SendWindowActions::transpose,
     QT_TRANSLATE_NOOP("SendWindow", "&Transpose"),
     QT_TRANSLATE_NOOP("SendWindow", "Transpose the characters either side of the cursor")},
    {"Snip", 'p', "snip", false, &SendWindowActions::snip,
     QT_TRANSLATE_NOOP("SendWindow", "S&nip Text"),
     QT_TRANSLATE_NOOP("SendWindow", "Snip the selected text and replace by [snip]")},
    {"Print", 'P', "printer", false, &SendWindowActions::print,
     QT_TRANSLATE_NOOP("SendWindow", "&Print..."),
     QT_TRANSLATE_NOOP("SendWindow", "Print this message")},
    {"PrintPreview", 0, "", false, &SendWindowActions::printPreview,
     QT_TRANSLATE_NOOP("SendWindow", "Print Pre&view..."),
     QT_TRANSLATE_NOOP("SendWindow", "Display a preview of how the current message will appear when printed")},
    {"ShowAdvanced", '+', "advanced", true, &SendWindowActions::showAdvanced,
     QT_TRANSLATE_NOOP("SendWindow", "&Advanced Options"),
     QT_TRANSLATE_NOOP("SendWindow", "Show or hide the advanced send options")},
    {"EditHeaders", 'h', "viewsource", true, &SendWindowActions::editHeaders,
     QT_TRANSLATE_NOOP("SendWindow", "Edit &Headers"),
     QT_TRANSLATE_NOOP("SendWindow", "Show or hide the message header allowing it to be edited")},
    {"AttachFile", 'A', "paperclip", false, &SendWindowActions::attachFile,
     QT_TRANSLATE_NOOP("SendWindow", "&Attachment..."),
     QT_TRANSLATE_NOOP("SendWindow", "Insert an attachment from a file to send alongside this message")},
    {"Bold", 'B', "textbold", true, &SendWindowActions::bold,
     QT_TRANSLATE_NOOP("SendWindow", "&Bold"),
     QT_TRANSLATE_NOOP("SendWindow", "Make text appear in bold")},
    {"Italic", 'I', "textitalic", true, &SendWindowActions::italic,
     QT_TRANSLATE_NOOP("SendWindow", "&Italic"),
     QT_TRANSLATE_NOOP("SendWindow", "Make text appear in italics")},
    {"Underline", 'U', "textunderline", true, &SendWindowActions::underline,
     QT_TRANSLATE_NOOP("SendWindow", "&Underline"),
     QT_TRANSLATE_NOOP("SendWindow", "Make text appear underlined")},
    {"LeftJustify", '<', "textleft", true, &SendWindowActions::leftJustify,
     QT_TRANSLATE_NOOP("SendWindow", "&Left"),
     QT_TRANSLATE_NOOP("SendWindow", "Make paragraph left justified")},
    {"CentreJustify", '|', "textcentre", true, &SendWindowActions::centreJustify,
     QT_TRANSLATE_NOOP("SendWindow", "C&entre"),
     QT_TRANSLATE_NOOP("SendWindow", "Centre all text in the paragraph")},
    {"RightJustify", '>', "textright", true, &SendWindowActions::rightJustify,
     QT_TRANSLATE_NOOP("SendWindow", "&Right"),
     QT_TRANSLATE_NOOP("SendWindow", "Make paragraph right justified")},
    {"Justified", '-', "textjustify", true, &SendWindowActions::justified,
     QT_TRANSLATE_NOOP("SendWindow", "&Justify"),
     QT_TRANSLATE_NOOP("SendWindow", "Make paragraph both left and right justified")},
    {"BulletList", 'b', "bulletedlist", false, &SendWindowActions::bulletList,
     QT_TRANSLATE_NOOP("SendWindow", "Bulle&ted List"),
     QT_TRANSLATE_NOOP("SendWindow", "Make paragraph a bulleted list")},
    {"NumberList", 'N', "numberedlist", false, &SendWindowActions::numberList,
     QT_TRANSLATE_NOOP("SendWindow", "&Numbered List"),
     QT_TRANSLATE_NOOP("SendWindow", "Make paragraph a numbered list")},
    {"Colour", 'c', "", false, &SendWindowActions::colour,
     QT_TRANSLATE_NOOP("SendWindow", "&Colour..."),
     QT_TRANSLATE_NOOP("SendWindow", "Change the current text colour")},
    {"RewrapParagraph", 0, "", false, &SendWindowActions::rewrapParagraph,
     QT_TRANSLATE_NOOP("SendWindow", "Re&wrap Paragraph"),
     QT_TRANSLATE_NOOP("SendWindow", "Manually reformat the current paragraph")},
    {"UseMIME", 0, "", true, &SendWindowActions::useMime,
     QT_TRANSLATE_NOOP("SendWindow", "Use &MIME Encoding"),
     QT_TRANSLATE_NOOP("SendWindow", "Use the Internet standard MIME encoding for this message")},
    {"UseUU", 0, "", true, &SendWindowActions::useUU,
     QT_TRANSLATE_NOOP("SendWindow", "Use UUEnc&oding"),
     QT_TRANSLATE_NOOP("SendWindow", "Use UUcode for encoding attachments")},
    {"UseYEnc", 0, "", true, &SendWindowActions::useYEnc,
     QT_TRANSLATE_NOOP("SendWindow", "Use &YEnc Encoding"),
     QT_TRANSLATE_NOOP("SendWindow", "Use YEnc for encoding attachments")},
    {"HighImportance", 'H', "highimportance", true, &SendWindowActions::highImportance,
     QT_TRANSLATE_NOOP("SendWindow", "&High Importance"),
     QT_TRANSLATE_NOOP("SendWindow", "Indicate to the recipient that this message is important")},
    {"LowImportance", 'L', "lowimportance", true, &SendWindowActions::lowImportance,
     QT_TRANSLATE_NOOP("SendWindow", "&Low Importance"),
     QT_TRANSLATE_NOOP("SendWindow", "Indicate to the recipient that this message has a lower than normal priority")},
    {"RequestReceipt", 'r', "receipt", true, &SendWindowActions::requestReceipt,
     QT_TRANSLATE_NOOP("SendWindow", "&Request Receipt"),
     QT_TRANSLATE_NOOP("SendWindow", "Request that a receipt be generated upon successful delivery of the message")},
    {"AllowArchive", 0, "", true, &SendWindowActions::allowArchiving,
     QT_TRANSLATE_NOOP("SendWindow", "&Allow Archiving"),
     QT_TRANSLATE_NOOP("SendWindow", "Allow public archives to keep a copy of this message")},
    {"Encrypt", 'E', "encrypt", true, &SendWindowActions::encrypt,
     QT_TRANSLATE_NOOP("SendWindow", "&Encrypt"),
     QT_TRANSLATE_NOOP("SendWindow", "Encrypt this message so that only the recipients may read it")},
    {"Sign", 's', "sign", true, &SendWindowActions::sign,
     QT_TRANSLATE_NOOP("SendWindow", "&Sign"),
     QT_TRANSLATE_NOOP("SendWindow", "Sign this message so that the recipients can verify its integrity and source")},
    {"ToggleMailNews", 'T', "mailnews", false, &SendWindowActions::toggleMailNews,
     QT_TRANSLATE_NOOP("SendWindow", "&Toggle Mail/News"),
     QT_TRANSLATE_NOOP("SendWindow", "Change this message from a mail message to a news message or vice versa")},
    {"SpellCheck", 'K', "spellcheck", false, &SendWindowActions::spellCheck,
     QT_TRANSLATE_NOOP("SendWindow", "Check &Message"),
     QT_TRANSLATE_NOOP("SendWindow", "Spell check the whole message")},
    {"ChooseSig", 'G', "selectsig", false, &SendWindowActions::chooseSig,
     QT_TRANSLATE_NOOP("SendWindow", "&Choose Signature"),
     QT_TRANSLATE_NOOP("SendWindow", "Choose a signature to place at the end of this message")},
    {"StandardToolbar", 0, "", true, &SendWindowActions::standardToolbar,
     QT_TRANSLATE_NOOP("SendWindow", "&Standard Toolbar"),
     QT_TRANSLATE_NOOP("SendWindow", "Show or hide the standard toolbar")},
    {"FormattingToolbar", 0, "", true, &SendWindowActions::formattingToolbar,
     QT_TRANSLATE_NOOP("SendWindow", "&Formatting Toolbar"),
     QT_TRANSLATE_NOOP("SendWindow", "Show or hide the formatting toolbar")},
};

} // namespace

// The keymap index a "DefaultKeymap" value selects, or -1 for none.
int composeKeymapIndex(const QString &value)
{
    // Lower-casing the value makes the match ignore the case in which it was configured: "Linux"
    // gives "linux" and so index 1.
    const QString lower = value.toLower();
    // The names are compared in the interface language, in the column order of ComposeKey::keys.
    // Only the configured value is lower-cased, so a translation of these names has to be in lower
    // case to match.
    const QString names[4] = {QObject::tr("classic"), QObject::tr("linux"),
                              QObject::tr("windows"), QObject::tr("macosx")};
    for (int i = 0; i < 4; ++i)
        if (lower == names[i])
            return i;
    // An unknown or empty value ends here, and setDefaultShortcuts then assigns nothing.
    return -1;
}

// Applies one column of the keymap table. With "windows" the index is 2, so FindText gets
// Ctrl+Shift+F, while RewrapParagraph has an empty entry there and is passed over.
void SendWindow::setDefaultShortcuts()
{
    const int index = composeKeymapIndex(Config::defaultKeymap());
    // A negative index must not reach the table, where it would read outside the keys array.
    if (index < 0)
        return;
    // Tests the first character, so an empty entry makes no call at all rather than setting an
    // empty key. The call names the base class explicitly and so bypasses this class's own
    // override of setShortcut.
    for (const ComposeKey &entry : composeKeymaps)
        if (*entry.keys[index])
            hQMainWindow::setShortcut(QString::fromLatin1(entry.action),
                                      composeKey(entry.keys[index]));
}

// The common path by which both the window-dependent commands and the table rows become actions.
// Text and tip must arrive already translated, as they are used unchanged. The window is passed
// along as the action's owner, and storing the returned pointer in actionSet is left to the
// caller.
hQAction *SendWindow::makeAction(const char *name, char code, const char *icon,
                                 const QString &text, const QString &tip, bool checkable)
{
    // The icon is looked up only when a name is given.
    hQAction *made = createAction(QString::fromLatin1(name), code,
                                  *icon ? getIcon(QString::fromLatin1(icon)) : QIcon(), text,
                                  this, checkable);
    made->setStatusTip(tip);
    return made;
}

// Expects the template flag, the compose mode and the send options to be settled, since the steps
// read them to decide which actions exist and how they start. The order matters: the states are
// set through pointers that the first two steps fill, and connecting any earlier would let the
// initial check marks run slots.
void SendWindow::createActions()
{
    createSendActions();
    createCommandActions();
    setInitialActionStates();
    connectActions();
}

// Makes the actions that differ between a template window, a news window and a mail window.
// Afterwards saveTemplate is set in every case, whereas send and saveDraft are set only outside
// template editing.
void SendWindow::createSendActions()
{
    // Here the template command takes the letter 'D', which elsewhere belongs to Save as Draft.
    // One toolbar layout therefore serves both kinds of window and shows the fitting save button
    // in each.
    if (editTemplate) {
        actionSet.saveTemplate = makeAction("SaveTemplate", 'D', "filesave", tr("Save as &Template..."),
                                            tr("Save this message as a template"));
        return;
    }
    // The action name differs as well as the text, so a shortcut can be set separately for posting
    // and for mailing. The letter 'S' is the same for both, and a toolbar layout need not know the
    // mode.
    if (isNews())
        actionSet.send = makeAction("PostNews", 'S', "dopost", tr("&Post News Message"),
                                    tr("Post this message now, by news, and close the window"));
    else
        actionSet.send = makeAction("SendMail", 'S', "dosend", tr("&Send Mail Message"),
                                    tr("Send this message now, by mail, and close the window"));
    actionSet.saveDraft = makeAction("SaveDraft", 'D', "filesave", tr("Save as &Draft"),
                                     tr("Save a copy of this message to your drafts folder"));
    // Letter 0 because 'D' has just gone to the draft command, so in this kind of window a toolbar
    // layout cannot name the template command.
    actionSet.saveTemplate = makeAction("SaveTemplate", 0, "", tr("Save as &Template..."),
                                        tr("Save this message as a template"));
}

// Walks the table and stores each new action through its member pointer. The texts are translated
// here, in the language active when the window is made.
void SendWindow::createCommandActions()
{
    for (const CommandAction &entry : commandActions) {
        // A template is neither mail nor news.
        if (editTemplate && entry.member == &SendWindowActions::toggleMailNews)
            continue;
        // The member pointer selects the field: for the Undo row this assigns actionSet.undo.
        actionSet.*entry.member =
            makeAction(entry.name, entry.code, entry.icon, tr(entry.text), tr(entry.tip), entry.checkable);
    }
    // The table has no icon name for this command. Its icon is a sample of the text colour, which
    // begins as black.
    actionSet.colour->setIcon(colourSwatch(Qt::black));
}

// Set before the slots are connected, so that none of them runs for it.
void SendWindow::setInitialActionStates()
{
    // These three lines check exactly one encoding, with MIME taking precedence over yEnc and UU
    // as the fallback. If useMime and useYEnc are both set, only MIME is checked; if neither is
    // set, UU is.
    actionSet.useMime->setChecked(sendOptions.useMime);
    actionSet.useUU->setChecked(!sendOptions.useMime && !sendOptions.useYEnc);
    actionSet.useYEnc->setChecked(sendOptions.useYEnc && !sendOptions.useMime);
    // yEnc can be chosen only while the window writes news.
    actionSet.useYEnc->setEnabled(isNews());
    actionSet.highImportance->setChecked(sendOptions.highImportance);
    actionSet.lowImportance->setChecked(sendOptions.lowImportance);
    actionSet.requestReceipt->setChecked(sendOptions.requestReceipt);
    actionSet.allowArchiving->setChecked(sendOptions.allowArchiving);
    actionSet.encrypt->setChecked(sendOptions.encrypt);
    actionSet.sign->setChecked(sendOptions.sign);
    // Both toolbar commands start checked whatever the options say. As nothing is connected yet,
    // this changes only the check marks and does not call the toolbar slots.
    actionSet.standardToolbar->setChecked(true);
    actionSet.formattingToolbar->setChecked(true);
    // pgp() can return null, so it is tested before isAvailable() is called. Without a usable PGP
    // the two commands stay visible but cannot be chosen.
    const bool pgpReady = pgp() && pgp()->isAvailable();
    actionSet.encrypt->setEnabled(pgpReady);
    actionSet.sign->setEnabled(pgpReady);
}

// The choice of signal matters here. triggered comes only when the user activates an action, while
// toggled also follows a setChecked() from code that changes the state. Commands whose slot must
// follow the check mark however it changed use toggled.
void SendWindow::connectActions()
{
    const SendWindowActions &a = actionSet;
    // Template windows have no send or draft action, so these two pointers are tested first.
    // saveTemplate needs no test, as both branches of createSendActions make it.
    if (a.send)
        connect(a.send, &QAction::triggered, this, &SendWindow::slotSend);
    if (a.saveDraft)
        connect(a.saveDraft, &QAction::triggered, this, &SendWindow::slotDefer);
    connect(a.saveTemplate, &QAction::triggered, this, &SendWindow::slotSaveTemplate);
    connect(a.undo, &QAction::triggered, this, &SendWindow::slotUndo);
    connect(a.redo, &QAction::triggered, this, &SendWindow::slotRedo);
    connect(a.cut, &QAction::triggered, this, &SendWindow::slotCut);
    connect(a.copy, &QAction::triggered, this, &SendWindow::slotCopy);
    connect(a.paste, &QAction::triggered, this, &SendWindow::slotPaste);
    connect(a.selectAll, &QAction::triggered, this, &SendWindow::slotSelectAll);
    connect(a.clearSelection, &QAction::triggered, this, &SendWindow::slotClearSelection);
    connect(a.swapCase, &QAction::triggered, this, &SendWindow::slotSwapCase);
    connect(a.transpose, &QAction::triggered, this, &SendWindow::slotTranspose);
    connect(a.snip, &QAction::triggered, this, &SendWindow::slotSnip);
    connect(a.print, &QAction::triggered, this, &SendWindow::slotPrint);
    connect(a.printPreview, &QAction::triggered, this, &SendWindow::slotPrintPreview);
    // Through toggled, code elsewhere can show or hide the advanced rows by setting the check
    // mark, and the slot receives the new state as its argument.
    connect(a.showAdvanced, &QAction::toggled, this, &SendWindow::slotToggleAdvanced);
    connect(a.editHeaders, &QAction::toggled, this, &SendWindow::slotHeaderEditing);
    connect(a.attachFile, &QAction::triggered, this, &SendWindow::slotAttach);
    // These are checkable but use triggered, so setting their check marks from code, for example
    // to mirror the format at the cursor, does not reformat any text.
    connect(a.bold, &QAction::triggered, this, &SendWindow::slotTextBold);
    connect(a.italic, &QAction::triggered, this, &SendWindow::slotTextItalic);
    connect(a.underline, &QAction::triggered, this, &SendWindow::slotTextUnderline);
    // The group keeps one alignment checked at a time and reports the choice through a single
    // signal. Its slot gets the chosen action as argument and has to tell the four apart by
    // comparing it. The window owns the group.
    auto *alignment = new QActionGroup(this);
    alignment->setExclusive(true);
    for (hQAction *align : {a.leftJustify, a.centreJustify, a.rightJustify, a.justified})
        alignment->addAction(align);
    connect(alignment, &QActionGroup::triggered, this, &SendWindow::slotTextAlign);
    connect(a.bulletList, &QAction::triggered, this, &SendWindow::slotBulletedList);
    connect(a.numberList, &QAction::triggered, this, &SendWindow::slotNumberedList);
    connect(a.colour, &QAction::triggered, this, &SendWindow::slotTextColour);
    connect(a.rewrapParagraph, &QAction::triggered, this, &SendWindow::slotWrapText);
    // The encodings are not in an exclusive group; their slots switch one another's actions. Each
    // such switch emits toggled again and re-enters a slot, which is why the window keeps
    // encodingGuard.
    connect(a.useMime, &QAction::toggled, this, &SendWindow::slotMIME);
    connect(a.useUU, &QAction::toggled, this, &SendWindow::slotUUEnc);
    connect(a.useYEnc, &QAction::toggled, this, &SendWindow::slotYEnc);
    // The two importance slots take no argument, so the new state is not passed on and has to be
    // read from the action itself.
    connect(a.highImportance, &QAction::toggled, this, &SendWindow::slotHighImportance);
    connect(a.lowImportance, &QAction::toggled, this, &SendWindow::slotLowImportance);
    connect(a.requestReceipt, &QAction::toggled, this, &SendWindow::slotReceipt);
    connect(a.allowArchiving, &QAction::toggled, this, &SendWindow::slotArchive);
    connect(a.encrypt, &QAction::toggled, this, &SendWindow::slotEncrypt);
    connect(a.sign, &QAction::toggled, this, &SendWindow::slotSign);
    // Not made for a template, so the pointer is tested as for send and saveDraft. A further
    // command left out of some windows needs the same test here, and in setInitialActionStates if
    // it has a starting state.
    if (a.toggleMailNews)
        connect(a.toggleMailNews, &QAction::triggered, this, &SendWindow::slotToggleMailNews);
    connect(a.spellCheck, &QAction::triggered, this, &SendWindow::slotSpellCheck);
    connect(a.chooseSig, &QAction::triggered, this, &SendWindow::slotChooseSig);
    connect(a.standardToolbar, &QAction::toggled, this, &SendWindow::slotStandardToolbarToggled);
    connect(a.formattingToolbar, &QAction::toggled, this, &SendWindow::slotFormattingToolbarToggled);
}
