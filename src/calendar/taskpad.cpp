/*
 * Shows tasks as rows with a check box, a title and a relative due text, and lets the user tick,
 * open, create and delete them. A row holds a pointer to its task and reads it afresh for each
 * text, colour and comparison. A tick goes from itemChanged through slotItemChanged to
 * TaskPadItem::stateChange, which writes to the task. Calendar changes come back as a queued
 * refill, while a destroyed task loses its row at once. The open pads are kept in one list so that
 * refreshTaskPads can reach them.
 */
#include "calendar/taskpad_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventeditor_p.h"
#include "calendar/eventlist_p.h"
#include "calendar/relativetime_p.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

QList<TaskPad *> &openPadList()
{
    static QList<TaskPad *> pads;
    return pads;
}

} // namespace

namespace {

// Overdue rows in red and done rows struck through, the check box column left alone.
class TaskPadDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        auto *view = qobject_cast<const QTreeWidget *>(option->widget);
        if (!view)
            return;
        // Whatever column is being painted, the row's item is fetched through column 0.
        auto *item = dynamic_cast<TaskPadItem *>(
            view->itemFromIndex(view->model()->index(index.row(), 0, index.parent())));
        if (!item)
            return;
        // isOverdue is false for a done task, so a row is either red or struck through, not both.
        // The highlighted colour is set too, so that a selected row stays red.
        if (item->isOverdue()) {
            option->palette.setColor(QPalette::Text, QColor(QStringLiteral("red")));
            option->palette.setColor(QPalette::HighlightedText, QColor(QStringLiteral("red")));
        }
        if (item->isDone() && index.column() != 0)
            option->font.setStrikeOut(true);
    }
};

QDateTime dueMoment(const Event *task)
{
    // An all-day task is due at the end of its day.
    return task->isAllDay() ? task->end().addDays(1) : task->end();
}

} // namespace

// The row does not own the task; the pad deletes the row when the task is destroyed.
TaskPadItem::TaskPadItem(QTreeWidget *view, Event *task) : QTreeWidgetItem(view), event(task)
{
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(0, task->percentComplete() >= 100 ? Qt::Checked : Qt::Unchecked);
}

bool TaskPadItem::isDone() const { return event->percentComplete() >= 100; }

bool TaskPadItem::isOverdue() const
{
    if (isDone())
        return false;
    const QDateTime now = currentDateTime();
    // An all-day task is compared by date alone, so it turns overdue on the day after its end; a
    // timed one does so as soon as its end has passed.
    if (event->isAllDay())
        return event->end().date() < now.date();
    return event->end() < now;
}

QVariant TaskPadItem::data(int column, int role) const
{
    // The texts are made at each request, so the due column follows the clock whenever the row is
    // repainted. Other roles, such as the check state, stay with the base class.
    if (role == Qt::DisplayRole) {
        if (column == 1)
            return event->subject().isEmpty() ? TaskPad::tr("[no title]") : event->subject();
        if (column == 2)
            return event->isAllDay() ? dateFromTodayText(event->end().date())
                                     : timeFromNowText(event->end());
        return QString();
    }
    return QTreeWidgetItem::data(column, role);
}

bool TaskPadItem::operator<(const QTreeWidgetItem &other) const
{
    const auto *that = dynamic_cast<const TaskPadItem *>(&other);
    if (!that)
        return QTreeWidgetItem::operator<(other);
    if (isDone() != that->isDone()) {
        // Open tasks first in either direction: a descending sort reverses this answer.
        const bool descending =
            treeWidget() && treeWidget()->header()->sortIndicatorOrder() == Qt::DescendingOrder;
        return descending ? isDone() : !isDone();
    }
    const int column = treeWidget() ? treeWidget()->sortColumn() : 2;
    // Compares the moments, because the shown texts would sort wrongly: "10 days" comes before "2
    // days" as text.
    if (column == 2)
        return dueMoment(event) < dueMoment(that->event);
    return text(column) < that->text(column);
}

