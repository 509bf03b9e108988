#include "compose/sendwindow.h"

#include "compose/sendattachment.h"

#include <QIcon>
#include <QPixmap>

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
QByteArray SendAttachmentItem::encode8bit() const { return attachment->encode8bit(listWidget()); }
QByteArray SendAttachmentItem::encodeBase64() const { return attachment->encodeBase64(listWidget()); }
QByteArray SendAttachmentItem::encodeQuotedPrintable() const { return attachment->encodeQuotedPrintable(listWidget()); }
QByteArray SendAttachmentItem::encodeUU() const { return attachment->encodeUU(listWidget()); }
QByteArray SendAttachmentItem::encodeYEnc() const { return attachment->encodeYEnc(listWidget()); }

QList<SendAttachmentItem *> SendWindow::attachmentItems() const
{
    QList<SendAttachmentItem *> items;
    if (!attachmentView)
        return items;
    for (int row = 0; row < attachmentView->count(); ++row)
        if (auto *item = dynamic_cast<SendAttachmentItem *>(attachmentView->item(row)))
            items.append(item);
    return items;
}

#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/messageref.h"
#include "message/contenttypes.h"
#include "toolkit/platform/filetypeicons.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/privatetemp.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"
#include "viewer/attachmenticondrag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QUrl>

namespace {

const char messageListFormat[] = "x-orvane/message-list";

// The local files a drop carries, in order; empty when it carries none.
QStringList droppedLocalFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

// A name taken from outside text stays one line.
QString oneLineName(QString name)
{
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

QString &insertFileDirectory()
{
    static QString directory;
    return directory;
}

QString &attachFilesDirectory()
{
    static QString directory;
    return directory;
}

} // namespace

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
    setDragEnabled(true);
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void SendWindowAttachmentView::keyPressEvent(QKeyEvent *event)
{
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
    return {QStringLiteral("text/uri-list"), QString::fromLatin1(messageListFormat)};
}

AttachmentIconDrag *SendWindowAttachmentView::dragObject()
{
    auto *drag = new AttachmentIconDrag(this, QStringLiteral("attachments"));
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
    if (drag->uris.isEmpty()) {
        delete drag;
        return;
    }
    drag->drag();
}

void SendWindow::ensureAttachmentView()
{
    if (attachmentView)
        return;
    attachmentView = new SendWindowAttachmentView(this, splitter);
    attachmentView->hide();
    splitter->addWidget(attachmentView);
    splitter->setStretchFactor(splitter->indexOf(attachmentView), 0);
    connect(attachmentView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        slotShowAttachmentsMenu(attachmentView->itemAt(at));
    });
    connect(attachmentView, &SendWindowAttachmentView::deletePressed, this,
            &SendWindow::removeAttachments);
}

void SendWindow::showAttachmentView()
{
    ensureAttachmentView();
    if (attachmentView->isVisible())
        return;
    attachmentView->show();
    fitAttachmentView();
}

// The icons take their limited height from the body editor, never leaving a gap.
void SendWindow::fitAttachmentView()
{
    QList<int> sizes = splitter->sizes();
    const int viewIndex = splitter->indexOf(attachmentView);
    const int bodyIndex = splitter->indexOf(bodyEdit);
    if (viewIndex < 0 || bodyIndex < 0 || sizes.size() <= qMax(viewIndex, bodyIndex))
        return;
    const int wanted = qMin(attachmentView->maximumHeight(), attachmentIconHeight + 16);
    const int shared = sizes.at(bodyIndex) + sizes.at(viewIndex);
    if (shared <= wanted)
        return;
    sizes[viewIndex] = wanted;
    sizes[bodyIndex] = shared - wanted;
    splitter->setSizes(sizes);
}

void SendWindow::noteAttachmentHeight(SendAttachmentItem *item)
{
    const int height = qMax(attachmentView->visualItemRect(item).height(),
                            attachmentView->iconSize().height() + attachmentView->fontMetrics().height() + 8);
    attachmentIconHeight = qMax(attachmentIconHeight, height);
    attachmentView->setMaximumHeight(attachmentIconHeight + 16);
    if (attachmentView->isVisible())
        fitAttachmentView();
}

