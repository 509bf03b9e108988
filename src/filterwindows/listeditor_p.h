#pragma once

#include "filterwindows/applytabdialog_p.h"

#include "filters/filter.h"

class FilterCriteriaList;
class Group;
class GroupEdit;
class MailingList;
class Message;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Mailing List Properties": one list's name, posting and subscription addresses, folder,
// subject prefix and the criteria of its routing filter. Opened without a list it creates
// one at the first apply and edits it from then on. It closes when its list is destroyed.
class ListEditor : public ApplyTabDialog
{
    Q_OBJECT

public:
    ListEditor(MailingList *list, QWidget *parent);

    MailingList *list() const { return edited; }
    QLineEdit *nameEdit() const { return name; }
    QLineEdit *addressEdit() const { return address; }
    QLineEdit *subscribeEdit() const { return subscribe; }
    QLineEdit *unsubscribeEdit() const { return unsubscribe; }
    GroupEdit *groupEdit() const { return group; }
    QPushButton *groupPropertiesButton() const { return groupProperties; }
    QCheckBox *addPrefixBox() const { return addPrefix; }
    QCheckBox *stripPrefixBox() const { return stripPrefix; }
    QLineEdit *prefixEdit() const { return prefix; }
    FilterCriteriaList *criteriaList() const { return criteria; }
    QWidget *criteriaPage() const { return criteriaPageWidget; }

public slots:
    void slotApplyButtonPressed();
    void slotGroupProperties();

private:
    void applyToList();
    void createList();

    MailingList *edited;
    QLineEdit *name;
    QLineEdit *address;
    QLineEdit *subscribe;
    QLineEdit *unsubscribe;
    GroupEdit *group;
    QPushButton *groupProperties;
    QCheckBox *addPrefix;
    QCheckBox *stripPrefix;
    QLineEdit *prefix;
    FilterCriteriaList *criteria;
    QWidget *criteriaPageWidget;
};

// The editor of the list whose folder the group is, if it has one; false when none has.
bool editMailingListForGroup(Group *group, QWidget *parent);

// What a message's list headers say about its mailing list.
struct DerivedMailingList
{
    QString name;
    QString address;
    QString subscribe;
    QString unsubscribe;
    bool hasClause = false;
    FilterClause clause;
};
DerivedMailingList deriveMailingListFields(const Message &message);
// A new list's editor filled from the message; the list is made only when applied.
void deriveMailingList(const Message &message, QWidget *parent);
