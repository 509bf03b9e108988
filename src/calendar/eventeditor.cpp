/*
 * Builds and drives the dialog for one event or task, existing or new. Two constructors delegate
 * to a shared one that calls init, which makes both tab pages and connects the signals last;
 * values are filled in after that, so the slots already react to them. Many slots are small
 * couplings: changing a value ticks the choice it belongs to, and start and end are kept in order.
 * Open editors register in a common list so that a category change reaches their choosers, and
 * slotEventDestroyed detaches an editor whose event has gone.
 */
#include "calendar/eventeditor_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/eventcategorymanager_p.h"
#include "calendar/recentlocations_p.h"
#include "calendar/reminders_p.h"
#include "toolkit/dateedit.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/util/clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each entry is a live editor: the constructor appends it and the destructor takes it out. Editors
// delete themselves on close, so an entry left behind would point to freed memory.
QList<EventEditor *> &openEditorList()
{
    static QList<EventEditor *> editors;
    return editors;
}

} // namespace

namespace {

QSpinBox *spinBox(int minimum, int maximum, QWidget *parent)
{
    // The range is set before the value because a spin box clamps to it. The starting value is the
    // minimum, which is 1 for every box made here.
    auto *box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setValue(minimum);
    return box;
}

void setLayoutSpacing(QLayout *layout)
{
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
}

// A row of widgets without margins of its own, inside a grid cell or a group.
QHBoxLayout *plainRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    return row;
}

} // namespace

