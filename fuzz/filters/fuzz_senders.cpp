// libFuzzer target: arbitrary bytes read as a Senders file; every entry written back and
// read again must keep its address and its three flags.
#include "filters/knownsenders.h"

#include "toolkit/util/escaping.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    const SendersFileContents contents = parseSendersText(text);
    QString written;
    for (const SenderLine &line : contents.lines) {
        // Tabs part the fields and a line feed ends the entry, so the address is escaped first: a
        // raw tab or line feed in it would shift the flags. An own address that is accepted but
        // not automatic ends in 1, 1, 0.
        written += escapeText(line.address) + QLatin1Char('\t') + QLatin1Char(line.ownAddress ? '1' : '0')
                   + QLatin1Char('\t') + QLatin1Char(line.accept ? '1' : '0') + QLatin1Char('\t')
                   + QLatin1Char(line.automatic ? '1' : '0') + QLatin1Char('\n');
    }
    written += QStringLiteral("end\n");
    const SendersFileContents again = parseSendersText(written);
    // Entries are paired by position, so the counts must agree before the loop indexes both lists.
    if (!again.endSeen || again.lines.size() != contents.lines.size())
        abort();
    for (qsizetype i = 0; i < again.lines.size(); ++i) {
        const SenderLine &a = contents.lines.at(i);
        const SenderLine &b = again.lines.at(i);
        if (a.address != b.address || a.ownAddress != b.ownAddress || a.accept != b.accept
            || a.automatic != b.automatic)
            abort();
        // The result is dropped: the call only runs the matcher on addresses taken from the input,
        // to catch crashes.
        senderPatternMatches(a.address, b.address);
    }
    return 0;
}
