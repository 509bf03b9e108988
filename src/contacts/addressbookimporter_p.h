#pragma once

#include "contacts/contactrecord_p.h"

#include <QDialog>
#include <QTreeWidgetItem>

class QTreeWidget;
class QVBoxLayout;

// One record found in a directory or another program, with its check box.
class ABListViewItem : public QTreeWidgetItem
{
public:
    ABListViewItem(QTreeWidget *list, const ContactRecord &record);

    const ContactRecord &record() const { return found; }
    bool isOn() const { return checkState(0) == Qt::Checked; }
    void setOn(bool on) { setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    ContactRecord found;
};

// The "Import Contacts" dialog: the records a source found, each ticked to be taken over.
// The directory and program sources derive from it; an options box above the list takes
// their own controls. Deleted when closed.
class AddressBookImporter : public QDialog
{
    Q_OBJECT

public:
    explicit AddressBookImporter(QWidget *parent);

    // A row for the record, ticked when no contact has its address yet.
    ABListViewItem *addRecord(const ContactRecord &record);
    QList<ABListViewItem *> rows() const;

    QTreeWidget *checkList = nullptr;
    QWidget *optionsBox = nullptr;
    QVBoxLayout *optionsLayout = nullptr;

public slots:
    void slotSelectAll();
    void slotUnselectAll();
    void slotImportSelected();
};
