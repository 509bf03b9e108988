/*
 * Edits which actions each toolbar holds and in what order. Every toolbar's layout is kept as text
 * in layoutMap; the chosen one is unpacked into rows of the right-hand list by slotSelectToolbar
 * and packed again by selectedLayoutText when another is chosen or OK is pressed. Row order rests
 * on a number in each row: the slots append rows or swap numbers, then sort. Changes stay in this
 * dialog's map until accept() emits it.
 */
#include "toolkit/toolbardialog.h"

#include "toolkit/hqaction.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/toolbarlayout.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int itemMargin = 1;

// Separator rows show a line at half their height.
class SeparatorRowDelegate : public QStyledItemDelegate
{
public:
    SeparatorRowDelegate(QTreeWidget *list) : QStyledItemDelegate(list), list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The ordinary row, with its selection background, is drawn first so that the line lies on
        // top of it.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(Qt::UserRole).toBool()) {
            const int y = option.rect.top() + option.rect.height() / 2;
            painter->save();
            painter->setPen(option.palette.color(QPalette::Text));
            // For a row starting at 0 in a column 200 wide, the line runs from 2 to 196.
            painter->drawLine(option.rect.left() + 2 * itemMargin, y,
                              option.rect.left() + list->columnWidth(index.column()) - 4 * itemMargin, y);
            painter->restore();
        }
    }

private:
    QTreeWidget *list;
};

QTreeWidget *makeActionList(const QString &heading, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setColumnCount(1);
    list->setHeaderLabels({heading});
    list->setColumnWidth(0, 200);
    list->header()->setSortIndicatorShown(true);
    list->header()->setStretchLastSection(true);
    list->setAllColumnsShowFocus(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumWidth(200);
    // Both lists get this delegate, but only rows with the UserRole flag set are given a line.
    list->setItemDelegate(new SeparatorRowDelegate(list));
    return list;
}

// Removes only three dots in a row, so a single dot inside a name stays: "Save &As..." becomes
// "Save As".
QString toolbarActionText(const QString &text)
{
    QString shown = text;
    shown.remove(QLatin1Char('&'));
    shown.remove(QStringLiteral("..."));
    return shown;
}

} // namespace

// Makes an action's row, or a separator when the action is null; a separator's code is forced to 0
// whatever was passed.
hQToolBarActionListItem::hQToolBarActionListItem(QTreeWidget *list, int order, hQAction *action,
                                                 char code)
    : QTreeWidgetItem(list), orderNumber(order), entryAction(action), entryCode(action ? code : 0)
{
    if (action) {
        setText(0, toolbarActionText(action->text()));
        setIcon(0, action->icon());
    } else {
        // The flag SeparatorRowDelegate looks for when painting.
        setData(0, Qt::UserRole, true);
    }
}

// Order number 0 marks a row sorted by its text in the user's locale, as in the available list;
// other rows sort by their number. Only this row's number is tested, so the two kinds must not be
// mixed in one list, and each row must be an hQToolBarActionListItem for the cast.
bool hQToolBarActionListItem::operator<(const QTreeWidgetItem &other) const
{
    if (orderNumber != 0)
        return orderNumber < static_cast<const hQToolBarActionListItem &>(other).orderNumber;
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).localeAwareCompare(other.text(column)) < 0;
}

