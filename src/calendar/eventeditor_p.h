#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>

class DateEdit;
class DateTimeEdit;
class Event;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

// "Event Properties" / "Task Properties": one event or task, existing or new (made on OK).
// Not modal; several may be open; each deletes itself when closed. The recurrence tab maps
// the rule and duration texts to its widgets and back exactly. An event destroyed elsewhere
// while the editor is open is never written to: OK then warns and closes.
class EventEditor : public QDialog
{
    Q_OBJECT

public:
    // The event; with none, a new event (not a task) starting and ending now.
    EventEditor(Event *event, QWidget *parent);
    // A new event or task starting and ending at start, all day.
    EventEditor(bool task, const QDateTime &start, QWidget *parent);
    ~EventEditor() override;

    // Every open event editor, in the order they were made.
    static const QList<EventEditor *> &openEditors();

    Event *calendarEvent() const { return editedEvent; }
    bool isTask() const { return task; }
    // The event edited was destroyed while the editor was open.
    bool eventGone() const { return gone; }

    // Empties the category chooser and fills it again from the category store, keeping the
    // choice shown when that category still exists, else the event's own.
    void refillCategoryChooser();

    // The fields, for the tests and the calendar windows.
    DateTimeEdit *startField = nullptr;
    DateTimeEdit *endField = nullptr;
    QLineEdit *titleField = nullptr;
    QComboBox *locationChooser = nullptr; // events only
    QCheckBox *allDayBox = nullptr;
    QPlainTextEdit *notesField = nullptr;
    QTabWidget *tabs = nullptr;
    QWidget *recurrencePage = nullptr;
    QRadioButton *dailyChoice = nullptr;
    QRadioButton *weeklyChoice = nullptr;
    QRadioButton *sameDateChoice = nullptr;
    QRadioButton *ordinalChoice = nullptr;
    QSpinBox *dailyInterval = nullptr;
    QSpinBox *weeklyInterval = nullptr;
    QSpinBox *sameDateInterval = nullptr;
    QSpinBox *ordinalInterval = nullptr;
    QCheckBox *dayBoxes[7] = {};
    QComboBox *ordinalChooser = nullptr;
    QComboBox *dayKindChooser = nullptr;
    QPushButton *recurrenceButton = nullptr;
    QRadioButton *indefinitelyChoice = nullptr;
    QRadioButton *countChoice = nullptr;
    QRadioButton *untilChoice = nullptr;
    QSpinBox *countField = nullptr;
    DateEdit *untilField = nullptr;
    QCheckBox *remindBox = nullptr;
    QComboBox *reminderChooser = nullptr;
    QCheckBox *repeatBox = nullptr;
    QSpinBox *completedField = nullptr;   // tasks only
    QComboBox *priorityChooser = nullptr; // tasks only
    QComboBox *categoryChooser = nullptr; // events only
    QPushButton *categoriesButton = nullptr; // events only
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

public slots:
    void slotStartChanged();
    void slotEndChanged();
    void accept() override;
    void slotAllDayToggled(bool on);
    void slotRepeatToggled(bool on);
    void slotShowRecurrencePage();
    void slotReminderTimeChanged();
    void slotEndAfterChanged();
    void slotEndByChanged();
    void slotDaysChanged();
    void slotWeeksChanged();
    void slotMonthsSameChanged();
    void slotMonthsDiffChanged();
    void slotShowCategories();

private slots:
    void slotEventDestroyed(Event *event);

private:
    EventEditor(Event *event, bool task, QWidget *parent);
    void init();
    QWidget *createDetailsPage();
    QWidget *createRecurrencePage();
    void createDailyRow(class QVBoxLayout *layout, QButtonGroup *group);
    void createWeeklyRow(class QVBoxLayout *layout, QButtonGroup *group);
    void createMonthlyRows(class QVBoxLayout *layout, QButtonGroup *group);
    void connectSlots();
    void readEvent();
    QString recurrenceText() const;
    QString durationText() const;

    Event *editedEvent = nullptr;
    bool task = false;
    bool existing = false;
    bool gone = false;
};

// A new editor for the event, shown (the "Due Events" dialog's edit command).
EventEditor *openEventEditor(Event *event, QWidget *parent);
// Every open editor's category chooser filled again from the category store.
void refreshCategoryChoosers();
