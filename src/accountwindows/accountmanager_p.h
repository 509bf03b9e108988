#pragma once

#include <QDialog>

class Account;
class AccountListItem;
class OrvaneListView;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;

// "Accounts": every account on three tabs (incoming mail, outgoing mail, news), where
// accounts are added through the wizard, removed, switched on and off and opened in the
// editor. At most one exists; it works on the live accounts and keeps no copy of them.
class AccountManager : public QDialog
{
    Q_OBJECT

public:
    explicit AccountManager(QWidget *parent);
    ~AccountManager() override;

    // Makes the window on first use (a child of parent) and shows it.
    static void open(QWidget *parent);
    static AccountManager *instance();
    // From the account's constructor and destructor: a row comes or goes while the window is
    // open.
    static void accountCreated(Account *account);
    static void accountDeleted(Account *account);

    QTabWidget *tabs() const { return tabWidget; }
    OrvaneListView *incomingList() const { return incoming; }
    OrvaneListView *outgoingList() const { return outgoing; }
    OrvaneListView *newsList() const { return news; }
    QPushButton *propertiesButton() const { return properties; }
    QPushButton *removeButton() const { return remove; }
    AccountListItem *findItem(const Account *account) const;

public slots:
    void slotAddAccount();
    void slotRemoveAccount();
    void slotEditAccount();
    void slotSelectionChanged();
    void slotShowMenu(QTreeWidgetItem *item, const QPoint &position);

private:
    OrvaneListView *makeList();
    OrvaneListView *listFor(const Account *account) const;
    OrvaneListView *currentList() const;
    void addItem(Account *account);

    QTabWidget *tabWidget = nullptr;
    OrvaneListView *incoming = nullptr;
    OrvaneListView *outgoing = nullptr;
    OrvaneListView *news = nullptr;
    QPushButton *properties = nullptr;
    QPushButton *remove = nullptr;
};
