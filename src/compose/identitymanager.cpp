/*
 * Shows the identities as rows of a list and lets the user add, edit and remove them. The
 * constructor fills the list once; after that the shared notifier's signals add and drop rows, so
 * the slots change identities and leave the rows alone. Buttons, double clicks and the context
 * menu end in the same slots, which work on the selected rows. A file-level pointer keeps
 * showIdentityManager to one window.
 */
#include "compose/identitymanager_p.h"

#include "accounts/disableconfirmation.h"
#include "compose/identity.h"
#include "compose/identityeditor_p.h"
#include "compose/identitylookups.h"
#include "compose/identitynotifier.h"
#include "compose/identitywizard.h"
#include "compose/managerframe_p.h"
#include "filters/filter.h"

#include "toolkit/images.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include <memory>

namespace {

// Set by showIdentityManager and cleared by the destructor, so it does not dangle once the window
// has been closed and freed.
IdentityManager *openIdentitiesWindow = nullptr;

} // namespace

IdentityManagerListItem::IdentityManagerListItem(OrvaneListView *view, Identity *identity)
    : OrvaneListViewItem(view), shown(identity)
{
    if (QPixmap *picture = getPixmap(QStringLiteral("identity"), QSize(18, 18)))
        setIcon(0, QIcon(*picture));
}

QVariant IdentityManagerListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole && shown) {
        if (column == 0)
            return shown->name;
        if (column == 1)
            return shown->email;
        return QString();
    }
    return OrvaneListViewItem::data(column, role);
}

IdentityManager::IdentityManager(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    // Closing the window deletes it, and the next showIdentityManager call builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Identities"));

    // The buttons come back by position, so the label order here and the indexes 0, 1 and 2 below
    // must change together.
    const ManagerFrame frame =
        buildManagerFrame(this, {tr("&Add"), tr("&Remove"), tr("&Properties")},
                          {tr("Name"), tr("E-mail address")}, {150, 200});
    list = frame.list;
    QPushButton *add = frame.buttons.at(0);
    remove = frame.buttons.at(1);
    properties = frame.buttons.at(2);

    std::unique_ptr<IdentityIterator> walk(identityIterator());
    while (Identity *identity = walk->next())
        addItem(identity);

    connect(add, &QPushButton::clicked, this, &IdentityManager::slotAddIdentity);
    connect(remove, &QPushButton::clicked, this, &IdentityManager::slotRemoveIdentity);
    connect(properties, &QPushButton::clicked, this, &IdentityManager::slotEditIdentity);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &IdentityManager::slotEditIdentity);
    connect(list, &OrvaneListView::contextMenuRequested, this,
            [this](QTreeWidgetItem *item) { slotShowMenu(item); });
    connect(list, &QTreeWidget::itemSelectionChanged, this, &IdentityManager::slotSelectionChanged);
    // From here on rows follow the notifier. The connections end with this window, since it is
    // their receiver.
    connect(&identityNotifier(), &IdentityNotifier::added, this, &IdentityManager::addItem);
    connect(&identityNotifier(), &IdentityNotifier::removed, this, &IdentityManager::dropItem);

    // No selection signal has arrived yet, so this call sets the buttons for the starting state.
    slotSelectionChanged();
}

IdentityManager::~IdentityManager()
{
    // A window made directly, not through showIdentityManager, must not clear the pointer to
    // another one.
    if (openIdentitiesWindow == this)
        openIdentitiesWindow = nullptr;
}

IdentityManager *IdentityManager::openWindow()
{
    return openIdentitiesWindow;
}

void IdentityManager::addItem(Identity *identity)
{
    new IdentityManagerListItem(list, identity);
}

IdentityManagerListItem *IdentityManager::findItem(Identity *identity) const
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *row = static_cast<IdentityManagerListItem *>(list->topLevelItem(i));
        if (row->identity() == identity)
            return row;
    }
    return nullptr;
}

