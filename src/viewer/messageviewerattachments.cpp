/*
 * Turns the parts of the shown message into icons and menu entries, and opens, saves, removes or
 * drags the ones picked. One number ties it together: MIME parts count from 1, embedded blocks
 * follow after the last part, and each list item carries its number under partRole. Opening,
 * saving and dragging start from that number and ask the message for the bytes. Opening with an
 * outside program and dragging both need a file on disk, so they share the helper that writes a
 * private temporary copy. Removal works on byte ranges of the stored message and then opens it
 * again.
 */
#include "viewer/messageviewer.h"

#include "app/mainwindow.h"
#include "message/contenttypes.h"
#include "message/mimestructure.h"
#include "store/group.h"
#include "toolkit/platform/filetypeicons.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/privatetemp.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/tempfiles.h"
#include "viewer/attachmenticondrag.h"
#include "viewer/attachmentsafety_p.h"
#include "viewer/msgviewheader_p.h"
#include "viewer/viewerports.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

namespace {

// The private temporary copy of an attachment: a file only this user can read, in a
// directory only this user can enter. Empty when it could not be written.
// The copies stay while the program runs, since the program they were handed to may read
// them late; they and their directories go at quit.
const char temporaryCopies = 0;

// Shared by openAttachment and dragObject. The attachment name goes through safeAttachmentName
// before it becomes part of a path, and callers must test for an empty result before they hand the
// path on.
QString writeAttachmentTempFile(const Message &message, int part, const QString &name,
                                QWidget *parent)
{
    const QString path = uniqueTempPath(safeAttachmentName(name));
    if (path.isEmpty())
        return QString();
    const QString directory = dirName(path);
    if (!message.savePart(part, path, parent)) {
        // The copy is not yet registered for removal at quit, so the directory made for it has to
        // go here.
        QDir().rmdir(directory);
        return QString();
    }
    // Owner read and write only: the copy gets no execute permission, whatever kind of file it is.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Only the address of temporaryCopies is used, as one key for all the copies. File and
    // directory are registered separately, since removing the file alone would leave an empty
    // directory behind.
    addTempFile(&temporaryCopies, path);
    addTempFile(&temporaryCopies, directory);
    return path;
}

} // namespace

// Builds a name from the part's own name and its content type, so unnamed parts get one too. The
// result is not ready for use in a path: callers that write to disk pass it through
// safeAttachmentName first.
QString MessageViewer::attachmentFileName(int part, bool numberUntitled) const
{
    return attachmentDisplayName(message.partName(part), message.partContentType(part),
                                 numberUntitled);
}

bool MessageViewer::confirmOpenAttachment(const QString &name, const QString &contentType,
                                          const QByteArray &data)
{
    // The leading :: is needed. Inside the class the bare name finds this member, which hides the
    // free function that takes the parent window.
    return ::confirmOpenAttachment(name, contentType, this, data);
}

// Rebuilds the icon list from the message's structure. With 3 parts and 2 blocks, the parts are
// numbered 1 to 3 and the blocks 4 and 5; the rest of the class relies on this numbering when it
// reads partRole.
void MessageViewer::fillAttachments()
{
    attachmentView->clear();
    attachmentView->show();
    const MIMEStructure *mime = message.mimeStructure();
    const int parts = mime ? int(mime->parts.size()) : 0;
    const int blocks = mime ? int(mime->blocks.size()) : 0;
    // Decides how unnamed parts are labelled below: in an alternative or single-part message each
    // of them is a form of the message itself, otherwise only part 1 is.
    const bool messageLike = (mime && mime->kind == MIMEKind::Alternative) || message.isSinglePart();
    for (int j = 1; j <= parts; ++j) {
        const MIMEPart part = mime->part(j);
        // Unnamed plain text gets no icon. The skip leaves gaps, so a row is not a part number: if
        // part 1 is skipped, row 0 holds part 2. Use partRole to get from an item to its part.
        if (part.kind == MIMEKind::PlainText && part.name.isEmpty())
            continue;
        // A named part shows its name. An unnamed second part shows "[Message]" in an alternative
        // message and a generated name in a mixed one. mouseMoveEvent compares labels with the
        // same translated "[Message]", so the two strings must stay alike.
        QString label;
        if (!part.name.isEmpty())
            label = visibleAttachmentName(attachmentFileName(j, false));
        else if (messageLike || j == 1)
            label = tr("[Message]");
        else
            label = attachmentFileName(j, false);
        auto *item = new QListWidgetItem(QIcon(fileTypePixmap(label)), label, attachmentView);
        item->setData(MsgViewerAttachmentView::partRole, j);
    }
    for (int k = 1; k <= blocks; ++k) {
        const QString name = mime->block(k).name;
        const QString label = name.isEmpty() ? tr("Untitled") : visibleAttachmentName(name);
        auto *item = new QListWidgetItem(QIcon(fileTypePixmap(label)), label, attachmentView);
        item->setData(MsgViewerAttachmentView::partRole, parts + k);
    }
    // A message with nothing but unnamed plain text leaves the list empty, and the pane is then
    // hidden.
    attachmentView->setVisible(attachmentView->count() > 0);
}

