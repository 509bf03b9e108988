/*
 * Edits a filter's properties on four tabs: details, criteria, actions and schedule. Both
 * constructors build the same pages, then copy in an existing filter or a draft; the filter is not
 * written to until Apply, when the controls are read and either the edited filter is updated or a
 * new one is made. The edited pointer tells the two cases apart and is cleared when the filter is
 * destroyed. Controls that depend on another are kept in step by small slots, called by hand where
 * setting a control from code sends no signal.
 */
#include "filterwindows/filtereditor_p.h"

#include "filterwindows/filteractionlist_p.h"
#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/filterschedule_p.h"
#include "filterwindows/modelwatch_p.h"

#include "folders/groupedit.h"
#include "store/group.h"
#include "toolkit/dateedit.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

struct FlagRow
{
    const char *label;
    quint32 flag;
};

// Row i gives both the label and the flag of flagBoxes[i]. The rows must follow the order of the
// box constants, because the draft constructor, the page layout and slotApplyOpenGroups() reach
// boxes by those constants: a misplaced row would still save its own flag, but they would act on
// the wrong box.
const FlagRow flagRows[FilterEditor::FlagBoxCount] = {
    {QT_TRANSLATE_NOOP("FilterEditor", "Receiving &Mail"), FilterFlag::ReceivingMail},
    {QT_TRANSLATE_NOOP("FilterEditor", "&Sending Mail"), FilterFlag::SendingMail},
    {QT_TRANSLATE_NOOP("FilterEditor", "&Opening Groups"), FilterFlag::Open},
    {QT_TRANSLATE_NOOP("FilterEditor", "&Receiving News"), FilterFlag::ReceivingNews},
    {QT_TRANSLATE_NOOP("FilterEditor", "Sending Ne&ws"), FilterFlag::SendingNews},
    {QT_TRANSLATE_NOOP("FilterEditor", "&Tidying Groups"), FilterFlag::Tidy},
    {QT_TRANSLATE_NOOP("FilterEditor", "This filter is &disabled"), FilterFlag::Disabled},
    {QT_TRANSLATE_NOOP("FilterEditor", "A&llow other filters to process matched messages"), FilterFlag::Chain},
    {QT_TRANSLATE_NOOP("FilterEditor", "Allow &junk mail filtering to process matched messages"),
     FilterFlag::AllowJunk},
    {QT_TRANSLATE_NOOP("FilterEditor", "Lo&g the results whenever this filter is considered"), FilterFlag::Log},
};

// Puts the widgets side by side in a widget of their own, so that one setEnabled() call on the row
// covers labels and fields together. setParent() also gives the row ownership of widgets made
// without a parent.
QWidget *rowOf(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    layout->addStretch();
    return row;
}

QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

FilterEditor::FilterEditor(QWidget *parent, Filter *filter) : ApplyTabDialog(parent, true), edited(filter)
{
    buildPages(filter ? filter->criteria() : FilterClauseList(),
               filter ? filter->actions() : FilterActions());
    if (edited)
        loadFilter();
    // The box is connected through clicked, which setChecked() does not send, so the group chooser
    // is brought into line by hand.
    slotApplyOpenGroups();
}

FilterEditor::FilterEditor(const FilterDraft &draft, QWidget *parent) : ApplyTabDialog(parent, true)
{
    buildPages(draft.criteria, draft.actions);
    name->setText(draft.name);
    flagBoxes[ReceivingMailBox]->setChecked(draft.receivingMail);
    flagBoxes[ReceivingNewsBox]->setChecked(draft.receivingNews);
    flagBoxes[ChainBox]->setChecked(true);
    if (draft.expireWhenUnusedForAWeek) {
        // Indexes are one below the stored values, so Apply saves this as expiry 2, age 7 and
        // interval 1. The slot is called by hand because activated is sent only for the user's own
        // choice; it unlocks the age and interval.
        expiry->setCurrentIndex(1);
        age->setValue(7);
        interval->setCurrentIndex(0);
        slotExpiryChanged(1);
    }
    slotApplyOpenGroups();
}

