/*
 * Declares the list of a filter's actions and its rows on top of the shared entry list; the
 * classes here add the row text, the removal question and the editor to open.
 */
#pragma once

#include "filterwindows/filterentrylist_p.h"

#include "filters/filter.h"

// One action row: the action's description.
class FilterActionListItem : public FilterEntryListItem
{
public:
    FilterActionListItem(OrvaneListView *view, int ordinal, const FilterAction &action);

    FilterAction action() const { return entry; }
    void setAction(const FilterAction &action);
    QVariant data(int column, int role) const override;

private:
    FilterAction entry;
};

// The actions of a filter, edited one at a time in the action editor.
class FilterActionList : public FilterEntryList
{
    Q_OBJECT

public:
    FilterActionList(const FilterActions &actions, QWidget *parent);

    void setActions(const FilterActions &actions);
    // Appends to the rows already there; setActions() is the call that replaces them.
    void fill(const FilterActions &actions);
    FilterActions actions() const;

public slots:
    void slotAddAction() { addEntry(); }
    void slotEditAction() { editEntries(); }
    void slotRemoveAction() { slotRemoveEntries(); }
    void slotActionChanged(FilterActionListItem *row, const FilterAction &action);

protected:
    QString removalQuestion(const QString &rowText) const override;
    // The first flag is ignored here, as an action's text does not depend on its place.
    void openEditor(QTreeWidgetItem *row, bool first) override;
};
