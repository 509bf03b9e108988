#pragma once

#include "filterwindows/applytabdialog_p.h"

#include "filters/filter.h"

class DateEdit;
class FilterActionList;
class FilterCriteriaList;
class GroupEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TimeEdit;

// A new filter as a command proposes it, made from messages, before the user edits it.
struct FilterDraft
{
    QString name;
    FilterClauseList criteria;
    FilterActions actions;
    // The occasions ticked.
    bool receivingMail = false;
    bool receivingNews = false;
    // Expires once unused for seven days, as a kill filter does.
    bool expireWhenUnusedForAWeek = false;
};

// "Filter Properties": one filter's name, occasions, expiry, options, criteria, actions and
// schedule. It edits an existing filter, or prepares a new one that comes into being at the
// first "OK" or "Apply" and is edited from then on. It closes when its filter is destroyed.
class FilterEditor : public ApplyTabDialog
{
    Q_OBJECT

public:
    // The occasion and option boxes, in the order of their flags' table.
    enum FlagBox { ReceivingMailBox, SendingMailBox, OpeningGroupsBox, ReceivingNewsBox,
                   SendingNewsBox, TidyingGroupsBox, DisabledBox, ChainBox, AllowJunkBox,
                   LogBox, FlagBoxCount };

    FilterEditor(QWidget *parent, Filter *filter);
    FilterEditor(const FilterDraft &draft, QWidget *parent);

    Filter *filter() const { return edited; }
    QWidget *criteriaPage() const { return criteriaPageWidget; }

    QLineEdit *nameEdit() const { return name; }
    QComboBox *expiryCombo() const { return expiry; }
    QComboBox *intervalCombo() const { return interval; }
    QSpinBox *ageSpin() const { return age; }
    QCheckBox *flagBox(int box) const { return flagBoxes[box]; }
    GroupEdit *openGroupsEdit() const { return openGroups; }
    FilterCriteriaList *criteriaList() const { return criteria; }
    FilterActionList *actionList() const { return actions; }
    QCheckBox *datesBox() const { return restrictDates; }
    QCheckBox *outsideDatesBox() const { return outsideDates; }
    QCheckBox *timesBox() const { return restrictTimes; }
    QCheckBox *outsideTimesBox() const { return outsideTimes; }
    QCheckBox *daysBox() const { return restrictDays; }
    QCheckBox *dayBox(int day) const { return dayBoxes[day]; }
    DateEdit *fromDateEdit() const { return fromDate; }
    DateEdit *toDateEdit() const { return toDate; }
    TimeEdit *fromTimeEdit() const { return fromTime; }
    TimeEdit *toTimeEdit() const { return toTime; }
    QWidget *datesRow() const { return dateRow; }
    QWidget *timesRow() const { return timeRow; }
    QWidget *daysRow() const { return dayRow; }

public slots:
    void slotRestrictDaysClicked(bool on);
    void slotRestrictTimesClicked(bool on);
    void slotRestrictDatesClicked(bool on);
    void slotFromDateChanged();
    void slotFromTimeChanged();
    void slotToDateChanged();
    void slotToTimeChanged();
    void slotExpiryChanged(int index);
    void slotApplyButtonPressed();
    void slotApplyOpenGroups();

private:
    void buildPages(const FilterClauseList &criteria, const FilterActions &actions);
    QWidget *buildDetailsPage();
    QWidget *buildSchedulePage();
    void loadFilter();
    QString scheduleFromControls() const;
    quint32 flagsFromBoxes() const;

    Filter *edited = nullptr;
    FilterActionList *actions = nullptr;
    FilterCriteriaList *criteria = nullptr;
    QLineEdit *name = nullptr;
    QComboBox *expiry = nullptr;
    QComboBox *interval = nullptr;
    QSpinBox *age = nullptr;
    QCheckBox *flagBoxes[FlagBoxCount] = {};
    GroupEdit *openGroups = nullptr;
    QWidget *criteriaPageWidget = nullptr;
    QCheckBox *restrictDates = nullptr;
    QCheckBox *restrictTimes = nullptr;
    QCheckBox *outsideDates = nullptr;
    QCheckBox *outsideTimes = nullptr;
    QCheckBox *restrictDays = nullptr;
    DateEdit *fromDate = nullptr;
    DateEdit *toDate = nullptr;
    TimeEdit *fromTime = nullptr;
    TimeEdit *toTime = nullptr;
    QCheckBox *dayBoxes[7] = {};
    QWidget *dayRow = nullptr;
    QWidget *dateRow = nullptr;
    QWidget *timeRow = nullptr;
};
