#include "toolkit/orvanelistviewitem.h"

#include "toolkit/orvanelistview.h"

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

OrvaneListViewItem::~OrvaneListViewItem()
{
    QTreeWidgetItem *above = parent();
    if (above && above->childCount() <= 1)
        above->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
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
