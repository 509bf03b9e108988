#include "message/mimeparser_p.h"

#include "message/charsets.h"
#include "message/headertext.h"
#include "message/headerwords.h"
#include "message/mimecomments_p.h"
#include "message/mimestructure.h"
#include "message/parameters.h"
#include "message/transferencoding.h"

#include <climits>
#include <cstring>

// Deviations from the MIME rules accepted on purpose, because real mail carries them:
// - LF-only line ends; a CR before an LF is tolerated and never counted into a line.
// - 8-bit bytes in header values (read by decodeEncodedWords) and bodies.
// - A header without its blank line: it ends at the first line that is neither a header
//   field nor a continuation (that line starts the body), and always at a delimiter of
//   its own or an enclosing multipart. A line that is no field but is followed by one is
//   read as an unindented continuation and ignored, as generators that break a long
//   Content-Type without indenting need.
// - A missing close delimiter: the last part runs to the end of the content; a delimiter
//   of an enclosing multipart ends every multipart nested in it.
// - A multipart that never splits (no boundary, or one that never occurs) and a
//   Content-Type without a subtype read as text/plain, so their text shows.
// - Inline uuencode and yEnc blocks in any body, found by their begin and end lines.
// - A second Content-Type line in one header is ignored, as other readers ignore it.