// The shared constructor. task decides which widgets init makes, so it is set first, and existing
// is kept apart from editedEvent because that pointer is nulled when the event is destroyed.
EventEditor::EventEditor(Event *event, bool isTask, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      editedEvent(event), task(isTask), existing(event != nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    init();
    // Added after init, so that refreshCategoryChoosers does not meet an editor without its
    // widgets.
    openEditorList().append(this);
}

// A null event opens an empty editor for a new event, not a task.
EventEditor::EventEditor(Event *event, QWidget *parent)
    : EventEditor(event, event && event->isTask(), parent)
{
    if (editedEvent)
        readEvent();
    titleField->setFocus();
}

EventEditor::EventEditor(bool isTask, const QDateTime &start, QWidget *parent)
    : EventEditor(nullptr, isTask, parent)
{
    startField->setDateTime(start);
    endField->setDateTime(start);
    // The signals are connected by now, so this tick also switches off the time parts through
    // slotAllDayToggled.
    allDayBox->setChecked(true);
    titleField->setFocus();
}

const QList<EventEditor *> &EventEditor::openEditors()
{
    return openEditorList();
}

EventEditor::~EventEditor()
{
    openEditorList().removeOne(this);
}

// The pages come before connectSlots, which needs their widgets. Connecting last also keeps the
// set-up quiet: filling the reminder chooser changes its text, and with the signal connected that
// would tick the reminder box.
void EventEditor::init()
{
    auto *layout = new QVBoxLayout(this);
    setLayoutSpacing(layout);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    const DialogButtons buttons = addDialogButtonRow(this, layout);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;

    tabs->addTab(createDetailsPage(), tr("Details"));
    recurrencePage = createRecurrencePage();
    tabs->addTab(recurrencePage, tr("Recurrence"));
    // The recurrence page stays out of reach until repeatBox is ticked; slotRepeatToggled switches
    // the tab and the button together.
    tabs->setTabEnabled(tabs->indexOf(recurrencePage), false);
    recurrenceButton->setEnabled(false);

    setWindowTitle(task ? tr("Task Properties") : tr("Event Properties"));
    connectSlots();
}

QWidget *EventEditor::createDetailsPage()
{
    auto *page = new QWidget(tabs);
    auto *layout = new QVBoxLayout(page);
    setLayoutSpacing(layout);

    auto *details = new QGroupBox(tr("Details"), page);
    auto *detailsGrid = new QGridLayout(details);
    setLayoutSpacing(detailsGrid);
    titleField = new QLineEdit(details);
    auto *titleLabel = new QLabel(tr("&Title:"), details);
    titleLabel->setBuddy(titleField);
    detailsGrid->addWidget(titleLabel, 0, 0);
    detailsGrid->addWidget(titleField, 0, 1);
    // A task gets priority and completion, an event gets location and category. The other kind's
    // widgets are not created, so code that uses them must check first, as connectSlots does for
    // the categories button.
    if (task) {
        priorityChooser = new QComboBox(details);
        priorityChooser->setEditable(true);
        priorityChooser->setInsertPolicy(QComboBox::NoInsert);
        priorityChooser->addItems({QString(), tr("Low"), tr("Medium"), tr("High")});
        completedField = new QSpinBox(details);
        completedField->setRange(0, 100);
        completedField->setSingleStep(5);
        auto *priorityLabel = new QLabel(tr("Priorit&y:"), details);
        priorityLabel->setBuddy(priorityChooser);
        auto *completedLabel = new QLabel(tr("&Completed:"), details);
        completedLabel->setBuddy(completedField);
        QHBoxLayout *row = plainRow();
        row->addWidget(priorityChooser);
        row->addWidget(completedLabel);
        row->addWidget(completedField, 1);
        row->addWidget(new QLabel(QStringLiteral("%"), details), 3);
        detailsGrid->addWidget(priorityLabel, 1, 0);
        detailsGrid->addLayout(row, 1, 1);
    } else {
        locationChooser = new QComboBox(details);
        locationChooser->setEditable(true);
        locationChooser->setInsertPolicy(QComboBox::NoInsert);
        locationChooser->addItem(QString());
        locationChooser->addItems(recentLocationStore().locations());
        auto *locationLabel = new QLabel(tr("&Location:"), details);
        locationLabel->setBuddy(locationChooser);
        detailsGrid->addWidget(locationLabel, 1, 0);
        detailsGrid->addWidget(locationChooser, 1, 1);

        categoryChooser = new QComboBox(details);
        // The blank entry stands for no category and shifts the rest by one: the category at
        // position 2 of the store is entry 3 here.
        categoryChooser->addItem(QString());
        for (const EventCategory *category : std::as_const(eventCategoryStore().categories()))
            categoryChooser->addItem(category->name());
        categoriesButton = new QPushButton(tr("Cate&gories..."), details);
        auto *categoryLabel = new QLabel(tr("&Category:"), details);
        categoryLabel->setBuddy(categoryChooser);
        QHBoxLayout *row = plainRow();
        row->addWidget(categoryChooser, 1);
        row->addWidget(categoriesButton);
        detailsGrid->addWidget(categoryLabel, 2, 0);
        detailsGrid->addLayout(row, 2, 1);
    }
    layout->addWidget(details);

    auto *times = new QGroupBox(tr("Times"), page);
    auto *timesLayout = new QVBoxLayout(times);
    setLayoutSpacing(timesLayout);
    auto *timesGrid = new QGridLayout;
    timesGrid->setSpacing(6);
    const QDateTime now = currentDateTime().toLocalTime();
    startField = new DateTimeEdit(now, times);
    endField = new DateTimeEdit(now, times);
    allDayBox = new QCheckBox(task ? tr("&All day task") : tr("&All day event"), times);
    auto *startLabel = new QLabel(tr("&Start:"), times);
    startLabel->setBuddy(startField);
    auto *endLabel = new QLabel(task ? tr("Du&e:") : tr("&End:"), times);
    endLabel->setBuddy(endField);
    startLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    endLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    timesGrid->addWidget(startLabel, 0, 0);
    timesGrid->addWidget(startField, 0, 1);
    timesGrid->addWidget(allDayBox, 0, 2);
    timesGrid->addWidget(endLabel, 1, 0);
    timesGrid->addWidget(endField, 1, 1);
    timesLayout->addLayout(timesGrid);

    QHBoxLayout *repeatRow = plainRow();
    repeatBox = new QCheckBox(task ? tr("This task &occurs more than once")
                                   : tr("This event &occurs more than once"),
                              times);
    recurrenceButton = new QPushButton(tr("&Properties..."), times);
    repeatRow->addWidget(repeatBox);
    repeatRow->addWidget(recurrenceButton);
    repeatRow->addStretch();
    timesLayout->addLayout(repeatRow);

    QHBoxLayout *remindRow = plainRow();
    remindBox = new QCheckBox(task ? tr("&Remind me about this task")
                                   : tr("&Remind me about this event"),
                              times);
    reminderChooser = new QComboBox(times);
    reminderChooser->setEditable(true);
    reminderChooser->setInsertPolicy(QComboBox::NoInsert);
    reminderChooser->addItems(reminderTexts());
    reminderChooser->setCurrentIndex(0);
    remindRow->addWidget(remindBox);
    remindRow->addWidget(reminderChooser);
    remindRow->addWidget(new QLabel(tr("before"), times));
    remindRow->addStretch();
    timesLayout->addLayout(remindRow);
    layout->addWidget(times);

    auto *notes = new QGroupBox(tr("Notes"), page);
    auto *notesLayout = new QVBoxLayout(notes);
    setLayoutSpacing(notesLayout);
    notesField = new QPlainTextEdit(notes);
    notesLayout->addWidget(notesField);
    layout->addWidget(notes, 1);
    return page;
}

QWidget *EventEditor::createRecurrencePage()
{
    auto *page = new QWidget(tabs);
    auto *layout = new QVBoxLayout(page);
    setLayoutSpacing(layout);

    auto *pattern = new QGroupBox(tr("Recurrence Pattern"), page);
    auto *patternLayout = new QVBoxLayout(pattern);
    setLayoutSpacing(patternLayout);
    // One exclusive group spans the rows made by the three helpers, so ticking a pattern unticks
    // the others.
    auto *patternGroup = new QButtonGroup(this);
    createDailyRow(patternLayout, patternGroup);
    createWeeklyRow(patternLayout, patternGroup);
    createMonthlyRows(patternLayout, patternGroup);
    dailyChoice->setChecked(true);
    // The group holds one tick at a time, so this is the pattern the page opens on.
    sameDateChoice->setChecked(true);
    layout->addWidget(pattern);

    auto *duration = new QGroupBox(tr("Recurrence Duration"), page);
    auto *durationLayout = new QVBoxLayout(duration);
    setLayoutSpacing(durationLayout);
    // A group of its own, so choosing how long the event recurs leaves the pattern choice alone.
    auto *durationGroup = new QButtonGroup(this);
    indefinitelyChoice = new QRadioButton(task ? tr("This task recurs &indefinitely")
                                               : tr("This event recurs &indefinitely"),
                                          duration);
    durationGroup->addButton(indefinitelyChoice);
    durationLayout->addWidget(indefinitelyChoice);

    QHBoxLayout *countRow = plainRow();
    countChoice = new QRadioButton(task ? tr("This task &recurs") : tr("This event &recurs"),
                                   duration);
    durationGroup->addButton(countChoice);
    countField = spinBox(1, 1000000, duration);
    countRow->addWidget(countChoice);
    countRow->addWidget(countField);
    countRow->addWidget(new QLabel(tr("times"), duration));
    countRow->addStretch();
    durationLayout->addLayout(countRow);

    QHBoxLayout *untilRow = plainRow();
    untilChoice = new QRadioButton(task ? tr("This task will sto&p recurring after")
                                        : tr("This event will sto&p recurring after"),
                                   duration);
    durationGroup->addButton(untilChoice);
    untilField = new DateEdit(currentDateTime().toLocalTime().date(), duration);
    untilRow->addWidget(untilChoice);
    untilRow->addWidget(untilField);
    untilRow->addWidget(new QLabel(duration), 1);
    durationLayout->addLayout(untilRow);
    indefinitelyChoice->setChecked(true);
    layout->addWidget(duration);
    layout->addStretch();
    return page;
}

void EventEditor::createDailyRow(QVBoxLayout *layout, QButtonGroup *group)
{
    QHBoxLayout *row = plainRow();
    dailyChoice = new QRadioButton(tr("&Every"), this);
    group->addButton(dailyChoice);
    dailyInterval = spinBox(1, 366, this);
    row->addWidget(dailyChoice);
    row->addWidget(dailyInterval);
    row->addWidget(new QLabel(tr("day(s)"), this));
    row->addStretch();
    // The widgets were made with the dialog as parent; adding the row to the group box's layout
    // moves them into the box.
    layout->addLayout(row);
}

void EventEditor::createWeeklyRow(QVBoxLayout *layout, QButtonGroup *group)
{
    QHBoxLayout *row = plainRow();
    weeklyChoice = new QRadioButton(tr("E&very"), this);
    group->addButton(weeklyChoice);
    weeklyInterval = spinBox(1, 52, this);
    row->addWidget(weeklyChoice);
    row->addWidget(weeklyInterval);
    row->addWidget(new QLabel(tr("week(s), on the following days:"), this));
    row->addStretch();
    layout->addLayout(row);

    // Index 0 is Monday and 6 is Sunday, the same order as in dayKindChooser. QT_TR_NOOP marks the
    // names for translation, and tr() looks them up when the boxes are made.
    const char *const names[] = {QT_TR_NOOP("&Mon"), QT_TR_NOOP("&Tue"), QT_TR_NOOP("&Wed"),
                                 QT_TR_NOOP("Th&u"), QT_TR_NOOP("&Fri"), QT_TR_NOOP("&Sat"),
                                 QT_TR_NOOP("Su&n")};
    auto *days = new QGridLayout;
    days->setSpacing(6);
    // Grid places start at column 1. Friday (4) goes to row 0, column 5; Saturday (5) goes to row
    // 1, column 5 - 4 = 1, and Sunday (6) to column 2.
    for (int i = 0; i < 7; ++i) {
        dayBoxes[i] = new QCheckBox(tr(names[i]), this);
        // Saturday and Sunday stand under Monday and Tuesday.
        if (i < 5)
            days->addWidget(dayBoxes[i], 0, i + 1);
        else
            days->addWidget(dayBoxes[i], 1, i - 4);
    }
    days->setColumnStretch(0, 0);
    // Column 0 holds nothing and indents the days by 16 pixels under the weekly row; the empty
    // column 6 takes the spare width.
    days->setColumnMinimumWidth(0, 16);
    days->setColumnStretch(6, 1);
    layout->addLayout(days);
}

void EventEditor::createMonthlyRows(QVBoxLayout *layout, QButtonGroup *group)
{
    QHBoxLayout *sameRow = plainRow();
    sameDateChoice = new QRadioButton(tr("On the same &date every"), this);
    group->addButton(sameDateChoice);
    sameDateInterval = spinBox(1, 120, this);
    sameRow->addWidget(sameDateChoice);
    sameRow->addWidget(sameDateInterval);
    sameRow->addWidget(new QLabel(tr("month(s)"), this));
    sameRow->addStretch();
    layout->addLayout(sameRow);

    QHBoxLayout *ordinalRow = plainRow();
    ordinalChoice = new QRadioButton(tr("&On the"), this);
    group->addButton(ordinalChoice);
    ordinalChooser = new QComboBox(this);
    ordinalChooser->addItems({tr("first"), tr("second"), tr("third"), tr("fourth"), tr("last")});
    dayKindChooser = new QComboBox(this);
    // Entries 0 to 6 are the single days, 7 is weekday and 8 is weekend day, so reordering them
    // would change what an index means.
    dayKindChooser->addItems({tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"),
                              tr("Friday"), tr("Saturday"), tr("Sunday"), tr("weekday"),
                              tr("weekend day")});
    ordinalInterval = spinBox(1, 120, this);
    auto *everyLabel = new QLabel(tr("of ever&y"), this);
    everyLabel->setBuddy(ordinalInterval);
    ordinalRow->addWidget(ordinalChoice);
    ordinalRow->addWidget(ordinalChooser);
    ordinalRow->addWidget(dayKindChooser);
    ordinalRow->addWidget(everyLabel);
    ordinalRow->addWidget(ordinalInterval);
    ordinalRow->addWidget(new QLabel(tr("month(s)"), this));
    ordinalRow->addStretch();
    layout->addLayout(ordinalRow);
}

void EventEditor::connectSlots()
{
    // Checked when the focus leaves, not at each keystroke, so a half-typed date does not drag the
    // other field along.
    connect(startField, &DateTimeEdit::lostFocus, this, &EventEditor::slotStartChanged);
    connect(endField, &DateTimeEdit::lostFocus, this, &EventEditor::slotEndChanged);
    connect(allDayBox, &QCheckBox::toggled, this, &EventEditor::slotAllDayToggled);
    connect(repeatBox, &QCheckBox::toggled, this, &EventEditor::slotRepeatToggled);
    connect(recurrenceButton, &QPushButton::clicked, this, &EventEditor::slotShowRecurrencePage);
    connect(reminderChooser, &QComboBox::activated, this, &EventEditor::slotReminderTimeChanged);
    // This also fires when code changes the text, so anything that fills in a reminder has to set
    // remindBox afterwards or the box ends up ticked.
    connect(reminderChooser, &QComboBox::editTextChanged, this,
            &EventEditor::slotReminderTimeChanged);
    // setValue fires valueChanged too when the number differs, so code that loads a pattern must
    // set the numbers first and the radio choice after them; the same goes for the intervals
    // below.
    connect(countField, &QSpinBox::valueChanged, this, &EventEditor::slotEndAfterChanged);
    connect(untilField, &DateEdit::valueChanged, this, &EventEditor::slotEndByChanged);
    connect(dailyInterval, &QSpinBox::valueChanged, this, &EventEditor::slotDaysChanged);
    connect(weeklyInterval, &QSpinBox::valueChanged, this, &EventEditor::slotWeeksChanged);
    // Unticking a day counts as well: any change to the days selects the weekly pattern.
    for (QCheckBox *box : dayBoxes)
        connect(box, &QCheckBox::toggled, this, &EventEditor::slotWeeksChanged);
    connect(sameDateInterval, &QSpinBox::valueChanged, this, &EventEditor::slotMonthsSameChanged);
    connect(ordinalInterval, &QSpinBox::valueChanged, this, &EventEditor::slotMonthsDiffChanged);
    connect(ordinalChooser, &QComboBox::activated, this, &EventEditor::slotMonthsDiffChanged);
    connect(dayKindChooser, &QComboBox::activated, this, &EventEditor::slotMonthsDiffChanged);
    if (categoriesButton)
        connect(categoriesButton, &QPushButton::clicked, this, &EventEditor::slotShowCategories);
    connect(&calendarNotifier(), &CalendarNotifier::eventDestroyed, this,
            &EventEditor::slotEventDestroyed);
}

// A start moved past the end pulls the end up to it: with 10:00 to 11:00, a start of 12:00 gives
// 12:00 to 12:00. The old length is not kept, and equal times are left as they are.
void EventEditor::slotStartChanged()
{
    // The time parts are read whatever the all-day box says, so when both dates are the same they
    // still decide the order.
    const QDateTime start = localMoment(startField->datePart()->date(), startField->timePart()->time());
    const QDateTime end = localMoment(endField->datePart()->date(), endField->timePart()->time());
    if (end < start)
        endField->setDateTime(start);
}

// The mirror of slotStartChanged, with the field just left taking precedence: with 10:00 to 11:00,
// an end of 09:00 moves the start to 09:00.
void EventEditor::slotEndChanged()
{
    const QDateTime start = localMoment(startField->datePart()->date(), startField->timePart()->time());
    const QDateTime end = localMoment(endField->datePart()->date(), endField->timePart()->time());
    if (end < start)
        startField->setDateTime(end);
}

void EventEditor::slotAllDayToggled(bool on)
{
    startField->setTimeEnabled(!on);
    endField->setTimeEnabled(!on);
}

// The recurrence values stay as they were when the tick goes, so ticking the box again brings the
// same pattern back.
void EventEditor::slotRepeatToggled(bool on)
{
    tabs->setTabEnabled(tabs->indexOf(recurrencePage), on);
    recurrenceButton->setEnabled(on);
}

void EventEditor::slotShowRecurrencePage()
{
    tabs->setCurrentWidget(recurrencePage);
}

// Takes no argument, so it serves both chooser signals, one carrying an index and the other the
// text; Qt drops the extra argument.
void EventEditor::slotReminderTimeChanged()
{
    remindBox->setChecked(true);
}

void EventEditor::slotEndAfterChanged()
{
    countChoice->setChecked(true);
}

void EventEditor::slotEndByChanged()
{
    untilChoice->setChecked(true);
}

void EventEditor::slotDaysChanged()
{
    dailyChoice->setChecked(true);
}

void EventEditor::slotWeeksChanged()
{
    weeklyChoice->setChecked(true);
}

void EventEditor::slotMonthsSameChanged()
{
    sameDateChoice->setChecked(true);
}

void EventEditor::slotMonthsDiffChanged()
{
    ordinalChoice->setChecked(true);
}

void EventEditor::slotShowCategories()
{
    // If no manager is open, this editor becomes its parent, and closing the editor then takes the
    // manager with it.
    showEventCategoryManager(this);
}

void EventEditor::slotEventDestroyed(Event *event)
{
    // An editor for a new event has no event to lose; without the existing test a null pointer
    // would match its own null.
    if (event != editedEvent || !existing)
        return;
    editedEvent = nullptr;
    // Tells an editor whose event was removed from one that had none to start with, as both have a
    // null editedEvent.
    gone = true;
}

// The editor deletes itself when closed, so a caller must not use the returned pointer beyond
// that.
EventEditor *openEventEditor(Event *event, QWidget *parent)
{
    auto *editor = new EventEditor(event, parent);
    editor->show();
    return editor;
}

void refreshCategoryChoosers()
{
    // The loop walks the live list, so refilling a chooser must not open or close an editor.
    for (EventEditor *editor : EventEditor::openEditors())
        editor->refillCategoryChooser();
}