void FilterEditor::buildPages(const FilterClauseList &clauses, const FilterActions &actionEntries)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Filter Properties"));
    addTab(buildDetailsPage(), tr("Details"));

    criteriaPageWidget = new QWidget(this);
    auto *criteriaLayout = new QVBoxLayout(criteriaPageWidget);
    criteria = new FilterCriteriaList(clauses, criteriaPageWidget);
    criteriaLayout->addWidget(criteria);
    addTab(criteriaPageWidget, tr("Criteria"));

    auto *actionsPage = new QWidget(this);
    auto *actionsLayout = new QVBoxLayout(actionsPage);
    actions = new FilterActionList(actionEntries, actionsPage);
    actionsLayout->addWidget(actions);
    addTab(actionsPage, tr("Actions"));

    addTab(buildSchedulePage(), tr("Schedule"));

    // The connections need the controls, so the pages are built first, and they must stand before
    // loadFilter(), whose setChecked() calls enable the schedule rows through toggled.
    connect(this, &ApplyTabDialog::applyButtonPressed, this, &FilterEditor::slotApplyButtonPressed);
    connect(expiry, &QComboBox::activated, this, &FilterEditor::slotExpiryChanged);
    connect(flagBoxes[OpeningGroupsBox], &QCheckBox::clicked, this, &FilterEditor::slotApplyOpenGroups);
    connect(restrictDays, &QCheckBox::toggled, this, &FilterEditor::slotRestrictDaysClicked);
    connect(restrictTimes, &QCheckBox::toggled, this, &FilterEditor::slotRestrictTimesClicked);
    connect(restrictDates, &QCheckBox::toggled, this, &FilterEditor::slotRestrictDatesClicked);
    connect(fromDate, &DateEdit::valueChanged, this, &FilterEditor::slotFromDateChanged);
    connect(toDate, &DateEdit::valueChanged, this, &FilterEditor::slotToDateChanged);
    connect(fromTime, &TimeEdit::valueChanged, this, &FilterEditor::slotFromTimeChanged);
    connect(toTime, &TimeEdit::valueChanged, this, &FilterEditor::slotToTimeChanged);
    connect(&ModelWatch::instance(), &ModelWatch::filterDestroyed, this, [this](Filter *gone) {
        // The null test matters because edited is null too until a new filter's first Apply, and a
        // null notice would otherwise close that editor. The pointer is cleared before close() so
        // that nothing on the way out can use the destroyed filter.
        if (gone && gone == edited) {
            edited = nullptr;
            close();
        }
    });
}

QWidget *FilterEditor::buildDetailsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    name = new QLineEdit(page);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(buddyLabel(tr("&Name:"), name));
    nameRow->addWidget(name, 1);
    layout->addLayout(nameRow);

    auto *when = new QGroupBox(tr("When To Apply Filter"), page);
    auto *whenGrid = new QGridLayout(when);
    for (int i = 0; i < FlagBoxCount; ++i)
        flagBoxes[i] = new QCheckBox(tr(flagRows[i].label), page);
    for (int i = ReceivingMailBox; i <= TidyingGroupsBox; ++i)
        whenGrid->addWidget(flagBoxes[i], i / 3, i % 3);
    openGroups = new GroupEdit(GroupPickerMode::PickGroups, QList<GroupType>(), when);
    whenGrid->addWidget(buddyLabel(tr("When Opening Grou&ps:"), openGroups), 2, 0);
    whenGrid->addWidget(openGroups, 2, 1, 1, 2);
    layout->addWidget(when);

    auto *expiryBox = new QGroupBox(tr("Filter Expiry"), page);
    auto *expiryRow = new QHBoxLayout(expiryBox);
    expiry = new QComboBox(expiryBox);
    // Expiry kinds and intervals are numbered 1 to 3 but the combos count from 0 to 2; loading
    // takes 1 off and Apply adds it back.
    for (int i = 1; i <= 3; ++i)
        expiry->addItem(expiryLabel(i));
    age = new QSpinBox(expiryBox);
    age->setRange(0, 10000);
    age->setSingleStep(1);
    interval = new QComboBox(expiryBox);
    for (int i = 1; i <= 3; ++i)
        interval->addItem(intervalName(i));
    expiryRow->addWidget(expiry, 1);
    expiryRow->addWidget(age);
    expiryRow->addWidget(interval);
    expiry->setCurrentIndex(0);
    interval->setCurrentIndex(0);
    age->setEnabled(false);
    interval->setEnabled(false);
    layout->addWidget(expiryBox);

    auto *options = new QGroupBox(tr("Filter Options"), page);
    auto *optionsColumn = new QVBoxLayout(options);
    for (int i = DisabledBox; i <= LogBox; ++i)
        optionsColumn->addWidget(flagBoxes[i]);
    layout->addWidget(options);
    layout->addStretch();
    return page;
}

