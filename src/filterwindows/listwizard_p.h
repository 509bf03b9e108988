#pragma once

#include "store/group.h"

#include <QWizard>

class FilterCriteriaList;
class GroupEdit;
class QLineEdit;
class QRadioButton;
class WizardTextPage;

// "New Mailing List Wizard": whether the list's messages are filtered and where into, how
// they are recognised, and the posting address. "Finish" makes the list, its folder and its
// routing filter as chosen and opens the list editor on it.
class ListWizard : public QWizard
{
    Q_OBJECT

public:
    enum Choice { FilterIntoNewGroup, FilterIntoExistingGroup, NoFiltering };
    enum Page { IntroductionPage, FilteringPage, MessagesPage, GroupPage, AddressPage, FinishPage };

    explicit ListWizard(QWidget *parent);

    int choice() const;
    // Whether the page belongs to the way chosen.
    bool appropriate(int page) const;
    int nextId() const override;

    QRadioButton *choiceButton(int index) const { return choices[index]; }
    FilterCriteriaList *criteriaList() const { return criteria; }
    GroupEdit *groupEdit() const { return group; }
    QLineEdit *addressEdit() const { return address; }

public slots:
    void accept() override;
    void slotGroupsChanged(const QList<Group *> &groups);

private:
    QRadioButton *choices[3] = {};
    FilterCriteriaList *criteria = nullptr;
    GroupEdit *group = nullptr;
    QLineEdit *address = nullptr;
    WizardTextPage *groupPage = nullptr;
    WizardTextPage *addressPage = nullptr;
    QWidget *editorParent;
};
