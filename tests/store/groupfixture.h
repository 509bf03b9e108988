#pragma once

// Shared by the group tests: one configuration directory per test process, emptied
// between test functions, and hand-made group files.
#include "storeportfakes.h"
#include "testfiles.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexfile.h"
#include "store/overviewfile.h"
#include "store/storeports.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

namespace groupfixture {

// Forgets every group and slot without writing and removes the group directories.
inline void resetStore()
{
    indexDropAllSlotsForTesting();
    deleteAllGroups();
    groupStore().setLastId(0);
    groupStore().setLoaded(false);
    groupStore().setDirty(false);
    installNoAccounts();
    QDir(configDirectory() + QStringLiteral("/Groups")).removeRecursively();
    createConfigDirectories();
}

inline QString configFile(const QString &name)
{
    return configDirectory() + QLatin1Char('/') + name;
}

inline IndexRecord record(int number, quint32 flags = IndexFlag::Stored, int bin = 1)
{
    IndexRecord r;
    r.number = number;
    r.flags = flags;
    r.bin = bin;
    return r;
}

// An Overview line as the store writes it: number, subject, from, Message-ID, references,
// (empty), to, (empty), newsgroups.
inline QString overviewLine(int number, const QString &subject, const QString &messageId,
                            const QString &references = QString())
{
    return QStringList{QString::number(number), subject, QStringLiteral("ann@example.org"),
                       messageId, references, QString(), QStringLiteral("bob@example.net"),
                       QString(), QString()}
        .join(QLatin1Char('\t'));
}

// A local folder with these records in its Index and these lines in its Overview, as a
// previous run left them. Nothing is loaded yet.
inline Group *folderWith(const QList<IndexRecord> &records, const QStringList &lines,
                         const QString &name = QStringLiteral("Folder"))
{
    Group *group = new Group(name, GroupType::Folder);
    putFile(group->filePath(QStringLiteral("Index")), indexFileBytes(records));
    putFile(group->filePath(QStringLiteral("Overview")), overviewFileBytes(lines));
    return group;
}

// A bin entry as the store appends it, uncompressed; the record's offset and lengths are
// filled in.
inline QByteArray binEntry(IndexRecord &record, qint64 offset, const QByteArray &body)
{
    record.offset = qint32(offset);
    record.storedLength = qint32(body.size());
    record.fullLength = qint32(body.size());
    return QByteArray(binMagic, binMagicSize) + record.toBytes() + body;
}

} // namespace groupfixture
