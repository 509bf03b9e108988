/*
 * Holds one attachment, either as a copy in memory or as a path, and gives its content in the
 * transfer encoding that is asked for. Each encode method first looks for content in memory and
 * otherwise reads the file anew, so a file changed between two calls gives a changed result.
 * Callers tell failure from an empty attachment by a null array, which the helper
 * attachmentEncoded keeps apart for the in-memory results.
 */
#include "compose/sendattachment_p.h"

#include "message/contenttypes.h"
#include "message/transferencoding.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace {

// A null array stays the failure mark; an encoder that found nothing to say still succeeded.
QByteArray attachmentEncoded(QByteArray bytes)
{
    // QByteArray("") is empty but not null, so isNull() on the result stays false for an
    // attachment of no bytes.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

// CR LF becomes LF in one pass, moving the runs between carriage returns as blocks.
void attachmentLineEndsToLf(QByteArray &bytes)
{
    char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype read = 0;
    qsizetype write = 0;
    while (read < size) {
        const void *found = std::memchr(data + read, '\r', size_t(size - read));
        const qsizetype cr = found ? static_cast<const char *>(found) - data : size;
        // memmove, because the two ranges overlap once a carriage return has been dropped. write
        // does not pass read, so no unread byte is overwritten.
        std::memmove(data + write, data + read, size_t(cr - read));
        write += cr - read;
        read = cr;
        if (cr < size) {
            // A lone CR is kept; one before LF is skipped and the LF moves with the next run.
            // "a\r\nb\rc" becomes "a\nb\rc", six bytes to five.
            if (cr + 1 >= size || data[cr + 1] != '\n')
                data[write++] = '\r';
            ++read;
        }
    }
    bytes.truncate(write);
}

} // namespace

SendAttachment::SendAttachment(const QString &name, const QString &mimeType, const QString &filePath,
                               const QByteArray *data)
    : attachmentName(name), path(filePath), type(mimeType)
{
    if (attachmentName.isEmpty())
        attachmentName = QCoreApplication::translate("SendAttachment", "Untitled");
    // Runs after the name is settled, so "Untitled" gets an extension too.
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
            // The text goes in as an argument of "%s", so a percent sign in the path is not read
            // as a format.
            showMessageTo(parent, MessageWarning, "%s", text.toLocal8Bit().constData());
            return QByteArray();
        }
        bytes = file.readAll();
    }
    attachmentLineEndsToLf(bytes);
    return attachmentEncoded(bytes);
}

QByteArray SendAttachment::encodeBase64(QWidget *parent) const
{
    // The :: is needed: inside the class the plain name would find the member and not the free
    // function.
    if (content)
        return attachmentEncoded(::encodeBase64(*content, false));
    return encodeBase64File(path, parent);
}

QByteArray SendAttachment::encodeQuotedPrintable(QWidget *parent) const
{
    if (content)
        return attachmentEncoded(::encodeQuotedPrintable(*content, true));
    return encodeQuotedPrintableFile(path, true, parent);
}

QByteArray SendAttachment::encodeUU(QWidget *parent) const
{
    if (content)
        return attachmentEncoded(::encodeUU(attachmentName, *content));
    return encodeUUFile(path, parent);
}

QByteArray SendAttachment::encodeYEnc(QWidget *parent) const
{
    if (content)
        return attachmentEncoded(::encodeYEnc(attachmentName, *content));
    return encodeYEncFile(path, parent);
}
