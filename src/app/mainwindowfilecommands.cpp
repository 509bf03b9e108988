// The File menu's commands that bring messages in from files and write them out.
#include "app/mainwindow.h"

#include "app/importdialog_p.h"
#include "app/openmessagefile_p.h"
#include "app/panes.h"
#include "message/batchfile.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"

#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

namespace {

// Each remembered for the run from the first use on, not stored.
QString &lastOpenDirectory()
{
    static QString directory = defaultDirectory();
    return directory;
}

QString &lastImportDirectory()
{
    static QString directory = defaultDirectory();
    return directory;
}

} // namespace

void MainWindow::slotFileOpen()
{
    const QString path =
        promptOpenFileName(this, tr("Open"), lastOpenDirectory(),
                           tr("Message Files (*.eml *.nws);;Text Files (*.txt);;All Files (*)"));
    if (path.isEmpty())
        return;
    lastOpenDirectory() = dirName(path);
    openMessageFile(path);
}

void MainWindow::slotImportBatch()
{
    const QStringList paths = promptOpenFileNames(this, tr("Import Messages"),
                                                  lastImportDirectory(), tr("All Files (*)"));
    if (paths.isEmpty())
        return;
    lastImportDirectory() = dirName(paths.first());

    ImportDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Group *target = dialog.targetGroup();
    const bool mailFilters = dialog.applyMailFilters();
    const bool newsFilters = dialog.applyNewsFilters();
    // The import serves the window's events as it goes: this button ends it between two
    // messages, keeping what came in.
    bool stopRequested = false;
    const QPointer<QPushButton> stop = new QPushButton(tr("&Stop Import"), statusBar());
    statusBar()->addPermanentWidget(stop);
    connect(stop, &QPushButton::clicked, stop, [&stopRequested] { stopRequested = true; });
    const auto stopAsked = [&stopRequested] { return stopRequested; };
    for (const QString &path : paths) {
        // The importer has reported why; what came in before stays.
        if (!importBatchFile(path, target, mailFilters, newsFilters, nullptr, stopAsked))
            break;
    }
    delete stop.data();
}

void MainWindow::slotExport()
{
    if (groupList && groupList->hasFocusInside()) {
        groupList->exportSelected();
        return;
    }
    if (!listIsTarget())
        return;
    if (GroupViewer *tab = currentTab())
        tab->exportMessages();
}