QWidget *FilterEditor::buildSchedulePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    const QDate today = QDateTime::fromSecsSinceEpoch(currentTimeSeconds()).date();
    const QTime now = QDateTime::fromSecsSinceEpoch(currentTimeSeconds()).time();

    auto *dateBox = new QGroupBox(tr("Restrict By Date"), page);
    auto *dateColumn = new QVBoxLayout(dateBox);
    restrictDates = new QCheckBox(tr("Only use this filter on certain &dates"), dateBox);
    fromDate = new DateEdit(today, nullptr);
    toDate = new DateEdit(today, nullptr);
    dateRow = rowOf(dateBox, {buddyLabel(tr("&Between:"), fromDate), fromDate,
                              buddyLabel(tr("&and:"), toDate), toDate});
    outsideDates = new QCheckBox(tr("Use this filter &only outside these dates"), dateBox);
    dateColumn->addWidget(restrictDates);
    dateColumn->addWidget(dateRow);
    dateColumn->addWidget(outsideDates);
    layout->addWidget(dateBox);

    auto *timeBox = new QGroupBox(tr("Restrict By Time"), page);
    auto *timeColumn = new QVBoxLayout(timeBox);
    restrictTimes = new QCheckBox(tr("Only use this filter at certain &times"), timeBox);
    fromTime = new TimeEdit(now, nullptr);
    toTime = new TimeEdit(now, nullptr);
    timeRow = rowOf(timeBox, {buddyLabel(tr("B&etween:"), fromTime), fromTime,
                              buddyLabel(tr("and&:"), toTime), toTime});
    outsideTimes = new QCheckBox(tr("Use this filter onl&y outside these times"), timeBox);
    timeColumn->addWidget(restrictTimes);
    timeColumn->addWidget(timeRow);
    timeColumn->addWidget(outsideTimes);
    layout->addWidget(timeBox);

    auto *dayBox = new QGroupBox(tr("Restrict By Day Of Week"), page);
    auto *dayColumn = new QVBoxLayout(dayBox);
    restrictDays = new QCheckBox(tr("Only use this filter on certain days of the wee&k"), dayBox);
    // Marked here and translated by tr() in the loop. The order fixes which day dayBoxes[i] and
    // the form's day[i] stand for: index 0 is Monday and 6 is Sunday.
    const char *const dayTexts[7] = {QT_TR_NOOP("&Mon"), QT_TR_NOOP("T&ue"), QT_TR_NOOP("&Wed"),
                                     QT_TR_NOOP("T&hu"), QT_TR_NOOP("&Fri"), QT_TR_NOOP("&Sat"),
                                     QT_TR_NOOP("Su&n")};
    QList<QWidget *> days;
    for (int i = 0; i < 7; ++i) {
        dayBoxes[i] = new QCheckBox(tr(dayTexts[i]));
        days << dayBoxes[i];
    }
    dayRow = rowOf(dayBox, days);
    dayColumn->addWidget(restrictDays);
    dayColumn->addWidget(dayRow);
    layout->addWidget(dayBox);
    layout->addStretch();

    // The restriction boxes start unchecked and send no toggled for that, so their rows are
    // disabled by hand.
    slotRestrictDatesClicked(false);
    slotRestrictTimesClicked(false);
    slotRestrictDaysClicked(false);
    return page;
}

