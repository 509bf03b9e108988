#include "compose/sendwindow.h"
#include "compose/spellchecker.h"

#include "message/charsetmenu.h"
#include "message/pgp.h"
#include "message/addresses.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "viewer/messagehighlighter.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QTextList>
#include <QToolBar>

namespace {

QIcon colourSquare(const QColor &colour)
{
    QPixmap square(16, 16);
    square.fill(colour);
    return QIcon(square);
}

struct ComposeKey
{
    const char *action;
    const char *keys[4]; // classic, linux, windows, macosx
};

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

QKeySequence composeKey(const char *text)
{
    const QString key = QString::fromLatin1(text);
    // "Ctrl+Return" names the main Return key, never the keypad's Enter.
    if (key == QLatin1String("Ctrl+Return"))
        return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Return));
    if (key == QLatin1String("Ctrl+Backslash"))
        return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Backslash));
    return QKeySequence(key, QKeySequence::PortableText);
}

const char *const macroEntries[] = {
    "%SUBJECT", "%BODY", "%BODY[QUOTED]", "%HEADER", "%MESSAGEID", nullptr,
    "%FROM", "%FROM[NAME]", "%FROM[ADDRESS]", "%SENDER", "%SENDER[NAME]", "%SENDER[ADDRESS]",
    "%REPLYTO", "%REPLYTO[NAME]", "%REPLYTO[ADDRESS]", "%ORGANIZATION", nullptr,
    "%TO", "%TO[NAME]", "%TO[ADDRESS]", "%CC", "%CC[NAME]", "%CC[ADDRESS]", "%BCC",
    "%BCC[NAME]", "%BCC[ADDRESS]", nullptr,
    "%IDENTITY", "%IDENTITY[NAME]", "%IDENTITY[ADDRESS]", nullptr,
    "%NEWSGROUPS", "%FOLLOWUPTO", nullptr,
    "%DATE", "%NOW", nullptr,
    "%ORVANEVERSION", "%QTVERSION", "%PLATFORM"};

} // namespace

// The keymap index a "DefaultKeymap" value selects, or -1 for none.
int composeKeymapIndex(const QString &value)
{
    const QString lower = value.toLower();
    const QString names[4] = {QObject::tr("classic"), QObject::tr("linux"),
                              QObject::tr("windows"), QObject::tr("macosx")};
    for (int i = 0; i < 4; ++i)
        if (lower == names[i])
            return i;
    return -1;
}

void SendWindow::setDefaultShortcuts()
{
    const int index = composeKeymapIndex(Config::defaultKeymap());
    if (index < 0)
        return;
    for (const ComposeKey &entry : composeKeymaps)
        if (*entry.keys[index])
            hQMainWindow::setShortcut(QString::fromLatin1(entry.action),
                                      composeKey(entry.keys[index]));
}

hQAction *SendWindow::makeAction(const char *name, char code, const char *icon,
                                 const QString &text, const QString &tip, bool checkable)
{
    hQAction *made = createAction(QString::fromLatin1(name), code,
                                  *icon ? getIcon(QString::fromLatin1(icon)) : QIcon(), text,
                                  this, checkable);
    made->setStatusTip(tip);
    return made;
}