void SendWindow::addAttachment(const QString &name, const QString &mimeType,
                               const QString &filePath, const QByteArray *data, bool markModified)
{
    showAttachmentView();
    auto *attachment = new SendAttachment(name, mimeType, filePath, data);
    const QPixmap icon = fileTypePixmap(filePath.isEmpty() ? attachment->name() : filePath);
    auto *item = new SendAttachmentItem(attachmentView, attachment, &icon);
    noteAttachmentHeight(item);
    if (markModified)
        setModified(true);
}

void SendWindow::attachFile(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return;
    const int slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? trimmed : trimmed.mid(slash + 1);
    addAttachment(name, contentTypeForFile(trimmed), trimmed, nullptr, true);
}

void SendWindow::removeAttachments()
{
    if (!attachmentView)
        return;
    attachmentIconHeight = 0;
    for (SendAttachmentItem *item : attachmentItems()) {
        if (item->isSelected()) {
            delete item;
            setModified(true);
        }
    }
    for (SendAttachmentItem *item : attachmentItems())
        noteAttachmentHeight(item);
    if (attachmentView->count() == 0)
        attachmentView->hide();
    else
        attachmentView->setMaximumHeight(attachmentIconHeight + 16);
}

void SendWindow::slotShowAttachmentsMenu(QListWidgetItem *item)
{
    if (item && !item->isSelected())
        item->setSelected(true);
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("&Remove Attachment"));
    PromptRequest request;
    request.kind = PromptKind::Menu;
    request.parent = this;
    request.menu = &menu;
    request.position = QCursor::pos();
    request.menuTexts.append(remove->text());
    if (promptService().answer(request).action == remove)
        removeAttachments();
}

void SendWindow::slotInsertFile()
{
    QString &directory = insertFileDirectory();
    if (directory.isEmpty())
        directory = defaultDirectory();
    const QString path = promptOpenFileName(this, tr("Insert File"), directory,
                                            tr("Text Files (*.txt);;All Files (*)"));
    if (path.isEmpty())
        return;
    directory = dirName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessageTo(this, 2, "%s", tr("Unable to read file").toLocal8Bit().constData());
        return;
    }
    file.close();
    bodyEdit->insertPlainText(readTextFile(path, this));
}

void SendWindow::slotAttach()
{
    QString &directory = attachFilesDirectory();
    if (directory.isEmpty())
        directory = defaultDirectory();
    const QStringList files = promptOpenFileNames(this, tr("Attach Files"), directory,
                                                  tr("All Files (*)"));
    if (files.isEmpty())
        return;
    directory = dirName(files.first());
    for (const QString &file : files)
        attachFile(file);
}

void SendWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && (data->hasUrls() || data->hasFormat(QString::fromLatin1(messageListFormat))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SendWindow::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && (data->hasUrls() || data->hasFormat(QString::fromLatin1(messageListFormat))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SendWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data)
        return;
    if (data->hasFormat(QString::fromLatin1(messageListFormat))) {
        attachDroppedMessages(data);
        event->acceptProposedAction();
        return;
    }
    const QStringList files = droppedLocalFiles(data);
    if (files.isEmpty())
        return;
    for (const QString &file : files)
        attachFile(file);
    event->acceptProposedAction();
}

void SendWindow::attachDroppedMessages(const QMimeData *data)
{
    const StoredCopyList copies =
        storedCopiesFromPayload(data->data(QString::fromLatin1(messageListFormat)));
    for (const StoredCopy &copy : copies) {
        Group *group = findGroupById(copy.groupId);
        if (!group)
            continue;
        const QByteArray bytes = group->messageData(copy.number, false);
        // A message that is gone gives no data: nothing to attach.
        if (bytes.isEmpty())
            continue;
        const Message message(bytes);
        const QString name = oneLineName(message.subject())
                             + (message.isNews() ? QStringLiteral(".nws") : QStringLiteral(".eml"));
        const QByteArray raw = message.rawData();
        addAttachment(name, QStringLiteral("message/rfc822"), QString(), &raw, true);
    }
}

void SendWindowTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        window->dragEnterEvent(event);
    else
        MessageEdit::dragEnterEvent(event);
}

void SendWindowTextEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        window->dragMoveEvent(event);
    else
        MessageEdit::dragMoveEvent(event);
}

void SendWindowTextEdit::dropEvent(QDropEvent *event)
{
    if (!droppedLocalFiles(event->mimeData()).isEmpty())
        window->dropEvent(event);
    else
        MessageEdit::dropEvent(event);
}
