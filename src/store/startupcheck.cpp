#include "store/startupcheck_p.h"

#include "store/binfile.h"
#include "store/binscan_p.h"
#include "store/group.h"
#include "store/groupdeletion_p.h"
#include "store/groupfile_p.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouprepair.h"
#include "store/groupsfile.h"
#include "store/lostgroups.h"
#include "store/storeevents.h"
#include "store/storeports.h"

#include "toolkit/platform/filemodes.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 modifiedAt(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// What one listing of a group's directory shows.
struct DirectoryLook
{
    bool exists = false;
    // The directory or a file in it was written after the groups file.
    bool changed = false;
    bool index = false;
    bool overview = false;
    bool bins = false;
};

// Lists the directory once, taking group and other rights off whatever has them: the
// store's files are the user's alone, whatever the umask they were made under.
DirectoryLook lookAtDirectory(const QString &path, qint64 reference)
{
    DirectoryLook look;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return look;
    look.exists = true;
    look.changed = modifiedAt(info) > reference;
    tightenPrivateDirectory(path);
    DIR *directory = ::opendir(name.constData());
    if (!directory)
        return look;
    const int fd = ::dirfd(directory);
    static const QRegularExpression binName(QStringLiteral("^Bin([0-9]|[12][0-9]|3[01])$"));
    while (const dirent *entry = ::readdir(directory)) {
        const QString file = QFile::decodeName(entry->d_name);
        if (file == QLatin1String(".") || file == QLatin1String(".."))
            continue;
        struct stat fileInfo;
        if (::fstatat(fd, entry->d_name, &fileInfo, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(fileInfo.st_mode) && (fileInfo.st_mode & 077) != 0)
            ::fchmodat(fd, entry->d_name, fileInfo.st_mode & 0700, 0);
        look.changed = look.changed || modifiedAt(fileInfo) > reference;
        if (file == QLatin1String("Index"))
            look.index = true;
        else if (file == QLatin1String("Overview"))
            look.overview = fileInfo.st_size > 0;
        else if (fileInfo.st_size > 0 && binName.match(file).hasMatch())
            look.bins = true;
    }
    ::closedir(directory);
    return look;
}

bool headerNames(QFile &file, const IndexRecord &record)
{
    IndexRecord onDisk;
    return file.seek(record.offset) && parseBinEntryHeader(file.read(binEntryHeaderSize), &onDisk)
           && onDisk.number == record.number && onDisk.storedLength == record.storedLength;
}

bool isIndexed(const QList<IndexRecord> &records, int number)
{
    const auto at = std::lower_bound(records.cbegin(), records.cend(), number,
                                     [](const IndexRecord &r, int n) { return r.number < n; });
    return at != records.cend() && at->number == number;
}

// A live entry in the bin behind every message its index places there: a message the
// index lost (a cut or deleted Index). Entries the index knows elsewhere (a copy left by a
// move cut short) and removed or unreadable ones are no loss.
bool binHoldsUnindexed(const QString &path, qint64 from, const QList<IndexRecord> &records)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    BinScanner scanner(file);
    while (const std::optional<BinEntryFound> found = scanner.find(from)) {
        const IndexRecord &record = found->record;
        if (found->headerComplete && record.number > 0
            && !record.has(IndexFlag::Removed) && !record.has(IndexFlag::Unreadable)
            && !isIndexed(records, record.number))
            return true;
        if (!found->headerComplete)
            return false;
        from = qMax(BinScanner::bodyEnd(*found), found->position + 1);
    }
    return false;
}

