#pragma once

#include "filters/filter.h"

#include <QDialog>

class AddressEdit;
class ColourEdit;
class DirEdit;
class FileEdit;
class FilterActionListItem;
class GroupEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTreeWidgetItem;
class SampleEdit;
class TemplateEdit;

// "Edit Filter Action": one of the 25 action types and its argument, entered in a field that
// suits the type. The finished action goes back to the action list through actionChanged;
// the editor closes when its row is removed from the list.
class FilterActionEditor : public QDialog
{
    Q_OBJECT

public:
    FilterActionEditor(FilterActionListItem *row, QWidget *parent);

    QString argument() const;
    FilterAction action() const;
    FilterActionType currentType() const { return type; }

    QComboBox *actionCombo() const { return combo; }
    QLabel *argumentLabel() const { return label; }
    QStackedWidget *argumentStack() const { return stack; }
    FileEdit *fileEdit() const { return file; }
    QLineEdit *headerEdit() const { return header; }
    QSpinBox *scoreSpin() const { return score; }
    GroupEdit *groupEdit() const { return group; }
    ColourEdit *colourEdit() const { return colour; }
    SampleEdit *sampleEdit() const { return sample; }
    AddressEdit *addressEdit() const { return address; }
    TemplateEdit *templateEdit() const { return templateChooser; }
    DirEdit *dirEdit() const { return directory; }

signals:
    void actionChanged(FilterActionListItem *row, const FilterAction &action);

public slots:
    void accept() override;
    void slotActionChanged(int index);
    void slotRowRemoved(QTreeWidgetItem *removed);

private:
    FilterActionListItem *row;
    QComboBox *combo;
    QStackedWidget *stack;
    FileEdit *file;
    QLineEdit *header;
    QSpinBox *score;
    GroupEdit *group;
    ColourEdit *colour;
    SampleEdit *sample;
    QLabel *empty;
    AddressEdit *address;
    TemplateEdit *templateChooser;
    DirEdit *directory;
    QLabel *label;
    FilterActionType type = FilterActionType::Junk;
};
