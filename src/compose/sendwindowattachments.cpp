/*
 * Brings attachments into a compose window through a file dialog, drops and a context menu, and
 * inserts text files into the body. Files picked or dropped go through attachFile and dropped
 * messages through attachDroppedMessages; both end in addAttachment, which hands the entry to
 * attachmentList and marks the window modified. The text editor passes drags with URLs on to the
 * window and leaves other drags to MessageEdit. The two file dialogs each keep their last
 * directory in a static that compose windows share.
 */
#include "compose/sendwindow.h"

#include "message/contenttypes.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/messageref.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace {

// The local files a drop carries, in order; empty when it carries none.
QStringList droppedLocalFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // Remote URLs are skipped one by one, so a drop mixing a web link with two files yields the
    // two files.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

// A name taken from outside text stays one line.
QString oneLineName(QString name)
{
    // Each character is replaced on its own, so a CR LF pair becomes two blanks.
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

// Returned by reference so that slotInsertFile can update it in place; empty until the first
// dialog is opened.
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

QList<SendAttachmentItem *> SendWindow::attachmentItems() const
{
    return attachmentList.items();
}

void SendWindow::showAttachmentView()
{
    attachmentList.showView();
}

// Callers give either a filePath with null data, for a file on disk, or data with an empty
// filePath, for content held in memory.
void SendWindow::addAttachment(const QString &name, const QString &mimeType,
                               const QString &filePath, const QByteArray *data, bool markModified)
{
    attachmentList.add(name, mimeType, filePath, data);
    if (markModified)
        setModified(true);
}

void SendWindow::attachFile(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return;
    // "/home/a/notes.txt" is attached as "notes.txt"; a path without a slash serves as its own
    // name.
    const int slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? trimmed : trimmed.mid(slash + 1);
    addAttachment(name, contentTypeForFile(trimmed), trimmed, nullptr, true);
}

void SendWindow::removeAttachments()
{
    attachmentList.removeSelected();
}

void SendWindow::slotShowAttachmentsMenu(QListWidgetItem *item)
{
    // Removal works on the selection, so the entry under the pointer must join it first. A click
    // on empty space gives a null item and leaves the selection as it was.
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
    // The menu lives on the stack and the request only points to it, so the answer has to be had
    // before this method returns. Any answer but the remove action changes nothing.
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
    // Remembered before the file is opened: an unreadable file still moves the next dialog here,
    // while a cancelled dialog does not.
    directory = dirName(path);
    QFile file(path);
    // Opened only to find out whether it can be read; readTextFile then reads it afresh by its
    // path.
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
    // The first file stands for the whole choice when the directory is remembered.
    directory = dirName(files.first());
    for (const QString &file : files)
        attachFile(file);
}

void SendWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Any URL is welcome at this stage; whether it names a local file is settled in dropEvent.
    if (data && (data->hasUrls() || data->hasFormat(QString::fromLatin1(messageListDragFormat))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SendWindow::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && (data->hasUrls() || data->hasFormat(QString::fromLatin1(messageListDragFormat))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SendWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data)
        return;
    // Messages are looked for first: when a drag carries both this format and URLs, the messages
    // are attached and the URLs ignored.
    if (data->hasFormat(QString::fromLatin1(messageListDragFormat))) {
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
        storedCopiesFromPayload(data->data(QString::fromLatin1(messageListDragFormat)));
    for (const StoredCopy &copy : copies) {
        Group *group = findGroupById(copy.groupId);
        // A copy whose group can't be found is passed over, and the remaining ones are still
        // attached.
        if (!group)
            continue;
        const QByteArray bytes = group->messageData(copy.number, false);
        // A message that is gone gives no data: nothing to attach.
        if (bytes.isEmpty())
            continue;
        const Message message(bytes);
        // A mail with the subject "Hello" becomes "Hello.eml", a news article "Hello.nws".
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

// Stricter than the two handlers above: only a drop with at least one local file goes to the
// window, so a dropped web link reaches the editor itself.
void SendWindowTextEdit::dropEvent(QDropEvent *event)
{
    if (!droppedLocalFiles(event->mimeData()).isEmpty())
        window->dropEvent(event);
    else
        MessageEdit::dropEvent(event);
}