// Why the group's Index and bin files do not agree; empty when they do. Loading the index
// runs its own checks (order, the Overview's last line, a store cut short), which mark the
// group themselves.
QString disagreement(Group *group)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return {};
    if (group->hasFlag(GroupFlag::NeedsRepair))
        return QStringLiteral("its index does not match its other files");
    const QList<IndexRecord> records = slot->records;

    std::array<qint64, binCount> sizes;
    std::array<const IndexRecord *, binCount> first{};
    std::array<const IndexRecord *, binCount> last{};
    std::array<qint64, binCount> extent{};
    for (int bin = 0; bin < binCount; ++bin) {
        const QFileInfo info(group->binPath(bin));
        sizes[bin] = info.exists() ? info.size() : 0;
    }
    for (const IndexRecord &record : records) {
        if (record.has(IndexFlag::Removed) || record.has(IndexFlag::Link))
            continue;
        if (record.bin < 0 || record.bin >= binCount || record.offset < 0 || record.storedLength < 0
            || record.fullLength < 0)
            return QStringLiteral("its index holds records that name no place in its bin files");
        const qint64 end = qint64(record.offset) + binEntryHeaderSize + record.storedLength;
        if (end > sizes[record.bin])
            return QStringLiteral("a bin file is shorter than its index says");
        extent[record.bin] = qMax(extent[record.bin], end);
        if (!first[record.bin] || record.offset < first[record.bin]->offset)
            first[record.bin] = &record;
        if (!last[record.bin] || record.offset > last[record.bin]->offset)
            last[record.bin] = &record;
    }
    for (int bin = 0; bin < binCount; ++bin) {
        if (sizes[bin] == 0)
            continue;
        if (first[bin]) {
            QFile file(group->binPath(bin));
            if (!file.open(QIODevice::ReadOnly) || !headerNames(file, *first[bin])
                || !headerNames(file, *last[bin]))
                return QStringLiteral("a bin file does not hold the messages its index names");
        }
        if (sizes[bin] > extent[bin]
            && binHoldsUnindexed(group->binPath(bin), extent[bin], records))
            return QStringLiteral("its bin files hold messages its index lacks");
    }
    return {};
}

// One line of the box for a repaired group.
QString repairLine(const Group *group, const QString &why, const RepairFigures &figures)
{
    QString line = QStringLiteral("Folder '%1': %2; its index was rebuilt from its messages")
                       .arg(group->name(true, true), why);
    if (figures.lost > 0)
        line += QStringLiteral(", and %1 messages may have been lost").arg(figures.lost);
    else
        line += QStringLiteral(", and all %1 messages were kept").arg(figures.kept);
    if (figures.recovered > 0)
        line += QStringLiteral(" (%1 of them it had lost)").arg(figures.recovered);
    return line;
}

bool specialFolderTaken(GroupType type)
{
    return groupStore().special(type) != nullptr;
}

// Numbered directories no group owns, with a Group file or messages in them: folders the
// group list lost along with its backup. They are listed again, marked for repair (their
// counts are unknown), as the scan for lost groups would add them.
QStringList addUnlistedFolders(const QString &groupsDirectory, QSet<int> *added)
{
    QStringList names;
    for (const int id : unownedGroupDirectoryIds(groupsDirectory)) {
        const QString path = groupsDirectory + QStringLiteral("/%1").arg(id);
        const DirectoryLook look = lookAtDirectory(path, 0);
        GroupFileDetails details;
        QFile file(path + QStringLiteral("/Group"));
        const bool described =
            file.open(QIODevice::ReadOnly) && parseGroupFile(file.readAll(), &details);
        if (!described && !look.index && !look.bins)
            continue;
        const QString name = described ? details.name : QStringLiteral("Untitled");
        GroupType type = described && details.type != GroupType::None ? details.type : GroupType::Folder;
        // A special folder made afresh already stands in for this one: an empty one is not
        // missed, one with messages comes back as an ordinary folder beside it.
        if (specialFolderTaken(type)) {
            if (!look.index && !look.bins)
                continue;
            type = GroupType::Folder;
        }
        Group *group = addLostGroup(id, name, type,
                                    described ? accountFor(details.accountId) : nullptr);
        group->markNeedsRepair(false);
        storeLog(QStringLiteral("Groups/%1 was not in the group list: added as %2")
                     .arg(id)
                     .arg(name));
        added->insert(id);
        names.append(name);
    }
    return names;
}

} // namespace

qint64 groupsFileTimeForCheck()
{
    struct stat info;
    if (::stat(QFile::encodeName(groupsFilePath()).constData(), &info) != 0)
        return 0;
    return modifiedAt(info);
}