void FilterEditor::loadFilter()
{
    name->setText(edited->name());
    expiry->setCurrentIndex(edited->expiry() - 1);
    age->setValue(edited->age());
    interval->setCurrentIndex(edited->interval() - 1);
    for (int i = 0; i < FlagBoxCount; ++i)
        flagBoxes[i]->setChecked(edited->hasFlag(flagRows[i].flag));
    openGroups->setGroupList(edited->openGroups());
    openGroups->updateDisplay();

    // The form starts from what the fields show, so a date or time that the schedule text does not
    // set keeps its present value.
    FilterScheduleForm form;
    form.fromDate = fromDate->date();
    form.toDate = toDate->date();
    form.fromTime = fromTime->time();
    form.toTime = toTime->time();
    readScheduleText(edited->schedule(), form);
    // The dates and times go in first and quietly: the coupling of the two fields is for
    // the user's changes, not for what the filter holds.
    for (QObject *field : {static_cast<QObject *>(fromDate), static_cast<QObject *>(toDate),
                           static_cast<QObject *>(fromTime), static_cast<QObject *>(toTime)})
        field->blockSignals(true);
    fromDate->setDate(form.fromDate);
    toDate->setDate(form.toDate);
    // With the coupling active a held range of 22:00 to 06:00 would be spoilt: from 12:00 in both
    // fields, setting 22:00 would raise the end to 22:00, and setting 06:00 would then pull the
    // start down to 06:00.
    fromTime->setTime(form.fromTime);
    toTime->setTime(form.toTime);
    for (QObject *field : {static_cast<QObject *>(fromDate), static_cast<QObject *>(toDate),
                           static_cast<QObject *>(fromTime), static_cast<QObject *>(toTime)})
        field->blockSignals(false);
    // Checking a box sends toggled, which enables its row; a box left unchecked sends nothing and
    // its row stays disabled from buildSchedulePage().
    restrictDates->setChecked(form.dates);
    outsideDates->setChecked(form.outsideDates);
    restrictTimes->setChecked(form.times);
    outsideTimes->setChecked(form.outsideTimes);
    restrictDays->setChecked(form.days);
    for (int i = 0; i < 7; ++i)
        dayBoxes[i]->setChecked(form.day[i]);

    // setCurrentIndex() does not send activated, so the slot is called here. It has to come after
    // the age is set, since it looks at the age to decide whether to fill in a default.
    slotExpiryChanged(expiry->currentIndex());
}

// Index 0 locks the age and interval but keeps their values; 1 and 2 unlock them and replace an
// age of 0 by 7 in the first interval. An index of -1 changes nothing.
void FilterEditor::slotExpiryChanged(int index)
{
    if (index == 0) {
        age->setEnabled(false);
        interval->setEnabled(false);
    } else if (index == 1 || index == 2) {
        age->setEnabled(true);
        interval->setEnabled(true);
        if (age->value() == 0) {
            age->setValue(7);
            interval->setCurrentIndex(0);
        }
    }
}

void FilterEditor::slotRestrictDatesClicked(bool on)
{
    dateRow->setEnabled(on);
    outsideDates->setEnabled(on);
}

void FilterEditor::slotRestrictTimesClicked(bool on)
{
    timeRow->setEnabled(on);
    outsideTimes->setEnabled(on);
}

void FilterEditor::slotRestrictDaysClicked(bool on)
{
    dayRow->setEnabled(on);
}

