#include "store/groupsfile.h"

#include "store/group.h"
#include "store/groupfile_p.h"
#include "store/grouplist.h"
#include "store/groupnames_p.h"
#include "store/storeevents.h"
#include "store/storeports.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// The column, sort and grouping strings are written verbatim; a TAB or line end in them
// would split the line, so those are left out.
QByteArray verbatimField(const QString &text)
{
    QString kept = text;
    kept.remove(QLatin1Char('\t'));
    kept.remove(QLatin1Char('\n'));
    kept.remove(QLatin1Char('\r'));
    return kept.toUtf8();
}

QByteArray quotedField(const QString &text)
{
    return '"' + escapeText(text).toUtf8() + '"';
}

QString unquotedField(const QString &value)
{
    QString text = unescapeText(value);
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// False when a number field does not hold a number its field can keep.
bool takeField(GroupsFileEntry &entry, QChar tag, const QString &value)
{
    bool ok = true;
    switch (tag.unicode()) {
    case 'A': entry.accountId = value.toInt(&ok); break;
    case 'D': entry.deadlineOffset = value.toInt(&ok); break;
    case 'E': entry.tidyDays = value.toInt(&ok); break;
    case 'F': entry.flags = value.toUInt(&ok); break;
    case 'G': entry.id = value.toInt(&ok); break;
    case 'H': entry.highestNumber = value.toInt(&ok); break;
    case 'I': entry.identityId = value.toInt(&ok); break;
    case 'L': entry.lowestNumber = value.toInt(&ok); break;
    case 'M': entry.flaggedCount = value.toInt(&ok); break;
    case 'N': entry.messageCount = value.toInt(&ok); break;
    case 'P': entry.parentId = value.toInt(&ok); break;
    case 'T': entry.type = groupTypeFromNumber(value.toInt(&ok)); break;
    case 'U': entry.unreadCount = value.toInt(&ok); break;
    case 'X': entry.tidyTargetId = value.toInt(&ok); break;
    case 'C': entry.columnString = value; break;
    case 'O': entry.sortString = value; break;
    case 'R': entry.grouping = value; break;
    case 'S': entry.arrivalSound = unquotedField(value); break;
    case 'Z': entry.signatureName = unquotedField(value); break;
    case 't': entry.extraText = unquotedField(value); break;
    default: break;
    }
    return ok;
}

Group *makeGroup(const GroupsFileEntry &entry)
{
    Identity *identity =
        entry.identityId != 0 ? storeIdentities()->identityById(entry.identityId) : nullptr;
    return new Group(entry.name, entry.type,
                     {.id = entry.id,
                      .messageCount = entry.messageCount,
                      .unreadCount = entry.unreadCount,
                      .highestNumber = entry.highestNumber,
                      .account = accountFor(entry.accountId),
                      .lowestNumber = entry.lowestNumber,
                      .tidyDays = entry.tidyDays,
                      .flaggedCount = entry.flaggedCount,
                      .flags = entry.flags,
                      .parentId = entry.parentId,
                      .identity = identity,
                      .tidyTargetId = entry.tidyTargetId,
                      .columnString = entry.columnString,
                      .arrivalSound = entry.arrivalSound,
                      .sortString = entry.sortString,
                      .signatureName = entry.signatureName,
                      .grouping = entry.grouping,
                      .deadlineOffset = entry.deadlineOffset,
                      .extraText = entry.extraText});
}

// Holds the groups file's lines against the folders' own "Group" files and the backup:
// a line that did not read, or whose id belongs to another folder's directory, is taken
// from the backup when the backup has that folder; what was restored or lost is said once.
class GroupsFileCheck
{
public:
    void run(GroupsFileContents &contents, const QString &backupPath)
    {
        damaged = contents.damaged;
        backupFile = backupPath;
        QList<GroupsFileEntry> good;
        QSet<int> ids;
        QHash<int, int> lines;
        for (const GroupsFileEntry &entry : std::as_const(contents.entries))
            ++lines[entry.id];
        for (GroupsFileEntry entry : std::as_const(contents.entries)) {
            if (ids.contains(entry.id) || !ownsItsDirectory(entry, lines.value(entry.id) > 1)) {
                damaged.append(entry.name);
                continue;
            }
            ids.insert(entry.id);
            good.append(entry);
        }
        contents.entries = good;
        cutShort = !contents.endMark;
        lastIdMended = !contents.lastGroupIdRead;
        if (damaged.isEmpty() && !cutShort && !lastIdMended)
            return;

        // A file cut short still names the folders made since the backup was taken, so
        // its own lines stay; the backup gives back the folders whose lines are gone.
        GroupsFileContents old = backup();
        // A whole file lists every folder but the damaged ones: a folder only the backup
        // names and whose directory is gone was deleted since, and stays deleted.
        if (!cutShort) {
            const QString directory = configDirectory();
            old.entries.removeIf([&directory](const GroupsFileEntry &entry) {
                return !QFileInfo::exists(directory + QStringLiteral("/Groups/%1").arg(entry.id));
            });
        }
        const int before = int(contents.entries.size());
        mergeGroupsFileContents(contents, old);
        for (qsizetype i = before; i < contents.entries.size(); ++i)
            restored.append(contents.entries.at(i).name);
        contents.lastGroupId = qMax(contents.lastGroupId, old.lastGroupId);
        for (const QString &name : std::as_const(damaged)) {
            bool kept = false;
            for (const GroupsFileEntry &entry : std::as_const(contents.entries))
                kept = kept || entry.name == name;
            if (!kept && !lost.contains(name))
                lost.append(name.isEmpty() ? QStringLiteral("?") : name);
        }
        storeLog(QStringLiteral("The groups file was damaged: %1 lines did not read%2; %3 folders "
                                "taken from its backup, %4 lost")
                     .arg(damaged.size())
                     .arg(cutShort ? QStringLiteral(" and it was cut short") : QString())
                     .arg(restored.size())
                     .arg(lost.size()));
    }

    bool mended() const
    {
        return cutShort || lastIdMended || renamed || !damaged.isEmpty() || !restored.isEmpty();
    }

    // One box for the whole file, and only when folders came back or went.
    void report() const
    {
        if (restored.isEmpty() && lost.isEmpty())
            return;
        QString text = QStringLiteral("The groups file was damaged.");
        if (!restored.isEmpty())
            text += QStringLiteral("\nRestored from its backup: ") + restored.join(QStringLiteral(", "));
        if (!lost.isEmpty())
            text += QStringLiteral("\nNot in the backup, and no longer listed: ")
                    + lost.join(QStringLiteral(", "))
                    + QStringLiteral(" (\"Scan for lost groups\" may find them)");
        storeLog(text);
        showMessage(MessageWarning, "%s", text.toUtf8().constData());
    }

private:
    const GroupsFileContents &backup()
    {
        if (!backupRead) {
            backupRead = true;
            QFile file(backupFile);
            if (file.open(QIODevice::ReadOnly))
                backupContents = parseGroupsFile(file.readAll());
        }
        return backupContents;
    }

    // What the directory of the id says about itself; false when it has no Group file.
    static bool groupFileOf(int id, GroupFileDetails *details)
    {
        const QString directory = configDirectory();
        if (directory.isEmpty())
            return false;
        QFile file(directory + QStringLiteral("/Groups/%1/Group").arg(id));
        return file.open(QIODevice::ReadOnly) && parseGroupFile(file.readAll(), details);
    }

    // A flipped bit turns an id into another folder's, or into one with no directory while
    // the backup knows the folder under its own. A folder renamed just before a crash has
    // its new name in its Group file only: that line is taken, under the new name.
    bool ownsItsDirectory(GroupsFileEntry &entry, bool idListedTwice)
    {
        const auto knownElsewhere = [&] {
            GroupFileDetails other;
            for (const GroupsFileEntry &old : backup().entries) {
                if (old.id != entry.id && old.name == entry.name && groupFileOf(old.id, &other)
                    && other.name == entry.name)
                    return true;
            }
            return false;
        };
        GroupFileDetails details;
        if (!groupFileOf(entry.id, &details))
            return !knownElsewhere();
        if (details.name == entry.name)
            return true;
        if (idListedTwice || details.type != entry.type || knownElsewhere())
            return false;
        storeLog(QStringLiteral("Group %1 is named %2 by its own Group file: renamed before the "
                                "groups file was written")
                     .arg(entry.id)
                     .arg(details.name));
        entry.name = details.name;
        renamed = true;
        return true;
    }

    QString backupFile;
    bool backupRead = false;
    GroupsFileContents backupContents;
    QStringList damaged;
    QStringList restored;
    QStringList lost;
    bool cutShort = false;
    bool lastIdMended = false;
    bool renamed = false;
};

bool readingGroupsFile = false;
bool lastReadWhole = false;

// The highest number among the directories in "Groups": a group made now must not take
// the id of a directory whose group the list lost, or it would take that folder's files.
int highestDirectoryId()
{
    const QString directory = configDirectory();
    if (directory.isEmpty())
        return 0;
    int highest = 0;
    const QStringList names = QDir(directory + QStringLiteral("/Groups"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const int id = name.toInt(&ok);
        if (ok)
            highest = qMax(highest, id);
    }
    return highest;
}

// Makes the missing special groups and sorts the list, with readingGroupsFile set.
bool finishGroupsLoad()
{
    readingGroupsFile = true;
    const bool made = ensureSpecialGroups();
    readingGroupsFile = false;
    if (made)
        sortGroupList();
    return made;
}

// Whether the file holds exactly these bytes. Every start took the backup afresh, a write
// and two syncs even when nothing had changed since the last.
bool fileHolds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

} // namespace

bool groupsFileBeingRead()
{
    return readingGroupsFile;
}

bool groupsFileReadWhole()
{
    return lastReadWhole;
}

GroupsFileContents parseGroupsFile(const QByteArray &bytes)
{
    GroupsFileContents contents;
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty())
        return contents;
    contents.lastGroupId = lines.takeFirst().trimmed().toInt(&contents.lastGroupIdRead);
    for (QByteArray &raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw == "end") {
            contents.endMark = true;
            break;
        }
        if (raw.isEmpty())
            continue;
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        GroupsFileEntry entry;
        entry.name = unescapeGroupName(parts.first());
        // A value read wrong would tie the folder to another directory or give it another
        // folder's counts; such a line is left to the backup.
        bool whole = parts.size() >= 6;
        QSet<QChar> seen;
        for (qsizetype i = 1; i < parts.size() && whole; ++i) {
            const QString &part = parts.at(i);
            if (part.isEmpty())
                continue;
            const QChar tag = part.at(0);
            if (seen.contains(tag))
                whole = false;
            seen.insert(tag);
            whole = takeField(entry, tag, part.mid(1)) && whole;
        }
        if (whole && entry.id > 0)
            contents.entries.append(entry);
        else
            contents.damaged.append(entry.name);
    }
    return contents;
}

