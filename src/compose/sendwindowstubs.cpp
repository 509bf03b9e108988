/*
 * Supplies bodies for event handlers and commands that add no behaviour of their own. The event
 * handlers hand their event unchanged to the base class, so editing, dragging and closing work as
 * they do there, while the commands have empty bodies and change no state. Connections and virtual
 * calls can therefore reach these methods without a check beforehand.
 */
#include "compose/sendwindow.h"

// Commands whose behaviour comes with later work; until then they do nothing.

void SendWindowTextEdit::contextMenuEvent(QContextMenuEvent *event) { MessageEdit::contextMenuEvent(event); }
// The three drag handlers of the editor belong together: a drop arrives only if the enter and move
// events before it were accepted, so a change to the accepted data has to be made in all of them.
void SendWindowTextEdit::dragEnterEvent(QDragEnterEvent *event) { MessageEdit::dragEnterEvent(event); }
void SendWindowTextEdit::dragMoveEvent(QDragMoveEvent *event) { MessageEdit::dragMoveEvent(event); }
void SendWindowTextEdit::dropEvent(QDropEvent *event) { MessageEdit::dropEvent(event); }

// The result decides whether the event goes on: true would stop it from reaching the watched
// object, so the base class's answer is returned as it is.
bool SendWindow::eventFilter(QObject *object, QEvent *event) { return hQMainWindow::eventFilter(object, event); }
void SendWindow::setDefaultShortcuts() {}
// Passes the key on and keeps no record of it here.
void SendWindow::setShortcut(const QString &name, const QKeySequence &key) { hQMainWindow::setShortcut(name, key); }
void SendWindow::dragEnterEvent(QDragEnterEvent *event) { hQMainWindow::dragEnterEvent(event); }
void SendWindow::dragMoveEvent(QDragMoveEvent *event) { hQMainWindow::dragMoveEvent(event); }
void SendWindow::dropEvent(QDropEvent *event) { hQMainWindow::dropEvent(event); }
// Whether the window closes is left to the base class, which receives the event itself and can
// accept or ignore it.
void SendWindow::closeEvent(QCloseEvent *event) { hQMainWindow::closeEvent(event); }

void SendWindow::removeAttachments() {}
void SendWindow::slotSend() {}
void SendWindow::slotDefer() {}
void SendWindow::slotAttach() {}
void SendWindow::slotInsertFile() {}
// Parameters without a name keep the signature that a signal or caller expects while marking the
// value as unused.
void SendWindow::slotStatusBarToggled(bool) {}
void SendWindow::slotStandardToolbarToggled(bool) {}
void SendWindow::slotFormattingToolbarToggled(bool) {}
void SendWindow::slotSelectAll() {}
void SendWindow::slotClearSelection() {}
void SendWindow::slotToggleAdvanced(bool) {}
void SendWindow::slotFindText() {}
void SendWindow::slotFindAgain() {}
void SendWindow::slotPrintPreview() {}
void SendWindow::slotSendMail() {}
void SendWindow::slotPostNews() {}
void SendWindow::slotSpellCheck() {}
void SendWindow::slotSpellCheckCursor() {}
void SendWindow::slotSelectReplyToAddresses() {}
void SendWindow::slotReplyToAddressesChanged(const QString &) {}
void SendWindow::slotHighImportance() {}
void SendWindow::slotLowImportance() {}
void SendWindow::slotToggleMailNews() {}
void SendWindow::slotIdentityChanged(const QString &) {}
void SendWindow::slotChooseSig() {}
void SendWindow::slotShowAttachmentsMenu(QListWidgetItem *) {}
void SendWindow::slotMIME(bool) {}
void SendWindow::slotUUEnc(bool) {}
void SendWindow::slotYEnc(bool) {}
void SendWindow::slotEncrypt(bool) {}
void SendWindow::slotSign(bool) {}
void SendWindow::slotReceipt(bool) {}
void SendWindow::slotArchive(bool) {}
void SendWindow::slotUndo() {}
void SendWindow::slotRedo() {}
void SendWindow::slotCut() {}
void SendWindow::slotCopy() {}
void SendWindow::slotPaste() {}
void SendWindow::slotForgetPassPhrase() {}
void SendWindow::slotTextBold() {}
void SendWindow::slotTextUnderline() {}
void SendWindow::slotTextItalic() {}
void SendWindow::slotTextFamily(const QString &) {}
void SendWindow::slotTextSize(const QString &) {}
void SendWindow::slotTextColour() {}
void SendWindow::slotTextAlign(QAction *) {}
void SendWindow::slotNumberedList() {}
void SendWindow::slotBulletedList() {}
// Being empty, it leaves the state of the formatting buttons untouched whenever it is called.
void SendWindow::updateFormatButtons() {}
void SendWindow::slotSigSelected(int) {}
void SendWindow::slotAboutToShowMessageMenu() {}
void SendWindow::slotAboutToShowCharacterSetMenu() {}
void SendWindow::slotCharacterSetSelected(int) {}
void SendWindow::slotWordWrap(bool) {}
void SendWindow::slotWrapText() {}
void SendWindow::slotRichText(bool) {}
void SendWindow::slotHeaderEditing(bool) {}
void SendWindow::slotSwapCase() {}
void SendWindow::slotTranspose() {}
void SendWindow::slotSnip() {}
void SendWindow::slotClipboardChanged() {}
void SendWindow::slotSelectionChanged() {}
void SendWindow::slotReplace() {}
void SendWindow::slotAboutToShowToolBarMenu() {}
// Neither saves nor starts a timer again.
void SendWindow::slotTimeout() {}
void SendWindow::slotMacroSelected(QAction *) {}
void SendWindow::slotRecipientsChanged() {}
void SendWindow::slotCustomize() {}
void SendWindow::slotToolbarsChanged(const QMap<QString, QString> &) {}

// In window(window) the outer name is the member and the inner one the parameter. The member hides
// QWidget::window() inside this class, so a call to that function needs its class name in front.
// Only parent takes ownership of the view.
SendWindowAttachmentView::SendWindowAttachmentView(SendWindow *window, QWidget *parent)
    : QListWidget(parent), window(window)
{
}
// There is no drag object to hand out, so a caller must be ready for null.
AttachmentIconDrag *SendWindowAttachmentView::dragObject() { return nullptr; }
void SendWindowAttachmentView::keyPressEvent(QKeyEvent *event) { QListWidget::keyPressEvent(event); }
void SendWindowAttachmentView::dragEnterEvent(QDragEnterEvent *event) { QListWidget::dragEnterEvent(event); }
void SendWindowAttachmentView::dragMoveEvent(QDragMoveEvent *event) { QListWidget::dragMoveEvent(event); }
void SendWindowAttachmentView::dropEvent(QDropEvent *event) { QListWidget::dropEvent(event); }
// The list widget builds and runs the drag itself, without calling dragObject.
void SendWindowAttachmentView::startDrag(Qt::DropActions actions) { QListWidget::startDrag(actions); }
// These types describe the data the list offers in a drag, so they have to agree with what the
// drop handlers accept.
QStringList SendWindowAttachmentView::mimeTypes() const { return QListWidget::mimeTypes(); }
