#pragma once

#include <QTreeWidgetItem>

class OrvaneListView;

// The row base of the program's trees and lists: its selection turns grey while the view
// has no focus (see OrvaneListView), it opens and closes branches with a mark so that
// collapsing undoes only what expanding did, and it takes the expand mark off its parent
// when it was the parent's last child.
class OrvaneListViewItem : public QTreeWidgetItem
{
public:
    explicit OrvaneListViewItem(QTreeWidget *view, const QString &text = QString());
    explicit OrvaneListViewItem(QTreeWidgetItem *parent, const QString &text = QString());
    OrvaneListViewItem(QTreeWidget *view, const QStringList &texts);
    OrvaneListViewItem(QTreeWidgetItem *parent, const QStringList &texts);
    ~OrvaneListViewItem() override;

    // The list view of the row, for a child that of its parent.
    OrvaneListView *listView() const;
    QTreeWidgetItem *topLevelItem();

    // Open: a closed row opens and gets the mark. Close: only a marked row closes.
    void setOpenTree(bool open, bool recursive);
    virtual void setOpenToRoot(bool open, bool skipSelf);
    bool isAutoOpened() const { return autoOpened; }

    // Shows the expand mark whether or not the row has children.
    void setExpandable(bool expandable);

    // Bits that belong to the subclass.
    quint32 stateWord() const { return state; }
    void setStateWord(quint32 word) { state = word; }

    // Called when renaming a column ends: with the new text taken, or abandoned.
    virtual void okRename(int column);
    virtual void cancelRename(int column);

private:
    void applyOpen(bool open);

    bool autoOpened = false;
    quint32 state = 0;
};
