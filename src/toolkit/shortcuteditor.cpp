/*
 * Lists a menu bar's commands as rows of a tree, lets the user give them other keys, and hands the
 * result out on OK. The rows' second column is the working copy of the keys. Selecting a row
 * copies it into the two fields below; a key pressed on the tree (through the event filter) or in
 * the key field ends in giveSelectedRowKey, which writes it to the row. accept() reads the column
 * back into key sequences and emits them. The actions themselves are only read here.
 */
#include "toolkit/shortcuteditor.h"

#include "toolkit/hqlineedit_p.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/shortcutfile.h"
#include "toolkit/shortcutlineedit_p.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// A row without an action stays blank, so whoever makes a heading has to set its text afterwards.
void showCommand(QTreeWidgetItem *row, QAction *action)
{
    if (!action)
        return;
    row->setText(0, cleanedMenuText(action->text()));
    // Native text is what capturedKeyText returns too, so the keys of two rows can be compared as
    // plain strings.
    row->setText(1, action->shortcut().toString(QKeySequence::NativeText));
    row->setIcon(0, action->icon());
}

} // namespace

hQShortcutListItem::hQShortcutListItem(QTreeWidget *list, QTreeWidgetItem *after, QAction *action)
    : QTreeWidgetItem(list, after), command(action)
{
    showCommand(this, action);
}

hQShortcutListItem::hQShortcutListItem(QTreeWidgetItem *parent, QTreeWidgetItem *after,
                                       QAction *action)
    : QTreeWidgetItem(parent, after), command(action)
{
    showCommand(this, action);
}

// "Save &As..." followed by a TAB and "Ctrl+S" becomes "Save As": the part from the TAB on goes
// first, then each "&", then each dot, those inside the text included.
QString cleanedMenuText(const QString &text)
{
    QString cleaned = text.section(QLatin1Char('\t'), 0, 0);
    cleaned.remove(QLatin1Char('&'));
    cleaned.remove(QLatin1Char('.'));
    return cleaned;
}

hQShortcutDialog::hQShortcutDialog(QMenuBar *bar, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      menuBar(bar)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Keyboard Shortcuts"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    list = new QTreeWidget(this);
    list->setColumnCount(2);
    list->setHeaderLabels({tr("Menu Option"), tr("Shortcut")});
    list->setColumnWidth(0, 300);
    list->setColumnWidth(1, 100);
    list->header()->setStretchLastSection(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(16, 16));
    list->setMinimumWidth(400);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(list);

    grouping = new QCheckBox(tr("&Group options to reflect menu structure"), this);
    layout->addWidget(grouping);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    nameEdit = new hQLineEdit(true, this);
    auto *keyLabel = new QLabel(tr("&Shortcut:"), this);
    keyEdit = new hQShortcutLineEdit(this);
    // No row is selected yet; slotSelectionChanged enables the field once a named row that takes
    // keys is chosen.
    keyEdit->setEnabled(false);
    keyLabel->setBuddy(keyEdit);
    fieldRow->addWidget(nameEdit, 3);
    fieldRow->addWidget(keyLabel, 0);
    fieldRow->addWidget(keyEdit, 1);
    layout->addLayout(fieldRow);

    layout->addWidget(new hQWindowLine(this));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(6);
    buttonRow->addStretch(1);
    auto *ok = new QPushButton(tr("OK"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    ok->setDefault(true);
    buttonRow->addWidget(ok);
    buttonRow->addWidget(cancel);
    layout->addLayout(buttonRow);

    connect(ok, &QPushButton::clicked, this, &hQShortcutDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &hQShortcutDialog::reject);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &hQShortcutDialog::slotSelectionChanged);
    connect(keyEdit, &QLineEdit::textChanged, this, &hQShortcutDialog::slotShortcutChanged);
    connect(grouping, &QCheckBox::toggled, this, &hQShortcutDialog::slotGroupingToggled);
    // The filter sees key presses before the tree does, which would otherwise use letters for its
    // keyboard search.
    list->installEventFilter(this);

    // The box starts unchecked, so checking it emits toggled() and this does the first fill. It
    // has to come after the connection above, or the list would open empty.
    grouping->setChecked(true);
}

QTreeWidgetItem *hQShortcutDialog::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Judged by the children, not by the action: a row that has rows below it is refused.
bool hQShortcutDialog::takesKeys() const
{
    QTreeWidgetItem *row = selectedRow();
    return row && row->childCount() == 0;
}

// Adds a row per action and descends into submenus. A null parentRow means the flat list and is
// passed on, so entries of every depth land at the top level. For Open, Recent (with A and B) and
// Quit, the grouped tree puts A and B under Recent, while the flat list gets Open, Recent, A, B,
// Quit before it is sorted.
void hQShortcutDialog::fillFromMenu(QTreeWidgetItem *parentRow, const QList<QAction *> &actions)
{
    // The previous sibling, which each new row is placed after to keep the menu's order; null puts
    // the first row at the start.
    QTreeWidgetItem *last = nullptr;
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        QTreeWidgetItem *row;
        if (parentRow) {
            parentRow->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            row = new hQShortcutListItem(parentRow, last, action);
            last = row;
        } else {
            // At the top level the rows of submenus filled meanwhile come first, so each
            // row goes to the end.
            row = new hQShortcutListItem(list, list->topLevelItem(list->topLevelItemCount() - 1),
                                         action);
        }
        if (QMenu *submenu = action->menu())
            fillFromMenu(parentRow ? row : nullptr, submenu->actions());
    }
}