QByteArray groupsFileLine(const GroupsFileEntry &e)
{
    QByteArray line = escapeGroupName(e.name).toUtf8();
    const auto number = [&line](char tag, qint64 value) {
        line += '\t';
        line += tag;
        line += QByteArray::number(value);
    };
    const auto text = [&line](char tag, const QByteArray &value) {
        line += '\t';
        line += tag;
        line += value;
    };
    number('G', e.id);
    number('T', groupTypeNumber(e.type));
    number('N', e.messageCount);
    number('L', e.lowestNumber);
    number('U', e.unreadCount);
    number('H', e.highestNumber);
    number('A', e.accountId);
    number('E', e.tidyDays);
    number('M', e.flaggedCount);
    number('F', e.flags);
    number('P', e.parentId);
    number('I', e.identityId);
    number('X', e.tidyTargetId);
    text('C', verbatimField(e.columnString));
    text('O', verbatimField(e.sortString));
    text('R', verbatimField(e.grouping));
    number('D', e.deadlineOffset);
    text('S', quotedField(e.arrivalSound));
    text('Z', quotedField(e.signatureName));
    text('t', quotedField(e.extraText));
    line += '\n';
    return line;
}

QByteArray groupsFileBytes(const GroupsFileContents &contents)
{
    QByteArray out = QByteArray::number(contents.lastGroupId) + '\n';
    for (const GroupsFileEntry &entry : contents.entries)
        out += groupsFileLine(entry);
    out += "end\n";
    return out;
}

