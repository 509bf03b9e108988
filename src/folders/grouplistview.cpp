/*
 * Shows the rows of a message list in a tree view and translates between model indexes, row
 * numbers and the row handles that callers use. Row numbers come from the model and the owner's
 * row table, and the owner turns a number into a handle. Selection queries work on the selection
 * model's ranges, which keeps large selections cheap. Keys, focus changes and drops are passed on
 * to the owning list, its window or the drop functions.
 */
#include "folders/grouplistview.h"

#include "folders/groupvieweritem_p.h"
#include "folders/messagedrops.h"
#include "folders/messagelist.h"
#include "folders/messagelistmodel.h"

#include "app/mainwindow.h"
#include "message/messagedrag.h"
#include "store/group.h"
#include "toolkit/greyselectiondelegate.h"
#include "toolkit/images.h"
#include "toolkit/selectionranges.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// A message's own colour is also the colour of its selected row, so that the row keeps its
// colour; without the focus the selection turns grey all the same.
class OwnColourDelegate : public GreySelectionDelegate
{
public:
    explicit OwnColourDelegate(QAbstractItemView *view)
        : GreySelectionDelegate(view, [](const QModelIndex &) { return true; })
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base fills in the option first, because the palette changes below must land on top
        // of its result.
        GreySelectionDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected) || !viewHasFocus())
            return;
        const QVariant own = index.data(GroupViewerItem::OwnColourRole);
        if (!own.isValid())
            return;
        // Both colour groups are set, so the row keeps its colour whichever of the two the style
        // paints with.
        option->palette.setColor(QPalette::Active, QPalette::Highlight, own.value<QColor>());
        option->palette.setColor(QPalette::Inactive, QPalette::Highlight, own.value<QColor>());
    }
};

// Sorting a few rows costs less than walking all of them.
constexpr qsizetype rowsSortedByPlace = 256;

} // namespace

// A null widget, as when the focus leaves the program, gives false, since qobject_cast passes null
// through.
bool focusGoesToMenu(const QWidget *widget)
{
    return qobject_cast<const QMenu *>(widget) || qobject_cast<const QMenuBar *>(widget);
}

GroupListView::GroupListView(MessageList *owner, MessageListModel *rowModel)
    : OrvaneViewBehaviour<QTreeView>(owner), viewer(owner), rows(rowModel)
{
    setModel(rowModel);
    // setItemDelegate() does not delete the delegate it replaces, so the default one is fetched
    // beforehand and deleted once the view no longer uses it.
    QAbstractItemDelegate *plain = itemDelegate();
    setItemDelegate(new OwnColourDelegate(this));
    delete plain;
    setDropsEnabled(true);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit rowClicked(itemFromIndex(index)); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(itemFromIndex(index)); });
}

// --- Rows ----------------------------------------------------------------------------------

int GroupListView::topLevelItemCount() const
{
    return rows->topLevelCount();
}

GroupViewerItem *GroupListView::topLevelItem(int index) const
{
    return viewer->item(viewer->rowTable().childAt(MessageRows::modelRoot, index));
}

GroupViewerItem *GroupListView::invisibleRootItem() const
{
    return viewer->item(MessageRows::modelRoot);
}

QModelIndex GroupListView::indexFromItem(const GroupViewerItem *row, int column) const
{
    return rows->indexOf(MessageList::rowOf(row), column);
}

GroupViewerItem *GroupListView::itemFromIndex(const QModelIndex &index) const
{
    return viewer->item(rows->rowAt(index));
}

GroupViewerItem *GroupListView::currentItem() const
{
    return itemFromIndex(currentIndex());
}

void GroupListView::setCurrentItem(GroupViewerItem *row)
{
    setCurrentIndex(indexFromItem(row));
}

GroupViewerItem *GroupListView::itemAt(const QPoint &pos) const
{
    return itemFromIndex(indexAt(pos));
}

void GroupListView::scrollToItem(const GroupViewerItem *row)
{
    const QModelIndex index = indexFromItem(row);
    // A row without a valid index is quietly ignored.
    if (index.isValid())
        scrollTo(index);
}

QRect GroupListView::visualItemRect(const GroupViewerItem *row) const
{
    return visualRect(indexFromItem(row));
}

// --- The selection ---------------------------------------------------------------------------

int GroupListView::selectedCount() const
{
    return selectedRowCount(selectionModel());
}

GroupViewerItem *GroupListView::selectedItem(bool requireSingle) const
{
    // With requireSingle an empty selection gives null as well, not just one of two or more rows.
    if (requireSingle && selectedCount() != 1)
        return nullptr;
    return itemFromIndex(firstSelectedRow(selectionModel()));
}

bool GroupListView::anySelectedItem(const std::function<bool(const GroupViewerItem *)> &accepts) const
{
    // Fetches a handle for each row tested; anySelectedRow() does the same work on bare row
    // numbers.
    return anySelectedRow([this, &accepts](MessageRows::Row row) { return accepts(viewer->item(row)); });
}

