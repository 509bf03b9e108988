/*
 * Builds the composition window's menus and carries out the commands behind them. Control runs
 * from a menu entry through its action to a slot, which changes either the body editor or a field
 * of sendOptions. State also flows back: updateEditActions, updateFormatButtons and the
 * about-to-show slot copy the editor's or toolbars' current condition onto the shared actions in
 * actionSet. Those shared actions must exist before the menu builders run, since the builders add
 * most of them untested, while commands used in one menu alone are created and connected on the
 * spot.
 */
#include "compose/sendwindow.h"
#include "compose/spellchecker_p.h"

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


// A nullptr becomes a separator in the Macro menu; it does not end the table, whose length comes
// from the array itself. The text shown is also the text inserted, so an entry containing an
// ampersand would display it as a mnemonic marker yet insert it literally.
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

// Shared by slotTextColour and updateFormatButtons, so the colour button looks the same whether
// the colour was just picked or read from the text under the cursor.
QIcon SendWindow::colourSwatch(const QColor &colour)
{
    QPixmap square(16, 16);
    square.fill(colour);
    return QIcon(square);
}

void SendWindow::createFileMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&File"));
    QMenu *newMenu = menu->addMenu(tr("&New"));
    hQAction *writeMail = makeAction("WriteMail", 0, "sendmail", tr("&Mail Message"),
                                     tr("Create a new outgoing mail message"));
    hQAction *writeNews = makeAction("WriteNews", 0, "postnews", tr("&News Message"),
                                     tr("Create a new outgoing news posting"));
    // The lambdas swallow the checked flag that triggered carries and call the slots without
    // arguments. They capture no window, so both slots have to remain static.
    connect(writeMail, &QAction::triggered, this, [] { SendWindow::slotSendMail(); });
    connect(writeNews, &QAction::triggered, this, [] { SendWindow::slotPostNews(); });
    newMenu->addAction(writeMail);
    newMenu->addAction(writeNews);
    menu->addSeparator();
    // A window that edits a template offers neither sending, drafts nor saving to a folder; saving
    // the template takes their place. Saving to a file, printing and closing are common to both
    // kinds of window.
    if (editTemplate) {
        menu->addAction(actionSet.saveTemplate);
    } else {
        menu->addAction(actionSet.send);
        menu->addSeparator();
        menu->addAction(actionSet.saveDraft);
        menu->addAction(actionSet.saveTemplate);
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
    menu->addAction(actionSet.print);
    menu->addAction(actionSet.printPreview);
    menu->addSeparator();
    hQAction *closeAction = makeAction("Close", 0, "", tr("&Close"),
                                       tr("Close the window without sending the message"));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    menu->addAction(closeAction);
}

void SendWindow::createEditMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Edit"));
    menu->addAction(actionSet.undo);
    menu->addAction(actionSet.redo);
    menu->addSeparator();
    menu->addAction(actionSet.cut);
    menu->addAction(actionSet.copy);
    menu->addAction(actionSet.paste);
    menu->addSeparator();
    menu->addAction(actionSet.selectAll);
    menu->addAction(actionSet.clearSelection);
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
    utilities->addAction(actionSet.swapCase);
    utilities->addAction(actionSet.transpose);
    utilities->addAction(actionSet.snip);
}

void SendWindow::createViewMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&View"));
    QMenu *toolbars = menu->addMenu(tr("Tool&bars"));
    toolbars->addAction(actionSet.standardToolbar);
    toolbars->addAction(actionSet.formattingToolbar);
    toolbars->addSeparator();
    hQAction *customize = makeAction("CustomizeToolbars", 0, "", tr("Customi&ze..."),
                                     tr("Customize toolbars"));
    connect(customize, &QAction::triggered, this, &SendWindow::slotCustomize);
    toolbars->addAction(customize);
    // The ticks are refreshed each time the submenu opens, because a toolbar can be shown or
    // hidden without going through these actions.
    connect(toolbars, &QMenu::aboutToShow, this, &SendWindow::slotAboutToShowToolBarMenu);
    hQAction *statusBarAction = makeAction("StatusBar", 0, "", tr("&Status Bar"),
                                           tr("Show or hide the status bar that appears at the bottom of the window"), true);
    // Ticked before the connection is made, so building the menu does not call
    // slotStatusBarToggled.
    statusBarAction->setChecked(true);
    connect(statusBarAction, &QAction::toggled, this, &SendWindow::slotStatusBarToggled);
    menu->addAction(statusBarAction);
    menu->addSeparator();
    menu->addAction(actionSet.showAdvanced);
    menu->addAction(actionSet.editHeaders);
}

