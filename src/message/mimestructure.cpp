#include "message/mimestructure.h"

#include "message/charsets.h"
#include "message/transferencoding.h"

#include <QStringList>

namespace {

bool isUUBegin(QStringView line)
{
    return line.size() >= 9 && line.startsWith(QLatin1String("begin ")) && line.at(6).isDigit()
           && line.at(7).isDigit() && line.at(8).isDigit() && line.at(6).unicode() < 128
           && line.at(7).unicode() < 128 && line.at(8).unicode() < 128;
}

bool isYEncBegin(QStringView line)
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

// The same bytes as slice, pointing into content: valid only while content is.
QByteArray sliceInPlace(const QByteArray &content, qsizetype offset, qsizetype length)
{
    if (offset < 0 || offset >= content.size() || length <= 0)
        return QByteArray();
    return QByteArray::fromRawData(content.constData() + offset, qMin(length, content.size() - offset));
}

} // namespace

void MIMEPart::clear()
{
    *this = MIMEPart();
    encoding = 0;
    kind = MIMEKind::None;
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
    // A body stored as it is decoded is read in place rather than copied out first: the
    // text made from it is all this needs to keep.
    const bool asStored = part.encoding != EncodingQuotedPrintable && part.encoding != EncodingBase64
                          && part.encoding != EncodingUUEncode;
    const QByteArray bytes = asStored ? sliceInPlace(content, part.bodyOffset, part.bodyLength)
                                      : decodePart(content, part, false, false);
    if (bytes.isEmpty())
        return QString();
    std::optional<QString> converted;
    if (!part.charset.isEmpty())
        converted = decodeCharset(bytes, part.charset);
    QString text = converted ? std::move(*converted) : QString::fromLatin1(bytes);
    if (!stripBlocks)
        return text;

    // The piece after a final line end is no line: giving it one would add an empty line
    // to every text, and a draft would grow by one each time it is opened again.
    const auto forEachLine = [&text](const auto &visit) {
        const QStringView all(text);
        qsizetype from = 0;
        const qsizetype end = text.endsWith(QLatin1Char('\n')) ? text.size() - 1 : text.size();
        while (from <= end) {
            qsizetype to = all.indexOf(QLatin1Char('\n'), from);
            if (to < 0 || to > end)
                to = end;
            if (!visit(all.sliced(from, to - from)))
                return;
            from = to + 1;
        }
    };
    // Most texts hold no uuencoded or yEnc block: then every line stays, and the text is
    // its own result (a text of megabytes is neither split nor copied).
    bool blocks = false;
    forEachLine([&blocks](QStringView line) {
        blocks = isUUBegin(line) || isYEncBegin(line);
        return !blocks;
    });
    if (!blocks) {
        // Appended in place: a copy would hold the text twice.
        if (!text.endsWith(QLatin1Char('\n')))
            text.append(QLatin1Char('\n'));
        return text;
    }

    QString out;
    out.reserve(text.size());
    QList<QStringView> heldBack;
    bool inUU = false;
    bool inYEnc = false;
    forEachLine([&](QStringView line) {
        if (inUU && line == QLatin1String("end")) {
            inUU = false;
            heldBack.clear();
            return true;
        }
        if (!inUU && isUUBegin(line)) {
            inUU = true;
            heldBack.append(line);
            return true;
        }
        if (!inYEnc && isYEncBegin(line)) {
            inYEnc = true;
            heldBack.append(line);
            return true;
        }
        if (inYEnc && line.startsWith(QLatin1String("=yend "))) {
            inYEnc = false;
            if (!inUU)
                heldBack.clear();
            return true;
        }
        if (inUU || inYEnc) {
            heldBack.append(line);
            return true;
        }
        out += line;
        out += QLatin1Char('\n');
        return true;
    });
    // A block that never ends was no block: its lines are the author's text.
    if (inUU || inYEnc) {
        for (const QStringView line : std::as_const(heldBack)) {
            out += line;
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QByteArray MIMEStructure::decodeBlock(const QByteArray &content, const MIMEBlock &block)
{
    const QByteArray bytes = slice(content, block.offset, block.length);
    switch (block.kind) {
    case MIMEBlockKind::UUEncode:
        return uudecode(bytes);
    case MIMEBlockKind::YEnc: {
        QString name;
        return ydecode(bytes, name);
    }
    case MIMEBlockKind::None:
        break;
    }
    return QByteArray();
}
