/*
 * Gathers events whose alarm has come into one shared dialog. showEventAlarm makes the dialog when
 * none is open and hands the event to addEvent, which adds a row or repaints the existing one and
 * brings the window forward. Rows hold plain Event pointers, so the notifier's eventDestroyed
 * signal has to take a row away before it can paint from a dead event. Activating a row opens an
 * editor, and OK can write a new reminder into every listed event.
 */
#include "calendar/eventalarm_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventeditor_p.h"
#include "calendar/relativetime_p.h"
#include "calendar/reminders_p.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/util/appinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Set by showEventAlarm and cleared by the destructor; the dialog deletes itself on close, so
// without that clearing the next due event would go to freed memory.
EventAlarm *theDialog = nullptr;

} // namespace

EventAlarmItem::EventAlarmItem(Event *event) : dueEvent(event) {}

QVariant EventAlarmItem::data(int column, int role) const
{
    if (role != Qt::DisplayRole)
        return QTreeWidgetItem::data(column, role);
    if (column == 0) {
        const QString subject = dueEvent->subject();
        return subject.isEmpty() ? QCoreApplication::translate("EventAlarmItem", "[no title]")
                                 : subject;
    }
    if (column == 1) {
        // An all-day event is worded by its date alone, a timed one by its distance from now.
        const QDateTime due = dueEvent->dueTime();
        return dueEvent->isAllDay() ? dateFromTodayText(due.date()) : timeFromNowText(due);
    }
    return QString();
}

EventAlarm::EventAlarm() : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Due Events - %1").arg(appName()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    layout->addWidget(new QLabel(tr("The following events/tasks are due:"), this), 0,
                      Qt::AlignHCenter);

    list = new QTreeWidget(this);
    list->setColumnCount(2);
    list->setHeaderLabels({tr("Title"), tr("Due")});
    list->setColumnWidth(0, 200);
    list->setColumnWidth(1, 150);
    list->header()->setSortIndicatorShown(true);
    list->header()->setStretchLastSection(true);
    list->setAllColumnsShowFocus(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows keep their insertion order, newest on top, since addEvent inserts at index 0.
    list->setSortingEnabled(false);
    list->setMinimumSize(350, 200);
    layout->addWidget(list);

    auto *again = new QHBoxLayout;
    remindAgainBox = new QCheckBox(tr("&Remind me again in:"), this);
    reminderChooser = new QComboBox(this);
    reminderChooser->setEditable(true);
    // Typed text can be used as a reminder but does not join the list of suggestions.
    reminderChooser->setInsertPolicy(QComboBox::NoInsert);
    reminderChooser->addItems(reminderTexts());
    again->addWidget(remindAgainBox);
    again->addWidget(reminderChooser, 1);
    layout->addLayout(again);

    layout->addWidget(new hQWindowLine(this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    okButton = new QPushButton(tr("OK"), this);
    // Return on a row opens its event; it must not also close the dialog.
    okButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &EventAlarm::accept);
    connect(list, &QTreeWidget::itemActivated, this, &EventAlarm::slotEditEvent);
    connect(&calendarNotifier(), &CalendarNotifier::eventDestroyed, this,
            &EventAlarm::slotEventDestroyed);
}

EventAlarm::~EventAlarm()
{
    if (theDialog == this)
        theDialog = nullptr;
}

// Compares addresses without touching the event, so it also works for one that is being destroyed.
EventAlarmItem *EventAlarm::findItem(Event *event) const
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *item = static_cast<EventAlarmItem *>(list->topLevelItem(i));
        if (item->event() == event)
            return item;
    }
    return nullptr;
}

void EventAlarm::addEvent(Event *event)
{
    if (EventAlarmItem *item = findItem(event)) {
        // The texts are read again as the row repaints.
        item->refresh();
    } else {
        list->insertTopLevelItem(0, new EventAlarmItem(event));
    }
    // The size has to be settled before centring, which reads width() and height(). On a screen
    // area starting at x 0 and 1920 wide, a dialog 400 wide lands at (1920 - 400) / 2 = 760.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.x() + (available.width() - width()) / 2,
             available.y() + (available.height() - height()) / 2);
    }
    show();
    raise();
    activateWindow();
}

void EventAlarm::accept()
{
    if (remindAgainBox->isChecked()) {
        const QString text = reminderChooser->currentText();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            Event *event = static_cast<EventAlarmItem *>(list->topLevelItem(i))->event();
            event->setReminderText(text);
            event->setReminder(event->dueTime(), text);
        }
        // Called once after the loop, so ten listed events lead to one call rather than ten.
        calendarChanged();
    }
    QDialog::accept();
}

void EventAlarm::slotEditEvent(QTreeWidgetItem *item)
{
    if (auto *row = static_cast<EventAlarmItem *>(item))
        openEventEditor(row->event(), this);
}

void EventAlarm::slotEventDestroyed(Event *event)
{
    // Deleting a tree item takes it out of its list, and deleting null does nothing when the event
    // has no row.
    delete findItem(event);
}

EventAlarm *eventAlarm()
{
    return theDialog;
}

void showEventAlarm(Event *event)
{
    if (!theDialog)
        theDialog = new EventAlarm;
    theDialog->addEvent(event);
}