void TaskPadItem::stateChange(bool on)
{
    // A change that leaves the task as it is, such as the check state set by the constructor, must
    // not mark the store dirty.
    if (isDone() == on)
        return;
    event->setPercentComplete(on ? 100 : 0);
    eventStore().setDirty(true);
    if (treeWidget())
        treeWidget()->viewport()->update();
    // Comes last, since the next instance is copied from this task. It announces a calendar
    // change, but the pad only queues its refill, so this row still exists when the call returns.
    // With false, a task whose next instance was already made gets no second one.
    if (on)
        event->completeRecurringTask(false);
}

TaskPad::TaskPad(QWidget *parent) : OrvaneListView(parent)
{
    setColumnCount(3);
    setHeaderLabels({QString(), tr("Task"), tr("Due")});
    header()->resizeSection(0, 20);
    header()->resizeSection(1, 100);
    header()->resizeSection(2, 50);
    header()->setStretchLastSection(true);
    header()->setSortIndicatorShown(true);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new TaskPadDelegate(this));
    setSortingEnabled(true);
    sortByColumn(2, Qt::AscendingOrder);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { slotDoubleClicked(item); });
    connect(this, &OrvaneListView::contextMenuRequested, this,
            &TaskPad::slotContextMenuRequested);
    connect(this, &QTreeWidget::itemChanged, this, &TaskPad::slotItemChanged);
    connect(&calendarNotifier(), &CalendarNotifier::calendarChanged, this, &TaskPad::scheduleRefill);
    // Until the queued refill runs, no row may keep a task that is gone.
    connect(&calendarNotifier(), &CalendarNotifier::eventDestroyed, this, [this](Event *gone) {
        // Walks backwards because deleting a row moves the later ones up. The task is compared by
        // address only, never read.
        for (int i = topLevelItemCount() - 1; i >= 0; --i)
            if (auto *row = dynamic_cast<TaskPadItem *>(topLevelItem(i)); row && row->task() == gone)
                delete row;
    });
    openPadList().append(this);
    refill();
}

// Without this, refreshTaskPads would call a pad that no longer exists.
TaskPad::~TaskPad() { openPadList().removeAll(this); }

const QList<TaskPad *> &TaskPad::openPads()
{
    return openPadList();
}

void TaskPad::refill()
{
    // Reset first, so a refill called directly also cancels one still waiting in the queue.
    refillQueued = false;
    const int column = sortColumn() < 0 ? 2 : sortColumn();
    // Building rows sets their check states, which emits itemChanged; the flag makes
    // slotItemChanged ignore that. Sorting is off meanwhile so that the rows are not reordered at
    // every insertion.
    filling = true;
    setSortingEnabled(false);
    clear();
    EventList tasks;
    tasks.setAutoDelete(true);
    for (EventOccurrence *occurrence : std::as_const(tasks))
        new TaskPadItem(this, occurrence->event);
    filling = false;
    setSortingEnabled(true);
    // The column sorted by is kept across a refill, while the direction returns to ascending.
    sortByColumn(column, Qt::AscendingOrder);
}

void TaskPad::scheduleRefill()
{
    if (refillQueued)
        return;
    // Several changes in a row lead to one refill, run once control is back in the event loop.
    // With the pad as context object, the call is dropped if the pad goes first.
    refillQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { if (refillQueued) refill(); }, Qt::QueuedConnection);
}

void refreshTaskPads()
{
    // scheduleRefill only queues work, so the list of pads does not change during this loop.
    for (TaskPad *pad : TaskPad::openPads())
        pad->scheduleRefill();
}

void TaskPad::slotItemChanged(QTreeWidgetItem *item, int column)
{
    // The check box is in column 0, so changes in other columns are no ticks.
    if (filling || column != 0)
        return;
    if (auto *row = dynamic_cast<TaskPadItem *>(item))
        row->stateChange(row->checkState(0) == Qt::Checked);
}

