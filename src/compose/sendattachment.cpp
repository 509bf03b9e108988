#include "compose/sendattachment.h"

#include "message/contenttypes.h"
#include "message/transferencoding.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// A null array stays the failure mark; an encoder that found nothing to say still succeeded.
QByteArray succeeded(QByteArray bytes)
{
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

} // namespace

SendAttachment::SendAttachment(const QString &name, const QString &mimeType, const QString &filePath,
                               const QByteArray *data)
    : attachmentName(name), path(filePath), type(mimeType)
{
    if (attachmentName.isEmpty())
        attachmentName = QCoreApplication::translate("SendAttachment", "Untitled");
    if (fileExtension(attachmentName).isEmpty())
        attachmentName += extensionForContentType(type);
    if (data)
        content = std::make_unique<QByteArray>(*data);
}

SendAttachment::~SendAttachment() = default;

QString SendAttachment::mimeType() const
{
    return type.isEmpty() ? QStringLiteral("application/octet-stream") : type;
}

QByteArray SendAttachment::encode8bit(QWidget *parent) const
{
    QByteArray bytes;
    if (content) {
        bytes = *content;
    } else {
        // Bytes as they are: a message file holds 8-bit text in whatever charsets its
        // parts name, which no decoding through the local codec may touch.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            const QString text = QCoreApplication::translate("SendAttachment", "Unable to attach file '%1'").arg(path);
            showMessageTo(parent, MessageWarning, "%s", text.toLocal8Bit().constData());
            return QByteArray();
        }
        bytes = file.readAll();
    }
    bytes.replace("\r\n", "\n");
    return succeeded(bytes);
}

QByteArray SendAttachment::encodeBase64(QWidget *parent) const
{
    if (content)
        return succeeded(::encodeBase64(*content, false));
    return encodeBase64File(path, parent);
}

QByteArray SendAttachment::encodeQuotedPrintable(QWidget *parent) const
{
    if (content)
        return succeeded(::encodeQuotedPrintable(*content, true));
    return encodeQuotedPrintableFile(path, true, parent);
}

QByteArray SendAttachment::encodeUU(QWidget *parent) const
{
    if (content)
        return succeeded(::encodeUU(attachmentName, *content));
    return encodeUUFile(path, parent);
}

QByteArray SendAttachment::encodeYEnc(QWidget *parent) const
{
    if (content)
        return succeeded(::encodeYEnc(attachmentName, *content));
    return encodeYEncFile(path, parent);
}