hQToolBarDialog::hQToolBarDialog(const QMap<QString, QString> &layouts, const QString &currentToolbar,
                                 const QList<QPair<hQAction *, char>> &actions, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      layoutMap(layouts), customActions(actions)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Customize Toolbars"));

    auto *layout = new QVBoxLayout(this);

    auto *toolbarRow = new QHBoxLayout;
    auto *toolbarLabel = new QLabel(tr("&Toolbar:"), this);
    toolbars = new QComboBox(this);
    toolbars->addItems(layoutMap.keys());
    toolbarLabel->setBuddy(toolbars);
    toolbarRow->addWidget(toolbarLabel);
    toolbarRow->addWidget(toolbars, 1);
    layout->addLayout(toolbarRow);

    layout->addWidget(new hQWindowLine(this));

    auto *listRow = new QHBoxLayout;
    available = makeActionList(tr("Available Actions"), this);
    selected = makeActionList(tr("Selected Actions"), this);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->setSpacing(6);
    addActionButton = new QPushButton(tr("&Add ->"), this);
    auto *separatorButton = new QPushButton(tr("Add &Separator ->"), this);
    removeActionButton = new QPushButton(tr("&Remove"), this);
    upButton = new QPushButton(tr("Move &Up"), this);
    downButton = new QPushButton(tr("Move &Down"), this);
    buttonColumn->addStretch(4);
    buttonColumn->addWidget(addActionButton);
    buttonColumn->addWidget(separatorButton);
    buttonColumn->addWidget(removeActionButton);
    buttonColumn->addStretch(1);
    buttonColumn->addWidget(upButton);
    buttonColumn->addWidget(downButton);
    buttonColumn->addStretch(4);
    listRow->addWidget(available);
    listRow->addLayout(buttonColumn);
    listRow->addWidget(selected);
    layout->addLayout(listRow);

    layout->addWidget(new hQWindowLine(this));

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    layout->addWidget(buttons);

    // Pairs without an action get no row. The others take order 0, which makes the sort below
    // alphabetical.
    for (const auto &pair : customActions) {
        if (!pair.first)
            continue;
        new hQToolBarActionListItem(available, 0, pair.first, pair.second);
    }
    available->sortItems(0, Qt::AscendingOrder);

    connect(buttons, &QDialogButtonBox::rejected, this, &hQToolBarDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &hQToolBarDialog::accept);
    // textActivated is emitted for the user's choice only, not for setCurrentText, so the
    // constructor has to call the slot itself at its end.
    connect(toolbars, &QComboBox::textActivated, this, &hQToolBarDialog::slotSelectToolbar);
    connect(available, &QTreeWidget::itemSelectionChanged, this, &hQToolBarDialog::slotSelectionChanged);
    connect(selected, &QTreeWidget::itemSelectionChanged, this, &hQToolBarDialog::slotSelectionChanged);
    connect(addActionButton, &QPushButton::clicked, this, &hQToolBarDialog::slotAdd);
    connect(separatorButton, &QPushButton::clicked, this, &hQToolBarDialog::slotAddSeparator);
    connect(removeActionButton, &QPushButton::clicked, this, &hQToolBarDialog::slotRemove);
    connect(upButton, &QPushButton::clicked, this, &hQToolBarDialog::slotMoveUp);
    connect(downButton, &QPushButton::clicked, this, &hQToolBarDialog::slotMoveDown);

    toolbars->setCurrentText(currentToolbar);
    // Fills the right-hand list and sets the buttons' state, so both lists and all buttons must
    // exist by now.
    slotSelectToolbar(currentToolbar);
}

// Reads the rows from top to bottom, so they have to be sorted before this is called.
QString hQToolBarDialog::selectedLayoutText() const
{
    QList<ToolbarLayoutEntry> entries;
    for (int i = 0; i < selected->topLevelItemCount(); ++i) {
        auto *row = static_cast<hQToolBarActionListItem *>(selected->topLevelItem(i));
        entries.append({row->isSeparator(), row->code()});
    }
    return toolbarLayoutText(entries);
}

void hQToolBarDialog::slotSelectToolbar(const QString &title)
{
    // The rows still belong to the previous toolbar and must be stored before they are cleared
    // below. On the first call editedTitle is empty and there is nothing to store.
    if (title != editedTitle && !editedTitle.isEmpty())
        layoutMap.insert(editedTitle, selectedLayoutText());
    editedTitle = title;
    const QString text = layoutMap.value(title);
    // A title the map does not know starts with an empty layout and is in the map from then on.
    if (!layoutMap.contains(title))
        layoutMap.insert(title, QString());
    selected->clear();
    // Numbers need to be unique only within the toolbar shown, so each one starts afresh.
    orderCounter = 0;
    for (const ToolbarLayoutEntry &entry : parseToolbarLayout(text, toolbarCodes(customActions))) {
        if (entry.separator) {
            appendEntry(nullptr, 0);
            continue;
        }
        // The layout holds only codes; the first action with a matching code is taken, and a code
        // without a match adds no row.
        for (const auto &pair : customActions) {
            if (pair.second == entry.code) {
                appendEntry(pair.first, pair.second);
                break;
            }
        }
    }
    sortSelected();
    slotSelectionChanged();
}

