// Group directories the groups file no longer names, after a crash or a damaged file.
#include "store/lostgroups.h"

#include "store/group.h"
#include "store/groupfile_p.h"
#include "store/grouplist.h"
#include "store/storeports.h"

#include "toolkit/msgbox.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString lostGroupsText(const char *text)
{
    return QCoreApplication::translate("LostGroups", text);
}

} // namespace

QList<int> unownedGroupDirectoryIds(const QString &groupsDirectory)
{
    // toInt alone would also take a name such as "+5", whose id 5 means a different directory. A
    // long run of digits passes the pattern but overflows int, which ok catches.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QList<int> ids;
    const QStringList names = QDir(groupsDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const int id = name.toInt(&ok);
        // Id 0 would make the constructor hand out a new id and leave the directory behind.
        if (!digits.match(name).hasMatch() || !ok || id <= 0 || findGroupById(id))
            continue;
        ids.append(id);
    }
    // The listing comes sorted as text, with "10" ahead of "9", while callers are promised numeric
    // order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

Group *addLostGroup(int id, const QString &name, GroupType type, Account *account)
{
    return new Group(name, type, {.id = id, .account = account});
}

QString groupFilePathById(int id)
{
    QString path = QStringLiteral("Groups/%1/Group").arg(id);
    // The result is ignored, so a path comes back even when configPath reports failure; the caller
    // finds out on opening the file.
    configPath(path, false);
    return path;
}

bool deleteGroupDirectory(int id)
{
    QString path = QStringLiteral("Groups/%1").arg(id);
    if (!configPath(path, true))
        return false;
    return clearDirectory(path, false);
}

// The ids are collected before the loop, so adding or deleting groups in it cannot disturb the
// listing. False means the Groups directory could not be resolved; skipping every group still
// gives true.
bool scanForLostGroups()
{
    QString groupsDirectory = QStringLiteral("Groups");
    if (!configPath(groupsDirectory, true))
        return false;

    const QList<int> ids = unownedGroupDirectoryIds(groupsDirectory);
    for (const int id : ids) {
        // These values stand when the Group file is missing or does not parse, so even a damaged
        // directory is offered, as an untitled folder without an account.
        QString name = lostGroupsText("Untitled");
        GroupType type = GroupType::Folder;
        Account *account = nullptr;
        QFile file(groupFilePathById(id));
        GroupFileDetails details;
        if (file.open(QIODevice::ReadOnly) && parseGroupFile(file.readAll(), &details)) {
            name = details.name;
            type = details.type == GroupType::None ? GroupType::Folder : details.type;
            account = accountFor(details.accountId);
        }
        // Closed before the question because Delete removes this file, which Windows refuses while
        // it is open.
        file.close();

        const QString question =
            lostGroupsText("%1 has found the group '%2'\nDo you wish to add this group, skip it, or delete it completely?")
                .arg(appName(), name);
        switch (MsgBox::choose(nullptr, question, lostGroupsText("&Add"), lostGroupsText("&Skip"), lostGroupsText("&Delete"),
                               QString(), nullptr, 1)) {
        case 1:
            addLostGroup(id, name, type, account);
            break;
        case 3:
            deleteGroupDirectory(id);
            break;
        // Skip, the second button, lands here: the directory stays and the next scan offers it
        // again.
        default:
            break;
        }
    }
    if (ids.isEmpty())
        showMessage(MessageInformation, "There are no lost groups in the database");
    return true;
}
