#pragma once

#include <QDialog>

class GroupChoiceBox;
class Group;
class QCheckBox;
class QRadioButton;

// Asks where imported batch messages go (one group, or each into the newsgroups it names)
// and which incoming filters they pass.
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportDialog(QWidget *parent);

    // The group chosen for the import, null when the messages are debatched.
    Group *targetGroup() const;
    bool applyMailFilters() const;
    bool applyNewsFilters() const;

    GroupChoiceBox *groupField() const { return groupEdit; }

protected slots:
    void accept() override;

public slots:
    void slotMailToggled(bool on);
    void slotNewsToggled(bool on);

private:
    GroupChoiceBox *groupEdit;
    QRadioButton *groupButton;
    QRadioButton *debatchButton;
    QCheckBox *mailFiltersBox;
    QCheckBox *newsFiltersBox;
};
