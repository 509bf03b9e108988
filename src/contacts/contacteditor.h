#pragma once

#include <QDialog>

class CharsetMenu;
class Contact;
class DateEdit;
class FileEdit;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class SampleEdit;
struct ContactAddress;
struct ContactRecord;

// The "Contact Properties" dialog of one contact or distribution list, new or existing. It
// keeps the contact's id, not its pointer: a contact removed while the dialog is open is
// never written to. Not modal; it deletes itself when closed.
class ContactEditor : public QDialog
{
    Q_OBJECT

public:
    // A new contact with that name (split at its last blank), address and organisation.
    ContactEditor(const QString &name, const QString &address, const QString &organisation,
                  QWidget *parent);
    // A new contact from an import record (a vCard attachment).
    ContactEditor(const ContactRecord *record, QWidget *parent);
    // The contact, or with none a new contact that will go into folder (null: the top).
    ContactEditor(Contact *contact, Contact *folder, QWidget *parent);

    // The contact edited or added; null while a new one is not added yet or once it is gone.
    Contact *contact() const;

    // Fields, for the tests and the calendar's birthday entries.
    QComboBox *titleField = nullptr;
    QLineEdit *firstNameField = nullptr;
    QLineEdit *surnameField = nullptr;
    QLineEdit *emailField = nullptr;
    QLineEdit *organisationField = nullptr;
    QLineEdit *aliasField = nullptr;
    SampleEdit *sampleField = nullptr;
    FileEdit *listFileField = nullptr;
    QGroupBox *sendOptionsBox = nullptr;
    QGroupBox *receiveOptionsBox = nullptr;
    QCheckBox *distributionListBox = nullptr;
    QCheckBox *overrideBox = nullptr;
    QWidget *listFileRow = nullptr;
    QCheckBox *signBox = nullptr;
    QCheckBox *encryptBox = nullptr;
    QCheckBox *receiptBox = nullptr;
    QLineEdit *charsetField = nullptr;
    QWidget *charsetRow = nullptr;
    QLineEdit *home[12] = {};
    QLineEdit *work[12] = {};
    QLineEdit *departmentField = nullptr;
    QLineEdit *jobTitleField = nullptr;
    DateEdit *birthdayField = nullptr;
    QPlainTextEdit *notesField = nullptr;
    QWidget *personalPage = nullptr;
    QWidget *workPage = nullptr;
    QTabWidget *tabs = nullptr;
    QDialogButtonBox *buttons = nullptr;

public slots:
    void slotSelectCharacterSet();
    void slotApplyButtonPressed();
    void slotDistListClicked();
    void slotSendMailHome();
    void slotSendMailWork();
    void slotLaunchURLHome();
    void slotLaunchURLWork();
    void slotOverrideSendToggled();
    // OK (or "Add"): applies, then closes; a contact gone meanwhile is not written to.
    void accept() override;

private:
    explicit ContactEditor(QWidget *parent);
    void createPages();
    QWidget *createDetailsPage();
    QWidget *createAddressPage(bool workPage);
    void finishButtons(bool newContact);
    void fillBlock(QLineEdit *const *fields, const ContactAddress &block);
    ContactAddress gatherBlock(QLineEdit *const *fields) const;
    void fillFromRecord(const ContactRecord &record);
    void fillFromContact(const Contact &contact);
    // False (after a warning, the dialog closed) when the contact edited is gone.
    bool apply();
    void sendMailTo(const QString &address);
    void launchSite(const QString &site);

    quint32 contactId = 0;
    quint32 folderId = 0;
    bool newContact = true;
    CharsetMenu *charsetMenu = nullptr;
};

// A contact editor on the contact (new when null) in folder, shown; for the calendar's
// birthdays and the address book's commands.
ContactEditor *openContactEditor(Contact *contact, Contact *folder, QWidget *parent);