void IdentityManager::dropItem(Identity *identity)
{
    // Deleting a tree item takes it out of its list. An identity without a row gives null, for
    // which delete does nothing.
    delete findItem(identity);
}

void IdentityManager::slotSelectionChanged()
{
    // Several identities can be removed in one go, but Properties needs exactly one.
    const int selected = list->selectedCount();
    remove->setEnabled(selected >= 1);
    properties->setEnabled(selected == 1);
}

void IdentityManager::slotAddIdentity()
{
    IdentityWizard::createIdentity(this);
}

void IdentityManager::slotEditIdentity()
{
    // Opens an editor for each selected row, whatever the button's own limit, because a double
    // click or the menu also leads here.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *row = static_cast<IdentityManagerListItem *>(list->topLevelItem(i));
        if (row->isSelected() && row->identity())
            (new IdentityEditor(this, row->identity()))->show();
    }
}

void IdentityManager::slotShowMenu(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The two slots act on the selection, so it is cut down to the clicked row before either can
    // run.
    list->clearSelection();
    item->setSelected(true);
    const bool hasIdentity = static_cast<IdentityManagerListItem *>(item)->identity() != nullptr;
    QMenu menu(this);
    QAction *removeAction = menu.addAction(tr("&Remove"));
    QAction *editAction = menu.addAction(tr("&Properties"));
    removeAction->setEnabled(hasIdentity);
    editAction->setEnabled(hasIdentity);
    QAction *chosen = execPopupMenu(&menu, QCursor::pos());
    if (chosen == editAction)
        slotEditIdentity();
    else if (chosen == removeAction)
        slotRemoveIdentity();
}

void IdentityManager::slotRemoveIdentity()
{
    bool silenced = isConfirmationSilenced(SilencedConfirmation::DeleteIdentity);
    // The selected identities in row order; rows go as their identities are deleted.
    QList<Identity *> chosen;
    // The pointers are gathered first because each deletion removes a row and shifts the indexes
    // of those after it.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *row = static_cast<IdentityManagerListItem *>(list->topLevelItem(i));
        if (row->isSelected() && row->identity())
            chosen.append(row->identity());
    }
    for (Identity *identity : std::as_const(chosen)) {
        // The confirmation box lets other events run, so an identity may be gone when its turn
        // comes. Only the pointer is compared before this is known.
        if (!identities().list.contains(identity))
            continue;
        // A filter's reference ends the whole run, not just this identity's turn. With A, B and C
        // selected and B referred to, A may already be deleted while B and C stay.
        const Filter *referring = findFilterForIdentityId(identity->id());
        const QString filter = referring ? referring->name() : QString();
        if (!filter.isEmpty()) {
            showMessage(MessageInformation,
                        "Identity '%s' is referenced by filter '%s' and cannot be deleted",
                        identity->name.toLocal8Bit().constData(),
                        filter.toLocal8Bit().constData());
            return;
        }
        if (!silenced) {
            bool ticked = false;
            const int answer = MsgBox::choose(
                this, tr("Please confirm that you wish to remove the identity '%1'.").arg(identity->name),
                tr("&Remove"), tr("&All Selected"), tr("&Don't Remove"),
                tr("Don't ask me this again"), &ticked, 3);
            if (ticked) {
                disableConfirmation(SilencedConfirmation::DeleteIdentity);
                silenced = true;
            }
            // Answer 1 removes this identity and asks again for the next; answer 2 removes this
            // one and the rest without asking. Other answers skip this one.
            if (answer == 2)
                silenced = true;
            else if (answer != 1)
                continue;
        }
        // The destructor announces the removal through the notifier, and dropItem then deletes the
        // row.
        delete identity;
    }
}

void showIdentityManager(QWidget *parent)
{
    // While a window is open it is reused and the parent passed in is ignored.
    if (!openIdentitiesWindow)
        openIdentitiesWindow = new IdentityManager(parent);
    openIdentitiesWindow->show();
    openIdentitiesWindow->raise();
}
