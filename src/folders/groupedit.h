#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "folders/grouppicker.h"
#include "store/grouptypes.h"

class Group;
class QLabel;
class QLineEdit;
class QPushButton;

// A one-line field showing the chosen groups (icon and names) with a "Change..." button that
// opens a group picker. Embedded by the options, folder-properties, identity, compose,
// account, import, filter, mailing-list and search windows.
//
// The field holds its groups weakly: a chosen group that is deleted leaves the list, and the
// display follows, so an embedding window never reads a dead group back.
class GroupEdit : public QWidget
{
    Q_OBJECT

public:
    // PickGroup: the picker returns one group ("Select Group"); PickGroups: several.
    explicit GroupEdit(GroupPickerMode pickerMode, QWidget *parent = nullptr, bool rawNames = false);
    // Only these group types (empty: all) are offered by the picker and matched by names.
    GroupEdit(GroupPickerMode pickerMode, const QList<GroupType> &groupTypes, QWidget *parent = nullptr,
              bool rawNames = false);
    // editable: the names may be typed (the newsgroups field of the compose window).
    GroupEdit(GroupPickerMode pickerMode, bool editable, const QList<GroupType> &groupTypes,
              QWidget *parent = nullptr, bool rawNames = false);

    // The chosen groups still alive, in their order.
    QList<Group *> groups() const;
    // Replaces the chosen groups; the display changes at the next updateDisplay.
    void setGroupList(const QList<Group *> &groups);
    void setGroup(Group *group);
    void updateDisplay();
    // Chooses groups by their stored names, separated by commas.
    void setGroupNames(const QString &names);

    QLineEdit *lineEdit() const { return nameEdit; }
    QLabel *iconLabel() const { return icon; }
    QPushButton *changeButton() const { return button; }
    bool isEditable() const { return editable; }

signals:
    void groupsChanged(const QList<Group *> &groups);

public slots:
    // The keyboard focus goes to the names.
    void setFocus();
    void slotButtonPressed();
    void slotGroupsChanged(const QList<Group *> &groups);

private:
    void init();
    void watch(Group *group);
    void slotChosenGroupDeleted(Group *group);

    QLabel *icon = nullptr;
    QLineEdit *nameEdit = nullptr;
    QPushButton *button = nullptr;
    QList<QPointer<Group>> chosen;
    QList<GroupType> groupTypes;
    bool pickerMode = true;
    bool editable = false;
    bool rawNames = false;
};
