/*
 * Collects Message-IDs from the groups' Overview files and keeps those whose index record is live.
 * Each Overview line supplies the Message-ID and number, and the index decides whether that
 * message still counts. The collected copies either go into the Message-ID table or are handed
 * back as a list. Rebuilding restarts the table's log before the first add and stops at the first
 * copy the table refuses.
 */
#include "store/idrebuild.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/overview.h"
#include "store/overviewfile.h"

#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QFile>

bool groupLiveMessageIds(Group *group, QList<MessageIdGroups::NamedCopy> &copies)
{
    // The group may hold this file open for appending, so that handle is closed before the file is
    // read by its path.
    group->closeOverviewFile();
    QFile file(group->filePath(QStringLiteral("Overview")));
    if (!file.exists() || file.size() == 0)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to open overview file for group '%s'",
                    group->name(true, false).toUtf8().constData());
        return false;
    }
    const QStringList lines = splitOverviewText(file.readAll());
    file.close();
    for (const QString &line : lines) {
        QString number, subject, from, messageId, references, to, newsgroups;
        parseOverviewLine(line, &number, &subject, &from, &messageId, &references, &to,
                          &newsgroups, true);
        // Text that is no number converts to 0, so such a line is skipped without asking the
        // index.
        const int n = number.toInt();
        const IndexRecord *record = n > 0 ? indexRecord(group, n, true) : nullptr;
        if (!record || record->has(IndexFlag::Deleted))
            continue;
        copies.append(MessageIdGroups::NamedCopy{messageId, group->id, n});
    }
    return true;
}

bool addGroupMessageIds(Group *group)
{
    QList<MessageIdGroups::NamedCopy> copies;
    // An Overview file that cannot be read has been reported; the group is passed over.
    if (!groupLiveMessageIds(group, copies))
        return true;
    // A refusal by the table ends the loop at once; the copies before it have already been added.
    for (const MessageIdGroups::NamedCopy &copy : std::as_const(copies)) {
        if (!messageIdTable().addMessageId(copy.messageId, copy.groupId, copy.number, true))
            return false;
    }
    return true;
}

bool allLiveMessageIds(QList<MessageIdGroups::NamedCopy> &copies)
{
    const GroupPtrList groups = groupStore().groups();
    // The result can be ignored because a group that fails does so before its first append, so the
    // list never holds part of a group.
    for (Group *group : groups)
        groupLiveMessageIds(group, copies);
    return true;
}

bool rebuildIdDatabase()
{
    WaitCursor busy;
    if (!messageIdTable().restartIdLog())
        return false;
    const GroupPtrList groups = groupStore().groups();
    for (Group *group : groups) {
        if (!addGroupMessageIds(group))
            return false;
    }
    return true;
}
