#pragma once

#include "message/mimecontenttype.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Kind of a MIME part or of a whole message; the high byte is the major type.
enum MIMEKind {
    MIMEKindPlainText = 0x101,
    MIMEKindHTML = 0x102,
    MIMEKindVCard = 0x103,
    MIMEKindOtherText = 0x104,
    MIMEKindApplication = 0x202,
    MIMEKindPGPEncrypted = 0x203,
    MIMEKindPGPSignature = 0x204,
    MIMEKindImage = 0x300,
    MIMEKindDigest = 0x601,
    MIMEKindMixed = 0x602,
    MIMEKindAlternative = 0x603,
    MIMEKindEncrypted = 0x604,
    MIMEKindSigned = 0x605,
    MIMEKindMessage = 0x701,
    MIMEKindPartial = 0x702,
    MIMEKindNews = 0x703,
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

inline MIMEFamily mimeFamily(int kind)
{
    return MIMEFamily((kind >> 8) & 0xF);
}

inline bool isMultipartKind(int kind)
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
    int kind = MIMEKindPlainText;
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
    int kind = 0;
    bool isSigned = false;
    bool isEncrypted = false;
    // The content last parsed (shared, not copied), for holders of the structure alone:
    // the message's hooks hand out part texts without the content at hand.
    QByteArray parsedContent;
};
