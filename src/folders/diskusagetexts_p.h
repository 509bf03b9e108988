#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>

// One group's share of the disk: what its index says the stored messages take, what its
// bin files take on the disk, and the messages' full sizes before compression.
struct GroupDiskUsage
{
    qint64 stored = 0;
    qint64 disk = 0;
    qint64 full = 0;
};

// The properties' disk figures for the groups together, in the order of their labels: the
// messages' full size, the space they take, the compression ratio, the disk space used, the
// wastage and its proportion. Summed in 64 bits: a group of several gigabytes overflowed the
// ratio and the sums.
QStringList diskUsageTexts(const QList<GroupDiskUsage> &groups);
