// libFuzzer target: a message built from arbitrary bytes, its header block, header
// access, accessors, overview line, header editing and junk tokens.
#include "message/headerindex_p.h"
#include "message/headertext.h"
#include "message/message.h"
#include "message/rawlines.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    const QByteArray unfolded = unfoldHeaders(input);
    // Unfolding only ever joins lines.
    if (unfolded.size() > input.size())
        abort();
    findHeader(input, "Subject");
    findHeader(input, QByteArray());
    rawHeaderValue(input, "Received", true);
    headerValue(input, "From", true);

    // The index answers every name it takes as the walk does, on any text: the names
    // asked most and the one the first line carries.
    const HeaderIndex index(input);
    const qsizetype colon = input.indexOf(':');
    QByteArray firstName = input.left(colon < 0 ? 0 : colon).trimmed();
    for (char &c : firstName) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    for (const QByteArray &name : {QByteArray("subject"), QByteArray("from"), QByteArray("to"), firstName}) {
        if (!HeaderIndex::answersFor(name))
            continue;
        const QByteArray walked = findHeader(input, name);
        QByteArray value;
        if (index.find(name, value) == walked.isNull() || value != walked)
            abort();
    }

    Message message(input);
    if (message.rawData().contains('\r'))
        abort();
    if (message.headerBytes().size() + message.bodyBytes().size() < message.contentBytes().size())
        abort();
    message.header(QStringLiteral("Received"), true);
    message.header(QStringLiteral("From"), true);
    message.from();
    message.to();
    message.subject();
    message.referenceIds();
    message.overviewLine(1);
    message.headerFields({QStringLiteral("received")});
    message.date();
    message.receivedDate();
    message.receivedDate(message.date());
    message.isNews();

    Message copy(message);
    copy.addHeaders(input.left(64));
    copy = message;

    removeHeader(input, QStringLiteral("Received"), true);
    removeHeader(input, QStringLiteral("Bcc"), false);
    splitLines(input, true);
    return 0;
}
