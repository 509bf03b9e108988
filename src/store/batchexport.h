#pragma once

#include <QList>
#include <QString>

class Group;

// The forms of a batch file, as the export dialog gives them.
namespace BatchExport {
enum : int {
    Nothing = 0,
    Mbox = 1,
    Rmail = 2,
    Rnews = 3,
    CtrlA = 4,
};
}

// Writes the listed messages of group (an empty list: every record of its index that is not
// Removed, in index order) to the batch file at path, truncating it unless append is set.
// count is carried across calls so that a multi-group export counts its progress on; a
// message that cannot be read is passed over but counted. False when there is no index or
// the file cannot be written (the file then stays as it was).
bool exportMessages(Group *group, const QString &path, bool append, int &count, int form,
                    const QList<int> &numbers);
bool exportGroup(Group *group, const QString &path, bool append, int &count, int form);

// The folder tree's export: each group in turn into one file, the first truncating it,
// leaving out groups that are only newly subscribed. The progress total is the sum of the
// exported groups' message counts.
bool exportGroups(const QList<Group *> &groups, const QString &path, int form);