int mergeGroupsFileContents(GroupsFileContents &contents, const GroupsFileContents &other)
{
    QSet<int> ids;
    for (const GroupsFileEntry &entry : std::as_const(contents.entries))
        ids.insert(entry.id);
    int added = 0;
    for (const GroupsFileEntry &entry : other.entries) {
        if (entry.id <= 0 || ids.contains(entry.id))
            continue;
        ids.insert(entry.id);
        contents.entries.append(entry);
        ++added;
    }
    contents.lastGroupId = qMax(contents.lastGroupId, other.lastGroupId);
    return added;
}

GroupsFileEntry groupsFileEntry(const Group &g)
{
    GroupsFileEntry e;
    e.name = g.rawName;
    e.id = g.id;
    e.type = g.type;
    e.messageCount = g.messageCount;
    e.lowestNumber = g.lowestNumber;
    e.unreadCount = g.unreadCount;
    e.highestNumber = g.highestNumber;
    e.accountId = g.accountId;
    e.tidyDays = g.tidyDays;
    e.flaggedCount = g.flaggedCount;
    e.flags = g.flags;
    e.parentId = g.parentId;
    e.identityId = g.identityId;
    e.tidyTargetId = g.tidyTargetId;
    e.columnString = g.columnString;
    e.sortString = g.sortString;
    e.grouping = g.grouping;
    e.deadlineOffset = g.deadlineOffset;
    e.arrivalSound = g.arrivalSound;
    e.signatureName = g.signatureName;
    e.extraText = g.extraText;
    return e;
}

