#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>

class QDrag;
class QDropEvent;
class QItemSelection;
class QItemSelectionModel;
class QTimer;

// What the program's trees and lists do beyond Qt's, for a view of items (QTreeWidget) and
// for a view over a model of its own (QTreeView) alike: their own drag with hooks for
// subclasses, opening a closed branch when a drag rests on it, a press on a selected row that
// leaves a multiple selection alone so that it can be dragged, a grey selection while the view
// has no focus, and hooks for the context menu and the middle button. A row is named by the
// index of its first column; an invalid index stands for the view itself.
template <class View>
class OrvaneViewBehaviour : public View
{
public:
    static constexpr int autoOpenDelay = 750;

    explicit OrvaneViewBehaviour(QWidget *parent);

    void setDropsEnabled(bool enabled);
    bool dropsEnabled() const { return dragAndDrop; }
    void setMiddleClickEnabled(bool enabled) { middleClick = enabled; }

    // Whether the view or its focus proxy has the keyboard focus.
    bool hasKeyboardFocus() const;

    // The row a resting drag will open, and whether its wait is running.
    QModelIndex autoOpenRowIndex() const { return autoOpenRow; }
    bool autoOpenPending() const;
    int autoOpenInterval() const;

    void setSelectionModel(QItemSelectionModel *selectionModel) override;

protected:
    virtual bool acceptsDropAt(QDropEvent *event, const QModelIndex &row);
    virtual void dropAt(QDropEvent *event, const QModelIndex &row);
    // A new drag carrying the subclass's data and picture, or null for none. dragMode 1: copy,
    // 2: move, 3: link, anything else: copy or move.
    virtual QDrag *makeDragObject(int &dragMode);
    // A drag started here ended as a move: the originals may go.
    virtual void dragFinished();
    // Runs the drag; tests replace it so that no drag loop starts.
    virtual Qt::DropAction execDrag(QDrag *drag, Qt::DropActions actions);
    virtual void rowContextMenu(const QModelIndex &row, const QPoint &globalPos, int column);
    virtual void rowMiddleClicked(const QModelIndex &row);
    // A left click released on the row it pressed, which was selected before the press.
    virtual void selectedRowClickedAgain(const QModelIndex &row, int column);
    // Which selected rows turn grey while the view has no focus.
    virtual bool greysSelection(const QModelIndex &row) const;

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
    // A selection change over many rows repaints the viewport: the view would find the
    // rectangle of each range's ends by a search through its rows.
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

    void autoOpenTimeout();
    void selectAlone(const QModelIndex &row);
    void makeCurrent(const QModelIndex &row);
    // The row under the point, unless the point is on the branch decoration left of its text.
    QModelIndex textAreaRowAt(const QPoint &pos) const;
    // The row under the point, decoration or not.
    QModelIndex rowAt(const QPoint &pos) const;

private:
    void giveHeaderItsOwnSelection();
    bool takesDrop(QDropEvent *event, const QModelIndex &row);
    bool isSelectedRow(const QModelIndex &row) const;

    QPointer<QItemSelectionModel> headerSelection;
    bool dragAndDrop = false;
    bool dragArmed = false;
    bool pressedOnSelected = false;
    QPersistentModelIndex savedCurrent;
    QPersistentModelIndex autoOpenRow;
    QTimer *autoOpenTimer = nullptr;
    QPoint pressPos;
    bool middleClick = false;
    bool swallowContextMenu = false;
};

extern template class OrvaneViewBehaviour<QTreeWidget>;
extern template class OrvaneViewBehaviour<QTreeView>;