namespace {

// Body lines after the first header in which PGP armour still counts as the message's.
constexpr int armourLines = 5;

bool isType(const QString &type, QLatin1String major)
{
    return type == major || (type.startsWith(major) && type.size() > major.size()
                             && type.at(major.size()) == QLatin1Char('/'));
}

MIMEKind kindOfType(const QString &type, const MIMEContentType &contentType)
{
    if (isType(type, QLatin1String("text"))) {
        if (type.endsWith(QLatin1String("/html")))
            return MIMEKind::HTML;
        if (type == QLatin1String("text") || type.endsWith(QLatin1String("/plain")))
            return MIMEKind::PlainText;
        if (type.endsWith(QLatin1String("/x-vcard"))
            || (type.endsWith(QLatin1String("/directory"))
                && contentType.parameter(QStringLiteral("profile")).compare(QLatin1String("vcard"),
                                                                             Qt::CaseInsensitive)
                       == 0))
            return MIMEKind::VCard;
        return MIMEKind::OtherText;
    }
    if (type.startsWith(QLatin1String("application/"))) {
        if (type.endsWith(QLatin1String("/pgp-encrypted")))
            return MIMEKind::PGPEncrypted;
        if (type.endsWith(QLatin1String("/pgp-signature")))
            return MIMEKind::PGPSignature;
        return MIMEKind::Application;
    }
    if (type.startsWith(QLatin1String("image/")))
        return MIMEKind::Image;
    if (isType(type, QLatin1String("multipart"))) {
        if (type.endsWith(QLatin1String("/digest")))
            return MIMEKind::Digest;
        if (type.endsWith(QLatin1String("/alternative")))
            return MIMEKind::Alternative;
        if (type.endsWith(QLatin1String("/encrypted")))
            return MIMEKind::Encrypted;
        if (type.endsWith(QLatin1String("/signed")))
            return MIMEKind::Signed;
        return MIMEKind::Mixed;
    }
    if (isType(type, QLatin1String("message"))) {
        if (type == QLatin1String("message") || type.endsWith(QLatin1String("/rfc822"))
            || type.endsWith(QLatin1String("/delivery-status")))
            return MIMEKind::Message;
        if (type.endsWith(QLatin1String("/partial")))
            return MIMEKind::Partial;
        if (type.endsWith(QLatin1String("/news")))
            return MIMEKind::News;
    }
    return MIMEKind::Application;
}

bool startsWithNoCase(QByteArrayView line, QByteArrayView prefix)
{
    return line.size() >= prefix.size()
           && line.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "begin " and a three-digit mode: the start of a uuencoded file.
bool isUUBeginLine(QByteArrayView line)
{
    return line.size() >= 9 && line.startsWith("begin ") && isDigit(line[6]) && isDigit(line[7])
           && isDigit(line[8]);
}

bool isYEncBeginLine(QByteArrayView line)
{
    return line.startsWith("=ybegin ") && line.indexOf("line=") >= 0 && line.indexOf("size=") >= 0
           && line.indexOf("name=") >= 0;
}

QString yEncName(QByteArrayView line)
{
    const qsizetype at = line.indexOf("name=");
    if (at < 0)
        return QString();
    return QString::fromLatin1(line.sliced(at + 5)).trimmed();
}

// The armour test reads a line as text in the part's encoding; other encodings give none.
QByteArray armourText(QByteArrayView line, int encoding)
{
    if (encoding == Encoding7Bit || encoding == Encoding8Bit)
        return line.toByteArray();
    if (encoding == EncodingQuotedPrintable)
        return decodeQuotedPrintable(line.toByteArray(), true);
    return QByteArray();
}

// Sets the charset of a text part from its parameters: none or US-ASCII is Latin-1, one
// without a codec makes the part "other text".
void setTextCharset(MIMEPart &part)
{
    part.charset = part.contentType.parameter(QStringLiteral("charset"));
    if (part.charset.isEmpty() || part.charset.compare(QLatin1String("us-ascii"), Qt::CaseInsensitive) == 0)
        part.charset = QStringLiteral("iso-8859-1");
    else if (!hasCharsetCodec(part.charset))
        part.kind = MIMEKind::OtherText;
}

// A multipart that never split shows its bytes as the text they are.
void readAsPlainText(MIMEPart &part)
{
    part.contentType.type = QStringLiteral("text/plain");
    part.kind = MIMEKind::PlainText;
    setTextCharset(part);
}

struct PendingBlock
{
    MIMEBlock block;
    bool open = false;
};

} // namespace

int matchBoundary(QByteArrayView line, const QList<QByteArray> &boundaries, QByteArray *matched,
                  int *index)
{
    if (!line.startsWith("--"))
        return BoundaryNone;
    const QByteArrayView text = line.trimmed().sliced(2);
    for (int i = 0; i < boundaries.size(); ++i) {
        const QByteArray &boundary = boundaries.at(i);
        if (!text.startsWith(boundary))
            continue;
        const QByteArrayView rest = text.sliced(boundary.size());
        int result = BoundaryNone;
        if (rest.isEmpty())
            result = BoundarySeparator;
        else if (rest == QByteArrayView("--"))
            result = BoundaryClose;
        if (result == BoundaryNone)
            continue;
        if (matched)
            *matched = boundary;
        if (index)
            *index = i;
        return result;
    }
    return BoundaryNone;
}

void MIMEStructure::setContentType(const QString &value, MIMEPart &part, QList<QByteArray> &boundaries) const
{
    if (!parseParameterList(value, part.contentType))
        return;
    part.contentType.type = part.contentType.type.toLower();
    // A type without a subtype ("<html>") is unusable; the bare words "text", "multipart"
    // and "message", as old mailers write them, keep their meaning.
    if (!part.contentType.type.contains(QLatin1Char('/')) && part.contentType.type != QLatin1String("text")
        && part.contentType.type != QLatin1String("multipart") && part.contentType.type != QLatin1String("message"))
        part.contentType.type = QStringLiteral("text/plain");
    const QString &type = part.contentType.type;
    if (part.name.isEmpty()) {
        const QString name = part.contentType.parameter(QStringLiteral("name"));
        if (!name.isEmpty())
            part.name = name;
    }
    part.kind = kindOfType(type, part.contentType);
    if (isMultipartKind(part.kind)) {
        const QByteArray boundary = part.contentType.parameter(QStringLiteral("boundary")).toLatin1();
        if (!boundary.isEmpty() && kind != MIMEKind::Signed && boundaries.size() < maxMIMEBoundaries)
            boundaries.prepend(boundary);
    } else if (isType(type, QLatin1String("text"))) {
        setTextCharset(part);
    }
}

void MIMEStructure::setDisposition(const QString &value, QString &name)
{
    MIMEContentType disposition;
    parseParameterList(value, disposition);
    const QString fileName = disposition.parameter(QStringLiteral("filename"));
    if (!fileName.isEmpty())
        name = fileName;
}

namespace {

// One run of MIMEStructure::parse over a content, line by line: the part whose header or
// body is being read, the boundaries of the multiparts open around it and the inline
// blocks under way. The parts, blocks and facts found go straight into the structure.
class MIMEScan
{
public:
    MIMEScan(MIMEStructure &structure, const QByteArray &content)
        : mime(structure), data(content.constData()),
          size(int(qMin<qsizetype>(content.size(), INT_MAX - 1)))
    {
    }

