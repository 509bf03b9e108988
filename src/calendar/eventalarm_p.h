#pragma once

#include <QDialog>
#include <QTreeWidgetItem>

class Event;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;

// A row of the "Due Events" dialog. Its texts are worked out whenever it paints, so the due
// time counts down while the dialog stays open.
class EventAlarmItem : public QTreeWidgetItem
{
public:
    EventAlarmItem(Event *event);

    Event *event() const { return dueEvent; }
    QVariant data(int column, int role) const override;
    // Repaints the row with its texts worked out again.
    void refresh() { emitDataChanged(); }

private:
    Event *dueEvent;
};

// "Due Events": every event whose alarm has come, with a choice of reminding again. There is
// at most one; it is made on the first due event and destroyed when closed. A row goes when
// its event is destroyed elsewhere.
class EventAlarm : public QDialog
{
    Q_OBJECT

public:
    EventAlarm();
    ~EventAlarm() override;

    void addEvent(Event *event);
    EventAlarmItem *findItem(Event *event) const;

    QTreeWidget *list = nullptr;
    QCheckBox *remindAgainBox = nullptr;
    QComboBox *reminderChooser = nullptr;
    QPushButton *okButton = nullptr;

public slots:
    // With "Remind me again in:" ticked, every listed event gets the chosen reminder.
    void accept() override;
    // A new event editor for the row's event, a child of this dialog.
    void slotEditEvent(QTreeWidgetItem *item);

private slots:
    void slotEventDestroyed(Event *event);
};

// The open "Due Events" dialog, null when there is none.
EventAlarm *eventAlarm();
// Lists the event in the dialog, making the dialog when there is none.
void showEventAlarm(Event *event);