QString groupsFilePath()
{
    QString path = QStringLiteral("Groups/Index");
    configPath(path, false);
    return path;
}

bool readGroupsFile(bool fromBackup)
{
    const QString mainPath = groupsFilePath();
    const QString backupPath = mainPath + QStringLiteral(".backup");
    const QString path = fromBackup ? backupPath : mainPath;
    lastReadWhole = false;
    QFile file(path);
    if (!file.exists()) {
        if (!fromBackup)
            return readGroupsFile(true);
        groupStore().setLoaded(true);
        groupStore().setLastId(qMax(groupStore().lastId(), highestDirectoryId()));
        return finishGroupsLoad();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read groups file");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    deleteAllGroups();
    groupStore().setLoaded(false);
    groupStore().setDirty(false);

    GroupsFileContents contents = parseGroupsFile(bytes);
    GroupsFileCheck check;
    if (!fromBackup)
        check.run(contents, backupPath);
    groupStore().setLastId(qMax(contents.lastGroupId, highestDirectoryId()));
    for (const GroupsFileEntry &entry : std::as_const(contents.entries))
        groupStore().setLastId(qMax(groupStore().lastId(), entry.id));
    for (const GroupsFileEntry &entry : std::as_const(contents.entries)) {
        if (!findGroupById(entry.id))
            makeGroup(entry);
    }
    check.report();

    // Only a file read whole becomes the backup: one that lost or mended a line, or holds
    // bytes after its end, would replace the copy that still has what it lacks.
    const bool damagedTail = !fromBackup && contents.endMark && !endLineIsLast(bytes);
    if (damagedTail)
        reportBytesAfterEndLine(mainPath);
    else if (!fromBackup && contents.endMark && !check.mended() && !fileHolds(backupPath, bytes)
             && !writeFileSafely(backupPath, bytes))
        showMessage(MessageWarning, "Unable to backup groups file");

    groupStore().setLoaded(true);
    // A mended list goes back to the disk whole at the next save; the backup keeps what it
    // had until a later start reads a whole file.
    groupStore().setDirty(check.mended() || !contents.damaged.isEmpty() || damagedTail);
    lastReadWhole = !fromBackup && contents.endMark && !groupStore().isDirty();
    return finishGroupsLoad();
}

bool writeGroupsFile()
{
    if (!groupStore().isLoaded() || !groupStore().isDirty())
        return true;
    GroupsFileContents contents;
    contents.lastGroupId = groupStore().lastId();
    for (const Group *group : std::as_const(groupStore().groups()))
        contents.entries.append(groupsFileEntry(*group));
    // The IMAP files first: the groups file is the last store file a save writes, and the
    // next start takes a group file written after it as a sign of a kill or of damage.
    for (Group *group : std::as_const(groupStore().groups())) {
        if (group->isImap())
            group->writeImapFile();
    }
    if (!writeFileSafely(groupsFilePath(), groupsFileBytes(contents), privateFileMode)) {
        showMessage(MessageWarning, "Unable to write groups file");
        return false;
    }
    for (Group *group : std::as_const(groupStore().groups()))
        group->unlisted = false;
    groupStore().setDirty(false);
    return true;
}
