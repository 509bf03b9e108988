#pragma once

#include <QWidget>

// A field that chooses one group, known to the options dialog by its id only: the group
// chooser proper lives with the folder windows, above the toolkit.
class GroupField : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // 0 when no group is chosen.
    virtual int groupId() const = 0;
    // 0 chooses none; the caller passes only ids of existing groups.
    virtual void setGroupId(int id) = 0;

signals:
    void groupChanged();
};
