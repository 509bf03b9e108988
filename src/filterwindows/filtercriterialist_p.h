#pragma once

#include "filterwindows/filterentrylist_p.h"

#include "filters/filter.h"

// One criterion row: the clause's description, "Match if" when the row stands first.
class FilterClauseListItem : public FilterEntryListItem
{
public:
    FilterClauseListItem(OrvaneListView *view, int ordinal, const FilterClause &clause);

    FilterClause clause() const { return entry; }
    void setClause(const FilterClause &clause);
    QVariant data(int column, int role) const override;

private:
    FilterClause entry;
};

// The criteria of a filter or of a mailing list's routing filter, edited one clause at a time
// in the clause editor.
class FilterCriteriaList : public FilterEntryList
{
    Q_OBJECT

public:
    FilterCriteriaList(const FilterClauseList &criteria, QWidget *parent);

    void setCriteria(const FilterClauseList &criteria);
    void fill(const FilterClauseList &criteria);
    // The clauses in display order.
    FilterClauseList criteria() const;

public slots:
    void slotAddClause() { addEntry(); }
    void slotEditClause() { editEntries(); }
    void slotRemoveClause() { slotRemoveEntries(); }
    void slotClauseChanged(FilterClauseListItem *row, const FilterClause &clause);

protected:
    QString removalQuestion(const QString &rowText) const override;
    void openEditor(QTreeWidgetItem *row, bool first) override;
};
