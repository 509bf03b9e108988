#pragma once

#include "filters/filter.h"

#include <QDialog>

class Account;
class AccountEdit;
class FilterClauseListItem;
class FlagEdit;
class GroupEdit;
class IdentityEdit;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTreeWidgetItem;

// "Edit Filter Clause": where to look, how to compare, the value and, for every clause but
// the first, how it joins the earlier ones. The finished clause goes back to the criteria
// list through clauseChanged; the editor closes when its row is removed from the list.
class FilterClauseEditor : public QDialog
{
    Q_OBJECT

public:
    // The places to look, in the order shown.
    enum Place { AccountPlace, IdentityPlace, GroupPlace, FlagsPlace, BodyPlace, SubjectPlace,
                 FromPlace, HeaderPlace, SpecificHeaderPlace, PlaceCount };

    FilterClauseEditor(FilterClauseListItem *row, QWidget *parent, bool first);

    FilterClause clause() const;

    QRadioButton *placeButton(int place) const;
    QRadioButton *andButton() const { return andChoice; }
    QRadioButton *orButton() const { return orChoice; }
    QComboBox *headerCombo() const { return headerName; }
    QComboBox *operatorCombo() const { return operatorChoice; }
    QLineEdit *valueEdit() const { return value; }
    QStackedWidget *valueStack() const { return stack; }
    GroupEdit *groupEdit() const { return groupChooser; }
    AccountEdit *accountEdit() const { return accountChooser; }
    IdentityEdit *identityEdit() const { return identityChooser; }
    FlagEdit *flagEdit() const { return flagChooser; }

signals:
    void clauseChanged(FilterClauseListItem *row, const FilterClause &clause);

public slots:
    void accept() override;
    void slotFieldButtonChanged();
    void slotRowRemoved(QTreeWidgetItem *removed);

private:
    int place() const;
    // The chosen account or identity while it still exists, else null.
    Account *chosenAccount() const;
    int chosenIdentityId() const;

    FilterClauseListItem *row;
    QButtonGroup *places;
    QRadioButton *andChoice = nullptr;
    QRadioButton *orChoice = nullptr;
    QComboBox *headerName;
    QComboBox *operatorChoice;
    QLineEdit *value;
    QStackedWidget *stack;
    GroupEdit *groupChooser;
    AccountEdit *accountChooser;
    IdentityEdit *identityChooser;
    FlagEdit *flagChooser;
    bool first;
};