void hQShortcutDialog::slotGroupingToggled(bool grouped)
{
    list->clear();
    // With sorting enabled the tree could move rows as they are inserted, and the menu order would
    // be lost.
    list->setSortingEnabled(false);
    list->setRootIsDecorated(grouped);
    list->header()->setSortIndicatorShown(!grouped);
    // The pointer turns null when the menu bar is destroyed; the list then stays empty.
    if (!menuBar)
        return;
    const QList<QAction *> entries = menuBar->actions();
    // In the flat list the menu bar's own entries get no row; only the contents of their menus are
    // listed.
    if (!grouped) {
        for (QAction *entry : entries)
            if (!entry->isSeparator() && entry->menu())
                fillFromMenu(nullptr, entry->menu()->actions());
        // Sorted once after filling, because the rows arrive in menu order.
        list->sortItems(0, Qt::AscendingOrder);
        return;
    }
    QTreeWidgetItem *lastHeading = nullptr;
    for (QAction *entry : entries) {
        if (entry->isSeparator())
            continue;
        // The null action marks a heading, which accept() leaves out of the result.
        auto *heading = new hQShortcutListItem(list, lastHeading, nullptr);
        heading->setText(0, cleanedMenuText(entry->text()));
        lastHeading = heading;
        if (entry->menu())
            fillFromMenu(heading, entry->menu()->actions());
    }
}

void hQShortcutDialog::slotSelectionChanged()
{
    QTreeWidgetItem *row = selectedRow();
    if (row && row->childCount() == 0) {
        nameEdit->setText(row->text(0));
        // Changing this field's text runs slotShortcutChanged, which writes the same text back to
        // the selected row and moves the focus to the list.
        keyEdit->setText(row->text(1));
    } else {
        nameEdit->clear();
        // This may run slotShortcutChanged as well, but takesKeys() is false here, so no row is
        // written.
        keyEdit->clear();
    }
    keyEdit->setEnabled(!nameEdit->text().isEmpty());
}

// The iterator also visits nested rows, so a key is found under whatever heading it stands.
void hQShortcutDialog::removeKeyFromAllRows(const QString &text)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if ((*it)->text(1) == text)
            (*it)->setText(1, QString());
}

// Keeps a key from standing in two rows. If Open has Ctrl+O and that key is given to Print, Open's
// column is emptied and Print's filled. The removal has to come first, or it would wipe the key
// just given. An empty text takes the key away from the selected row alone.
void hQShortcutDialog::giveSelectedRowKey(const QString &text)
{
    if (!text.isEmpty())
        removeKeyFromAllRows(text);
    if (QTreeWidgetItem *row = selectedRow())
        row->setText(1, text);
}

void hQShortcutDialog::slotShortcutChanged(const QString &text)
{
    if (takesKeys())
        giveSelectedRowKey(text);
    // One combination completes the entry, so the focus goes back to the list, where the arrow
    // keys choose the next row.
    list->setFocus();
}

// Lets a key be assigned straight from the list. Returning false leaves the event to the tree,
// returning true ends it here.
bool hQShortcutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != list || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QDialog::eventFilter(watched, event);
    if (!takesKeys())
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // Arrow keys keep moving through the tree, even with modifiers held, and a bare modifier only
    // begins a combination.
    if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down
        || isBareModifierKey(key))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claims the key from shortcuts so that the press itself reaches this filter.
        event->accept();
        return true;
    }
    const Qt::KeyboardModifiers held =
        keyEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Plain Delete or Backspace leaves the text empty, which erases the row's key. With Control,
    // Shift or Alt held they are keys like others, so Ctrl+Delete is assigned. Other states, such
    // as the keypad's, do not count as held.
    QString text;
    if (!((key == Qt::Key_Delete || key == Qt::Key_Backspace) && held == Qt::NoModifier))
        text = capturedKeyText(key, keyEvent->modifiers());
    giveSelectedRowKey(text);
    return true;
}

void hQShortcutDialog::accept()
{
    QList<QPair<QString, QKeySequence>> shortcuts;
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        // The cast relies on the tree holding nothing but hQShortcutListItem rows. Headings, and
        // rows whose action has been destroyed meanwhile, give a null action and are skipped.
        auto *row = static_cast<hQShortcutListItem *>(*it);
        if (QAction *action = row->action())
            shortcuts.append(qMakePair(action->objectName(), keySequenceFromText(row->text(1))));
    }
    // Passes the address of a local list, so receivers must be connected directly and copy what
    // they want to keep.
    emit shortcutsChanged(&shortcuts);
    QDialog::accept();
}