bool GroupListView::anySelectedRow(const std::function<bool(MessageRows::Row)> &accepts) const
{
    // The leading :: reaches the free function of the same name; without it the lookup would stop
    // at this member. Indexes that map to no row are skipped, so the test never receives noRow.
    return ::anySelectedRow(selectionModel(), [this, &accepts](const QModelIndex &index) {
        const MessageRows::Row row = rows->rowAt(index);
        return row != MessageRows::noRow && accepts(row);
    });
}

QList<GroupViewerItem *> GroupListView::selectedItemsInListOrder(bool firstOnly) const
{
    QList<GroupViewerItem *> items;
    for (MessageRows::Row row : selectedRowsInListOrder(firstOnly))
        items.append(viewer->item(row));
    return items;
}

// Collects the selected ranges by parent, then picks the cheapest way to list order: by place when
// all share one parent, by sorting a small set, or by walking the whole list for a large one.
QList<MessageRows::Row> GroupListView::selectedRowsInListOrder(bool firstOnly) const
{
    using Row = MessageRows::Row;
    struct Span
    {
        int top;
        int bottom;
    };
    const MessageRows &table = viewer->rowTable();
    QHash<Row, QList<Span>> spans;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        // A row selected across its columns can be split into several ranges. Counting those that
        // start at column 0 takes the row once, and drops invalid ranges, whose left is -1.
        if (range.left() != 0)
            continue;
        const Row parent = range.parent().isValid() ? rows->rowAt(range.parent()) : MessageRows::modelRoot;
        spans[parent].append({range.top(), range.bottom()});
    }
    QList<Row> selected;
    // Leaving here guarantees at least one span, and so at least one row, to the code below, which
    // dereferences begin() and min_element().
    if (spans.isEmpty())
        return selected;
    // The rows of one parent are in list order by place: Select All on a flat list is one
    // range, taken as it stands.
    if (spans.size() == 1) {
        const Row parent = spans.begin().key();
        QList<Span> &list = spans.begin().value();
        std::sort(list.begin(), list.end(), [](const Span &a, const Span &b) { return a.top < b.top; });
        int end = -1;
        for (const Span &span : std::as_const(list)) {
            // Starting after the last place taken keeps overlapping spans from repeating rows:
            // after 2 to 5, a span 4 to 8 starts at 6, giving 2 to 8 once each.
            for (int place = std::max(span.top, end + 1); place <= span.bottom; ++place) {
                selected.append(table.childAt(parent, place));
                if (firstOnly)
                    return selected;
            }
            // A later span may lie inside an earlier one: after 0 to 9, a span 3 to 4 must leave
            // the end at 9.
            end = std::max(end, span.bottom);
        }
        return selected;
    }
    // Places under different parents cannot be compared, so the rows are gathered in a set, which
    // also removes duplicates, and ordered by the list itself.
    QSet<Row> chosen;
    for (auto it = spans.cbegin(); it != spans.cend(); ++it)
        for (const Span &span : it.value())
            for (int place = span.top; place <= span.bottom; ++place)
                chosen.insert(table.childAt(it.key(), place));
    const auto before = [this](Row a, Row b) { return viewer->rowComesBefore(a, b); };
    // Up to 256 rows are sorted by comparison. For the first row alone a single pass for the
    // minimum is enough, whatever the size.
    if (chosen.size() <= rowsSortedByPlace || firstOnly) {
        selected = QList<Row>(chosen.cbegin(), chosen.cend());
        if (firstOnly) {
            auto first = std::min_element(selected.cbegin(), selected.cend(), before);
            return {*first};
        }
        std::sort(selected.begin(), selected.end(), before);
        return selected;
    }
    // The rows are appended as they are visited, without sorting, so this relies on forEachRowId()
    // visiting them in list order and reaching the rows of closed threads too.
    viewer->forEachRowId([&chosen, &selected](Row row) {
        if (chosen.contains(row))
            selected.append(row);
    });
    return selected;
}