void TaskPad::openNewTask()
{
    (new EventEditor(true, currentDateTime(), this))->show();
}

void TaskPad::editSelected()
{
    const QList<QTreeWidgetItem *> rows = selectedItems();
    for (QTreeWidgetItem *item : rows)
        if (auto *row = dynamic_cast<TaskPadItem *>(item))
            (new EventEditor(row->task(), this))->show();
}

void TaskPad::slotDoubleClicked(QTreeWidgetItem *item)
{
    // The cast of a null item gives null, so the call from mouseDoubleClickEvent ends in a new
    // task.
    if (auto *row = dynamic_cast<TaskPadItem *>(item))
        (new EventEditor(row->task(), this))->show();
    else
        openNewTask();
}

void TaskPad::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on empty space starts a new task; over a row the list's own signal
    // opens it.
    if (event->button() == Qt::LeftButton && !itemAt(event->position().toPoint())) {
        slotDoubleClicked(nullptr);
        return;
    }
    OrvaneListView::mouseDoubleClickEvent(event);
}

void TaskPad::slotContextMenuRequested(QTreeWidgetItem *item, const QPoint &pos, int)
{
    QMenu menu(this);
    QAction *newTask = menu.addAction(tr("&New Task..."));
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("&Delete"));
    QAction *properties = menu.addAction(tr("&Properties..."));
    remove->setEnabled(item != nullptr);
    properties->setEnabled(item != nullptr);
    // The pad may go while the menu is open too, so alive is tested before anything of the pad is
    // used again.
    QPointer<TaskPad> alive(this);
    // The row may go while the menu is open (an editor deletes its task).
    Event *task = item ? static_cast<TaskPadItem *>(item)->task() : nullptr;
    QAction *chosen = execPopupMenu(&menu, pos);
    if (!alive || !chosen)
        return;
    // Delete acts on the whole selection, Properties on the clicked row alone. The task's address
    // is first looked up in the store without being followed, so a task deleted meanwhile opens no
    // editor.
    if (chosen == newTask)
        openNewTask();
    else if (chosen == remove)
        deleteSelected();
    else if (chosen == properties && task && eventStore().events().contains(task))
        (new EventEditor(task, this))->show();
}

void TaskPad::deleteSelected()
{
    bool skip = isConfirmationSilenced(SilencedConfirmation::DeleteEvent);
    // Every destruction refills the pads, so the tasks are collected before any goes.
    QList<Event *> selected;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto *row = dynamic_cast<TaskPadItem *>(topLevelItem(i));
        if (row && row->isSelected())
            selected.append(row->task());
    }
    QList<Event *> marked;
    // This loop only asks and marks; nothing is deleted until the questions are over. With three
    // tasks selected, Delete for the first and All Selected for the second mark all three, and the
    // third is not asked about.
    for (Event *task : std::as_const(selected)) {
        if (skip) {
            marked.append(task);
            continue;
        }
        bool ticked = false;
        const int answer = MsgBox::choose(
            this, tr("Please confirm that you wish to delete the task '%1'.").arg(task->subject()),
            tr("&Delete"), tr("&All Selected"), tr("Do&n't Delete"),
            tr("Don't ask me this again"), &ticked, 3);
        if (ticked) {
            // Adds this one bit to the stored value, so other confirmations already silenced stay
            // so.
            Config::setInt(ConfigKey::DisabledConfirmations,
                           Config::getInt(ConfigKey::DisabledConfirmations)
                               | confirmationBit(SilencedConfirmation::DeleteEvent));
            skip = true;
        }
        // Any answer but these two leaves the task unmarked and goes on to the next.
        if (answer == 1) {
            marked.append(task);
        } else if (answer == 2) {
            marked.append(task);
            skip = true;
        }
    }
    // A task may have gone while the questions were open, so each is deleted only if the store
    // still lists it.
    for (Event *task : std::as_const(marked))
        if (eventStore().events().contains(task))
            delete task;
}
