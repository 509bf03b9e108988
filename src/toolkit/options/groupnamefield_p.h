#pragma once

#include "toolkit/options/groupfield.h"

#include <functional>

class ChangeButton;
class QLineEdit;

// The group field until the folder windows supply a chooser: the chosen group's name,
// read-only, and a "Change..." that stays disabled.
class GroupNameField : public GroupField
{
    Q_OBJECT

public:
    // nameOf gives a group's display name; without it a chosen group shows its id.
    GroupNameField(std::function<QString(int)> nameOf, QWidget *parent);

    int groupId() const override { return chosen; }
    void setGroupId(int id) override;

    QLineEdit *nameDisplay() const { return line; }
    ChangeButton *changeButton() const { return button; }

private:
    std::function<QString(int)> nameOf;
    int chosen = 0;
    QLineEdit *line;
    ChangeButton *button;
};
