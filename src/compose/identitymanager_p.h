#pragma once

#include "toolkit/orvanelistviewitem.h"

#include <QDialog>

class Identity;
class OrvaneListView;
class QPushButton;
class QTreeWidgetItem;

// One row of the identities window; its texts are read from the identity at every paint,
// so edits show without refilling the list.
class IdentityManagerListItem : public OrvaneListViewItem
{
public:
    IdentityManagerListItem(OrvaneListView *view, Identity *identity);
    Identity *identity() const { return shown; }
    QVariant data(int column, int role) const override;

private:
    Identity *shown;
};

// The identities window: the list of identities with Add, Remove and Properties.
class IdentityManager : public QDialog
{
    Q_OBJECT
public:
    explicit IdentityManager(QWidget *parent);
    ~IdentityManager() override;

    // The one open identities window, null while none is open.
    static IdentityManager *openWindow();

    void addItem(Identity *identity);
    IdentityManagerListItem *findItem(Identity *identity) const;

    OrvaneListView *listView() const { return list; }
    QPushButton *propertiesButton() const { return properties; }
    QPushButton *removeButton() const { return remove; }

public slots:
    void slotAddIdentity();
    void slotEditIdentity();
    void slotRemoveIdentity();
    void slotSelectionChanged();
    void slotShowMenu(QTreeWidgetItem *item);

private:
    void dropItem(Identity *identity);

    OrvaneListView *list = nullptr;
    QPushButton *properties = nullptr;
    QPushButton *remove = nullptr;
};

// Makes the identities window on first use and shows it.
void showIdentityManager(QWidget *parent);
