#pragma once

#include "toolkit/orvanelistview.h"

#include <QList>
#include <QTreeWidgetItem>

class Event;

// The list of every task beside the calendar grid: a check box that marks the task done,
// its subject and how far away its due time is. Overdue rows are red, done ones struck
// through; done tasks always sort below open ones.
class TaskPad : public OrvaneListView
{
    Q_OBJECT

public:
    explicit TaskPad(QWidget *parent);
    ~TaskPad() override;

    // Every open task pad.
    static const QList<TaskPad *> &openPads();

    // Rebuilds every row from the stored tasks.
    void refill();
    // A refill once the current event handler has returned: a change made from inside a
    // row's own handling (ticking a repeating task) must not delete that row under it.
    void scheduleRefill();
    bool refillPending() const { return refillQueued; }

    void editSelected();
    void deleteSelected();

public slots:
    void slotDoubleClicked(QTreeWidgetItem *item);
    void slotContextMenuRequested(QTreeWidgetItem *item, const QPoint &pos, int column);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void slotItemChanged(QTreeWidgetItem *item, int column);
    void openNewTask();

    bool filling = false;
    bool refillQueued = false;
};

// One task's row; the task is not owned.
class TaskPadItem : public QTreeWidgetItem
{
public:
    TaskPadItem(QTreeWidget *view, Event *task);

    Event *task() const { return event; }
    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;
    // The tick changed: the task becomes done (100) or open (0).
    void stateChange(bool on);

    bool isDone() const;
    bool isOverdue() const;

private:
    Event *event;
};

// Every open task pad refills (after the current handler returns).
void refreshTaskPads();