void SendWindow::createInsertMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Insert"));
    menu->addAction(actionSet.attachFile);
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
    // One connection on the menu serves all macro entries; the slot learns which was chosen from
    // the action it receives.
    connect(macroMenu, &QMenu::triggered, this, &SendWindow::slotMacroSelected);
}

void SendWindow::createFormatMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("F&ormat"));
    menu->addAction(actionSet.bold);
    menu->addAction(actionSet.italic);
    menu->addAction(actionSet.underline);
    menu->addSeparator();
    menu->addAction(actionSet.leftJustify);
    menu->addAction(actionSet.centreJustify);
    menu->addAction(actionSet.rightJustify);
    menu->addAction(actionSet.justified);
    menu->addSeparator();
    menu->addAction(actionSet.bulletList);
    menu->addAction(actionSet.numberList);
    menu->addSeparator();
    menu->addAction(actionSet.colour);
    menu->addSeparator();
    hQAction *useHtml = makeAction("UseHTML", 0, "", tr("Ric&h Text (HTML)"),
                                   tr("Send this message in rich text (HTML) format"), true);
    // The tick is set before connecting. In the other order a rich text window would run
    // slotRichText while its menus are being built, and that slot can replace the whole body text.
    useHtml->setChecked(sendOptions.richText);
    connect(useHtml, &QAction::toggled, this, &SendWindow::slotRichText);
    menu->addAction(useHtml);
    hQAction *wordWrap = makeAction("WordWrap", 0, "", tr("Wor&d Wrap"),
                                    tr("Automatically wrap text at a fixed character width"), true);
    // Set before connecting for the same reason: the option is only being displayed here, not
    // changed.
    wordWrap->setChecked(sendOptions.wrapEnabled);
    connect(wordWrap, &QAction::toggled, this, &SendWindow::slotWordWrap);
    menu->addAction(wordWrap);
    menu->addAction(actionSet.rewrapParagraph);
    menu->addSeparator();
    menu->addAction(actionSet.useMime);
    menu->addAction(actionSet.useUU);
    menu->addAction(actionSet.useYEnc);
    menu->addSeparator();
    charsetMenu = buildCharsetMenu(nullptr, sendOptions.charsetMib, this);
    charsetMenu->setTitle(tr("Character &Set"));
    menu->addMenu(charsetMenu);
    // The static_cast is unchecked, so the object stored in charsetMenu has to be a real
    // CharsetMenu. Storing a plain QMenu there would compile and then misbehave at run time.
    connect(static_cast<CharsetMenu *>(charsetMenu), &CharsetMenu::activated, this,
            &SendWindow::slotCharacterSetSelected);
    connect(charsetMenu, &QMenu::aboutToShow, this, &SendWindow::slotAboutToShowCharacterSetMenu);
}

void SendWindow::createMessageMenu()
{
    messageMenu = menuBar()->addMenu(tr("&Message"));
    QMenu *menu = messageMenu;
    connect(menu, &QMenu::aboutToShow, this, &SendWindow::slotAboutToShowMessageMenu);
    menu->addAction(actionSet.highImportance);
    menu->addAction(actionSet.lowImportance);
    menu->addAction(actionSet.requestReceipt);
    menu->addAction(actionSet.allowArchiving);
    menu->addSeparator();
    menu->addAction(actionSet.encrypt);
    menu->addAction(actionSet.sign);
    hQAction *forget = makeAction("ForgetPassphrase", 0, "", tr("&Forget Passphrase"),
                                  tr("Forget any (mis-)remembered passphrase for this identity"));
    // pgp() can be null, so it is tested before being asked whether it is available. The answer is
    // taken once, when the menu is built; slotForgetPassPhrase tests the pointer again when it
    // runs.
    forget->setEnabled(pgp() && pgp()->isAvailable());
    connect(forget, &QAction::triggered, this, &SendWindow::slotForgetPassPhrase);
    menu->addAction(forget);
    menu->addSeparator();
    // This action is optional, unlike its neighbours, which are added without a test.
    if (actionSet.toggleMailNews)
        menu->addAction(actionSet.toggleMailNews);
    QMenu *spelling = menu->addMenu(tr("S&pelling"));
    spelling->addAction(actionSet.spellCheck);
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
    // A selection in either editor enables Cut and Copy, whichever has the focus. Both editors may
    // be missing, for instance while the window is still being put together.
    const bool selected = (bodyEdit && bodyEdit->textCursor().hasSelection())
                          || (headerEdit && headerEdit->textCursor().hasSelection());
    if (actionSet.cut)
        actionSet.cut->setEnabled(selected);
    if (actionSet.copy)
        actionSet.copy->setEnabled(selected);
    // Looking at the clipboard can mean asking another application for its data, so callers that
    // only saw a selection change pass false and leave Paste as it was. Only text counts: with
    // just an image on the clipboard, Paste is disabled.
    if (checkClipboard && actionSet.paste)
        actionSet.paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void SendWindowTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu lives on the stack, which works because exec() blocks until it closes. Adding an
    // existing action does not hand over ownership, so the window's actions outlive the menu.
    QMenu menu(this);
    // Actions that were not created are skipped. If a whole group is missing, QMenu by default
    // collapses the neighbouring separators into one.
    auto add = [&](hQAction *entry) {
        if (entry)
            menu.addAction(entry);
    };
    add(window->menuActions().undo);
    add(window->menuActions().redo);
    menu.addSeparator();
    add(window->menuActions().cut);
    add(window->menuActions().copy);
    add(window->menuActions().paste);
    menu.addSeparator();
    add(window->menuActions().selectAll);
    add(window->menuActions().clearSelection);
    menu.addSeparator();
    add(window->menuActions().swapCase);
    add(window->menuActions().transpose);
    add(window->menuActions().snip);
    menu.exec(event->globalPos());
}

