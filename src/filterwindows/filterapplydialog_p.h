#pragma once

#include <QDialog>

class Filter;
class GroupEdit;
class QLineEdit;

// "Use Filter": runs one filter over the groups chosen, as if they were opened now. The
// dialog closes when its filter is destroyed while it is open.
class FilterApplyDialog : public QDialog
{
    Q_OBJECT

public:
    FilterApplyDialog(Filter *filter, QWidget *parent);

    Filter *filter() const { return used; }
    GroupEdit *groupEdit() const { return groups; }
    QLineEdit *nameEdit() const { return name; }

public slots:
    void accept() override;

private:
    Filter *used;
    QLineEdit *name;
    GroupEdit *groups;
};