void MessageViewer::slotRunAttachment(QListWidgetItem *item)
{
    // Inline display is off here, so a text, HTML or image attachment goes to an outside program
    // instead of replacing the text in the pane.
    if (item)
        openAttachment(item->data(MsgViewerAttachmentView::partRole).toInt(), false);
}

// Tries the handlers in order: address book, a window for an enclosed message, the text pane if
// allowInline permits, then an outside program. True means the request was dealt with, which
// includes an empty card and a cancelled save prompt. False means the data was missing, the user
// declined, or a file could not be written.
bool MessageViewer::openAttachment(int part, bool allowInline)
{
    const MIMEKind kind = message.partKind(part);
    const QString name = message.partName(part);
    // The name is tested as well as the kind, so a card sent under another content type is still
    // recognised. Lower-casing first lets "CARD.VCF" match.
    if (kind == MIMEKind::VCard || name.toLower().endsWith(QLatin1String(".vcf"))) {
        // The address book opens the card.
        const QString text = message.partUnicodeText(part);
        if (!text.isEmpty())
            addressBook()->openVCard(text, this);
        return true;
    }
    if (kind == MIMEKind::Message || kind == MIMEKind::News) {
        const QByteArray data = message.partData(part);
        if (data.isNull())
            return false;
        auto *standalone = new MainWindow(Message(data));
        // No pointer to the window is kept here, so it must delete itself when closed.
        standalone->setAttribute(Qt::WA_DeleteOnClose);
        standalone->show();
        return true;
    }
    if (allowInline
        && (kind == MIMEKind::PlainText || kind == MIMEKind::HTML || kind == MIMEKind::Image)) {
        displayBody(part, false);
        return true;
    }
    // Asked before anything is written, so a refusal leaves no temporary copy behind. The check
    // gets the bytes as well as the name and the declared type.
    if (!confirmOpenAttachment(name, message.partContentType(part, false), message.partData(part)))
        return false;
    const QString fileName = attachmentFileName(part, true);
    const QString path = writeAttachmentTempFile(message, part, fileName, this);
    if (path.isEmpty())
        return false;
    if (shellOpen(path))
        return true;
    // Reached when the system could not open the copy: the user may save the attachment somewhere
    // instead. The part is written afresh from the message, not moved from the temporary copy.
    const QString chosen = askSaveFileName(defaultDirectory() + QLatin1Char('/') + safeAttachmentName(fileName),
                                           QString(), this, tr("Save Attachment As"));
    if (chosen.isEmpty())
        return true;
    return message.savePart(part, chosen, this);
}

// One selected attachment gets a file prompt with a suggested name; several get a directory prompt
// and are written under their own names. Returns false when nothing is selected, the prompt is
// cancelled, or at least one attachment could not be written.
bool MessageViewer::saveAttachments()
{
    // Static, so the last directory used is remembered across all viewers until the program ends.
    // It changes only after a prompt has been accepted; cancelling keeps the old one.
    static QString directory;
    if (directory.isEmpty())
        directory = defaultDirectory();
    const QList<QListWidgetItem *> selected = attachmentView->selectedItems();
    if (selected.isEmpty())
        return false;
    if (selected.size() == 1) {
        const int part = selected.first()->data(MsgViewerAttachmentView::partRole).toInt();
        const QString chosen = askSaveFileName(
            directory + QLatin1Char('/') + safeAttachmentName(attachmentFileName(part, true)),
            tr("All files (*)"), this, tr("Save Attachment As"));
        if (chosen.isEmpty())
            return false;
        directory = dirName(chosen);
        return message.savePart(part, chosen, this);
    }
    const QString chosen = promptExistingDirectory(this, tr("Save Attachments To"), directory);
    if (chosen.isEmpty())
        return false;
    directory = chosen;
    // One attachment that cannot be written does not keep the others back; the ones lost
    // are named together afterwards.
    QStringList failed;
    // Walks the rows instead of the selected list, so files are written, and failures named, in
    // the order shown.
    for (int row = 0; row < attachmentView->count(); ++row) {
        QListWidgetItem *item = attachmentView->item(row);
        if (!item->isSelected())
            continue;
        const int part = item->data(MsgViewerAttachmentView::partRole).toInt();
        // There is no prompt per file here that could warn about an existing one, and two selected
        // attachments may share a name such as "image.png", so every path goes through
        // uniqueFileName.
        const QString path = uniqueFileName(directory + QLatin1Char('/')
                                            + safeAttachmentName(attachmentFileName(part, false)));
        if (!message.savePart(part, path, nullptr))
            failed << visibleAttachmentName(attachmentFileName(part, false));
    }
    if (failed.isEmpty())
        return true;
    const QString text = tr("Unable to save attachment") + QLatin1String("\n\n") + failed.join(u'\n');
    // The text holds names taken from the message. It is passed as an argument to "%s", so a
    // percent sign in a name is not read as a format.
    showMessageTo(this, MessageWarning, "%s", text.toUtf8().constData());
    return false;
}

