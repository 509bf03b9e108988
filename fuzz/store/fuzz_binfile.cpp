// libFuzzer target: a bin file of arbitrary bytes read at every offset an entry could start
// (after an "M"), quietly and with reports, and its headers rewritten in place.
#include "store/binfile.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

namespace {

class Owner : public BinOwner
{
public:
    bool isImapGroup() const override { return false; }
    void markNeedsRepair(bool) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool silenced = false;
    if (!silenced) {
        setMessageHandler([](QWidget *, int, const QString &) {});
        silenced = true;
    }
    QTemporaryFile file;
    if (!file.open())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    file.write(bytes);
    file.flush();

    Owner owner;
    for (qsizetype at = bytes.indexOf('M'); at >= 0; at = bytes.indexOf('M', at + 1)) {
        IndexRecord header;
        if (!parseBinEntryHeader(bytes.mid(at, binEntryHeaderSize), &header))
            continue;
        const QByteArray message = readFromBin(owner, file, at, header.number, (at & 1) != 0);
        if (header.storedLength == header.fullLength && message.size() != header.fullLength)
            if (!message.isEmpty())
                abort();
        header.offset = qint32(at);
        if (rewriteBinHeader(owner, file, header) == HeaderRewrite::Written
            && file.size() != qint64(size))
            abort();
    }
    readFromBin(owner, file, 0, 1, false);
    return 0;
}
