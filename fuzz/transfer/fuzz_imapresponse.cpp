// libFuzzer target: arbitrary bytes, cut into lines at LF as the socket does, go through the
// IMAP response reader, the typed responses and the readers of their items. Every literal
// a response's tokens hold is one it received; CRs never survive; a safe decoded name
// encodes and decodes back to itself.
#include "transfer/imapresponse.h"
#include "transfer/imapresponsereader.h"
#include "transfer/imaptext.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkTokens(const QList<IMAPToken> &tokens, const QList<QByteArray> &literals)
{
    for (const IMAPToken &token : tokens) {
        if (token.kind == IMAPToken::Literal && !literals.contains(token.text))
            __builtin_trap();
        checkTokens(token.items, literals);
    }
}

void checkResponse(const IMAPResponseReader &reader)
{
    const QByteArray &text = reader.response();
    if (text.contains('\r'))
        __builtin_trap();
    for (const QByteArray &literal : reader.literals()) {
        if (literal.contains('\r'))
            __builtin_trap();
    }
    const IMAPResponse response = parseImapResponse(text, reader.literals());
    checkTokens(response.data, reader.literals());
    checkTokens(response.codeArguments, reader.literals());
    IMAPListEntry entry;
    bool unsafe = false;
    if (readImapList(response, "LIST", &entry, &unsafe)) {
        if (!isSafeMailboxName(entry.name) || entry.listedForm.contains(QLatin1Char('\n')))
            __builtin_trap();
        if (decodeMailboxName(encodeMailboxName(entry.name)) != entry.name)
            __builtin_trap();
        if (entry.delimiter.size() > 1)
            __builtin_trap();
    }
    QString alert;
    readImapAlert(response, reader.literals(), &alert);
    QList<QByteArray> capabilities;
    readImapCapabilities(response, &capabilities);
    readImapSearch(response);
    IMAPFetchItems items;
    if (items.read(response)) {
        quint32 uid = 0;
        items.uid(&uid);
        IMAPFlags flags;
        items.flags(&flags);
        QByteArray body;
        items.body(false, &body);
        items.body(true, &body);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IMAPResponseReader reader;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            lf = bytes.size() - 1;
        const auto result = reader.addLine(bytes.mid(start, lf - start + 1));
        start = lf + 1;
        if (result == IMAPResponseReader::Result::TooLarge)
            return 0;
        if (result == IMAPResponseReader::Result::Complete) {
            checkResponse(reader);
            reader.reset();
        }
    }
    decodeMailboxName(bytes);
    return 0;
}
