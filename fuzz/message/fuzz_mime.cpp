// libFuzzer target: the MIME structure of arbitrary bytes, on its own and through a
// message, with every part and block decoded every way a caller asks for it, the
// offsets checked against the content, and the filters' search texts and junk tokens.
#include "message/message.h"
#include "message/mimestructure.h"
#include "message/pgp.h"
#include "message/pgpmessage_p.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

void decodeEverything(const MIMEStructure &structure, const QByteArray &content)
{
    for (int n = 1; n <= structure.parts.size(); ++n) {
        const MIMEPart part = structure.part(n);
        if (part.headerOffset < 0 || part.headerOffset > part.bodyOffset || part.bodyLength < 0
            || qsizetype(part.bodyOffset) + part.bodyLength > content.size())
            abort();
        MIMEStructure::partHeaders(content, part);
        MIMEStructure::decodePart(content, part, true, false);
        MIMEStructure::decodePart(content, part, false, false);
        MIMEStructure::decodePart(content, part, false, true);
        MIMEStructure::partText(content, part, true);
        MIMEStructure::partText(content, part, false);
    }
    for (int n = 1; n <= structure.blocks.size(); ++n) {
        const MIMEBlock block = structure.block(n);
        if (block.offset < 0 || block.length <= 0 || qsizetype(block.offset) + block.length > content.size())
            abort();
        MIMEStructure::decodeBlock(content, block);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    MIMEStructure structure;
    structure.parse(input);
    decodeEverything(structure, input);

    Message message(input);
    if (message.parseMIME(false, false) && message.mimeStructure())
        decodeEverything(*message.mimeStructure(), message.contentBytes());
    QByteArray headers;
    QByteArray partHeaders;
    QString text;
    QByteArray body;
    message.searchTexts(headers, partHeaders, text, body);
    message.junkTokens(QSet<QString>());
    message.junkTokens(QSet<QString>{QStringLiteral("subject"), QStringLiteral("received")});
    // The clear-signed text as the unwrapping reads it, and what the viewer shows of each part.
    hasTextOutsideClearSignature(input);
    stripClearSignature(input);
    for (int n = 0; n <= message.partCount(); ++n)
        message.pgpStatusOfPart(n);
    message.displayPart(false);
    return 0;
}
