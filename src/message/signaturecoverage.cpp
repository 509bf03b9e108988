// What a verified signature speaks for: the whole content, or one part among others.
#include "message/message.h"

#include "message/mimestructure.h"

int Message::pgpStatus() const
{
    if (!pgpSeen)
        return 0;
    if (!pgpVerified)
        return 1;
    if (!pgpGood)
        return 3;
    return unsignedPartsShown() ? 1 : 2;
}

int Message::pgpStatusOfPart(int n) const
{
    const int status = pgpStatus();
    if (status != 2 || pgpSignedPart == 0 || n == 0)
        return status;
    return signatureCovers(n) ? 2 : 1;
}

bool Message::signatureCovers(int n) const
{
    if (pgpSignedPart == 0)
        return true;
    if (!mime || n < 1)
        return false;
    const int parts = int(mime->parts.size());
    if (n <= parts)
        return n == pgpSignedPart;
    if (n > parts + mime->blocks.size() || pgpSignedPart > parts)
        return false;
    const MIMEBlock block = mime->block(n - parts);
    const MIMEPart signedPart = mime->part(pgpSignedPart);
    return block.offset >= signedPart.bodyOffset
        && qsizetype(block.offset) + block.length
               <= qsizetype(signedPart.bodyOffset) + signedPart.bodyLength;
}

bool Message::unsignedPartsShown() const
{
    if (pgpSignedPart == 0 || !mime)
        return false;
    // Every part is shown in the parts menu or the attachment strip. The other forms of an
    // alternative count too: one click shows a form the signature does not vouch for, and
    // nothing says the forms hold the same text.
    for (int n = 1; n <= partCount(); ++n) {
        if (!signatureCovers(n))
            return true;
    }
    return false;
}

QString Message::signedPartLabel() const
{
    if (!pgpGood || !unsignedPartsShown() || pgpSignedPart > partCount())
        return {};
    return QStringLiteral("part %1 (%2)").arg(pgpSignedPart).arg(partContentType(pgpSignedPart));
}
