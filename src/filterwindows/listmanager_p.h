#pragma once

#include "toolkit/orvanelistviewitem.h"

#include <QDialog>

class MailingList;
class OrvaneListView;
class QPushButton;

// One row of the "Mailing Lists" window; it reads the list's name and address when painted.
class ListManagerListItem : public OrvaneListViewItem
{
public:
    ListManagerListItem(OrvaneListView *view, MailingList *list);

    MailingList *list() const { return shown; }
    QVariant data(int column, int role) const override;

private:
    MailingList *shown;
};

// The "Mailing Lists" window: every list, added through the wizard, edited, removed,
// subscribed to and unsubscribed from.
class ListManager : public QDialog
{
    Q_OBJECT

public:
    static void open(QWidget *parent);
    static ListManager *instance();
    // The lists' own hooks report here.
    static void listAdded(MailingList *list);
    static void listRemoved(MailingList *list);
    static void listUpdated(MailingList *list);

    ~ListManager() override;

    ListManagerListItem *findRow(const MailingList *list) const;
    OrvaneListView *listView() const { return view; }
    QPushButton *addButton() const { return buttons[0]; }
    QPushButton *removeButton() const { return buttons[1]; }
    QPushButton *propertiesButton() const { return buttons[2]; }
    QPushButton *subscribeButton() const { return buttons[3]; }
    QPushButton *unsubscribeButton() const { return buttons[4]; }

public slots:
    void slotAddList();
    void slotRemoveList();
    void slotEditList();
    void slotSubscribe();
    void slotUnsubscribe();

private:
    explicit ListManager(QWidget *parent);
    QList<MailingList *> selectedLists() const;

    OrvaneListView *view;
    QPushButton *buttons[5];
};