// The editor a cut, copy or paste acts on: the one with the keyboard focus.
MessageEdit *SendWindow::focusedEditor() const
{
    // Callers must test the result: with the focus in an address field, for example, neither
    // editor matches and null is returned.
    if (bodyEdit && bodyEdit->hasFocus())
        return bodyEdit;
    if (headerEdit && headerEdit->hasFocus())
        return headerEdit;
    return nullptr;
}

// Undo, redo and the other commands that go straight to bodyEdit ignore the focus and do not test
// the pointer, so the body editor must exist before they can be triggered. Cut, copy and paste go
// through focusedEditor() instead and do nothing when it returns null.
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
// The flag separates a new search from a repeat: false for Find Text, true for Find Again.
void SendWindow::slotFindText() { bodyEdit->find(false); }
void SendWindow::slotFindAgain() { bodyEdit->find(true); }
void SendWindow::slotReplace() { bodyEdit->replace(); }
// Uses the same width as the automatic wrapping in slotWordWrap, so a paragraph rewrapped by hand
// matches what the editor shows.
void SendWindow::slotWrapText() { bodyEdit->rewrapParagraph(sendOptions.wrapWidth); }

void SendWindow::slotTextBold()
{
    // The action has already flipped when the slot runs, so its checked state is the wanted
    // result, not the previous one. Italic and underline work the same way.
    bodyEdit->setFontWeight(actionSet.bold->isChecked() ? QFont::Bold : QFont::Normal);
}

void SendWindow::slotTextItalic() { bodyEdit->setFontItalic(actionSet.italic->isChecked()); }
void SendWindow::slotTextUnderline() { bodyEdit->setFontUnderline(actionSet.underline->isChecked()); }

void SendWindow::slotTextSize(const QString &size)
{
    // toInt() gives 0 for text that is not a whole number, so such an entry leaves the size alone:
    // "14" sets 14 points, "abc" changes nothing. The focus returns to the body in both cases.
    const int points = size.toInt();
    if (points > 0)
        bodyEdit->setFontPointSize(points);
    bodyEdit->setFocus();
}

void SendWindow::slotTextColour()
{
    const QColor chosen = promptColour(bodyEdit->textColor(), this);
    // An invalid colour means none was chosen; the text and the swatch then stay as they are.
    if (!chosen.isValid())
        return;
    bodyEdit->setTextColor(chosen);
    actionSet.colour->setIcon(colourSwatch(chosen));
}

void SendWindow::slotTextAlign(QAction *chosen)
{
    // AlignAbsolute pins left and right to the physical side. Without it Qt mirrors the two in
    // right-to-left paragraphs, and the Left button would push such text to the right.
    if (chosen == actionSet.leftJustify)
        bodyEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    else if (chosen == actionSet.centreJustify)
        bodyEdit->setAlignment(Qt::AlignHCenter);
    else if (chosen == actionSet.rightJustify)
        bodyEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    else if (chosen == actionSet.justified)
        bodyEdit->setAlignment(Qt::AlignJustify);
}

