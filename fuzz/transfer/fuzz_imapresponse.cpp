// libFuzzer target: arbitrary bytes, cut into lines at LF as the socket does, go through the
// IMAP response reader and the readers of untagged responses. Every literal reference in
// a complete response names a received literal; CRs never survive; a safe decoded name
// encodes and decodes back to itself.
#include "transfer/imapparsing.h"
#include "transfer/imapresponsereader.h"
#include "transfer/imaptext.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkResponse(const IMAPResponseReader &reader)
{
    const QByteArray &response = reader.response();
    if (response.contains('\r'))
        __builtin_trap();
    for (const QByteArray &literal : reader.literals()) {
        if (literal.contains('\r'))
            __builtin_trap();
    }
    const int index = imapBodyLiteralIndex(response, false, int(reader.literals().size()));
    if (index < 0 || index > reader.literals().size())
        __builtin_trap();
    IMAPListEntry entry;
    bool unsafe = false;
    if (parseImapListLine(response, "LIST", reader.literals(), &entry, &unsafe)) {
        if (!isSafeMailboxName(entry.name) || entry.listedForm.contains(QLatin1Char('\n')))
            __builtin_trap();
        if (decodeMailboxName(encodeMailboxName(entry.name)) != entry.name)
            __builtin_trap();
        if (entry.delimiter.size() > 1)
            __builtin_trap();
    }
    QString alert;
    imapAlertText(response, reader.literals(), &alert);
    quint32 number = 0;
    imapUntaggedNumber(response, "EXISTS", &number);
    imapNumberAfter(response, "UID", &number);
    QByteArray flags;
    if (imapFetchFlagsList(response, &flags))
        parseImapFlags(flags);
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
