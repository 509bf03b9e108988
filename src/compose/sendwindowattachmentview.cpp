/*
 * Shows a compose window's attachments as a list of icons and lets them be dragged out as files.
 * Each SendAttachmentItem owns one SendAttachment and forwards queries and encoding to it. Drags
 * coming in are handed to SendWindow, which does the attaching. For drags going out, startDrag has
 * dragObject gather the URIs of the selected entries, writing in-memory content to temporary files
 * on the way.
 */
#include "compose/sendwindowattachmentview.h"

#include "compose/sendattachment_p.h"
#include "compose/sendwindow.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/privatetemp.h"
#include "viewer/attachmenticondrag.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QUrl>

// Giving the view to the base class inserts the item into the list at once. The item takes
// ownership of the attachment, which must not be null.
SendAttachmentItem::SendAttachmentItem(QListWidget *view, SendAttachment *attachment,
                                       const QPixmap *icon)
    : QListWidgetItem(view), attachment(attachment)
{
    setText(attachment->name());
    if (icon && !icon->isNull())
        setIcon(QIcon(*icon));
    setFlags(flags() | Qt::ItemIsDragEnabled);
}

SendAttachmentItem::~SendAttachmentItem()
{
    delete attachment;
}

QString SendAttachmentItem::name() const { return attachment->name(); }
QString SendAttachmentItem::filePath() const { return attachment->filePath(); }
QString SendAttachmentItem::mimeType() const { return attachment->mimeType(); }
// The encoders get the list as their widget; listWidget() is null for an item outside a list. A
// null result makes SendWindow::buildMimeBody give up on the whole message.
QByteArray SendAttachmentItem::encode8bit() const { return attachment->encode8bit(listWidget()); }
QByteArray SendAttachmentItem::encodeBase64() const { return attachment->encodeBase64(listWidget()); }
QByteArray SendAttachmentItem::encodeQuotedPrintable() const { return attachment->encodeQuotedPrintable(listWidget()); }
QByteArray SendAttachmentItem::encodeUU() const { return attachment->encodeUU(listWidget()); }
QByteArray SendAttachmentItem::encodeYEnc() const { return attachment->encodeYEnc(listWidget()); }

SendWindowAttachmentView::SendWindowAttachmentView(SendWindow *window, QWidget *parent)
    : QListWidget(parent), window(window)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(32, 32));
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setAcceptDrops(true);
    // Must come after setMovement: QListView switches dragging off when the movement is set to
    // Static.
    setDragEnabled(true);
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void SendWindowAttachmentView::keyPressEvent(QKeyEvent *event)
{
    // Nothing is removed here; the signal's receiver does that.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        emit deletePressed();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void SendWindowAttachmentView::dragEnterEvent(QDragEnterEvent *event)
{
    window->dragEnterEvent(event);
}

void SendWindowAttachmentView::dragMoveEvent(QDragMoveEvent *event)
{
    window->dragMoveEvent(event);
}

void SendWindowAttachmentView::dropEvent(QDropEvent *event)
{
    window->dropEvent(event);
}

QStringList SendWindowAttachmentView::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QString::fromLatin1(messageListDragFormat)};
}

AttachmentIconDrag *SendWindowAttachmentView::dragObject()
{
    auto *drag = new AttachmentIconDrag(this, QStringLiteral("attachments"));
    // Rectangles are made relative to the pointer: an icon at (100, 40) with the pointer at (110,
    // 60) ends up at (-10, -20).
    const QPoint origin = viewport()->mapFromGlobal(QCursor::pos());
    for (int row = 0; row < count(); ++row) {
        auto *entry = dynamic_cast<SendAttachmentItem *>(item(row));
        if (!entry || !entry->isSelected())
            continue;
        const SendAttachment *attachment = entry->attachment;
        QString path;
        if (attachment->data()) {
            // In-memory content goes to a file of its own in a fresh private directory,
            // under a name that cannot leave it.
            const QString name = attachment->name();
            path = name.isEmpty() ? tempFileName() : uniqueTempPath(safeFileName(name));
            // A failed write ends the gathering, and the drag keeps just the entries appended so
            // far.
            if (path.isEmpty() || !writeNewPrivateFile(path, *attachment->data()))
                return drag;
        } else {
            path = attachment->filePath();
        }
        if (path.isEmpty())
            continue;
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        const QRect rect = visualItemRect(entry).translated(-origin);
        drag->append(entry->text(), uri.toLatin1(), rect, rect, uri);
    }
    return drag;
}

void SendWindowAttachmentView::startDrag(Qt::DropActions)
{
    AttachmentIconDrag *drag = dragObject();
    // With nothing to carry, no drag is started and the object has to be deleted here.
    if (drag->uris.isEmpty()) {
        delete drag;
        return;
    }
    drag->drag();
}
