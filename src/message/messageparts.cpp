// Access to the parts of a parsed message by number: 1..P the MIME parts, P+1..P+B the
// inline uuencoded and yEnc blocks.
#include "message/message.h"

#include "message/charsets.h"
#include "message/contenttypes.h"
#include "message/mimestructure.h"
#include "toolkit/util/texthelpers.h"

namespace {

// No structure counts as no parts, so a caller's test of n against this count also keeps it from
// reading a null mime.
int mimePartCount(const MIMEStructure *structure)
{
    return structure ? int(structure->parts.size()) : 0;
}

} // namespace

// This is also the highest number getPart accepts.
int Message::partCount() const
{
    return mime ? int(mime->parts.size() + mime->blocks.size()) : 0;
}

// A message without a structure counts as single; inline blocks are not counted.
bool Message::isSinglePart() const
{
    return !mime || mime->parts.size() == 1;
}

// On success only the one of part and block that isMimePart tells of is filled; on failure none of
// the three is touched.
bool Message::getPart(int n, MIMEPart &part, MIMEBlock &block, bool &isMimePart) const
{
    const int parts = mimePartCount(mime);
    if (n <= 0 || !mime)
        return false;
    if (n <= parts) {
        part = mime->part(n);
        isMimePart = true;
        return true;
    }
    if (n <= parts + mime->blocks.size()) {
        // Blocks are numbered on from the parts: with two parts, number 3 is block 1.
        block = mime->block(n - parts);
        isMimePart = false;
        return true;
    }
    return false;
}

// Inline blocks and numbers out of range give None.
MIMEKind Message::partKind(int n) const
{
    return n >= 1 && n <= mimePartCount(mime) ? mime->part(n).kind : MIMEKind::None;
}

QString Message::partName(int n) const
{
    MIMEPart part;
    MIMEBlock block;
    bool isMimePart = false;
    if (!getPart(n, part, block, isMimePart))
        return QString();
    return isMimePart ? part.name : block.name;
}

QString Message::partContentType(int n, bool asDeclared) const
{
    if (n < 1 || n > mimePartCount(mime))
        return QString();
    const MIMEPart part = mime->part(n);
    QString type = part.contentType.type.toLower();
    // An empty or generic type says nothing of use, so the file name may supply a better one,
    // unless the caller wants the type as declared.
    if (!asDeclared && (type.isEmpty() || type == QLatin1String("application/octet-stream"))) {
        const QString byName = contentTypeForFile(part.name);
        if (!byName.isEmpty())
            type = byName;
    }
    return type;
}

QString Message::partCharset(int n) const
{
    return n >= 1 && n <= mimePartCount(mime) ? mime->part(n).charset : QString();
}