void SendWindow::createActions()
{
    if (editTemplate) {
        saveTemplateAction = makeAction("SaveTemplate", 'D', "filesave", tr("Save as &Template..."),
                                        tr("Save this message as a template"));
    } else {
        if (isNews())
            sendAction = makeAction("PostNews", 'S', "dopost", tr("&Post News Message"),
                                    tr("Post this message now, by news, and close the window"));
        else
            sendAction = makeAction("SendMail", 'S', "dosend", tr("&Send Mail Message"),
                                    tr("Send this message now, by mail, and close the window"));
        saveDraftAction = makeAction("SaveDraft", 'D', "filesave", tr("Save as &Draft"),
                                     tr("Save a copy of this message to your drafts folder"));
        saveTemplateAction = makeAction("SaveTemplate", 0, "", tr("Save as &Template..."),
                                        tr("Save this message as a template"));
    }
    undoAction = makeAction("Undo", 'u', "editundo", tr("&Undo"), tr("Undo the last edit operation"));
    redoAction = makeAction("Redo", 'R', "editredo", tr("&Redo"), tr("Redo the last undone operation"));
    cutAction = makeAction("Cut", 'X', "editcut", tr("Cu&t"),
                           tr("Delete the selected text but first copy it to the clipboard"));
    copyAction = makeAction("Copy", 'C', "editcopy", tr("&Copy"),
                            tr("Copy the selected text to the clipboard"));
    pasteAction = makeAction("Paste", 'V', "editpaste", tr("&Paste"),
                             tr("Paste the contents of the clipboard into the message"));
    selectAllAction = makeAction("SelectAll", 0, "", tr("Select &All"),
                                 tr("Select all the text in the message"));
    clearSelectionAction = makeAction("ClearSelection", 0, "", tr("Cl&ear Selection"),
                                      tr("Deselect the selected text"));
    swapCaseAction = makeAction("SwapCase", 0, "", tr("&Swap Case"),
                                tr("Swap the case of the next character"));
    transposeAction = makeAction("Transpose", 0, "", tr("&Transpose"),
                                 tr("Transpose the characters either side of the cursor"));
    snipAction = makeAction("Snip", 'p', "snip", tr("S&nip Text"),
                            tr("Snip the selected text and replace by [snip]"));
    printAction = makeAction("Print", 'P', "printer", tr("&Print..."), tr("Print this message"));
    printPreviewAction = makeAction("PrintPreview", 0, "", tr("Print Pre&view..."),
                                    tr("Display a preview of how the current message will appear when printed"));
    showAdvancedAction = makeAction("ShowAdvanced", '+', "advanced", tr("&Advanced Options"),
                                    tr("Show or hide the advanced send options"), true);
    editHeadersAction = makeAction("EditHeaders", 'h', "viewsource", tr("Edit &Headers"),
                                   tr("Show or hide the message header allowing it to be edited"), true);
    attachFileAction = makeAction("AttachFile", 'A', "paperclip", tr("&Attachment..."),
                                  tr("Insert an attachment from a file to send alongside this message"));
    boldAction = makeAction("Bold", 'B', "textbold", tr("&Bold"), tr("Make text appear in bold"), true);
    italicAction = makeAction("Italic", 'I', "textitalic", tr("&Italic"), tr("Make text appear in italics"), true);
    underlineAction = makeAction("Underline", 'U', "textunderline", tr("&Underline"),
                                 tr("Make text appear underlined"), true);
    leftJustifyAction = makeAction("LeftJustify", '<', "textleft", tr("&Left"),
                                   tr("Make paragraph left justified"), true);
    centreJustifyAction = makeAction("CentreJustify", '|', "textcentre", tr("C&entre"),
                                     tr("Centre all text in the paragraph"), true);
    rightJustifyAction = makeAction("RightJustify", '>', "textright", tr("&Right"),
                                    tr("Make paragraph right justified"), true);
    justifiedAction = makeAction("Justified", '-', "textjustify", tr("&Justify"),
                                 tr("Make paragraph both left and right justified"), true);
    bulletListAction = makeAction("BulletList", 'b', "bulletedlist", tr("Bulle&ted List"),
                                  tr("Make paragraph a bulleted list"));
    numberListAction = makeAction("NumberList", 'N', "numberedlist", tr("&Numbered List"),
                                  tr("Make paragraph a numbered list"));
    colourAction = makeAction("Colour", 'c', "", tr("&Colour..."), tr("Change the current text colour"));
    colourAction->setIcon(colourSquare(Qt::black));
    rewrapParagraphAction = makeAction("RewrapParagraph", 0, "", tr("Re&wrap Paragraph"),
                                       tr("Manually reformat the current paragraph"));
    useMimeAction = makeAction("UseMIME", 0, "", tr("Use &MIME Encoding"),
                               tr("Use the Internet standard MIME encoding for this message"), true);
    useUUAction = makeAction("UseUU", 0, "", tr("Use UUEnc&oding"),
                             tr("Use UUcode for encoding attachments"), true);
    useYEncAction = makeAction("UseYEnc", 0, "", tr("Use &YEnc Encoding"),
                               tr("Use YEnc for encoding attachments"), true);
    highImportanceAction = makeAction("HighImportance", 'H', "highimportance", tr("&High Importance"),
                                      tr("Indicate to the recipient that this message is important"), true);
    lowImportanceAction = makeAction("LowImportance", 'L', "lowimportance", tr("&Low Importance"),
                                     tr("Indicate to the recipient that this message has a lower than normal priority"), true);
    requestReceiptAction = makeAction("RequestReceipt", 'r', "receipt", tr("&Request Receipt"),
                                      tr("Request that a receipt be generated upon successful delivery of the message"), true);
    allowArchivingAction = makeAction("AllowArchive", 0, "", tr("&Allow Archiving"),
                                      tr("Allow public archives to keep a copy of this message"), true);
    encryptAction = makeAction("Encrypt", 'E', "encrypt", tr("&Encrypt"),
                               tr("Encrypt this message so that only the recipients may read it"), true);
    signAction = makeAction("Sign", 's', "sign", tr("&Sign"),
                            tr("Sign this message so that the recipients can verify its integrity and source"), true);
    if (!editTemplate)
        toggleMailNewsAction = makeAction("ToggleMailNews", 'T', "mailnews", tr("&Toggle Mail/News"),
                                          tr("Change this message from a mail message to a news message or vice versa"));
    spellCheckAction = makeAction("SpellCheck", 'K', "spellcheck", tr("Check &Message"),
                                  tr("Spell check the whole message"));
    chooseSigAction = makeAction("ChooseSig", 'G', "selectsig", tr("&Choose Signature"),
                                 tr("Choose a signature to place at the end of this message"));
    standardToolbarAction = makeAction("StandardToolbar", 0, "", tr("&Standard Toolbar"),
                                       tr("Show or hide the standard toolbar"), true);
    formattingToolbarAction = makeAction("FormattingToolbar", 0, "", tr("&Formatting Toolbar"),
                                         tr("Show or hide the formatting toolbar"), true);

    // Initial check states, set before the slots are connected.
    useMimeAction->setChecked(sendOptions.useMime);
    useUUAction->setChecked(!sendOptions.useMime && !sendOptions.useYEnc);
    useYEncAction->setChecked(sendOptions.useYEnc && !sendOptions.useMime);
    useYEncAction->setEnabled(isNews());
    highImportanceAction->setChecked(sendOptions.highImportance);
    lowImportanceAction->setChecked(sendOptions.lowImportance);
    requestReceiptAction->setChecked(sendOptions.requestReceipt);
    allowArchivingAction->setChecked(sendOptions.allowArchiving);
    encryptAction->setChecked(sendOptions.encrypt);
    signAction->setChecked(sendOptions.sign);
    standardToolbarAction->setChecked(true);
    formattingToolbarAction->setChecked(true);
    const bool pgpReady = pgp() && pgp()->isAvailable();
    encryptAction->setEnabled(pgpReady);
    signAction->setEnabled(pgpReady);

    if (sendAction)
        connect(sendAction, &QAction::triggered, this, &SendWindow::slotSend);
    if (saveDraftAction)
        connect(saveDraftAction, &QAction::triggered, this, &SendWindow::slotDefer);
    connect(saveTemplateAction, &QAction::triggered, this, &SendWindow::slotSaveTemplate);
    connect(undoAction, &QAction::triggered, this, &SendWindow::slotUndo);
    connect(redoAction, &QAction::triggered, this, &SendWindow::slotRedo);
    connect(cutAction, &QAction::triggered, this, &SendWindow::slotCut);
    connect(copyAction, &QAction::triggered, this, &SendWindow::slotCopy);
    connect(pasteAction, &QAction::triggered, this, &SendWindow::slotPaste);
    connect(selectAllAction, &QAction::triggered, this, &SendWindow::slotSelectAll);
    connect(clearSelectionAction, &QAction::triggered, this, &SendWindow::slotClearSelection);
    connect(swapCaseAction, &QAction::triggered, this, &SendWindow::slotSwapCase);
    connect(transposeAction, &QAction::triggered, this, &SendWindow::slotTranspose);
    connect(snipAction, &QAction::triggered, this, &SendWindow::slotSnip);
    connect(printAction, &QAction::triggered, this, &SendWindow::slotPrint);
    connect(printPreviewAction, &QAction::triggered, this, &SendWindow::slotPrintPreview);
    connect(showAdvancedAction, &QAction::toggled, this, &SendWindow::slotToggleAdvanced);
    connect(editHeadersAction, &QAction::toggled, this, &SendWindow::slotHeaderEditing);
    connect(attachFileAction, &QAction::triggered, this, &SendWindow::slotAttach);
    connect(boldAction, &QAction::triggered, this, &SendWindow::slotTextBold);
    connect(italicAction, &QAction::triggered, this, &SendWindow::slotTextItalic);
    connect(underlineAction, &QAction::triggered, this, &SendWindow::slotTextUnderline);
    auto *alignment = new QActionGroup(this);
    alignment->setExclusive(true);
    for (hQAction *align : {leftJustifyAction, centreJustifyAction, rightJustifyAction, justifiedAction})
        alignment->addAction(align);
    connect(alignment, &QActionGroup::triggered, this, &SendWindow::slotTextAlign);
    connect(bulletListAction, &QAction::triggered, this, &SendWindow::slotBulletedList);
    connect(numberListAction, &QAction::triggered, this, &SendWindow::slotNumberedList);
    connect(colourAction, &QAction::triggered, this, &SendWindow::slotTextColour);
    connect(rewrapParagraphAction, &QAction::triggered, this, &SendWindow::slotWrapText);
    connect(useMimeAction, &QAction::toggled, this, &SendWindow::slotMIME);
    connect(useUUAction, &QAction::toggled, this, &SendWindow::slotUUEnc);
    connect(useYEncAction, &QAction::toggled, this, &SendWindow::slotYEnc);
    connect(highImportanceAction, &QAction::toggled, this, &SendWindow::slotHighImportance);
    connect(lowImportanceAction, &QAction::toggled, this, &SendWindow::slotLowImportance);
    connect(requestReceiptAction, &QAction::toggled, this, &SendWindow::slotReceipt);
    connect(allowArchivingAction, &QAction::toggled, this, &SendWindow::slotArchive);
    connect(encryptAction, &QAction::toggled, this, &SendWindow::slotEncrypt);
    connect(signAction, &QAction::toggled, this, &SendWindow::slotSign);
    if (toggleMailNewsAction)
        connect(toggleMailNewsAction, &QAction::triggered, this, &SendWindow::slotToggleMailNews);
    connect(spellCheckAction, &QAction::triggered, this, &SendWindow::slotSpellCheck);
    connect(chooseSigAction, &QAction::triggered, this, &SendWindow::slotChooseSig);
    connect(standardToolbarAction, &QAction::toggled, this, &SendWindow::slotStandardToolbarToggled);
    connect(formattingToolbarAction, &QAction::toggled, this, &SendWindow::slotFormattingToolbarToggled);
}

