// libFuzzer target: the date parser on arbitrary header text, and the date writers on
// what it reads.
#include "message/dates.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 time = parseDate(text);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time).toLocalTime();
    rfc822Date(local);
    asctimeDate(local);
    formatDisplayDate(time);
    return 0;
}