    void run();

private:
    QByteArrayView lineAt(int start, int &next) const;
    void storeCurrent(bool whateverKind, const QByteArray &matched);
    bool endsHeader(QByteArrayView line, int next) const;
    int readHeaderLine(QByteArrayView line, int lineStart, int next);
    void readContentField(const QByteArray &name, const QByteArray &rawValue);
    void startBody(QByteArrayView line, int lineStart, int next);
    void checkArmour(QByteArrayView line);
    bool readInlineBlockLine(QByteArrayView line, int lineStart, int lineEnd);
    void readBoundaryLine(QByteArrayView line, int lineStart, int lineEnd);
    void finish();

    MIMEStructure &mime;
    const char *data;
    const int size;

    MIMEPart current;
    bool contentTypeSeen = false;
    // The current part is a multipart that its own boundary must split; one that is
    // stored as a part never split (a multipart/signed's sub-parts are not split on
    // purpose, their boundaries never registered).
    bool currentSplits = false;
    bool inHeader = true;
    bool firstHeader = true;
    bool stored = false;
    int armourLinesLeft = 0;
    int tableCountdown = -1;
    int tableOffset = 0;
    PendingBlock uuBlock;
    PendingBlock yBlock;
    QList<QByteArray> boundaries;
    // The kind of the multipart that declared each boundary, in the same order.
    QList<MIMEKind> boundaryKinds;
};

void MIMEScan::run()
{
    int start = 0;
    // A content ending in LF has a last empty line, as its lines would be split.
    while (start <= size) {
        int offset = 0;
        QByteArrayView line = lineAt(start, offset);
        const int lineStart = start;
        start = offset;

        if (inHeader && !line.isEmpty() && !endsHeader(line, offset)) {
            start = readHeaderLine(line, lineStart, offset);
            continue;
        }
        if (inHeader)
            startBody(line, lineStart, offset);
        if (armourLinesLeft > 0)
            checkArmour(line);
        if (tableCountdown >= 0)
            --tableCountdown;

        const int lineEnd = qMin(offset, size);
        // Each test below wants a certain first character; most lines of a body have none
        // of them, and pass with one comparison each.
        const char first = line.isEmpty() ? '\0' : line[0];
        if (first != '=' && first != 't' && first != 'b' && first != 'e' && first != '-')
            continue;
        if (readInlineBlockLine(line, lineStart, lineEnd))
            continue;
        readBoundaryLine(line, lineStart, lineEnd);
    }
    finish();
}

// The line [start, end) without its LF; a CR before the LF is left out of the line.
QByteArrayView MIMEScan::lineAt(int start, int &next) const
{
    const void *lf = memchr(data + start, '\n', size_t(size - start));
    const int end = lf ? int(static_cast<const char *>(lf) - data) : size;
    next = end + 1;
    int stop = end;
    if (stop > start && data[stop - 1] == '\r')
        --stop;
    return QByteArrayView(data + start, stop - start);
}

// A container is left out for its sub-parts; one ended by an enclosing boundary
// before its own appeared has none, and its body would be lost without it.
void MIMEScan::storeCurrent(bool whateverKind, const QByteArray &matched)
{
    if (whateverKind || !isMultipartKind(current.kind)
        || (mime.kind == MIMEKind::Signed && current.kind != MIMEKind::Signed)
        || current.contentType.parameter(QStringLiteral("boundary")).toLatin1() != matched) {
        if (currentSplits && isMultipartKind(current.kind))
            readAsPlainText(current);
        mime.parts.append(current);
    }
}

// A header line that ends the header, as the first line of the body: a delimiter, or
// a line that is neither a field nor a continuation unless a field follows it.
bool MIMEScan::endsHeader(QByteArrayView line, int next) const
{
    if (!boundaries.isEmpty() && line.startsWith('-') && matchBoundary(line, boundaries) != BoundaryNone)
        return true;
    if (line.startsWith(' ') || line.startsWith('\t') || isHeaderFieldLine(line))
        return false;
    if (next >= size)
        return true;
    int unused = 0;
    return !isHeaderFieldLine(lineAt(next, unused));
}

// A header field with its continuation lines; the start of the line after them.
int MIMEScan::readHeaderLine(QByteArrayView line, int lineStart, int next)
{
    int offset = next;
    int headerEnd = offset;
    while (offset < size && (data[offset] == ' ' || data[offset] == '\t')) {
        lineAt(offset, offset);
        headerEnd = offset;
    }
    if (!startsWithNoCase(line, "content-"))
        return offset;
    QByteArray header(data + lineStart, qMin(headerEnd, size) - lineStart);
    header.replace('\r', QByteArray());
    if (header.endsWith('\n'))
        header.chop(1);
    header = unfoldHeaders(header);
    const qsizetype colon = header.indexOf(':');
    if (colon > 0)
        readContentField(header.left(colon).toLower(), header.mid(colon + 1));
    // A message holding a multipart/alternative anywhere reads as one, unless signed.
    if (mime.kind != MIMEKind::None && mime.kind != MIMEKind::Signed
        && current.kind == MIMEKind::Alternative)
        mime.kind = MIMEKind::Alternative;
    return offset;
}

void MIMEScan::readContentField(const QByteArray &name, const QByteArray &rawValue)
{
    if (name == "content-type") {
        // Only the first counts: a second one setting the type while the first one's
        // boundary stays registered would split the part into pieces neither reading gives.
        if (!contentTypeSeen) {
            const qsizetype declared = boundaries.size();
            mime.setContentType(decodeEncodedWords(removeMIMEComments(rawValue)), current, boundaries);
            if (boundaries.size() > declared)
                boundaryKinds.prepend(current.kind);
            currentSplits = isMultipartKind(current.kind) && mime.kind != MIMEKind::Signed;
        }
        contentTypeSeen = true;
    } else if (name == "content-disposition") {
        MIMEStructure::setDisposition(decodeEncodedWords(removeMIMEComments(rawValue)), current.name);
    } else if (name == "content-transfer-encoding") {
        transferEncodingCode(decodeEncodedWords(removeMIMEComments(rawValue)).toLower().trimmed(),
                             current);
    } else if (name == "content-description") {
        current.description = decodeEncodedWords(rawValue).trimmed();
    } else if (name == "content-id") {
        current.contentId = decodeEncodedWords(rawValue).trimmed();
    } else if (name == "content-location") {
        QString location = decodeEncodedWords(rawValue).trimmed();
        location.remove(QLatin1Char(' '));
        location.remove(QLatin1Char('\t'));
        current.contentLocation = location;
    }
}

// After a blank line the body starts below it; a line that ended the header without one
// is the body's first line.
void MIMEScan::startBody(QByteArrayView line, int lineStart, int next)
{
    current.bodyOffset = line.isEmpty() ? qMin(next, size) : lineStart;
    inHeader = false;
    if (firstHeader) {
        armourLinesLeft = armourLines;
        firstHeader = false;
    }
}

void MIMEScan::checkArmour(QByteArrayView line)
{
    --armourLinesLeft;
    const QByteArray text = armourText(line, current.encoding);
    if (text.startsWith("-----BEGIN PGP SIGNED MESSAGE-----")) {
        mime.isSigned = true;
        current.hasInlineData = true;
    } else if (text.startsWith("-----BEGIN PGP MESSAGE-----")) {
        mime.isEncrypted = true;
        current.hasInlineData = true;
    }
}

// The begin and end lines of yEnc and uuencoded blocks (a uuencoded one may have a
// translation table three lines above it); true when the line is taken.
bool MIMEScan::readInlineBlockLine(QByteArrayView line, int lineStart, int lineEnd)
{
    // A second "=ybegin" restarts the block, so an unterminated one is not decoded
    // together with the next.
    if (isYEncBeginLine(line)) {
        const QString name = yEncName(line);
        if (!name.isEmpty()) {
            yBlock.block = MIMEBlock{name, current.encoding, lineStart, 0, MIMEBlockKind::YEnc};
            yBlock.open = true;
            current.hasInlineData = true;
        }
    } else if (yBlock.open && line.startsWith("=yend ")) {
        yBlock.block.length = lineEnd - yBlock.block.offset;
        mime.blocks.append(yBlock.block);
        yBlock.open = false;
    }

    if (!uuBlock.open && line == QByteArrayView("table")) {
        tableCountdown = 3;
        tableOffset = lineStart;
        return true;
    }
    if (!uuBlock.open && isUUBeginLine(line)) {
        const QString name = QString::fromLatin1(line.sliced(9)).trimmed();
        if (!name.isEmpty()) {
            const int blockOffset = tableCountdown == 0 ? tableOffset : lineStart;
            uuBlock.block = MIMEBlock{name, current.encoding, blockOffset, 0, MIMEBlockKind::UUEncode};
            uuBlock.open = true;
            current.hasInlineData = true;
        }
        return true;
    }
    if (uuBlock.open && line == QByteArrayView("end")) {
        uuBlock.block.length = lineEnd - uuBlock.block.offset;
        mime.blocks.append(uuBlock.block);
        uuBlock.open = false;
        return true;
    }
    return false;
}

// A delimiter ends the current part; a separator starts the next one's header.
void MIMEScan::readBoundaryLine(QByteArrayView line, int lineStart, int lineEnd)
{
    int matchedIndex = -1;
    QByteArray matched;
    const int match = boundaries.isEmpty() ? BoundaryNone
                                           : matchBoundary(line, boundaries, &matched, &matchedIndex);
    if (match == BoundaryNone)
        return;
    if (mime.kind == MIMEKind::None)
        mime.kind = current.kind;
    // A block left open by its part would otherwise take in the bytes of the next.
    uuBlock.open = false;
    yBlock.open = false;
    // The LF (and a CR) before a boundary line belongs to the boundary.
    int bodyEnd = lineStart - 1;
    if (bodyEnd > current.bodyOffset && data[bodyEnd - 1] == '\r')
        --bodyEnd;
    current.bodyLength = qMax(0, bodyEnd - current.bodyOffset);
    // Two delimiters in a row enclose no part, not an empty one.
    if (!stored && current.headerOffset < lineStart)
        storeCurrent(false, matched);
    stored = true;
    // The multiparts declared after this one are nested in it and end with it, their
    // own close delimiters missing: their boundaries must not split its later parts.
    boundaries.remove(0, matchedIndex);
    boundaryKinds.remove(0, matchedIndex);
    if (match == BoundaryClose) {
        boundaries.removeFirst();
        boundaryKinds.removeFirst();
        return;
    }
    current = MIMEPart();
    // Each part of a digest is a message unless its header says otherwise.
    if (boundaryKinds.first() == MIMEKind::Digest) {
        current.kind = MIMEKind::Message;
        current.contentType.type = QStringLiteral("message/rfc822");
    }
    contentTypeSeen = false;
    currentSplits = false;
    current.headerOffset = current.bodyOffset = lineEnd;
    inHeader = true;
    stored = false;
}

void MIMEScan::finish()
{
    if (!stored) {
        // A header that ran to the end of the content leaves no body.
        if (inHeader)
            current.bodyOffset = size;
        current.bodyLength = qMax(0, size - current.bodyOffset);
        if (currentSplits && isMultipartKind(current.kind))
            readAsPlainText(current);
        if (mime.kind == MIMEKind::None)
            mime.kind = current.kind;
        storeCurrent(true, QByteArray());
    }
    if (mime.kind == MIMEKind::Signed)
        mime.isSigned = true;
    else if (mime.kind == MIMEKind::Encrypted)
        mime.isEncrypted = true;
}

} // namespace

void MIMEStructure::parse(const QByteArray &content)
{
    parsedContent = content;
    kind = MIMEKind::None;
    MIMEScan(*this, content).run();
}