void GroupListView::selectAll()
{
    using Row = MessageRows::Row;
    const int lastColumn = rows->columnCount() - 1;
    if (lastColumn < 0 || !selectionModel())
        return;
    const MessageRows &table = viewer->rowTable();
    QItemSelection selection;
    // Parents whose children are still to be selected. The order in which they are taken does not
    // matter, as selectedRowsInListOrder() restores list order afterwards.
    std::vector<Row> parents{MessageRows::modelRoot};
    while (!parents.empty()) {
        const Row parent = parents.back();
        parents.pop_back();
        const int count = table.childCount(parent);
        // Without children the last row would be -1, which makes no valid range.
        if (count == 0)
            continue;
        const QModelIndex above = rows->indexOf(parent);
        // The range runs from column 0 to the last column: 100 rows in 5 columns give (0, 0) to
        // (99, 4). Starting at column 0 matters, because selectedRowsInListOrder() skips other
        // ranges.
        selection.append(QItemSelectionRange(rows->index(0, 0, above), rows->index(count - 1, lastColumn, above)));
        if (!viewer->rowsNest())
            continue;
        for (int i = 0; i < count; ++i) {
            const Row row = table.childAt(parent, i);
            // A closed thread is selected by its own row alone; its hidden children get no range.
            if (table.childCount(row) > 0 && viewer->isRowExpanded(row))
                parents.push_back(row);
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// --- Keys and focus --------------------------------------------------------------------------

void GroupListView::keyPressEvent(QKeyEvent *event)
{
    // The keys handled here are accepted even when they find nothing to act on, so they reach
    // neither the base view nor the parent widget.
    switch (event->key()) {
    case Qt::Key_Space:
        readOnWithSpace(viewer);
        event->accept();
        return;
    case Qt::Key_Delete:
        // Delete acts in a new-mail list that has the focus and a selection. Holding Shift turns
        // the second argument to false.
        if (viewer->isNewMailList() && hasFocus() && selectedCount() > 0)
            if (auto *messages = qobject_cast<MessageList *>(viewer))
                messages->deleteMessages(true, !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (GroupViewerItem *row = currentItem())
            emit returnPressed(row);
        event->accept();
        return;
    default:
        OrvaneViewBehaviour<QTreeView>::keyPressEvent(event);
    }
}

void GroupListView::focusInEvent(QFocusEvent *event)
{
    if (MainWindow *window = viewer->ownerWindow())
        window->updateActions();
    OrvaneViewBehaviour<QTreeView>::focusInEvent(event);
}

void GroupListView::focusOutEvent(QFocusEvent *event)
{
    if (MainWindow *window = viewer->ownerWindow()) {
        // When the focus goes to a menu the actions keep their state, since that menu is about to
        // use them on this selection.
        if (!focusGoesToMenu(QApplication::focusWidget()))
            window->updateActions();
    }
    OrvaneViewBehaviour<QTreeView>::focusOutEvent(event);
}

void GroupListView::rowContextMenu(const QModelIndex &row, const QPoint &globalPos, int column)
{
    emit contextMenuRequested(itemFromIndex(row), globalPos, column);
}

// --- Drag and drop ---------------------------------------------------------------------------

bool GroupListView::acceptsDrop(QDropEvent *event, GroupViewerItem *row)
{
    // A drop onto a particular row is refused; an invalid index stands for the list as a whole.
    return !row && acceptsDropAt(event, QModelIndex());
}

bool GroupListView::acceptsDropAt(QDropEvent *event, const QModelIndex &row)
{
    // Messages are dropped into the group, not at a place in the list, so a row as target is
    // refused, and so is a drag that started in this same view.
    if (row.isValid() || event->source() == this)
        return false;
    Group *group = viewer->group();
    if (!group || group->type == GroupType::Outbox)
        return false;
    const Qt::DropAction action = event->dropAction();
    if (action != Qt::CopyAction && action != Qt::MoveAction)
        return false;
    const QMimeData *data = event->mimeData();
    // These are the formats dropAt() can handle; a format added in one place must be added in the
    // other.
    return data->hasFormat(QStringLiteral("x-orvane/message-list"))
        || data->hasFormat(QStringLiteral("text/uri-list"))
        || data->hasFormat(QStringLiteral("message/rfc822"));
}

void GroupListView::dropAt(QDropEvent *event, const QModelIndex &)
{
    Group *target = viewer->group();
    if (!target)
        return;
    const QMimeData *data = event->mimeData();
    // A drag can offer several formats at once and the first match wins, so the program's own
    // message list goes before files, and files before raw message text.
    if (data->hasFormat(QStringLiteral("x-orvane/message-list")))
        dropMessageList(event, target, this);
    else if (data->hasFormat(QStringLiteral("text/uri-list")))
        dropMessageFiles(event, target);
    else if (data->hasFormat(QStringLiteral("message/rfc822")))
        dropRawMessage(event, target);
}

QDrag *GroupListView::makeDragObject(int &dragMode)
{
    dragMode = 4;
    const MessageRefList messages = viewer->selectedMessages(false);
    // Without messages there is nothing to carry, and null is returned in place of a drag.
    if (messages.isEmpty())
        return nullptr;
    auto *data = new MessageDrag(messages, this);
    data->setPixmap(*getPixmap(QStringLiteral("messager"), QSize(18, 18)));
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data here, so the data stays valid for the pixmap read below
    // and must not be deleted separately.
    drag->setMimeData(data);
    drag->setPixmap(data->pixmap());
    return drag;
}

void GroupListView::dragFinished()
{
    // The targets inside the program move the messages themselves, and other programs
    // cannot: deleting here would hit what is selected after the move, or originals whose
    // copy is still pending or failed.
}