QString Message::partContentId(int n) const
{
    if (n < 1 || n > mimePartCount(mime))
        return QString();
    QString id = mime->part(n).contentId;
    // "<img1@host>" becomes "img1@host"; an id lacking either bracket is left alone.
    if (id.size() >= 2 && id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>')))
        id = id.mid(1, id.size() - 2);
    return id;
}

QString Message::partContentLocation(int n) const
{
    return n >= 1 && n <= mimePartCount(mime) ? mime->part(n).contentLocation : QString();
}

QByteArray Message::partData(int n) const
{
    MIMEPart part;
    MIMEBlock block;
    bool isMimePart = false;
    if (!getPart(n, part, block, isMimePart))
        return QByteArray();
    // A part or block holds offsets and lengths, not bytes, so the content goes along with it.
    QByteArray data = isMimePart ? MIMEStructure::decodePart(content, part, false, false)
                                 : MIMEStructure::decodeBlock(content, block);
    // An empty part exists all the same: only a number that names nothing gives null.
    if (data.isNull())
        data = QByteArray("");
    return data;
}

// Unlike partText this also reads inline blocks. They have no charset and so are read as Latin-1,
// as is a part whose charset cannot be decoded.
QString Message::partUnicodeText(int n) const
{
    const QByteArray bytes = partData(n);
    if (bytes.isNull())
        return QString();
    const QString charset = partCharset(n);
    if (!charset.isEmpty())
        if (const std::optional<QString> text = decodeCharset(bytes, charset))
            return *text;
    // Only the Latin-1 reading stops at the first NUL; text decoded by its charset is returned
    // whole.
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

QString Message::partText(int n, bool preferPlain, bool htmlToText) const
{
    if (n == 0)
        n = displayPart(preferPlain);
    // This also catches a 0 from displayPart, when no part can be shown.
    if (n < 1 || n > mimePartCount(mime))
        return QString();
    const MIMEPart part = mime->part(n);
    QString text = MIMEStructure::partText(content, part, true);
    if (part.kind == MIMEKind::HTML && htmlToText)
        text = richTextToPlainText(text);
    return text;
}

// The chosen number is written back to n, so the caller learns which part the text came from; n
// stays 0 when there is none.
QString Message::bodyText(int &n, bool preferPlain, bool htmlToText) const
{
    if (n == 0)
        n = displayPart(preferPlain);
    return partText(n, preferPlain, htmlToText);
}

// Three choices in order: the part with a good signature in a multipart/alternative, the form the
// caller prefers there, then the first part that can be shown.
int Message::displayPart(bool preferPlain) const
{
    const int parts = mimePartCount(mime);
    // A signature vouches for one of the forms alone: that one is shown under its state.
    if (mime && mime->kind == MIMEKind::Alternative && pgpGood && pgpSignedPart > 0
        && pgpSignedPart <= parts) {
        const MIMEKind kind = mime->part(pgpSignedPart).kind;
        if (kind == MIMEKind::PlainText || kind == MIMEKind::HTML)
            return pgpSignedPart;
    }
    // Without a part of the wanted kind the search goes on below: with preferPlain set, an
    // alternative holding only HTML still shows its HTML.
    if (mime && mime->kind == MIMEKind::Alternative) {
        const MIMEKind wanted = preferPlain ? MIMEKind::PlainText : MIMEKind::HTML;
        for (int n = 1; n <= parts; ++n)
            if (mime->part(n).kind == wanted)
                return n;
    }
    for (int n = 1; n <= parts; ++n) {
        const MIMEKind kind = mime->part(n).kind;
        if (kind == MIMEKind::PlainText || kind == MIMEKind::HTML || kind == MIMEKind::OtherText
            || kind == MIMEKind::Image)
            return n;
    }
    return 0;
}

// Tests the declared type, not the kind: a text/html part whose charset has no codec has the kind
// OtherText but is still HTML here.
bool Message::isHtmlPart(int n) const
{
    if (n < 1 || n > mimePartCount(mime))
        return false;
    return mime->part(n).contentType.type.toLower() == QLatin1String("text/html");
}

// The slash is required, so a part declared with the bare word "text" is not counted, though its
// kind is PlainText.
bool Message::isTextPart(int n) const
{
    if (n < 1 || n > mimePartCount(mime))
        return false;
    return mime->part(n).contentType.type.toLower().startsWith(QLatin1String("text/"));
}

// The file name plays no role here, unlike in partContentType: a picture sent as
// application/octet-stream gives false.
bool Message::isImagePart(int n) const
{
    if (n < 1 || n > mimePartCount(mime))
        return false;
    return mime->part(n).contentType.type.toLower().startsWith(QLatin1String("image/"));
}

int Message::partForContentId(const QString &id) const
{
    // Parts without a Content-ID have an empty one, so an empty id would match the first of them.
    if (id.isEmpty())
        return 0;
    for (int n = 1; n <= mimePartCount(mime); ++n)
        if (partContentId(n) == id)
            return n;
    return 0;
}

// The match is exact and the first part wins. The parser removes blanks and tabs from a part's
// location, so one passed in with them finds nothing.
int Message::partForLocation(const QString &location) const
{
    if (location.isEmpty())
        return 0;
    for (int n = 1; n <= mimePartCount(mime); ++n)
        if (partContentLocation(n) == location)
            return n;
    return 0;
}