// The counter is raised before use, so the first row gets 1. It must never be 0, which operator<
// takes as the sign to sort by text.
void hQToolBarDialog::appendEntry(hQAction *action, char code)
{
    new hQToolBarActionListItem(selected, ++orderCounter, action, code);
}

void hQToolBarDialog::sortSelected()
{
    selected->sortItems(0, Qt::AscendingOrder);
    // Keeps sorting a single step: a row appended later stays at the end until the next call,
    // which slotAdd and slotAddSeparator rely on.
    selected->setSortingEnabled(false);
}

hQToolBarActionListItem *hQToolBarDialog::selectedEntry() const
{
    const QList<QTreeWidgetItem *> rows = selected->selectedItems();
    return rows.isEmpty() ? nullptr : static_cast<hQToolBarActionListItem *>(rows.first());
}

// The move buttons stay enabled on the first and last row too; moveSelected ignores a step beyond
// either end.
void hQToolBarDialog::slotSelectionChanged()
{
    addActionButton->setEnabled(!available->selectedItems().isEmpty());
    const int chosen = int(selected->selectedItems().size());
    removeActionButton->setEnabled(chosen > 0);
    upButton->setEnabled(chosen == 1);
    downButton->setEnabled(chosen == 1);
}

void hQToolBarDialog::slotAdd()
{
    const QList<QTreeWidgetItem *> rows = available->selectedItems();
    if (rows.isEmpty())
        return;
    auto *source = static_cast<hQToolBarActionListItem *>(rows.first());
    // The row in the available list stays, so the same action can be added again.
    appendEntry(source->action(), source->code());
    // The new row is fetched before sorting, while it is certain to be the last one.
    QTreeWidgetItem *added = selected->topLevelItem(selected->topLevelItemCount() - 1);
    sortSelected();
    selected->scrollToItem(added);
}

void hQToolBarDialog::slotAddSeparator()
{
    appendEntry(nullptr, 0);
    QTreeWidgetItem *added = selected->topLevelItem(selected->topLevelItemCount() - 1);
    sortSelected();
    selected->scrollToItem(added);
}

void hQToolBarDialog::slotRemove()
{
    // Deleting the item also takes it out of the tree, and with no row selected this deletes null,
    // which does nothing. The gap left in the numbers is harmless, since only their order matters.
    delete selectedEntry();
    slotSelectionChanged();
}

// Moves the selected row by swapping order numbers with its neighbour. With numbers 1, 3, 4 and
// the middle row selected, a step of -1 gives it 1 and its neighbour 3; the sort then puts it
// first.
void hQToolBarDialog::moveSelected(int step)
{
    hQToolBarActionListItem *row = selectedEntry();
    if (!row)
        return;
    const int index = selected->indexOfTopLevelItem(row);
    const int neighbourIndex = index + step;
    if (neighbourIndex < 0 || neighbourIndex >= selected->topLevelItemCount())
        return;
    auto *neighbour = static_cast<hQToolBarActionListItem *>(selected->topLevelItem(neighbourIndex));
    const int order = row->order();
    row->setOrder(neighbour->order());
    neighbour->setOrder(order);
    sortSelected();
    selected->scrollToItem(row);
}

void hQToolBarDialog::slotMoveUp()
{
    moveSelected(-1);
}

void hQToolBarDialog::slotMoveDown()
{
    moveSelected(1);
}

void hQToolBarDialog::accept()
{
    // The toolbar on show has its latest changes only in the rows; the others were stored when the
    // user switched away from them.
    if (!editedTitle.isEmpty())
        layoutMap.insert(editedTitle, selectedLayoutText());
    // The whole map goes out, including toolbars that were not changed.
    emit toolBarsChanged(layoutMap);
    QDialog::accept();
}
