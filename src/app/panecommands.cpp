// What the folder tree and a message list do for the main window's Export and Repair
// commands when no subclass does it otherwise.
#include "app/panes.h"

#include "app/exportdialog.h"
#include "store/batchexport.h"
#include "store/group.h"
#include "store/grouprepair.h"
#include "store/grouptypes.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QStringList>

namespace {

// Program-wide for the run: every export starts where the last one went.
QString &lastExportDirectory()
{
    static QString directory;
    static bool known = false;
    if (!known) {
        directory = defaultDirectory();
        known = true;
    }
    return directory;
}

QList<Group *> exportableGroups(const QList<Group *> &selected)
{
    QList<Group *> groups;
    for (Group *group : selected) {
        if (group && !group->hasFlag(GroupFlag::NewSubscription))
            groups.append(group);
    }
    return groups;
}

} // namespace

void GroupList::exportSelected()
{
    QList<Group *> selected;
    selectedGroups(selected);
    const QList<Group *> groups = exportableGroups(selected);
    if (groups.isEmpty())
        return;

    // A group's name may hold "/" or "..": the start name is made safe like every other.
    const QString name = groups.size() == 1 ? safeFileName(groups.first()->name(true, false))
                                            : tr("messages");
    const QString path = askSaveFileName(lastExportDirectory() + QLatin1Char('/') + name,
                                         tr("Text Files (*.txt);;All Files (*)"), this,
                                         tr("Export Groups"));
    if (path.isEmpty())
        return;
    lastExportDirectory() = dirName(path);

    const int form = ExportDialog::getFormat(this);
    if (form == BatchExport::Nothing)
        return;
    exportGroups(groups, path, form);
}

void GroupList::repairSelected(bool undelete)
{
    QList<Group *> selected;
    selectedGroups(selected);
    bool repaired = false;
    QStringList failed;
    for (Group *group : std::as_const(selected)) {
        if (!group || group->hasFlag(GroupFlag::NewSubscription))
            continue;
        // A local rebuild of an IMAP group would only find the cached copies; the server
        // holds the truth, so the housekeeping repair fetches it again.
        if (group->isImap()) {
            group->setFlag(GroupFlag::NeedsRepair, true);
            continue;
        }
        if (group->repair(true, undelete))
            repaired = true;
        else
            failed.append(group->name(true, true));
    }
    // A quiet repair that fails says nothing itself; reporting the batch as completed
    // would hide a group left half rebuilt.
    if (!failed.isEmpty()) {
        showMessageTo(this, MessageWarning, "%s",
                      tr("The repair could not finish these groups: %1")
                          .arg(failed.join(QStringLiteral(", ")))
                          .toUtf8()
                          .constData());
    } else if (repaired) {
        showMessageTo(this, MessageInformation, "%s",
                      tr("Repair of selected groups completed").toUtf8().constData());
    }
    repairDamagedGroups();
}

void GroupList::createFolder() {}
void GroupList::renameSelected() {}
void GroupList::deleteSelected() {}

void GroupViewer::exportMessages() {}
