#pragma once

#include <QDialog>

class Contact;
class ContactListView;
class QPushButton;
class QTreeWidgetItem;

// The "Address Book" window: the tree in its full form beside a column of commands. There
// is at most one; openAddressBook makes it on first use. Not modal; deleted when closed.
class ContactManager : public QDialog
{
    Q_OBJECT

public:
    explicit ContactManager(QWidget *parent);
    ~ContactManager() override;

    // The one window, null while none is open.
    static ContactManager *instance();

    ContactListView *tree = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *propertiesButton = nullptr;
    QPushButton *sendButton = nullptr;
    QPushButton *exportButton = nullptr;

public slots:
    void slotAddContact();
    void slotNewFolder();
    void slotEditContact(QTreeWidgetItem *item);
    void slotEditContact();
    void slotRemoveContact();
    void slotSend();
    void slotImport();
    void slotExport();
    void slotCopy();
    void slotSelectionChanged();
    void slotItemRenamed(QTreeWidgetItem *item, int column, const QString &text);
    void slotShowMenu(QTreeWidgetItem *item);

protected slots:
    // Close and Escape close the window the way its title bar does, saving where it stood.
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The contact of the first selected row in tree order, null for none or a root.
    Contact *selectedContact() const;
    void editContact(bool fromDoubleClick, QTreeWidgetItem *item);

    bool expanded = false;
};

// Shows the one address book window, made with that parent when there is none.
void openAddressBook(QWidget *parent);