// Cuts the selected attachments out of the stored message and shows the result. It needs a
// multi-part message that lies in a group, since the group has to replace the stored bytes.
bool MessageViewer::removeAttachments()
{
    if (message.isSinglePart() || !shownGroup || !number)
        return false;
    // Part offsets point into the unwrapped text of a verified or decrypted message, not
    // into the stored bytes; cutting the stored bytes there would corrupt them.
    if (message.contentBytes() != message.rawData()) {
        showMessageTo(this, MessageWarning, "%s",
                      tr("Attachments cannot be removed from a signed or encrypted message")
                          .toUtf8()
                          .constData());
        return false;
    }
    QList<AttachmentRange> ranges;
    for (const SelectedAttachment &selected : selectedAttachments()) {
        const MIMEPart &part = selected.part;
        // A MIME part is cut from the start of its headers to the end of its body. With headers at
        // 100, the body at 180 and a body length of 500, the range starts at 100 and is 180 + 500
        // - 100 = 580 bytes long. A block has no headers of its own, so its offset and length are
        // used as they are.
        if (selected.isMimePart)
            ranges.append({true, part.headerOffset,
                           qsizetype(part.bodyOffset) + part.bodyLength - part.headerOffset});
        else
            ranges.append({false, selected.block.offset, selected.block.length});
    }
    if (ranges.isEmpty())
        return false;
    const QByteArray raw = removeAttachmentRanges(message.rawData(), ranges);
    // If the group refuses the new bytes, the view stays as it was.
    if (!shownGroup->replaceMessage(number, raw, true))
        return false;
    // The offsets and part numbers held so far describe the old bytes, so the message is opened
    // again instead of only refilling the list.
    return openMessage(shownGroup, number, true, nullptr, false, true, false);
}

// Offers every part, including the unnamed plain text that fillAttachments leaves out, under the
// same numbers. Opening from here allows inline display, which is how the reader switches the pane
// between text, HTML and image parts.
void MessageViewer::slotPartsMenuClicked()
{
    const MIMEStructure *mime = message.mimeStructure();
    if (!mime)
        return;
    const int parts = int(mime->parts.size());
    const bool messageLike = mime->kind == MIMEKind::Alternative || message.isSinglePart();
    QMenu menu(this);
    for (int j = 1; j <= parts; ++j) {
        const MIMEPart part = mime->part(j);
        QString text = !part.name.isEmpty() ? visibleAttachmentName(part.name)
            : (messageLike || j == 1)        ? tr("[Message]")
                                             : attachmentFileName(j, false);
        const QString declared = message.partContentType(j, true);
        // Adds the declared type, as in "report.pdf (application/pdf)".
        if (!declared.isEmpty())
            text += QLatin1String(" (") + declared + u')';
        QAction *action = menu.addAction(text);
        action->setData(j);
        action->setCheckable(true);
        // Ticks the part now in the pane. Part numbers start at 1, so a shownPart of 0 ticks none.
        action->setChecked(j == shownPart);
    }
    for (int k = 1; k <= int(mime->blocks.size()); ++k) {
        const QString name = mime->block(k).name;
        menu.addAction(name.isEmpty() ? tr("Untitled") : visibleAttachmentName(name))->setData(parts + k);
    }
    // The menu opens just below the parts button, or at the viewer's top left corner when the
    // header has no such button.
    QPoint where = mapToGlobal(QPoint(0, 0));
    if (header->partsButton)
        where = header->partsButton->mapToGlobal(QPoint(0, header->partsButton->height()));
    if (QAction *chosen = execPopupMenu(&menu, where)) {
        const int id = chosen->data().toInt();
        if (id > 0)
            openAttachment(id, true);
    }
}

// --- Attachment view ---

MsgViewerAttachmentView::MsgViewerAttachmentView(MessageViewer *viewer, QWidget *parent)
    : QListWidget(parent), viewer(viewer)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Must come after setMovement: in Qt, choosing Static movement also switches dragging off.
    setDragEnabled(true);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not show its hints on hover.
    setMouseTracking(true);
    setResizeMode(QListView::Adjust);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // A scrolling view reports this position relative to its viewport, so the viewport maps it
        // to the screen. itemAt gives null over empty space, which the menu accepts.
        if (this->viewer)
            this->viewer->slotOpenAttachmentMenu(itemAt(position),
                                                 viewport()->mapToGlobal(position));
    });
}

