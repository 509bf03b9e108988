#pragma once

#include "message/mimecontenttype.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Kind of a MIME part or of a whole message; the high byte is the major type.
enum class MIMEKind : int {
    // A cleared part, a structure nothing was parsed into, a part number out of range.
    None = 0,
    PlainText = 0x101,
    HTML = 0x102,
    VCard = 0x103,
    OtherText = 0x104,
    Application = 0x202,
    PGPEncrypted = 0x203,
    PGPSignature = 0x204,
    Image = 0x300,
    Digest = 0x601,
    Mixed = 0x602,
    Alternative = 0x603,
    Encrypted = 0x604,
    Signed = 0x605,
    Message = 0x701,
    Partial = 0x702,
    News = 0x703,
};

// The major type a kind belongs to, the high byte of its number; None for a cleared part.
enum class MIMEFamily : int {
    None = 0,
    Text = 1,
    Application = 2,
    Image = 3,
    Multipart = 6,
    Message = 7,
};

constexpr MIMEFamily mimeFamily(MIMEKind kind)
{
    switch (kind) {
    case MIMEKind::None:
        return MIMEFamily::None;
    case MIMEKind::PlainText:
    case MIMEKind::HTML:
    case MIMEKind::VCard:
    case MIMEKind::OtherText:
        return MIMEFamily::Text;
    case MIMEKind::Application:
    case MIMEKind::PGPEncrypted:
    case MIMEKind::PGPSignature:
        return MIMEFamily::Application;
    case MIMEKind::Image:
        return MIMEFamily::Image;
    case MIMEKind::Digest:
    case MIMEKind::Mixed:
    case MIMEKind::Alternative:
    case MIMEKind::Encrypted:
    case MIMEKind::Signed:
        return MIMEFamily::Multipart;
    case MIMEKind::Message:
    case MIMEKind::Partial:
    case MIMEKind::News:
        return MIMEFamily::Message;
    }
    return MIMEFamily::None;
}

constexpr bool isTextKind(MIMEKind kind)
{
    return mimeFamily(kind) == MIMEFamily::Text;
}

constexpr bool isMultipartKind(MIMEKind kind)
{
    return mimeFamily(kind) == MIMEFamily::Multipart;
}

// The encoding of an inline block; None only in an empty record.
enum class MIMEBlockKind : int { None = 0, UUEncode = 6, YEnc = 7 };

// One part of a message: the facts of its header and where its body sits in the content.
struct MIMEPart
{
    QString name;
    QString description;
    MIMEContentType contentType;
    QString charset;
    QString contentId;
    QString contentLocation;
    int encoding = 2;
    MIMEKind kind = MIMEKind::PlainText;
    int headerOffset = 0;
    int bodyOffset = 0;
    int bodyLength = 0;
    bool hasInlineData = false;

    // Everything empty and zero, kind and encoding included.
    void clear();
};

// An inline uuencoded or yEnc block of a text body, numbered from 1 like the parts.
struct MIMEBlock
{
    QString name;
    int encoding = 0;
    int offset = 0;
    int length = 0;
    MIMEBlockKind kind = MIMEBlockKind::None;
};

// The MIME layout of a content: offsets into it, never its bytes. Decoding needs the
// content that was parsed.
class MIMEStructure
{
public:
    // Appends the parts and blocks of content; meant for an empty structure.
    void parse(const QByteArray &content);

    // 1-based; out of range gives an empty record.
    MIMEPart part(int n) const;
    MIMEBlock block(int n) const;

    static QByteArray decodePart(const QByteArray &content, const MIMEPart &part, bool withHeaders,
                                 bool raw);
    static QString partText(const QByteArray &content, const MIMEPart &part, bool stripBlocks);
    static QByteArray decodeBlock(const QByteArray &content, const MIMEBlock &block);
    static QByteArray partHeaders(const QByteArray &content, const MIMEPart &part);

    // Header values of a part, already RFC 2047-decoded.
    void setContentType(const QString &value, MIMEPart &part, QList<QByteArray> &boundaries) const;
    static void setDisposition(const QString &value, QString &name);

    QList<MIMEPart> parts;
    QList<MIMEBlock> blocks;
    MIMEKind kind = MIMEKind::None;
    bool isSigned = false;
    bool isEncrypted = false;
    // The content last parsed (shared, not copied), for holders of the structure alone:
    // the message's hooks hand out part texts without the content at hand.
    QByteArray parsedContent;
};