void SendWindow::createFileMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&File"));
    QMenu *newMenu = menu->addMenu(tr("&New"));
    hQAction *writeMail = makeAction("WriteMail", 0, "sendmail", tr("&Mail Message"),
                                     tr("Create a new outgoing mail message"));
    hQAction *writeNews = makeAction("WriteNews", 0, "postnews", tr("&News Message"),
                                     tr("Create a new outgoing news posting"));
    connect(writeMail, &QAction::triggered, this, [] { SendWindow::slotSendMail(); });
    connect(writeNews, &QAction::triggered, this, [] { SendWindow::slotPostNews(); });
    newMenu->addAction(writeMail);
    newMenu->addAction(writeNews);
    menu->addSeparator();
    if (editTemplate) {
        menu->addAction(saveTemplateAction);
    } else {
        menu->addAction(sendAction);
        menu->addSeparator();
        menu->addAction(saveDraftAction);
        menu->addAction(saveTemplateAction);
        hQAction *saveFolder = makeAction("SaveFolder", 0, "filemsg", tr("Save to &Folder..."),
                                          tr("Save a copy of this message to a folder"));
        connect(saveFolder, &QAction::triggered, this, &SendWindow::slotSaveToFolder);
        menu->addAction(saveFolder);
    }
    hQAction *saveFile = makeAction("SaveFile", 0, "", tr("Save to F&ile..."),
                                    tr("Save a copy of this message to a file"));
    connect(saveFile, &QAction::triggered, this, &SendWindow::slotSaveToFile);
    menu->addAction(saveFile);
    menu->addSeparator();
    menu->addAction(printAction);
    menu->addAction(printPreviewAction);
    menu->addSeparator();
    hQAction *closeAction = makeAction("Close", 0, "", tr("&Close"),
                                       tr("Close the window without sending the message"));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    menu->addAction(closeAction);
}

