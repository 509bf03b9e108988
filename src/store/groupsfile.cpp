#include "store/groupsfile.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/groupnames.h"
#include "store/storehooks.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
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

void takeField(GroupsFileEntry &entry, QChar tag, const QString &value)
{
    switch (tag.unicode()) {
    case 'A': entry.accountId = value.toInt(); break;
    case 'D': entry.deadlineOffset = value.toInt(); break;
    case 'E': entry.tidyDays = value.toInt(); break;
    case 'F': entry.flags = value.toUInt(); break;
    case 'G': entry.id = value.toInt(); break;
    case 'H': entry.highestNumber = value.toInt(); break;
    case 'I': entry.identityId = value.toInt(); break;
    case 'L': entry.lowestNumber = value.toInt(); break;
    case 'M': entry.flaggedCount = value.toInt(); break;
    case 'N': entry.messageCount = value.toInt(); break;
    case 'P': entry.parentId = value.toInt(); break;
    case 'T': entry.type = value.toInt(); break;
    case 'U': entry.unreadCount = value.toInt(); break;
    case 'X': entry.tidyTargetId = value.toInt(); break;
    case 'C': entry.columnString = value; break;
    case 'O': entry.sortString = value; break;
    case 'R': entry.grouping = value; break;
    case 'S': entry.arrivalSound = unquotedField(value); break;
    case 'Z': entry.signatureName = unquotedField(value); break;
    case 't': entry.extraText = unquotedField(value); break;
    default: break;
    }
}

Group *makeGroup(const GroupsFileEntry &entry)
{
    const StoreHooks &hooks = storeHooks();
    Identity *identity = entry.identityId != 0 && hooks.identityById
                             ? hooks.identityById(entry.identityId)
                             : nullptr;
    return new Group(entry.name, entry.type, entry.id, entry.messageCount, entry.unreadCount,
                     entry.highestNumber, accountFor(entry.accountId), entry.lowestNumber,
                     entry.tidyDays, entry.flaggedCount, entry.flags, entry.parentId, identity,
                     entry.tidyTargetId, entry.columnString, entry.arrivalSound,
                     entry.sortString, entry.signatureName, entry.grouping,
                     entry.deadlineOffset, entry.extraText);
}

bool readingGroupsFile = false;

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

} // namespace

bool groupsFileBeingRead()
{
    return readingGroupsFile;
}

GroupsFileContents parseGroupsFile(const QByteArray &bytes)
{
    GroupsFileContents contents;
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty())
        return contents;
    contents.lastGroupId = lines.takeFirst().trimmed().toInt();
    for (QByteArray &raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw == "end") {
            contents.endMark = true;
            break;
        }
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        if (parts.size() < 6)
            continue;
        GroupsFileEntry entry;
        entry.name = unescapeGroupName(parts.first());
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString &part = parts.at(i);
            if (!part.isEmpty())
                takeField(entry, part.at(0), part.mid(1));
        }
        contents.entries.append(entry);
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
    number('T', e.type);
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
    QFile file(path);
    if (!file.exists()) {
        if (!fromBackup)
            return readGroupsFile(true);
        groupsLoaded = true;
        return finishGroupsLoad();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read groups file");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    deleteAllGroups();
    groupsLoaded = false;
    groupsDirty = false;

    GroupsFileContents contents = parseGroupsFile(bytes);
    bool recovered = false;
    if (!fromBackup && !contents.endMark) {
        // A file cut short still names the groups made since the backup was taken; the
        // backup alone would lose them and hand their ids to the next new groups.
        QFile backup(backupPath);
        const int ownCount = int(contents.entries.size());
        int added = 0;
        if (backup.open(QIODevice::ReadOnly))
            added = mergeGroupsFileContents(contents, parseGroupsFile(backup.readAll()));
        storeLog(QStringLiteral("The groups file was cut short: %1 groups read from it, %2 more "
                                "from its backup")
                     .arg(ownCount)
                     .arg(added));
        recovered = true;
    }
    int dropped = 0;
    lastGroupId = contents.lastGroupId;
    for (const GroupsFileEntry &entry : std::as_const(contents.entries)) {
        // Without its id a line cannot be tied to its directory; a group made from it
        // would take a new id and an empty directory.
        if (entry.id <= 0) {
            ++dropped;
            continue;
        }
        lastGroupId = qMax(lastGroupId, entry.id);
    }
    for (const GroupsFileEntry &entry : std::as_const(contents.entries)) {
        if (entry.id > 0 && !findGroupById(entry.id))
            makeGroup(entry);
    }
    if (dropped != 0)
        storeLog(QStringLiteral("%1 lines of the groups file without a group id were passed over")
                     .arg(dropped));

    if (!fromBackup && contents.endMark
        && !copyFile(mainPath, backupPath, false))
        showMessage(MessageWarning, "Unable to backup groups file");

    groupsLoaded = true;
    // A recovered list goes back to the disk whole at the next save; the backup keeps what
    // it had until then.
    groupsDirty = recovered || dropped != 0;
    return finishGroupsLoad();
}

bool writeGroupsFile()
{
    if (!groupsLoaded || !groupsDirty)
        return true;
    GroupsFileContents contents;
    contents.lastGroupId = lastGroupId;
    for (const Group *group : std::as_const(groupList))
        contents.entries.append(groupsFileEntry(*group));
    if (!writeFileSafely(groupsFilePath(), groupsFileBytes(contents))) {
        showMessage(MessageWarning, "Unable to write groups file");
        return false;
    }
    for (Group *group : std::as_const(groupList)) {
        group->unlisted = false;
        if (group->isImap())
            group->writeImapFile();
    }
    groupsDirty = false;
    return true;
}
