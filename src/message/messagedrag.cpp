#include "message/messagedrag.h"

#include "message/message.h"
#include "message/messagefile_p.h"
#include "message/messagefileports.h"
#include "message/messageports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/privatetemp.h"
#include "toolkit/util/tempfiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QSet>
#include <QUrl>

namespace {

const QString listFormat = QStringLiteral("x-orvane/message-list");
const QString uriListFormat = QStringLiteral("text/uri-list");
const QString plainFormat = QStringLiteral("text/plain");
const QString mailFormat = QStringLiteral("message/rfc822");
const QString newsFormat = QStringLiteral("message/news");

QByteArray storedBytes(const MessageRef &ref)
{
    return ref.group ? messageGroups()->messageData(*ref.group, ref.number) : QByteArray();
}

// Other programs read message files and message data with CR LF line ends.
QByteArray withCrLf(QByteArray bytes)
{
    bytes.replace('\r', QByteArray());
    bytes.replace("\n", "\r\n");
    return bytes;
}

} // namespace

MessageDrag::MessageDrag(const MessageRefList &list, QWidget *dragSource, const char *name)
    : QMimeData(), messages(list)
{
    // A QMimeData has no parent: the drag or the clipboard owns it.
    Q_UNUSED(dragSource);
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (messages.size() == 1) {
        const Message message(messages.first().group, messages.first().number);
        if (message.isNews())
            singleNews = true;
        else
            singleMail = true;
    }
}

MessageDrag::~MessageDrag() = default;

QStringList MessageDrag::formats() const
{
    QStringList names{listFormat, uriListFormat};
    if (singleMail)
        names << mailFormat << plainFormat;
    else if (singleNews)
        names << newsFormat << plainFormat;
    else
        names << plainFormat;
    return names;
}

bool MessageDrag::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType.toLower());
}

QVariant MessageDrag::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    if (!hasFormat(mimeType))
        return QVariant();
    return encodedData(mimeType);
}

QByteArray MessageDrag::encodedData(const QString &format) const
{
    const QString name = format.toLower();
    if (name == listFormat)
        return listData();
    if (name == uriListFormat)
        return uriListData();
    if (name == plainFormat)
        return plainTextData();
    if (name == mailFormat || name == newsFormat)
        return singleMessageData();
    return QByteArray();
}

QByteArray MessageDrag::listData() const
{
    // The layout the store's message-reference list uses: a count, then group id and
    // number per message, 32 bits each, big-endian.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << quint32(messages.size());
    for (const MessageRef &ref : messages)
        stream << qint32(ref.group ? messageFiling()->groupId(ref.group) : 0) << qint32(ref.number);
    return bytes;
}

QByteArray MessageDrag::uriListData() const
{
    QList<QByteArray> uris;
    QSet<QString> used;
    const QString untitled = QCoreApplication::translate("Message", "Untitled");
    for (const MessageRef &ref : messages) {
        if (!ref.group)
            continue;
        const Message message(storedBytes(ref));
        QString subject = message.subject();
        if (subject.isEmpty())
            subject = untitled;
        // Made safe before the " (n)" suffix goes on, or safeFileName would turn its blank
        // into "_"; names that only become equal once safe are told apart as well.
        const QString base = safeFileName(subject);
        QString name = base;
        for (int n = 2; used.contains(name.toLower()); ++n)
            name = QString::asprintf("%s (%d)", base.toUtf8().constData(), n);
        used.insert(name.toLower());
        name += messageFileExtension(message);
        // Private to this user, in a directory of its own so the drop target sees the
        // name unchanged; it reads the file after the drag has ended.
        const QString path = uniqueTempPath(name);
        if (path.isEmpty())
            continue;
        if (!writeNewPrivateFile(path, withCrLf(message.rawData()))) {
            QDir().rmdir(dirName(path));
            continue;
        }
        if (!Config::getBool(ConfigKey::TempKeepFiles))
            addTempFile(this, path);
        uris << QUrl::fromLocalFile(path).toEncoded();
    }
    QByteArray bytes = uris.join("\r\n");
    if (!uris.isEmpty())
        bytes += "\r\n";
    bytes += '\0';
    return bytes;
}

QByteArray MessageDrag::plainTextData() const
{
    QByteArray bytes;
    for (const MessageRef &ref : messages)
        if (ref.group)
            bytes += Message(storedBytes(ref)).rawData();
    return bytes;
}

QByteArray MessageDrag::singleMessageData() const
{
    if (messages.size() != 1)
        return QByteArray();
    return withCrLf(storedBytes(messages.first()));
}