void SendWindow::createEditMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Edit"));
    menu->addAction(undoAction);
    menu->addAction(redoAction);
    menu->addSeparator();
    menu->addAction(cutAction);
    menu->addAction(copyAction);
    menu->addAction(pasteAction);
    menu->addSeparator();
    menu->addAction(selectAllAction);
    menu->addAction(clearSelectionAction);
    menu->addSeparator();
    hQAction *findText = makeAction("FindText", 0, "", tr("&Find Text..."),
                                    tr("Find a piece of text in this message"));
    hQAction *findAgain = makeAction("FindAgain", 0, "", tr("Find Agai&n"),
                                     tr("Repeat the last performed find operation"));
    hQAction *replaceText = makeAction("ReplaceText", 0, "", tr("R&eplace Text..."),
                                       tr("Find and replace a piece of text in this message"));
    connect(findText, &QAction::triggered, this, &SendWindow::slotFindText);
    connect(findAgain, &QAction::triggered, this, &SendWindow::slotFindAgain);
    connect(replaceText, &QAction::triggered, this, &SendWindow::slotReplace);
    menu->addAction(findText);
    menu->addAction(findAgain);
    menu->addAction(replaceText);
    menu->addSeparator();
    QMenu *utilities = menu->addMenu(tr("Uti&lities"));
    utilities->addAction(swapCaseAction);
    utilities->addAction(transposeAction);
    utilities->addAction(snipAction);
}

