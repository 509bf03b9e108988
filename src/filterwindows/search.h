#pragma once

#include "filters/filter.h"

#include <QDialog>

class AddressEdit;
class DateEdit;
class Group;
class GroupEdit;
class MessageList;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SearchEngine;
class SearchResults;

// "Search For Messages": criteria from a form, or one of the stored filters, run over the
// chosen groups five messages per turn of the event loop; the matches are listed in the
// window. Any number may be open.
class Search : public QDialog
{
    Q_OBJECT

public:
    static void open(Group *group, QWidget *parent);
    // Every open Search window.
    static const QList<Search *> &windows();

    Search(Group *group, QWidget *parent);
    ~Search() override;

    // The filter the form gives (id -1, owned by the caller).
    Filter *filterFromForm();
    bool isSearching() const;

    GroupEdit *groupEdit() const { return groups; }
    AddressEdit *fromEdit() const { return fromField; }
    AddressEdit *toEdit() const { return toField; }
    QLineEdit *subjectEdit() const { return subjectField; }
    QLineEdit *messageEdit() const { return messageField; }
    DateEdit *afterDate() const { return afterField; }
    DateEdit *beforeDate() const { return beforeField; }
    QComboBox *filterChoice() const { return filterCombo; }
    QCheckBox *fromBox() const { return criteriaBoxes[FromCriterion]; }
    QCheckBox *toBox() const { return criteriaBoxes[ToCriterion]; }
    QCheckBox *subjectBox() const { return criteriaBoxes[SubjectCriterion]; }
    QCheckBox *messageBox() const { return criteriaBoxes[MessageCriterion]; }
    QCheckBox *afterBox() const { return criteriaBoxes[AfterCriterion]; }
    QCheckBox *beforeBox() const { return criteriaBoxes[BeforeCriterion]; }
    QCheckBox *useFilterBox() const { return useFilter; }
    QCheckBox *stateBox(int state) const { return stateBoxes[state]; }
    MessageList *results() const { return resultList; }
    QPushButton *searchButton() const { return searchAction; }
    QPushButton *clearButton() const { return clear; }
    QPushButton *filtersButton() const { return filters; }
    QPushButton *closeButton() const { return closeAction; }
    QProgressBar *progressBar() const { return progress; }

    enum Criterion { SubjectCriterion, MessageCriterion, FromCriterion, ToCriterion, AfterCriterion,
                     BeforeCriterion, CriterionCount };
    enum State { ReadState, RepliedState, FlaggedState, AttachmentsState, StateCount };

public slots:
    void slotFromChanged();
    void slotToChanged();
    void slotSubjectChanged();
    void slotBodyChanged();
    void slotFromDateChanged();
    void slotToDateChanged();
    void slotFilterChanged();
    void slotCriteriaEnabled(bool on);
    void slotFilterEnabled(bool on);
    void slotStateChanged(int state);
    void slotFilters();
    void slotClear();
    void slotClose();
    void slotDoSearch();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The parts of the window, top to bottom.
    QGroupBox *whereBox(Group *group);
    QGroupBox *criteriaBox();
    QGroupBox *predefinedFilterBox();
    void addResultsAndButtons(QVBoxLayout *layout);
    void connectFields();
    void finish();
    // Ends a running search because the window goes.
    void stopForClosing();
    void setSearchingLook(bool on);
    void stopForGoneGroup();

    GroupEdit *groups;
    AddressEdit *fromField;
    AddressEdit *toField;
    QLineEdit *subjectField;
    QLineEdit *messageField;
    DateEdit *afterField;
    DateEdit *beforeField;
    QComboBox *filterCombo;
    QCheckBox *criteriaBoxes[CriterionCount];
    QCheckBox *useFilter;
    QCheckBox *stateBoxes[StateCount];
    QPushButton *filters;
    QPushButton *clear;
    QPushButton *searchAction;
    QPushButton *closeAction;
    QProgressBar *progress;
    MessageList *resultList;
    SearchResults *sink;
    SearchEngine *engine;
    // The stored filter a search runs, which the window does not own.
    Filter *storedFilter = nullptr;
    bool closing = false;
    bool inCloseEvent = false;
    bool adjustingDates = false;
};
