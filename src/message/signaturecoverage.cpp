// What a verified signature speaks for: the whole content, or one part among others.
#include "message/message.h"

#include "message/mimestructure.h"

namespace {

bool isAlternativeForm(const MIMEPart &part)
{
    return part.name.isEmpty() && (part.kind == MIMEKindPlainText || part.kind == MIMEKindHTML);
}

} // namespace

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
    // Every part is shown in the parts menu or the attachment strip; only the other forms
    // of an alternative are the same text, and showing one of those says so itself.
    for (int n = 1; n <= partCount(); ++n) {
        if (signatureCovers(n))
            continue;
        if (n <= mime->parts.size() && mime->kind == MIMEKindAlternative
            && isAlternativeForm(mime->part(n)))
            continue;
        return true;
    }
    return false;
}