void SendWindow::createViewMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&View"));
    QMenu *toolbars = menu->addMenu(tr("Tool&bars"));
    toolbars->addAction(standardToolbarAction);
    toolbars->addAction(formattingToolbarAction);
    toolbars->addSeparator();
    hQAction *customize = makeAction("CustomizeToolbars", 0, "", tr("Customi&ze..."),
                                     tr("Customize toolbars"));
    connect(customize, &QAction::triggered, this, &SendWindow::slotCustomize);
    toolbars->addAction(customize);
    connect(toolbars, &QMenu::aboutToShow, this, &SendWindow::slotAboutToShowToolBarMenu);
    hQAction *statusBarAction = makeAction("StatusBar", 0, "", tr("&Status Bar"),
                                           tr("Show or hide the status bar that appears at the bottom of the window"), true);
    statusBarAction->setChecked(true);
    connect(statusBarAction, &QAction::toggled, this, &SendWindow::slotStatusBarToggled);
    menu->addAction(statusBarAction);
    menu->addSeparator();
    menu->addAction(showAdvancedAction);
    menu->addAction(editHeadersAction);
}

void SendWindow::createInsertMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Insert"));
    menu->addAction(attachFileAction);
    hQAction *insertText = makeAction("InsertText", 0, "", tr("&Text from File..."),
                                      tr("Insert text into the message from a file"));
    connect(insertText, &QAction::triggered, this, &SendWindow::slotInsertFile);
    menu->addAction(insertText);
    macroMenu = menu->addMenu(tr("&Macro"));
    for (const char *entry : macroEntries) {
        if (!entry)
            macroMenu->addSeparator();
        else
            macroMenu->addAction(QString::fromLatin1(entry));
    }
    connect(macroMenu, &QMenu::triggered, this, &SendWindow::slotMacroSelected);
}

void SendWindow::createFormatMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("F&ormat"));
    menu->addAction(boldAction);
    menu->addAction(italicAction);
    menu->addAction(underlineAction);
    menu->addSeparator();
    menu->addAction(leftJustifyAction);
    menu->addAction(centreJustifyAction);
    menu->addAction(rightJustifyAction);
    menu->addAction(justifiedAction);
    menu->addSeparator();
    menu->addAction(bulletListAction);
    menu->addAction(numberListAction);
    menu->addSeparator();
    menu->addAction(colourAction);
    menu->addSeparator();
    hQAction *useHtml = makeAction("UseHTML", 0, "", tr("Ric&h Text (HTML)"),
                                   tr("Send this message in rich text (HTML) format"), true);
    useHtml->setChecked(sendOptions.richText);
    connect(useHtml, &QAction::toggled, this, &SendWindow::slotRichText);
    menu->addAction(useHtml);
    hQAction *wordWrap = makeAction("WordWrap", 0, "", tr("Wor&d Wrap"),
                                    tr("Automatically wrap text at a fixed character width"), true);
    wordWrap->setChecked(sendOptions.wrapEnabled);
    connect(wordWrap, &QAction::toggled, this, &SendWindow::slotWordWrap);
    menu->addAction(wordWrap);
    menu->addAction(rewrapParagraphAction);
    menu->addSeparator();
    menu->addAction(useMimeAction);
    menu->addAction(useUUAction);
    menu->addAction(useYEncAction);
    menu->addSeparator();
    charsetMenu = buildCharsetMenu(nullptr, sendOptions.charsetMib, this);
    charsetMenu->setTitle(tr("Character &Set"));
    menu->addMenu(charsetMenu);
    connect(static_cast<CharsetMenu *>(charsetMenu), &CharsetMenu::activated, this,
            &SendWindow::slotCharacterSetSelected);
    connect(charsetMenu, &QMenu::aboutToShow, this, &SendWindow::slotAboutToShowCharacterSetMenu);
}

