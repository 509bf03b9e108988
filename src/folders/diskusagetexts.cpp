/*
 * Adds up the figures of several groups and formats the totals as sizes and whole percentages.
 */
#include "folders/diskusagetexts_p.h"

#include "toolkit/util/texthelpers.h"

#include <QCoreApplication>

namespace {

QString percentText(qint64 value)
{
    return QString::asprintf(qPrintable(QCoreApplication::translate("GroupEditor", "%d %%")),
                             int(value));
}

} // namespace

QStringList diskUsageTexts(const QList<GroupDiskUsage> &groups)
{
    qint64 stored = 0, disk = 0, full = 0;
    for (const GroupDiskUsage &group : groups) {
        stored += group.stored;
        disk += group.disk;
        full += group.full;
    }
    // Bin files smaller than the stored total count as no wastage, not a negative one.
    const qint64 wastage = qMax<qint64>(0, disk - stored);
    // Division drops fractions, and a zero total gives 0 %. Stored 50, disk 80 and full 200 give
    // 25 %, wastage 30 and 37 %.
    return {
        formatSize(quint64(full)),
        formatSize(quint64(stored)),
        percentText(full ? stored * 100 / full : 0),
        formatSize(quint64(disk)),
        formatSize(quint64(wastage)),
        percentText(disk ? wastage * 100 / disk : 0),
    };
}
