// libFuzzer target: any bytes as a group directory's "Group" file and as its "IMAP" file.
// Parsing never fails; what parses writes back to bytes that parse to the same values.
#include "store/groupfile_p.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    GroupFileDetails details;
    if (parseGroupFile(bytes, &details)) {
        const QByteArray written = groupFileBytes(details);
        if (written.count('\n') != 3)
            abort();
        GroupFileDetails again;
        if (!parseGroupFile(written, &again) || again.name != details.name
            || again.type != details.type || again.accountId != details.accountId)
            abort();
    }

    quint32 validity = 0;
    quint32 uid = 0;
    if (parseImapFile(bytes, &validity, &uid)) {
        quint32 validityAgain = 0;
        quint32 uidAgain = 0;
        if (!parseImapFile(imapFileBytes(validity, uid), &validityAgain, &uidAgain)
            || validityAgain != validity || uidAgain != uid)
            abort();
    }
    return 0;
}