void SendWindow::createMessageMenu()
{
    messageMenu = menuBar()->addMenu(tr("&Message"));
    QMenu *menu = messageMenu;
    connect(menu, &QMenu::aboutToShow, this, &SendWindow::slotAboutToShowMessageMenu);
    menu->addAction(highImportanceAction);
    menu->addAction(lowImportanceAction);
    menu->addAction(requestReceiptAction);
    menu->addAction(allowArchivingAction);
    menu->addSeparator();
    menu->addAction(encryptAction);
    menu->addAction(signAction);
    hQAction *forget = makeAction("ForgetPassphrase", 0, "", tr("&Forget Passphrase"),
                                  tr("Forget any (mis-)remembered passphrase for this identity"));
    forget->setEnabled(pgp() && pgp()->isAvailable());
    connect(forget, &QAction::triggered, this, &SendWindow::slotForgetPassPhrase);
    menu->addAction(forget);
    menu->addSeparator();
    if (toggleMailNewsAction)
        menu->addAction(toggleMailNewsAction);
    QMenu *spelling = menu->addMenu(tr("S&pelling"));
    spelling->addAction(spellCheckAction);
    hQAction *fromCursor = makeAction("SpellCheckFromCursor", 0, "", tr("Check From &Cursor"),
                                      tr("Spell check the message from the current cursor position"));
    connect(fromCursor, &QAction::triggered, this, &SendWindow::slotSpellCheckCursor);
    spelling->addAction(fromCursor);
}

void SendWindow::createToolsMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Tools"));
    hQAction *shortcuts = makeAction("KeyboardShortcuts", 0, "", tr("&Keyboard Shortcuts..."),
                                     tr("Configure keyboard shortcuts"));
    connect(shortcuts, &QAction::triggered, this, [this] { slotEditShortcuts(); });
    menu->addAction(shortcuts);
}

void SendWindow::createHelpMenu()
{
    menuBar()->addSeparator();
    QMenu *menu = menuBar()->addMenu(tr("&Help"));
    hQAction *about = makeAction("AboutOrvane", 0, "", tr("About %1...").arg(appName()),
                                 tr("Display information about %1").arg(appName()));
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(this, tr("About %1").arg(appName()), appName());
    });
    menu->addAction(about);
}

void SendWindow::updateEditActions(bool checkClipboard)
{
    const bool selected = (bodyEdit && bodyEdit->textCursor().hasSelection())
                          || (headerEdit && headerEdit->textCursor().hasSelection());
    if (cutAction)
        cutAction->setEnabled(selected);
    if (copyAction)
        copyAction->setEnabled(selected);
    if (checkClipboard && pasteAction)
        pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void SendWindowTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    auto add = [&](hQAction *entry) {
        if (entry)
            menu.addAction(entry);
    };
    add(window->undoAction);
    add(window->redoAction);
    menu.addSeparator();
    add(window->cutAction);
    add(window->copyAction);
    add(window->pasteAction);
    menu.addSeparator();
    add(window->selectAllAction);
    add(window->clearSelectionAction);
    menu.addSeparator();
    add(window->swapCaseAction);
    add(window->transposeAction);
    add(window->snipAction);
    menu.exec(event->globalPos());
}

// The editor a cut, copy or paste acts on: the one with the keyboard focus.
MessageEdit *SendWindow::focusedEditor() const
{
    if (bodyEdit && bodyEdit->hasFocus())
        return bodyEdit;
    if (headerEdit && headerEdit->hasFocus())
        return headerEdit;
    return nullptr;
}

void SendWindow::slotUndo() { bodyEdit->undo(); }
void SendWindow::slotRedo() { bodyEdit->redo(); }
void SendWindow::slotSelectAll() { bodyEdit->selectAll(); }
void SendWindow::slotCut() { if (MessageEdit *editor = focusedEditor()) editor->cut(); }
void SendWindow::slotCopy() { if (MessageEdit *editor = focusedEditor()) editor->copy(); }
void SendWindow::slotPaste() { if (MessageEdit *editor = focusedEditor()) editor->paste(); }
void SendWindow::slotClearSelection() { bodyEdit->clearSelection(); }
void SendWindow::slotSwapCase() { bodyEdit->swapCase(); }
void SendWindow::slotTranspose() { bodyEdit->transpose(); }
void SendWindow::slotSnip() { bodyEdit->snip(); }
void SendWindow::slotFindText() { bodyEdit->find(false); }
void SendWindow::slotFindAgain() { bodyEdit->find(true); }
void SendWindow::slotReplace() { bodyEdit->replace(); }
void SendWindow::slotWrapText() { bodyEdit->rewrapParagraph(sendOptions.wrapWidth); }

