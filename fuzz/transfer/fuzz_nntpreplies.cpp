// libFuzzer target: every line of the input read as a reply code, a GROUP reply, an XHDR line
// and a list line; what each accepts must hold no character a command could not carry.
#include "transfer/nntpparsing_p.h"

#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : bytes.split('\n')) {
        const int code = nntpReplyCode(line);
        if (code < -1 || code > 999)
            __builtin_trap();
        qint64 count = 0, first = 0, last = 0;
        if (parseNntpGroupReply(line, &count, &first, &last)
            && (count < 0 || first < 0 || last < 0 || last > 0x7fffffff))
            __builtin_trap();
        qint64 number = 0;
        QByteArray value;
        if (parseNntpXhdrLine(line, &number, &value)
            && (number < 0 || number > 0x7fffffff || !isValidNntpToken(value)))
            __builtin_trap();
        const QByteArray name = nntpListedName(line);
        if (!name.isEmpty() && (!isValidNntpToken(name) || !line.startsWith(name)))
            __builtin_trap();
        for (const char c : name) {
            if (uchar(c) <= 0x20 || uchar(c) == 0x7f)
                __builtin_trap();
        }
    }
    return 0;
}
