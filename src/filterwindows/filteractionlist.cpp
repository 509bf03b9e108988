/*
 * Shows a filter's actions as rows and hands them back in display order. A row holds its own
 * action and describes it on demand, so the rows are the list's only store. Editors are modeless
 * and report through slotActionChanged, which updates the edited row or appends a new one.
 */
#include "filterwindows/filteractionlist_p.h"

#include "filterwindows/filteractioneditor_p.h"

#include "toolkit/orvanelistview.h"

FilterActionListItem::FilterActionListItem(OrvaneListView *view, int ordinal, const FilterAction &action)
    : FilterEntryListItem(view, ordinal), entry(action)
{
}

void FilterActionListItem::setAction(const FilterAction &action)
{
    entry = action;
    // The text is worked out in data() and not stored, so the view has to be told to ask for it
    // again.
    emitDataChanged();
}

QVariant FilterActionListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole)
        return column == 0 ? actionDescription(entry) : QString();
    return FilterEntryListItem::data(column, role);
}

FilterActionList::FilterActionList(const FilterActions &actions, QWidget *parent)
    : FilterEntryList(tr("Actions to perform if the filter is matched"), 200, parent)
{
    fill(actions);
}

void FilterActionList::setActions(const FilterActions &actions)
{
    // Without this the new actions would be added after the old rows.
    clearRows();
    fill(actions);
}

void FilterActionList::fill(const FilterActions &actions)
{
    for (const FilterAction &action : actions)
        new FilterActionListItem(listView(), nextOrdinal(), action);
    endOfFill();
}

FilterActions FilterActionList::actions() const
{
    FilterActions list;
    for (QTreeWidgetItem *row : rowsInOrder())
        list << static_cast<FilterActionListItem *>(row)->action();
    return list;
}

void FilterActionList::slotActionChanged(FilterActionListItem *row, const FilterAction &action)
{
    // The pointer is only compared until it is found among the rows, so a deleted row is not
    // touched; its action is then appended, as for a null row.
    if (row && rowsInOrder().contains(row)) {
        row->setAction(action);
        return;
    }
    new FilterActionListItem(listView(), nextOrdinal(), action);
    slotSelectionChanged();
}

QString FilterActionList::removalQuestion(const QString &rowText) const
{
    return tr("Please confirm that you wish to remove the action \"%1\".").arg(rowText);
}

void FilterActionList::openEditor(QTreeWidgetItem *row, bool)
{
    auto *editor = new FilterActionEditor(static_cast<FilterActionListItem *>(row), this);
    connect(editor, &FilterActionEditor::actionChanged, this, &FilterActionList::slotActionChanged);
    connect(this, &FilterEntryList::rowRemoved, editor, &FilterActionEditor::slotRowRemoved);
    editor->show();
}
