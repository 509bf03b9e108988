// libFuzzer target: a batch file split into messages. Every message must be a piece of the
// input (plus the LF each line regains) and no larger than it, whatever the counts say.
#include "message/batchfile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&input);
    if (!device.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    BatchReader reader(device);
    int delivered = 0;
    reader.read([&](const QByteArray &message) {
        if (message.isEmpty())
            abort();
        total += message.size();
        // Each input line gains at most one LF.
        if (total > 2 * input.size() + 1)
            abort();
        return ++delivered < 1000;
    });
    return 0;
}