void SendWindow::slotTextBold()
{
    bodyEdit->setFontWeight(boldAction->isChecked() ? QFont::Bold : QFont::Normal);
}

void SendWindow::slotTextItalic() { bodyEdit->setFontItalic(italicAction->isChecked()); }
void SendWindow::slotTextUnderline() { bodyEdit->setFontUnderline(underlineAction->isChecked()); }

void SendWindow::slotTextSize(const QString &size)
{
    const int points = size.toInt();
    if (points > 0)
        bodyEdit->setFontPointSize(points);
    bodyEdit->setFocus();
}

void SendWindow::slotTextColour()
{
    const QColor chosen = promptColour(bodyEdit->textColor(), this);
    if (!chosen.isValid())
        return;
    bodyEdit->setTextColor(chosen);
    colourAction->setIcon(colourSquare(chosen));
}

void SendWindow::slotTextAlign(QAction *chosen)
{
    if (chosen == leftJustifyAction)
        bodyEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    else if (chosen == centreJustifyAction)
        bodyEdit->setAlignment(Qt::AlignHCenter);
    else if (chosen == rightJustifyAction)
        bodyEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    else if (chosen == justifiedAction)
        bodyEdit->setAlignment(Qt::AlignJustify);
}

void SendWindow::slotNumberedList()
{
    bodyEdit->textCursor().createList(QTextListFormat::ListDecimal);
    bodyEdit->setFocus();
}

void SendWindow::slotBulletedList()
{
    bodyEdit->textCursor().createList(QTextListFormat::ListDisc);
    bodyEdit->setFocus();
}

void SendWindow::updateFormatButtons()
{
    if (!bodyEdit)
        return;
    const QTextCharFormat format = bodyEdit->currentCharFormat();
    const QFont font = format.font();
    if (fontFamilyBox && fontFamilyBox->lineEdit())
        fontFamilyBox->lineEdit()->setText(font.family());
    if (fontSizeBox && fontSizeBox->lineEdit())
        fontSizeBox->lineEdit()->setText(QString::number(font.pointSizeF(), 'g', 6));
    if (boldAction)
        boldAction->setChecked(font.weight() > QFont::DemiBold);
    if (italicAction)
        italicAction->setChecked(font.italic());
    if (underlineAction)
        underlineAction->setChecked(font.underline());
    if (colourAction)
        colourAction->setIcon(colourSquare(format.foreground().color()));
    const Qt::Alignment align = bodyEdit->alignment();
    if (align & Qt::AlignLeft) {
        if (leftJustifyAction) leftJustifyAction->setChecked(true);
    } else if (align & Qt::AlignHCenter) {
        if (centreJustifyAction) centreJustifyAction->setChecked(true);
    } else if (align & Qt::AlignRight) {
        if (rightJustifyAction) rightJustifyAction->setChecked(true);
    } else if (align & Qt::AlignJustify) {
        if (justifiedAction) justifiedAction->setChecked(true);
    }
}

void SendWindow::slotWordWrap(bool on)
{
    sendOptions.wrapEnabled = on;
    if (!bodyEdit)
        return;
    if (on) {
        bodyEdit->setLineWrapMode(QTextEdit::FixedColumnWidth);
        bodyEdit->setLineWrapColumnOrWidth(sendOptions.wrapWidth);
        bodyEdit->setWordWrapMode(QTextOption::WordWrap);
    } else {
        bodyEdit->setLineWrapMode(QTextEdit::NoWrap);
    }
}

