#include "compose/sendwindowassembly_p.h"

#include "compose/sendattachment_p.h"
#include "compose/sendwindow.h"
#include "message/headerwords.h"
#include "message/message.h"
#include "message/parameters.h"
#include "message/transferencoding.h"
#include "store/group.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/escaping.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

// Built parts of an outgoing message name their charset only when the text needs one.
QByteArray assemblyCharset(bool eightBit, const QString &charsetName)
{
    return eightBit ? charsetName.toLatin1() : QByteArray("us-ascii");
}

QByteArray mimePreamble()
{
    return QCoreApplication::translate("SendWindow", "This message is in MIME format.\n").toLatin1();
}

// A name goes out bare inside quotes only when every character is printable ASCII: a CR
// or LF in it would end the header line and let the rest pose as headers of its own.
bool attachmentNameNeedsEncoding(const QString &name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7E)
            return true;
    }
    return needsEncoding(name);
}

} // namespace

QByteArray foldHeaderLine(const QByteArray &line)
{
    QByteArray result;
    result.reserve(line.size() + line.size() / 40 + 2);
    qsizetype start = 0;       // the remainder begins here
    qsizetype candidate = -1;  // break place, counted from start
    bool inQuotes = false;
    bool escaped = false;
    for (qsizetype i = 0; start + i < line.size(); ++i) {
        const char c = line.at(start + i);
        if (c == '\\' && !escaped) {
            escaped = true;
        } else {
            if (c == '"' && !escaped)
                inQuotes = !inQuotes;
            else if ((c == ' ' || c == '\t' || c == ',') && !inQuotes && !escaped)
                candidate = i;
            escaped = false;
        }
        if (i >= 80 && candidate >= 0) {
            result.append(line.constData() + start, candidate + 1);
            result.append("\n ");
            start += candidate + 1;
            candidate = -1;
            // The break character stood outside quotes with no escape pending.
            inQuotes = false;
            escaped = false;
            i = -1;
        }
    }
    result.append(line.constData() + start, line.size() - start);
    return result;
}

QByteArray drawBoundary(const QList<const QByteArray *> &enclosed)
{
    for (;;) {
        // Three draws in sequence: the order of arguments' evaluation is unspecified.
        const int first = std::rand();
        const int second = std::rand();
        const int third = std::rand();
        const QByteArray boundary = QByteArray::number(first) + "--" + QByteArray::number(second) + "--"
                                    + QByteArray::number(third);
        const QByteArray delimiter = "--" + boundary;
        bool clash = false;
        for (const QByteArray *text : enclosed)
            clash = clash || text->contains(delimiter);
        if (!clash)
            return boundary;
    }
}

QByteArray attachmentNameLines(const QString &type, const QString &name, const QString &charsetName)
{
    const QByteArray contentType = "Content-Type: " + type.toLatin1();
    if (!attachmentNameNeedsEncoding(name)) {
        const QByteArray quoted = quoteString(name).toLatin1();
        return contentType + "; name=" + quoted + "\nContent-Disposition: attachment; filename=" + quoted;
    }
    if (Config::getBool(ConfigKey::BrokenAttachmentNames)) {
        const QByteArray word = '"' + encodeHeaderWord(name, charsetName) + '"';
        return contentType + "; name=" + word + "\nContent-Disposition: attachment; filename=" + word;
    }
    const QByteArray value = encodeParameterValue(name, charsetName);
    return contentType + "; name*=" + value + "\nContent-Disposition: attachment; filename*=" + value;
}

