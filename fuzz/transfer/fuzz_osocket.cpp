// libFuzzer target: arbitrary bytes arrive in reads split at every 0xff byte; every line
// handed out ends with its LF, and the lines and the unfinished rest are exactly the bytes
// received (NUL bytes as blanks).
#include "transfer/osocket_p.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    OSocket socket(false, nullptr);
    QByteArray handedOut;
    QByteArray expected;
    for (const QByteArray &read : bytes.split('\xff')) {
        if (read.isEmpty())
            continue;
        expected += read;
        socket.takeData(read);
        for (QByteArray line = socket.readLine(); !line.isEmpty(); line = socket.readLine()) {
            if (!line.endsWith('\n') || line.indexOf('\n') != line.size() - 1)
                __builtin_trap();
            handedOut += line;
        }
    }
    expected.replace('\0', ' ');
    const qsizetype lastLf = expected.lastIndexOf('\n');
    if (handedOut != expected.left(lastLf + 1))
        __builtin_trap();
    return 0;
}