// Resolves the selected items, in display order, to their part or block. isMimePart tells which of
// the two was found; a number the message cannot resolve is left out.
QList<MessageViewer::SelectedAttachment> MessageViewer::selectedAttachments() const
{
    QList<SelectedAttachment> selected;
    for (QListWidgetItem *item : attachmentView->selectedItemsInOrder()) {
        SelectedAttachment entry;
        if (message.getPart(item->data(MsgViewerAttachmentView::partRole).toInt(), entry.part,
                            entry.block, entry.isMimePart))
            selected.append(entry);
    }
    return selected;
}

// Qt promises no order for selectedItems(), so the rows are walked to get the order the user sees.
QList<QListWidgetItem *> MsgViewerAttachmentView::selectedItemsInOrder() const
{
    QList<QListWidgetItem *> selected;
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected())
            selected.append(item(row));
    return selected;
}

QListWidgetItem *MsgViewerAttachmentView::firstSelected() const
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected())
            return item(row);
    return nullptr;
}

int MsgViewerAttachmentView::selectedCount() const
{
    return int(selectedItems().size());
}

void MsgViewerAttachmentView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter sends the double-click signal, so it takes the same route as the mouse. With
        // several attachments selected, only the first is opened.
        if (QListWidgetItem *first = firstSelected())
            emit itemDoubleClicked(first);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void MsgViewerAttachmentView::leaveEvent(QEvent *event)
{
    // hintShown records that the status line holds text from this view. Without the test, leaving
    // would wipe a status that someone else had set.
    if (hintShown && viewer) {
        if (viewer->ownerWindow())
            viewer->ownerWindow()->setStatus(QString(), true, false);
        hintShown = false;
    }
    QListWidget::leaveEvent(event);
}

// Describes the attachment under the pointer in the status line, for example "Attachment:
// report.pdf; Content type: application/pdf". The sender's description is preferred, then the
// label, then a generated name. Blocks have no description, type or character set, so they show
// the name alone.
void MsgViewerAttachmentView::mouseMoveEvent(QMouseEvent *event)
{
    QListWidgetItem *over = viewer ? itemAt(event->position().toPoint()) : nullptr;
    if (over) {
        const int part = over->data(MsgViewerAttachmentView::partRole).toInt();
        MIMEPart mimePart;
        MIMEBlock block;
        bool isMimePart = false;
        if (viewer->message.getPart(part, mimePart, block, isMimePart)) {
            QString text;
            if (over->text() == tr("[Message]")) {
                text = tr("Message");
            } else {
                const QString description = isMimePart ? mimePart.description : QString();
                text = tr("Attachment: ")
                    + (!description.isEmpty() ? description
                       : !over->text().isEmpty() ? over->text()
                                                 : viewer->attachmentFileName(part, false));
            }
            const QString type = isMimePart ? viewer->message.partContentType(part, false) : QString();
            if (!type.isEmpty())
                text += QLatin1String("; ") + tr("Content type: ") + type;
            if (isMimePart && !mimePart.charset.isEmpty())
                text += QLatin1String("; ") + tr("Character set: ") + mimePart.charset;
            if (viewer->ownerWindow())
                viewer->ownerWindow()->setStatus(text, true, false);
            hintShown = true;
        }
    } else if (hintShown && viewer) {
        if (viewer->ownerWindow())
            viewer->ownerWindow()->setStatus(QString(), true, false);
        hintShown = false;
    }
    QListWidget::mouseMoveEvent(event);
}

// Writes a temporary copy of each selected attachment and collects their URIs. The caller takes
// over the object: startDrag drags or deletes it, and MessageViewer::copy gives it to the
// clipboard.
AttachmentIconDrag *MsgViewerAttachmentView::dragObject()
{
    auto *drag = new AttachmentIconDrag(this, QStringLiteral("attachments"));
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *entry = item(row);
        if (!entry->isSelected())
            continue;
        const int part = entry->data(MsgViewerAttachmentView::partRole).toInt();
        const QString path = writeAttachmentTempFile(viewer->message, part,
                                                     viewer->attachmentFileName(part, true), this);
        if (path.isEmpty())
            break;
        // Full encoding leaves only ASCII, with a space as %20 for instance, so toLatin1 below
        // loses no characters.
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        const QRect rect = visualItemRect(entry);
        drag->append(entry->text(), uri.toLatin1(), rect, rect, uri);
    }
    return drag;
}

void MsgViewerAttachmentView::startDrag(Qt::DropActions)
{
    AttachmentIconDrag *drag = dragObject();
    // With no URI there is nothing to drop, and as nobody else has taken the object it is deleted
    // here.
    if (drag->uris.isEmpty()) {
        delete drag;
        return;
    }
    drag->drag();
}