QByteArray SendWindow::buildTextPart(const QByteArray &body, const QByteArray &plainAlternative,
                                     bool quotedPrintable, const QString &charsetName, bool newsVersion)
{
    const QByteArray charset = assemblyCharset(bodyStats.hasEightBitText, charsetName);
    auto contentOf = [&](const QByteArray &text) {
        return quotedPrintable ? ::encodeQuotedPrintable(text, false) : text;
    };

    if (sendOptions.richText && sendOptions.useMime) {
        // Each part with its headers first, so that the boundary can be drawn clear of both.
        auto part = [&](const char *type, const QByteArray &text) {
            QByteArray out = QByteArray("Content-Type: ") + type + "; charset=" + charset + '\n';
            if (quotedPrintable)
                out += "Content-Transfer-Encoding: quoted-printable\n";
            else if (bodyStats.hasEightBitText && !newsVersion)
                out += "Content-Transfer-Encoding: 8bit\n";
            return out + '\n' + contentOf(text);
        };
        const QByteArray plain = part("text/plain", plainAlternative);
        const QByteArray html = part("text/html", body);
        const QByteArray boundary = drawBoundary({&plain, &html});
        return "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\n\n" + mimePreamble() + "\n--"
               + boundary + '\n' + plain + "\n--" + boundary + '\n' + html + "\n--" + boundary + "--\n";
    }

    // Inline PGP follows: the signed or encrypted text carries no MIME headers.
    if (!sendOptions.useMime && (sendOptions.sign || sendOptions.encrypt))
        return contentOf(body);

    QByteArray out = QByteArray(sendOptions.richText ? "Content-Type: text/html; charset=" : "Content-Type: text/plain; charset=")
                     + charset + '\n';
    if (quotedPrintable)
        out += "Content-Transfer-Encoding: quoted-printable\n";
    else if (bodyStats.hasEightBitText && !newsVersion)
        out += "Content-Transfer-Encoding: 8bit\n";
    return out + '\n' + contentOf(body);
}

QByteArray SendWindow::buildMimeBody(const QByteArray &textEntity, const QString &charsetName)
{
    QByteArray text = textEntity;
    if (!text.endsWith('\n'))
        text += '\n';
    const QList<SendAttachmentItem *> attachments = attachmentItems();

    if (!sendOptions.useMime) {
        for (const SendAttachmentItem *item : attachments) {
            const QByteArray block = sendOptions.useYEnc ? item->encodeYEnc() : item->encodeUU();
            if (block.isNull())
                return QByteArray();
            text += '\n' + block;
        }
        return text;
    }
    if (attachments.isEmpty())
        return text;

    // Every part is encoded before the boundary is drawn, so that it can be drawn clear of
    // them all (a message/rfc822 part goes out as it stands and may hold anything). Headers
    // and data stay apart until the one final copy: the data run to many megabytes.
    QList<QByteArray> headers;
    QList<QByteArray> data;
    qsizetype total = text.size();
    for (const SendAttachmentItem *item : attachments) {
        const QString type = item->mimeType();
        const QString lower = type.toLower();
        const bool textual = lower.startsWith(QLatin1String("text/"));
        const bool binary = !textual && !lower.startsWith(QLatin1String("message/"));
        const char *encoding = binary ? "base64" : textual ? "quoted-printable" : "8bit";
        QByteArray encoded = binary    ? item->encodeBase64()
                             : textual ? item->encodeQuotedPrintable()
                                       : item->encode8bit();
        if (encoded.isNull())
            return QByteArray();
        QByteArray header = attachmentNameLines(type, item->name(), charsetName) + '\n';
        header += QCoreApplication::translate("SendWindow", "Content-Transfer-Encoding: %1\n")
                      .arg(QLatin1String(encoding))
                      .toLatin1();
        header += '\n';
        total += header.size() + encoded.size() + 64;
        headers << header;
        data << std::move(encoded);
    }

    QList<const QByteArray *> enclosed{&text};
    for (qsizetype i = 0; i < data.size(); ++i)
        enclosed << &headers.at(i) << &data.at(i);
    const QByteArray boundary = drawBoundary(enclosed);
    QByteArray out;
    out.reserve(total + 256);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n" + mimePreamble() + "\n--" + boundary
           + '\n';
    out += text;
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += "\n--" + boundary + '\n';
        out += headers.at(i);
        out += data.at(i);
        data[i] = QByteArray(); // freed at once: the peak stays near one copy of the data
    }
    out += "\n--" + boundary + "--\n";
    return out;
}

bool SendWindow::storeOutgoing(const QByteArray &message, Group *target, Account *account,
                               QPair<Group *, int> *stored)
{
    Message outgoing(message);
    outgoing.account = account;
    outgoing.group = target;
    outgoing.read = Config::getBool(ConfigKey::MarkReadOnSend);
    outgoing.composed = true;
    Group *destination = target;
    if (!messageFiltering()->filterMessage(outgoing, &destination, true, false, false))
        return false;
    // A filter that disposed of the message has done what storing would.
    if (!destination)
        return true;
    const int number = destination->storeMessage(outgoing, 0);
    if (number == 0)
        return false;
    // -1: a newsgroup a filter chose holds the article already; nothing new to take back.
    if (stored && number > 0)
        *stored = {destination, number};
    return true;
}
