/*
 * Shows a filter's clauses as rows and gives them back in display order. A row keeps its clause
 * and builds its text when the view asks, since the wording also depends on whether the row stands
 * first. Changes come from modeless clause editors through slotClauseChanged, which updates the
 * row or appends one.
 */
#include "filterwindows/filtercriterialist_p.h"

#include "filterwindows/filterclauseeditor_p.h"

#include "toolkit/orvanelistview.h"

FilterClauseListItem::FilterClauseListItem(OrvaneListView *view, int ordinal, const FilterClause &clause)
    : FilterEntryListItem(view, ordinal), entry(clause)
{
}

void FilterClauseListItem::setClause(const FilterClause &clause)
{
    entry = clause;
    // data() builds the text afresh, so the view only has to be told to ask again.
    emitDataChanged();
}

QVariant FilterClauseListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole)
        return column == 0 ? clauseDescription(entry, isFirst()) : QString();
    return FilterEntryListItem::data(column, role);
}

FilterCriteriaList::FilterCriteriaList(const FilterClauseList &criteria, QWidget *parent)
    : FilterEntryList(tr("Criteria that must be satisfied for a match"), 300, parent)
{
    listView()->setMinimumWidth(300);
    fill(criteria);
}

void FilterCriteriaList::setCriteria(const FilterClauseList &criteria)
{
    clearRows();
    fill(criteria);
}

void FilterCriteriaList::fill(const FilterClauseList &criteria)
{
    for (const FilterClause &clause : criteria)
        new FilterClauseListItem(listView(), nextOrdinal(), clause);
    endOfFill();
}

FilterClauseList FilterCriteriaList::criteria() const
{
    FilterClauseList clauses;
    for (QTreeWidgetItem *row : rowsInOrder())
        clauses << static_cast<FilterClauseListItem *>(row)->clause();
    return clauses;
}

void FilterCriteriaList::slotClauseChanged(FilterClauseListItem *row, const FilterClause &clause)
{
    // Membership is tested by address before the row is used: a null row, or one already removed,
    // leads to a new row at the next ordinal.
    if (row && rowsInOrder().contains(row)) {
        row->setClause(clause);
        return;
    }
    new FilterClauseListItem(listView(), nextOrdinal(), clause);
    slotSelectionChanged();
}

QString FilterCriteriaList::removalQuestion(const QString &rowText) const
{
    return tr("Please confirm that you wish to remove the clause \"%1\".").arg(rowText);
}

void FilterCriteriaList::openEditor(QTreeWidgetItem *row, bool first)
{
    auto *editor = new FilterClauseEditor(static_cast<FilterClauseListItem *>(row), this, first);
    connect(editor, &FilterClauseEditor::clauseChanged, this, &FilterCriteriaList::slotClauseChanged);
    connect(this, &FilterEntryList::rowRemoved, editor, &FilterClauseEditor::slotRowRemoved);
    editor->show();
}
