// libFuzzer target: arbitrary bytes read as a newsgroup cache, sorted, reduced, written and
// read again; the second reading must give the same lines, one per name, in order.
#include "folders/subscriptioncache_p.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = SubscriptionCache::sortAndReduce(SubscriptionCache::parse(bytes));
    QSet<QString> names;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty() || (i > 0 && lines.at(i) < lines.at(i - 1)))
            abort();
        const QString name = SubscriptionCache::lineName(lines.at(i));
        if (names.contains(name))
            abort();
        names.insert(name);
    }
    const QByteArray written = SubscriptionCache::serialise(lines);
    if (written.endsWith('\n'))
        abort();
    if (SubscriptionCache::sortAndReduce(SubscriptionCache::parse(written)) != lines)
        abort();
    return 0;
}