void SendWindow::slotNumberedList()
{
    // textCursor() returns a copy, but createList() edits the document behind it, so the cursor
    // need not be set back. The focus is returned so that typing continues in the list.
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
    // The opposite direction to the formatting slots: the format at the cursor is read and shown
    // on the controls. Each control is tested, since this may run when some of them do not exist.
    const QTextCharFormat format = bodyEdit->currentCharFormat();
    const QFont font = format.font();
    if (fontFamilyCombo && fontFamilyCombo->lineEdit())
        fontFamilyCombo->lineEdit()->setText(font.family());
    // Six significant digits in the 'g' format drop trailing zeros, so 12.0 shows as "12" and 10.5
    // as "10.5".
    if (fontSizeCombo && fontSizeCombo->lineEdit())
        fontSizeCombo->lineEdit()->setText(QString::number(font.pointSizeF(), 'g', 6));
    // The comparison is strict: DemiBold text leaves the button up, while Bold, the weight
    // slotTextBold applies, presses it.
    if (actionSet.bold)
        actionSet.bold->setChecked(font.weight() > QFont::DemiBold);
    if (actionSet.italic)
        actionSet.italic->setChecked(font.italic());
    if (actionSet.underline)
        actionSet.underline->setChecked(font.underline());
    // Text with no foreground of its own yields the default brush, whose colour is black, so the
    // swatch is black then.
    if (actionSet.colour)
        actionSet.colour->setIcon(colourSwatch(format.foreground().color()));
    const Qt::Alignment align = bodyEdit->alignment();
    // The value is a set of flags and may carry AlignAbsolute as well, as slotTextAlign sets it,
    // so single bits are tested instead of comparing the whole value.
    if (align & Qt::AlignLeft) {
        if (actionSet.leftJustify) actionSet.leftJustify->setChecked(true);
    } else if (align & Qt::AlignHCenter) {
        if (actionSet.centreJustify) actionSet.centreJustify->setChecked(true);
    } else if (align & Qt::AlignRight) {
        if (actionSet.rightJustify) actionSet.rightJustify->setChecked(true);
    } else if (align & Qt::AlignJustify) {
        if (actionSet.justified) actionSet.justified->setChecked(true);
    }
}

void SendWindow::slotWordWrap(bool on)
{
    // Stored before the editor test, so the choice is kept even when there is no body to apply it
    // to yet.
    sendOptions.wrapEnabled = on;
    if (!bodyEdit)
        return;
    if (on) {
        // The mode decides how the next number is read: with FixedColumnWidth it is a count of
        // characters, so a wrapWidth of 72 breaks at column 72; with FixedPixelWidth it would mean
        // pixels. WordWrap breaks only between words, so a longer unbroken word runs past the
        // limit.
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
        // Taken before anything changes, since it is put back below as the new content. Being
        // plain text, it carries no fonts, colours or lists.
        const QString text = bodyEdit->toPlainText();
        if (on) {
            // Detached in rich text mode, so that the highlighter's colours do not lie over those
            // the user picks.
            if (bodyHighlighter)
                bodyHighlighter->setDocument(nullptr);
            bodyEdit->setAcceptRichText(true);
            // A body that is already rich text is left untouched; resetting it would strip its
            // formatting and clear the undo history.
            if (!bodyEdit->isHtml) {
                bodyEdit->isHtml = true;
                bodyEdit->QTextEdit::setPlainText(text);
            }
        } else {
            // In plain text the highlighter returns only if the colouring setting is on; otherwise
            // it stays without a document.
            if (bodyHighlighter)
                bodyHighlighter->setDocument(Config::getBool(ConfigKey::ReadUseColouring)
                                                 ? bodyEdit->document() : nullptr);
            bodyEdit->isHtml = false;
            bodyEdit->setAcceptRichText(false);
            // Setting the text afresh is what discards the formatting. The explicit QTextEdit::
            // calls the base version directly, bypassing any override in the editor's class.
            bodyEdit->QTextEdit::setPlainText(text);
        }
    }
    for (hQAction *format : {actionSet.bold, actionSet.italic, actionSet.underline, actionSet.leftJustify,
                             actionSet.centreJustify, actionSet.rightJustify, actionSet.justified,
                             actionSet.bulletList, actionSet.numberList, actionSet.colour})
        if (format)
            format->setEnabled(on);
    if (actionSet.formattingToolbar) {
        actionSet.formattingToolbar->setChecked(on);
        actionSet.formattingToolbar->setEnabled(on);
    }
    // Rewrapping by hand is for plain text only, so it is enabled exactly when the formatting
    // commands are disabled.
    if (actionSet.rewrapParagraph)
        actionSet.rewrapParagraph->setEnabled(!on);
}

