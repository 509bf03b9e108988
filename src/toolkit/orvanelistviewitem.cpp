#include "toolkit/orvanelistviewitem.h"

#include "toolkit/orvanelistview.h"

#include <vector>

OrvaneListViewItem::OrvaneListViewItem(QTreeWidget *view, const QString &text)
    : QTreeWidgetItem(view)
{
    setText(0, text);
}

OrvaneListViewItem::OrvaneListViewItem(QTreeWidgetItem *parent, const QString &text)
    : QTreeWidgetItem(parent)
{
    setText(0, text);
}

OrvaneListViewItem::OrvaneListViewItem(QTreeWidget *view, const QStringList &texts)
    : QTreeWidgetItem(view, texts)
{
}

OrvaneListViewItem::OrvaneListViewItem(QTreeWidgetItem *parent, const QStringList &texts)
    : QTreeWidgetItem(parent, texts)
{
}

namespace {

// Qt deletes an item's children from inside its own destructor, one level within the other,
// so a thread thousands of replies deep would use up the stack. The rows below are taken
// apart here instead, deepest first, so that each is childless when it goes. Taking the
// root's children first tells every row below that it is out of any view, in one walk; each
// row then appears after its parent in the breadth-first list, so walking that list
// backwards reaches rows before their parents, and taking a row's childless children walks
// nothing below them.
void deleteDescendantsDeepestFirst(QTreeWidgetItem *root)
{
    const QList<QTreeWidgetItem *> top = root->takeChildren();
    std::vector<QTreeWidgetItem *> rows(top.cbegin(), top.cend());
    for (size_t k = 0; k < rows.size(); ++k) {
        QTreeWidgetItem *row = rows[k];
        for (int i = 0; i < row->childCount(); ++i)
            rows.push_back(row->child(i));
    }
    for (size_t k = rows.size(); k-- > 0;) {
        if (rows[k]->childCount() > 0)
            qDeleteAll(rows[k]->takeChildren());
    }
    qDeleteAll(top);
}

} // namespace

OrvaneListViewItem::~OrvaneListViewItem()
{
    QTreeWidgetItem *above = parent();
    if (above && above->childCount() <= 1)
        above->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // An item still in a view lets Qt take it out of the model first; its children then
    // come here outside the view, one level down.
    if (!treeWidget() && childCount() > 0)
        deleteDescendantsDeepestFirst(this);
}

OrvaneListView *OrvaneListViewItem::listView() const
{
    return qobject_cast<OrvaneListView *>(treeWidget());
}

QTreeWidgetItem *OrvaneListViewItem::topLevelItem()
{
    QTreeWidgetItem *item = this;
    while (item->parent())
        item = item->parent();
    return item;
}

void OrvaneListViewItem::applyOpen(bool open)
{
    if (open) {
        if (!isExpanded()) {
            setExpanded(true);
            autoOpened = true;
        }
    } else if (autoOpened) {
        setExpanded(false);
        autoOpened = false;
    }
}

void OrvaneListViewItem::setOpenTree(bool open, bool recursive)
{
    applyOpen(open);
    if (!recursive)
        return;
    for (int i = 0; i < childCount(); ++i)
        if (auto *row = dynamic_cast<OrvaneListViewItem *>(child(i)))
            row->setOpenTree(open, true);
}

void OrvaneListViewItem::setOpenToRoot(bool open, bool skipSelf)
{
    if (!skipSelf)
        applyOpen(open);
    for (QTreeWidgetItem *above = parent(); above; above = above->parent())
        if (auto *row = dynamic_cast<OrvaneListViewItem *>(above))
            row->applyOpen(open);
}

void OrvaneListViewItem::setExpandable(bool expandable)
{
    setChildIndicatorPolicy(expandable ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void OrvaneListViewItem::okRename(int)
{
}

void OrvaneListViewItem::cancelRename(int)
{
}
