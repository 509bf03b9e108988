/*
 * Stores dropped messages in a group, whichever of three forms they come in. Files and raw bytes
 * are each parsed into a Message and appended to the target, while messages dragged from a list of
 * the program are passed on to pasteMessages.
 */
#include "folders/messagedrops.h"

#include "folders/messagelist.h"

#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/messageref.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

void dropMessageFiles(QDropEvent *event, Group *target)
{
    if (!target)
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        // toLocalFile gives an empty path for a URL that is not a local file, such as a web link.
        if (path.isEmpty())
            continue;
        const QString lower = path.toLower();
        if (!lower.endsWith(QLatin1String(".eml")) && !lower.endsWith(QLatin1String(".nws")))
            continue;
        const QByteArray bytes = readBinaryFile(path);
        // Only a null array counts as a failure, and the loop goes on with the next file.
        if (bytes.isNull()) {
            // The text goes in as an argument of "%s", so a percent sign in the path is not read
            // as a format directive.
            showMessage(MessageWarning, "%s",
                        QCoreApplication::translate("GroupViewer", "Failed to read file '%1'")
                            .arg(path)
                            .toUtf8()
                            .constData());
            continue;
        }
        Message message(bytes);
        target->appendMessage(message);
    }
}

void dropRawMessage(QDropEvent *event, Group *target)
{
    const QByteArray bytes = event->mimeData()->data(QStringLiteral("message/rfc822"));
    if (!target || bytes.isEmpty())
        return;
    Message message(bytes);
    target->appendMessage(message);
}

void dropMessageList(QDropEvent *event, Group *target, QWidget *parent)
{
    const bool move = event->dropAction() == Qt::MoveAction;
    pasteMessages(event->mimeData(), target, move, parent);
}