void FilterEditor::slotApplyOpenGroups()
{
    openGroups->setEnabled(flagBoxes[OpeningGroupsBox]->isChecked());
}

// Moves the other end along instead of refusing the change: with 3 to 10 May, a start of 12 May
// makes both 12 May. If that in turn calls slotToDateChanged(), it finds the two equal and stops,
// so the slots do not call each other without end.
void FilterEditor::slotFromDateChanged()
{
    if (fromDate->date() > toDate->date())
        toDate->setDate(fromDate->date());
}

void FilterEditor::slotToDateChanged()
{
    if (toDate->date() < fromDate->date())
        fromDate->setDate(toDate->date());
}

// Times follow the same rule as the dates: a start of 22:00 against an end of 06:00 lifts the end
// to 22:00, so a range across midnight cannot be entered as start and end.
void FilterEditor::slotFromTimeChanged()
{
    if (fromTime->time() > toTime->time())
        toTime->setTime(fromTime->time());
}

void FilterEditor::slotToTimeChanged()
{
    if (toTime->time() < fromTime->time())
        fromTime->setTime(toTime->time());
}

QString FilterEditor::scheduleFromControls() const
{
    FilterScheduleForm form;
    form.dates = restrictDates->isChecked();
    form.outsideDates = outsideDates->isChecked();
    form.fromDate = fromDate->date();
    form.toDate = toDate->date();
    form.times = restrictTimes->isChecked();
    form.outsideTimes = outsideTimes->isChecked();
    form.fromTime = fromTime->time();
    form.toTime = toTime->time();
    form.days = restrictDays->isChecked();
    for (int i = 0; i < 7; ++i)
        form.day[i] = dayBoxes[i]->isChecked();
    return scheduleText(form);
}

// Serves a new filter, which takes its flags as one number; an existing filter is given them one
// by one, so a flag without a box here is not passed to it.
quint32 FilterEditor::flagsFromBoxes() const
{
    quint32 flags = 0;
    for (int i = 0; i < FlagBoxCount; ++i) {
        if (flagBoxes[i]->isChecked())
            flags |= flagRows[i].flag;
    }
    return flags;
}

void FilterEditor::slotApplyButtonPressed()
{
    const FilterClauseList clauses = criteria->criteria();
    const FilterActions entries = actions->actions();
    const QList<Group *> groups = openGroups->groups();
    const QString schedule = scheduleFromControls();
    const int expiryValue = expiry->currentIndex() + 1;
    const int intervalValue = interval->currentIndex() + 1;
    if (edited) {
        edited->setName(name->text());
        for (int i = 0; i < FlagBoxCount; ++i)
            edited->setFlag(flagRows[i].flag, flagBoxes[i]->isChecked());
        edited->setInterval(intervalValue);
        edited->setAge(age->value());
        edited->setExpiry(expiryValue);
        edited->setCriteria(clauses);
        edited->setActions(entries);
        edited->setOpenGroups(groups);
        edited->setSchedule(schedule);
        filterStore().setDirty(true);
    } else {
        // The pointer is kept, so a second Apply updates this filter instead of making another.
        // The constructor gets no open groups; they are set right after.
        edited = new Filter(0, name->text(), expiryValue, intervalValue, age->value(), 0, 0, 0,
                            clauses, entries, {}, flagsFromBoxes(), schedule);
        edited->setOpenGroups(groups);
    }
    // Asked of the filter just saved, so it covers both branches. Once global logging is on, later
    // uses of Apply skip this and show no further notice.
    if (edited->hasFlag(FilterFlag::Log) && !Config::getBool(ConfigKey::EnableLogging)) {
        Config::setBool(ConfigKey::EnableLogging, true, false);
        const QString notice =
            tr("Filter logging requires global logging to be enabled.\n%1 has enabled this for you.")
                .arg(appName());
        showMessageTo(this, MessageInformation, "%s", notice.toUtf8().constData());
    }
}