void SendWindow::slotMIME(bool on)
{
    // MIME, UU and yEnc behave as one three-way choice. Ticking or unticking one action from code
    // can call the other slots back through its signal; the guard makes those nested calls return
    // at once, so only the outer call decides.
    if (encodingGuard)
        return;
    encodingGuard = true;
    if (on) {
        sendOptions.useMime = true;
        actionSet.useUU->setChecked(false);
        actionSet.useYEnc->setChecked(false);
    } else {
        sendOptions.useMime = false;
        // Turning MIME off must leave another encoding selected. useYEnc keeps its value while
        // MIME is on, so the earlier choice returns: yEnc, then MIME, then MIME off gives yEnc
        // again. It also means useYEnc alone does not tell that yEnc is in use; useMime has to be
        // checked too.
        actionSet.useUU->setChecked(!sendOptions.useYEnc);
        actionSet.useYEnc->setChecked(sendOptions.useYEnc);
    }
    encodingGuard = false;
}

void SendWindow::slotUUEnc(bool on)
{
    if (encodingGuard)
        return;
    encodingGuard = true;
    sendOptions.useMime = false;
    actionSet.useMime->setChecked(false);
    // Unticking UU selects yEnc rather than nothing: with on false, useYEnc becomes true and its
    // action is ticked. slotYEnc mirrors this, so unticking yEnc falls back to UU.
    sendOptions.useYEnc = !on;
    actionSet.useYEnc->setChecked(!on);
    encodingGuard = false;
}

void SendWindow::slotYEnc(bool on)
{
    if (encodingGuard)
        return;
    encodingGuard = true;
    sendOptions.useMime = false;
    actionSet.useMime->setChecked(false);
    sendOptions.useYEnc = on;
    actionSet.useUU->setChecked(!on);
    encodingGuard = false;
}

// Besides the value, these slots record that the user made the choice. Code that merely applies a
// default should not come through here, or the default would be marked as a user decision.
void SendWindow::slotEncrypt(bool on) { sendOptions.encrypt = on; sendOptions.encryptSetByUser = true; setModified(true); }
void SendWindow::slotSign(bool on) { sendOptions.sign = on; sendOptions.signSetByUser = true; setModified(true); }
void SendWindow::slotReceipt(bool on) { sendOptions.requestReceipt = on; sendOptions.receiptSetByUser = true; setModified(true); }
void SendWindow::slotArchive(bool on) { sendOptions.allowArchiving = on; setModified(true); }

void SendWindow::slotHighImportance()
{
    // High and low exclude each other, but both may be off, so only ticking one clears the other.
    // Since unticking touches nothing further, the two slots cannot keep triggering each other.
    sendOptions.highImportance = actionSet.highImportance->isChecked();
    if (sendOptions.highImportance)
        actionSet.lowImportance->setChecked(false);
}

void SendWindow::slotLowImportance()
{
    sendOptions.lowImportance = actionSet.lowImportance->isChecked();
    if (sendOptions.lowImportance)
        actionSet.highImportance->setChecked(false);
}

void SendWindow::slotForgetPassPhrase()
{
    // The address is cut out of the From text shown now, with the same extractAddress() that
    // wrapPgp uses to name its key.
    if (fieldWidgets.fromCombo && pgp())
        pgp()->forgetPassphrase(extractAddress(fieldWidgets.fromCombo->currentText()));
}

void SendWindow::slotStatusBarToggled(bool on) { statusBar()->setVisible(on); }
void SendWindow::slotStandardToolbarToggled(bool on) { if (standardBar) standardBar->setVisible(on); }
void SendWindow::slotFormattingToolbarToggled(bool on) { if (formattingBar) formattingBar->setVisible(on); }

void SendWindow::slotAboutToShowToolBarMenu()
{
    // A toolbar that does not exist counts as hidden.
    actionSet.standardToolbar->setChecked(standardBar && standardBar->isVisible());
    actionSet.formattingToolbar->setChecked(formattingBar && formattingBar->isVisible());
}

void SendWindow::slotMacroSelected(QAction *chosen)
{
    if (!chosen)
        return;
    // Macros go to whatever has the keyboard focus: one of the two editors or a single-line field.
    // A text editor other than those two, or any other kind of widget, receives nothing. Selected
    // text is replaced by the macro.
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
// The clipboard itself changed, so this is the caller that asks for the Paste state to be worked
// out again.
void SendWindow::slotClipboardChanged() { updateEditActions(true); }
void SendWindow::slotSelectionChanged()
{
    // The spelling check moves the body's selection word by word; the actions follow the
    // user's selection, not the check's.
    if (isSpellChecking(bodyEdit))
        return;
    updateEditActions(false);
}
