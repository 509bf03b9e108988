// The rows of a message list in the order the list shows them, walked on the rows themselves:
// the view would find each row's place by a search through its own rows.
#include "folders/messagelist.h"

#include "folders/groupvieweritem_p.h"
#include "folders/messagelistmodel.h"

#include <vector>

using Row = MessageRows::Row;

// A row the list shows: every row above it is open.
static bool rowIsShown(const MessageList *list, Row row)
{
    for (Row above = list->parentRow(row); above != MessageRows::noRow; above = list->parentRow(above))
        if (!list->isRowExpanded(above))
            return false;
    return true;
}

// Follows the last child down while rows are open. A closed or childless row, and noRow, come back
// as they are.
static Row deepestShownLast(const MessageList *list, Row row)
{
    const MessageRows &rows = list->rowTable();
    while (row != MessageRows::noRow && rows.childCount(row) > 0 && list->isRowExpanded(row))
        row = rows.childAt(row, rows.childCount(row) - 1);
    return row;
}

static int depthOfRow(const MessageList *list, Row row)
{
    int depth = 0;
    for (Row above = list->parentRow(row); above != MessageRows::noRow; above = list->parentRow(above))
        ++depth;
    return depth;
}

GroupViewerItem *MessageList::firstRow() const
{
    return item(rows.childAt(MessageRows::modelRoot, 0));
}

MessageRows::Row MessageList::lastShownRowId() const
{
    return deepestShownLast(this, rows.childAt(MessageRows::modelRoot,
                                               rows.childCount(MessageRows::modelRoot) - 1));
}

GroupViewerItem *MessageList::lastShownRow() const
{
    return item(lastShownRowId());
}

MessageRows::Row MessageList::rowIdBelow(Row row) const
{
    if (row == noRow || !rowIsShown(this, row))
        return noRow;
    if (rows.childCount(row) > 0 && isRowExpanded(row))
        return rows.childAt(row, 0);
    // Past the last child the walk climbs until a row has a next sibling. After the second of A's
    // two replies, place 1 + 1 is no longer below the count of 2; A itself at place 0 then gives
    // the top-level row at place 1.
    for (Row at = row; at != noRow; at = parentRow(at)) {
        const Row siblings = rows.up(at);
        const int next = rows.placeOf(at) + 1;
        if (siblings != noRow && next < rows.childCount(siblings))
            return rows.childAt(siblings, next);
    }
    return noRow;
}

MessageRows::Row MessageList::rowIdAbove(Row row) const
{
    if (row == noRow || rows.up(row) == noRow || !rowIsShown(this, row))
        return noRow;
    const int place = rows.placeOf(row);
    // The row just above is the end of what the previous sibling shows, not that sibling itself
    // when it is open over replies.
    if (place > 0)
        return deepestShownLast(this, rows.childAt(rows.up(row), place - 1));
    return parentRow(row);
}

GroupViewerItem *MessageList::rowBelow(const GroupViewerItem *row) const
{
    return item(rowIdBelow(rowOf(row)));
}

GroupViewerItem *MessageList::rowAbove(const GroupViewerItem *row) const
{
    return item(rowIdAbove(rowOf(row)));
}

bool MessageList::rowComesBefore(Row a, Row b) const
{
    if (a == b)
        return false;
    // Both rows are lifted to the same depth first. Should they meet while a is lifted, a stood
    // below b and comes later; should they meet while b is lifted, a is the ancestor and comes
    // first.
    int depthA = depthOfRow(this, a);
    int depthB = depthOfRow(this, b);
    // A row comes before the rows below it.
    for (; depthA > depthB; --depthA)
        a = parentRow(a);
    if (a == b)
        return false;
    for (; depthB > depthA; --depthB)
        b = parentRow(b);
    if (a == b)
        return true;
    while (parentRow(a) != parentRow(b)) {
        a = parentRow(a);
        b = parentRow(b);
    }
    // The top-level rows of the model and of a fill both have noRow as parent, so their places
    // alone could clash; topLevelIndexOf counts the fill's after the model's. Deeper siblings get
    // -1 there and are told apart by place.
    const int topA = topLevelIndexOf(a);
    return topA >= 0 ? topA < topLevelIndexOf(b) : rows.placeOf(a) < rows.placeOf(b);
}

bool MessageList::comesBefore(const GroupViewerItem *a, const GroupViewerItem *b)
{
    return a->listOwner()->rowComesBefore(a->rowId(), b->rowId());
}

void MessageList::forEachRowId(const std::function<void(Row)> &visit) const
{
    // Closed rows are walked into as well; fill rows are not met. Children go on the stack in
    // reverse, so the first is taken next. They are read after the visit, so visit must leave the
    // row in place.
    std::vector<Row> pending;
    for (int i = rows.childCount(MessageRows::modelRoot); i-- > 0;)
        pending.push_back(rows.childAt(MessageRows::modelRoot, i));
    while (!pending.empty()) {
        const Row row = pending.back();
        pending.pop_back();
        visit(row);
        for (int i = rows.childCount(row); i-- > 0;)
            pending.push_back(rows.childAt(row, i));
    }
}

void MessageList::forEachRow(const std::function<void(GroupViewerItem *)> &visit) const
{
    forEachRowId([this, &visit](Row row) { visit(item(row)); });
}