void SendWindow::slotRichText(bool on)
{
    sendOptions.richText = on;
    if (bodyEdit) {
        const QString text = bodyEdit->toPlainText();
        if (on) {
            if (bodyHighlighter)
                bodyHighlighter->setDocument(nullptr);
            bodyEdit->setAcceptRichText(true);
            if (!bodyEdit->isHtml) {
                bodyEdit->isHtml = true;
                bodyEdit->QTextEdit::setPlainText(text);
            }
        } else {
            if (bodyHighlighter)
                bodyHighlighter->setDocument(Config::getBool(ConfigKey::ReadUseColouring)
                                                 ? bodyEdit->document() : nullptr);
            bodyEdit->isHtml = false;
            bodyEdit->setAcceptRichText(false);
            bodyEdit->QTextEdit::setPlainText(text);
        }
    }
    for (hQAction *format : {boldAction, italicAction, underlineAction, leftJustifyAction,
                             centreJustifyAction, rightJustifyAction, justifiedAction,
                             bulletListAction, numberListAction, colourAction})
        if (format)
            format->setEnabled(on);
    if (formattingToolbarAction) {
        formattingToolbarAction->setChecked(on);
        formattingToolbarAction->setEnabled(on);
    }
    if (rewrapParagraphAction)
        rewrapParagraphAction->setEnabled(!on);
}

void SendWindow::slotMIME(bool on)
{
    if (encodingGuard)
        return;
    encodingGuard = true;
    if (on) {
        sendOptions.useMime = true;
        useUUAction->setChecked(false);
        useYEncAction->setChecked(false);
    } else {
        sendOptions.useMime = false;
        useUUAction->setChecked(!sendOptions.useYEnc);
        useYEncAction->setChecked(sendOptions.useYEnc);
    }
    encodingGuard = false;
}

void SendWindow::slotUUEnc(bool on)
{
    if (encodingGuard)
        return;
    encodingGuard = true;
    sendOptions.useMime = false;
    useMimeAction->setChecked(false);
    sendOptions.useYEnc = !on;
    useYEncAction->setChecked(!on);
    encodingGuard = false;
}

void SendWindow::slotYEnc(bool on)
{
    if (encodingGuard)
        return;
    encodingGuard = true;
    sendOptions.useMime = false;
    useMimeAction->setChecked(false);
    sendOptions.useYEnc = on;
    useUUAction->setChecked(!on);
    encodingGuard = false;
}

void SendWindow::slotEncrypt(bool on) { sendOptions.encrypt = on; sendOptions.encryptSetByUser = true; setModified(true); }
void SendWindow::slotSign(bool on) { sendOptions.sign = on; sendOptions.signSetByUser = true; setModified(true); }
void SendWindow::slotReceipt(bool on) { sendOptions.requestReceipt = on; sendOptions.receiptSetByUser = true; setModified(true); }
void SendWindow::slotArchive(bool on) { sendOptions.allowArchiving = on; setModified(true); }

void SendWindow::slotHighImportance()
{
    sendOptions.highImportance = highImportanceAction->isChecked();
    if (sendOptions.highImportance)
        lowImportanceAction->setChecked(false);
}

void SendWindow::slotLowImportance()
{
    sendOptions.lowImportance = lowImportanceAction->isChecked();
    if (sendOptions.lowImportance)
        highImportanceAction->setChecked(false);
}

void SendWindow::slotForgetPassPhrase()
{
    if (fromCombo && pgp())
        pgp()->forgetPassphrase(extractAddress(fromCombo->currentText()));
}

void SendWindow::slotStatusBarToggled(bool on) { statusBar()->setVisible(on); }
void SendWindow::slotStandardToolbarToggled(bool on) { if (standardToolBar) standardToolBar->setVisible(on); }
void SendWindow::slotFormattingToolbarToggled(bool on) { if (formatToolBar) formatToolBar->setVisible(on); }

void SendWindow::slotAboutToShowToolBarMenu()
{
    standardToolbarAction->setChecked(standardToolBar && standardToolBar->isVisible());
    formattingToolbarAction->setChecked(formatToolBar && formatToolBar->isVisible());
}

void SendWindow::slotMacroSelected(QAction *chosen)
{
    if (!chosen)
        return;
    QWidget *focused = QApplication::focusWidget();
    if (auto *editor = qobject_cast<QTextEdit *>(focused)) {
        if (editor == bodyEdit || editor == headerEdit)
            editor->insertPlainText(chosen->text());
    } else if (auto *line = qobject_cast<QLineEdit *>(focused)) {
        line->insert(chosen->text());
    }
}

void SendWindow::slotSpellCheck() { bodyEdit->checkSpelling(false); }
void SendWindow::slotSpellCheckCursor() { bodyEdit->checkSpelling(true); }
void SendWindow::slotClipboardChanged() { updateEditActions(true); }
void SendWindow::slotSelectionChanged()
{
    // The spelling check moves the body's selection word by word; the actions follow the
    // user's selection, not the check's.
    if (isSpellChecking(bodyEdit))
        return;
    updateEditActions(false);
}
