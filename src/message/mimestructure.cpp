#include "message/mimestructure.h"

#include "message/charsets.h"
#include "message/transferencoding.h"

#include <QStringList>

namespace {

bool isUUBegin(const QString &line)
{
    return line.size() >= 9 && line.startsWith(QLatin1String("begin ")) && line.at(6).isDigit()
           && line.at(7).isDigit() && line.at(8).isDigit() && line.at(6).unicode() < 128
           && line.at(7).unicode() < 128 && line.at(8).unicode() < 128;
}

bool isYEncBegin(const QString &line)
{
    return line.startsWith(QLatin1String("=ybegin ")) && line.contains(QLatin1String("name="))
           && line.contains(QLatin1String("size=")) && line.contains(QLatin1String("line="));
}

// Offsets of a part or block, clamped to the content, so that a record from another
// content or a hand-made one never reads outside it.
QByteArray slice(const QByteArray &content, qsizetype offset, qsizetype length)
{
    if (offset < 0 || offset >= content.size() || length <= 0)
        return QByteArray();
    return content.mid(offset, qMin(length, content.size() - offset));
}

} // namespace

void MIMEPart::clear()
{
    *this = MIMEPart();
    encoding = 0;
    kind = 0;
}

MIMEPart MIMEStructure::part(int n) const
{
    if (n < 1 || n > parts.size())
        return MIMEPart();
    return parts.at(n - 1);
}

MIMEBlock MIMEStructure::block(int n) const
{
    if (n < 1 || n > blocks.size())
        return MIMEBlock();
    return blocks.at(n - 1);
}

QByteArray MIMEStructure::partHeaders(const QByteArray &content, const MIMEPart &part)
{
    return slice(content, part.headerOffset, qsizetype(part.bodyOffset) - part.headerOffset);
}

QByteArray MIMEStructure::decodePart(const QByteArray &content, const MIMEPart &part, bool withHeaders,
                                     bool raw)
{
    QByteArray result;
    if (withHeaders)
        result = partHeaders(content, part);
    const QByteArray body = slice(content, part.bodyOffset, part.bodyLength);
    if (raw) {
        result += body;
        return result;
    }
    switch (part.encoding) {
    case EncodingQuotedPrintable:
        result += decodeQuotedPrintable(body, false);
        break;
    case EncodingBase64:
        result += decodeBase64(body);
        break;
    case EncodingUUEncode:
        result += uudecode(body);
        break;
    default:
        result += body;
        break;
    }
    return result;
}

QString MIMEStructure::partText(const QByteArray &content, const MIMEPart &part, bool stripBlocks)
{
    const QByteArray bytes = decodePart(content, part, false, false);
    if (bytes.isEmpty())
        return QString();
    std::optional<QString> converted;
    if (!part.charset.isEmpty())
        converted = decodeCharset(bytes, part.charset);
    const QString text = converted ? *converted : QString::fromLatin1(bytes);
    if (!stripBlocks)
        return text;

    QString out;
    out.reserve(text.size());
    QStringList heldBack;
    bool inUU = false;
    bool inYEnc = false;
    // The piece after a final line end is no line: giving it one would add an empty line
    // to every text, and a draft would grow by one each time it is opened again.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        if (inUU && line == QLatin1String("end")) {
            inUU = false;
            heldBack.clear();
            continue;
        }
        if (!inUU && isUUBegin(line)) {
            inUU = true;
            heldBack.append(line);
            continue;
        }
        if (!inYEnc && isYEncBegin(line)) {
            inYEnc = true;
            heldBack.append(line);
            continue;
        }
        if (inYEnc && line.startsWith(QLatin1String("=yend "))) {
            inYEnc = false;
            if (!inUU)
                heldBack.clear();
            continue;
        }
        if (inUU || inYEnc) {
            heldBack.append(line);
            continue;
        }
        out += line;
        out += QLatin1Char('\n');
    }
    // A block that never ends was no block: its lines are the author's text.
    if (inUU || inYEnc) {
        for (const QString &line : std::as_const(heldBack)) {
            out += line;
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QByteArray MIMEStructure::decodeBlock(const QByteArray &content, const MIMEBlock &block)
{
    const QByteArray bytes = slice(content, block.offset, block.length);
    if (block.kind == MIMEBlockUUEncode)
        return uudecode(bytes);
    if (block.kind == MIMEBlockYEnc) {
        QString name;
        return ydecode(bytes, name);
    }
    return QByteArray();
}
