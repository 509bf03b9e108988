/*
 * Drives the key list window over the PGP driver. The constructor builds the list and its buttons,
 * wires them to the slots and fills the list; each slot then works on the selected row or a chosen
 * file and calls the driver. Import and removal reload the whole list afterwards, export leaves it
 * alone. One shared guarded pointer holds the window, so showing it again reuses the same list and
 * remembered directories.
 */
#include "message/keyringwindow.h"

#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/images.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/pathhelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPointer<PGPManager> &openManager()
{
    // A QPointer turns null by itself when the window is destroyed, for instance along with its
    // parent, so the next showPGPManager makes a new one instead of using a dangling pointer.
    static QPointer<PGPManager> manager;
    return manager;
}

const char keyFileFilter[] = "Text Files (*.txt);;All Files (*)";

} // namespace

// The row keeps its own copy of the key, so it stays valid after the driver's list is gone.
PGPListViewItem::PGPListViewItem(QTreeWidget *view, const PGPKey &pgpKey)
    : OrvaneListViewItem(view, pgpKey.userId), key(pgpKey)
{
    setIcon(0, QIcon(*getPixmap(QStringLiteral("iconkey"), QSize(18, 18))));
}

PGPManager::PGPManager(QWidget *parent) : QDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    list = new OrvaneListView(this);
    list->setHeaderLabels({tr("Key")});
    list->setColumnWidth(0, 350);
    list->header()->setSortIndicatorShown(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumWidth(350);
    row->addWidget(list);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    row->addLayout(column);
    importButton = new QPushButton(tr("&Import"), this);
    exportButton = new QPushButton(tr("&Export"), this);
    removeButton = new QPushButton(tr("&Remove"), this);
    column->addWidget(importButton);
    column->addWidget(exportButton);
    column->addWidget(removeButton);
    column->addStretch();

    layout->addWidget(new hQWindowLine(this));

    addCloseButtonRow(this, layout);

    connect(importButton, &QPushButton::clicked, this, &PGPManager::slotImportKey);
    connect(exportButton, &QPushButton::clicked, this, &PGPManager::slotExportKey);
    connect(removeButton, &QPushButton::clicked, this, &PGPManager::slotRemoveKey);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &PGPManager::slotEditKey);

    setWindowTitle(tr("Keyring"));
    fillKeyList();
}

PGPManager::~PGPManager()
{
    // Cleared here already, so that pgpManager() no longer hands out a half-destroyed window; the
    // comparison leaves the pointer alone when a different instance goes away.
    if (openManager() == this)
        openManager() = nullptr;
}

PGP *PGPManager::driver() const
{
    // Asked for anew at each use and not stored: the current driver if there is one, else what
    // createPGP() returns.
    return pgp() ? pgp() : createPGP();
}

void PGPManager::fillKeyList()
{
    // Clearing deletes the rows, so item pointers and the selection do not outlive this call.
    list->clear();
    for (const PGPKey &key : driver()->listKeys())
        new PGPListViewItem(list, key);
}

void PGPManager::slotImportKey()
{
    if (importDirectory.isEmpty())
        importDirectory = defaultDirectory();
    const QString file = promptOpenFileName(this, tr("Import Keys From File"), importDirectory,
                                            tr(keyFileFilter));
    if (file.isEmpty())
        return;
    importDirectory = dirName(file);
    driver()->importKeys(file);
    fillKeyList();
}

void PGPManager::slotExportKey()
{
    QStringList fingerprints;
    // The cast relies on fillKeyList adding nothing but PGPListViewItem rows.
    for (QTreeWidgetItem *item : list->selectedItems())
        fingerprints << static_cast<PGPListViewItem *>(item)->fingerprint();
    if (fingerprints.isEmpty())
        return;
    if (exportDirectory.isEmpty())
        exportDirectory = defaultDirectory();
    const QString file = askSaveFileName(exportDirectory, tr(keyFileFilter), this,
                                         tr("Export Keys To File"));
    if (file.isEmpty())
        return;
    exportDirectory = dirName(file);
    driver()->exportKeys(fingerprints, file);
}

void PGPManager::slotRemoveKey()
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    auto *row = static_cast<PGPListViewItem *>(selected.first());
    // Both texts are copied out of the row before the question opens, so the removal does not
    // depend on the row still existing.
    const QString userId = row->text(0);
    const QString fingerprint = row->fingerprint();

    if (!isConfirmationSilenced(SilencedConfirmation::DeletePublicKey)) {
        bool ticked = false;
        const bool confirmed = MsgBox::confirmWithCheck(
            this, tr("Please confirm that you wish to remove\nthe key '") + userId + tr("'."),
            tr("&Remove"), tr("&Don't Remove"), tr("Don't ask me this again"), &ticked, 2);
        // The bit is ORed into the stored value, so confirmations silenced earlier stay silenced.
        if (ticked)
            Config::setInt(ConfigKey::DisabledConfirmations,
                           Config::getInt(ConfigKey::DisabledConfirmations)
                               | confirmationBit(SilencedConfirmation::DeletePublicKey));
        if (!confirmed)
            return;
    }
    driver()->deleteKey(fingerprint);
    fillKeyList();
}

void PGPManager::slotEditKey() {}

void showPGPManager(QWidget *parent)
{
    // The parent counts only when the window is made; later calls raise the existing one without
    // reloading its keys.
    if (!openManager())
        openManager() = new PGPManager(parent);
    openManager()->show();
    openManager()->raise();
}

PGPManager *pgpManager()
{
    return openManager();
}
