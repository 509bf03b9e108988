#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QSet>
#include <QTreeWidget>
#include <functional>

class QDrag;
class QTimer;

// The tree and list base of the program: its own drag and drop with hooks for subclasses,
// opening a closed branch when a drag rests on it, clicks that keep a multiple selection for
// dragging, an optional middle-click signal, a grey selection while it has no focus
// (OrvaneListViewItem rows) and selection helpers.
class OrvaneListView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int autoOpenDelay = 750;

    explicit OrvaneListView(QWidget *parent = nullptr, const char *name = nullptr,
                            Qt::WindowFlags flags = {});

    void setDropsEnabled(bool enabled);
    bool dropsEnabled() const { return dragAndDrop; }
    void setMiddleClickEnabled(bool enabled) { middleClick = enabled; }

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

    // Neither the view nor its focus proxy has the keyboard focus.
    bool hasKeyboardFocus() const;
    bool isOrvaneRow(const QModelIndex &index) const;

    // The row a resting drag will open, and whether its wait is running.
    QTreeWidgetItem *autoOpenItem() const;
    bool autoOpenPending() const;
    int autoOpenInterval() const;

signals:
    void contextMenuRequested(QTreeWidgetItem *item, const QPoint &globalPos, int column);
    void middleClicked(QTreeWidgetItem *item);

protected:
    virtual bool canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item);
    virtual void handleDrop(QDropEvent *event, QTreeWidgetItem *item);
    // A new drag carrying the subclass's data and picture, or null for none. dragMode 1: copy,
    // 2: move, 3: link, anything else: copy or move.
    virtual QDrag *makeDragObject(int &dragMode);
    // A drag started here ended as a move: the originals may go.
    virtual void dragFinished();
    // Runs the drag; tests replace it so that no drag loop starts.
    virtual Qt::DropAction execDrag(QDrag *drag, Qt::DropActions actions);

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

protected slots:
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private slots:
    void slotAutoOpenTimeout();

private:
    QTreeWidgetItem *textAreaItemAt(const QPoint &pos) const;
    void selectAlone(QTreeWidgetItem *item);
    void makeCurrent(QTreeWidgetItem *item);
    void startRename(QTreeWidgetItem *item, int column);
    void repaintSelection();

    bool dragAndDrop = false;
    bool dragArmed = false;
    bool pressedOnSelected = false;
    QPersistentModelIndex savedCurrent;
    QPersistentModelIndex autoOpenRow;
    QTimer *autoOpenTimer = nullptr;
    QPoint pressPos;
    bool middleClick = false;
    bool swallowContextMenu = false;
    QSet<int> renameColumns;
    QPersistentModelIndex renameRow;
    int renameColumn = -1;
    bool renameCommitted = false;
};
