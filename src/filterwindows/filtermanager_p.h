#pragma once

#include "toolkit/orvanelistviewitem.h"

#include <QDialog>

class Filter;
class OrvaneListView;
class QPushButton;
class QTabWidget;

// One row of the filters window: it reads its filter's name, description and state each
// time it is painted, and sorts by the filter's ordering.
class FilterManagerListItem : public OrvaneListViewItem
{
public:
    FilterManagerListItem(OrvaneListView *view, Filter *filter);

    Filter *filter() const { return shown; }
    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    Filter *shown;
};

// The "Filters" window: every filter on seven tabs by when it applies, with adding (the
// wizard), editing, removing, reordering and running one filter over chosen groups.
class FilterManager : public QDialog
{
    Q_OBJECT

public:
    // Shows the one filters window, making it with that parent on first use.
    static void open(QWidget *parent);
    static FilterManager *instance();
    // The Filter constructor and destructor report here through the filters' hooks.
    static void filterAdded(Filter *filter);
    static void filterRemoved(Filter *filter);

    ~FilterManager() override;

    void addFilterRows(Filter *filter);
    void removeFilterRows(Filter *filter);
    FilterManagerListItem *findRow(OrvaneListView *list, const Filter *filter) const;
    // The selected rows of the current tab; listFiltersOnly tells whether all of them are
    // mailing-list filters that have their list (also when nothing is selected).
    int selectedCount(bool *listFiltersOnly) const;

    OrvaneListView *list(int tab) const { return lists[tab]; }
    OrvaneListView *currentList() const;
    QTabWidget *tabWidget() const { return tabs; }
    QPushButton *addButton() const { return buttons[0]; }
    QPushButton *removeButton() const { return buttons[1]; }
    QPushButton *propertiesButton() const { return buttons[2]; }
    QPushButton *useNowButton() const { return buttons[3]; }
    QPushButton *moveUpButton() const { return buttons[4]; }
    QPushButton *moveDownButton() const { return buttons[5]; }

    static constexpr int tabCount = 7;

public slots:
    void slotAddFilter();
    void slotEditFilter();
    void slotRemoveFilter();
    void slotApplyFilter();
    void slotMoveUp();
    void slotMoveDown();
    void slotSelectionChanged();

private:
    explicit FilterManager(QWidget *parent);
    void sortList(OrvaneListView *view);
    QList<FilterManagerListItem *> selectedRows() const;

    OrvaneListView *lists[tabCount];
    QTabWidget *tabs;
    QPushButton *buttons[6];
};

// A filter is a mailing list's own when it carries the flag and a list names it.
bool isListRoutingFilter(const Filter *filter);
