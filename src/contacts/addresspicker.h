#pragma once

#include <QDialog>
#include <QTreeWidgetItem>

class Contact;
class ContactListView;
class QTreeWidget;

// One chosen address. It remembers its contact by id: a contact removed meanwhile is not
// looked at any more, and the row's own text stands in for it.
class AddressPickerItem : public QTreeWidgetItem
{
public:
    AddressPickerItem(QTreeWidget *list, const QString &text, const Contact *contact);

    Contact *contact() const;
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    quint32 contactId = 0;
};

// "Select Contacts": the address book on the left, the chosen addresses on the right; OK
// hands the addresses back through selectionChanged. It never changes the address book.
// Not modal; deletes itself when closed.
class AddressPicker : public QDialog
{
    Q_OBJECT

public:
    AddressPicker(const QString &label, const QString &addresses, QWidget *parent);

    // OK returns a single bare address.
    bool bareAddress = false;

    ContactListView *contactView = nullptr;
    QTreeWidget *selectionList = nullptr;

    // A row for what a row of the contact view stands for (ignored when it has no address).
    void addContactRow(QTreeWidgetItem *row);
    void addSelectedContacts();
    // The text OK hands back.
    QString result() const;

signals:
    void selectionChanged(const QString &addresses);

public slots:
    void slotAdd();
    void slotRemove();
    void slotSelectContact(QTreeWidgetItem *item);
    void slotOKClicked();
    void slotOpenAddressBook();
    void slotShowMenu(QTreeWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};

// A new, unshown picker as the address fields open it.
QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                             bool bareAddresses);
