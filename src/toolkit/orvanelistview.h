#pragma once

#include "toolkit/orvaneviewbehaviour.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QSet>
#include <QTreeWidget>
#include <functional>

class QDrag;

// The tree and list base of the program's windows: the shared behaviour of the program's views
// (OrvaneViewBehaviour: its own drag and drop with hooks for subclasses, opening a closed
// branch when a drag rests on it, clicks that keep a multiple selection for dragging, an
// optional middle-click signal, a grey selection while it has no focus) over items, with
// selection helpers and renaming by a second click.
class OrvaneListView : public OrvaneViewBehaviour<QTreeWidget>
{
    Q_OBJECT

public:
    explicit OrvaneListView(QWidget *parent = nullptr, const char *name = nullptr,
                            Qt::WindowFlags flags = {});

    int selectedCount() const;
    QTreeWidgetItem *selectedItem(bool requireSingle) const;
    // Whether a selected row passes the test, looked for range by range: stops at the first
    // and builds no list of the selection.
    bool anySelectedItem(const std::function<bool(QTreeWidgetItem *)> &accepts) const;
    void deselectNestedItems();
    virtual void setSorting(int column, bool ascending = true);

    // A second click on a selected row starts renaming that column.
    void setRenameEnabled(int column, bool enabled);
    bool renameEnabled(int column) const { return renameColumns.contains(column); }

    // Whether the row belongs to the program (OrvaneListViewItem): only those turn grey.
    bool isOrvaneRow(const QModelIndex &index) const;

    // The row a resting drag will open.
    QTreeWidgetItem *autoOpenItem() const;

signals:
    void contextMenuRequested(QTreeWidgetItem *item, const QPoint &globalPos, int column);
    void middleClicked(QTreeWidgetItem *item);

protected:
    virtual bool canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item);
    virtual void handleDrop(QDropEvent *event, QTreeWidgetItem *item);

    bool acceptsDropAt(QDropEvent *event, const QModelIndex &row) override;
    void dropAt(QDropEvent *event, const QModelIndex &row) override;
    void rowContextMenu(const QModelIndex &row, const QPoint &globalPos, int column) override;
    void rowMiddleClicked(const QModelIndex &row) override;
    void selectedRowClickedAgain(const QModelIndex &row, int column) override;
    bool greysSelection(const QModelIndex &row) const override;

protected slots:
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private slots:
    void slotAutoOpenTimeout();

private:
    void startRename(QTreeWidgetItem *item, int column);

    QSet<int> renameColumns;
    QPersistentModelIndex renameRow;
    int renameColumn = -1;
    bool renameCommitted = false;
};
