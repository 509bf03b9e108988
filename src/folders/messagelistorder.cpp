// The rows of a message list in the order the list shows them, walked on the rows themselves:
// the view would find each row's place by a search through its own rows.
#include "folders/messagelist.h"

#include "folders/groupvieweritem.h"
#include "folders/messagelistmodel.h"

#include <vector>

namespace {

// A row the list shows: every row above it is open.
bool isShown(const GroupViewerItem *row)
{
    for (const GroupViewerItem *above = row->parent(); above; above = above->parent())
        if (!above->isExpanded())
            return false;
    return true;
}

GroupViewerItem *deepestShownLast(GroupViewerItem *row)
{
    while (row && row->childCount() > 0 && row->isExpanded())
        row = row->child(row->childCount() - 1);
    return row;
}

int depthOf(const GroupViewerItem *row)
{
    int depth = 0;
    for (const GroupViewerItem *above = row->parent(); above; above = above->parent())
        ++depth;
    return depth;
}

} // namespace

GroupViewerItem *MessageList::firstRow() const
{
    return model->root()->child(0);
}

GroupViewerItem *MessageList::lastShownRow() const
{
    const GroupViewerItem *top = model->root();
    return deepestShownLast(top->child(top->childCount() - 1));
}

GroupViewerItem *MessageList::rowBelow(const GroupViewerItem *row) const
{
    if (!row || !isShown(row))
        return nullptr;
    if (row->childCount() > 0 && row->isExpanded())
        return row->child(0);
    for (const GroupViewerItem *at = row; at; at = at->parent()) {
        const GroupViewerItem *siblings = at->up;
        const int next = at->place() + 1;
        if (siblings && next < siblings->childCount())
            return siblings->child(next);
    }
    return nullptr;
}

GroupViewerItem *MessageList::rowAbove(const GroupViewerItem *row) const
{
    if (!row || !row->up || !isShown(row))
        return nullptr;
    const int place = row->place();
    if (place > 0)
        return deepestShownLast(row->up->child(place - 1));
    return row->parent();
}

bool MessageList::comesBefore(const GroupViewerItem *a, const GroupViewerItem *b)
{
    if (a == b)
        return false;
    int depthA = depthOf(a);
    int depthB = depthOf(b);
    // A row comes before the rows below it.
    for (; depthA > depthB; --depthA)
        a = a->parent();
    if (a == b)
        return false;
    for (; depthB > depthA; --depthB)
        b = b->parent();
    if (a == b)
        return true;
    while (a->parent() != b->parent()) {
        a = a->parent();
        b = b->parent();
    }
    return a->topLevelIndex() >= 0 ? a->topLevelIndex() < b->topLevelIndex() : a->place() < b->place();
}

void MessageList::forEachRow(const std::function<void(GroupViewerItem *)> &visit) const
{
    std::vector<GroupViewerItem *> pending;
    const GroupViewerItem *top = model->root();
    for (int i = top->childCount(); i-- > 0;)
        pending.push_back(top->child(i));
    while (!pending.empty()) {
        GroupViewerItem *row = pending.back();
        pending.pop_back();
        visit(row);
        for (int i = row->childCount(); i-- > 0;)
            pending.push_back(row->child(i));
    }
}