bool checkStoreFilesAtStart(qint64 groupsFileTime)
{
    QString groupsDirectory = QStringLiteral("Groups");
    if (!configPath(groupsDirectory, true))
        return true;
    tightenPrivateDirectory(groupsDirectory);
    QStringList report;

    const InterruptedRemovals removals = settleInterruptedDeletions();
    if (!removals.restored.isEmpty())
        report << QStringLiteral("Deleting or emptying %1 was cut short; it is back with every "
                                 "message")
                      .arg(removals.restored.join(QStringLiteral(", ")));
    const QSet<int> finished(removals.finished.cbegin(), removals.finished.cend());

    QSet<int> added;
    const QStringList found = addUnlistedFolders(groupsDirectory, &added);
    if (!found.isEmpty()) {
        report << QStringLiteral("Folders the group list no longer named were found and added "
                                 "back: %1")
                      .arg(found.join(QStringLiteral(", ")));
        groupStore().setDirty(true);
    }

    // Without the groups file as the last save wrote it, nothing tells which files changed
    // since: every group is looked at.
    const qint64 reference = groupsFileReadWhole() ? groupsFileTime : -1;
    QList<QPointer<Group>> damaged;
    QHash<const Group *, QString> reasons;
    QHash<const Group *, int> countsBefore;
    for (Group *group : GroupPtrList(groupStore().groups())) {
        if (added.contains(group->id)) {
            damaged.append(group);
            reasons.insert(group, QStringLiteral("it was not in the group list"));
            countsBefore.insert(group, 0);
            continue;
        }
        const QString directory = groupsDirectory + QStringLiteral("/%1").arg(group->id);
        const DirectoryLook look = lookAtDirectory(directory, reference);
        const int before = group->messageCount;
        QString why;
        if (finished.contains(group->id)) {
            // Emptied, as the user asked before the kill.
        } else if (!look.exists || (!look.index && !look.overview && !look.bins)) {
            if (before > 0)
                why = QStringLiteral("its files are missing");
        } else if (look.changed && !group->hasFlag(GroupFlag::NeedsRepair)) {
            why = disagreement(group);
            // Released again: the check must not keep a large index in memory.
            flushIndex(group, true);
        }
        if (!why.isEmpty())
            group->markNeedsRepair(false);
        if (group->hasFlag(GroupFlag::NeedsRepair) && !group->isImap()) {
            damaged.append(group);
            reasons.insert(group, why.isEmpty() ? QStringLiteral("it was marked as damaged") : why);
            countsBefore.insert(group, before);
        }
    }
    if (!damaged.isEmpty() || !added.isEmpty())
        writeGroupsFile();

    bool result = true;
    for (const QPointer<Group> &group : std::as_const(damaged)) {
        if (!group)
            continue;
        RepairFigures figures;
        if (!repairWithoutBoxes(group, &figures)) {
            report << QStringLiteral("Folder '%1' is damaged and could not be repaired; it will be "
                                     "tried again")
                          .arg(group->name(true, true));
            result = false;
            continue;
        }
        // Messages whose bytes are gone with their index leave no unreadable entry behind;
        // the count the groups file had tells them, where it had more.
        if (!added.contains(group->id))
            figures.lost = qMax(figures.lost, countsBefore.value(group) - figures.kept);
        if (added.contains(group->id) && figures.lost == 0)
            continue;
        report << repairLine(group, reasons.value(group), figures);
    }

    if (!report.isEmpty()) {
        const QString text = QStringLiteral("Damaged files were found in the message store and "
                                            "mended:\n")
                             + report.join(QLatin1Char('\n'));
        storeLog(text);
        showMessage(MessageWarning, "%s", text.toUtf8().constData());
    }
    return result;
}

bool loadGroupsAtStart()
{
    const qint64 groupsFileTime = groupsFileTimeForCheck();
    if (!loadGroups())
        return false;
    checkStoreFilesAtStart(groupsFileTime);
    return true;
}
