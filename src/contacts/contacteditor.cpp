/*
 * Fills the contact form from one of three sources and finds the edited contact again when asked.
 * Each public constructor first runs the private one, which builds the pages, then copies its data
 * into the fields, and only then calls finishButtons and slotDistListClicked. contactId and
 * newContact carry the outcome on to apply(); an id of 0 means that no contact exists yet. The
 * fields hold copies, so nothing typed reaches the address book until apply() runs.
 */
#include "contacts/contacteditor.h"

#include "contacts/contact.h"
#include "contacts/contactrecord_p.h"
#include "contacts/contactstore.h"
#include "toolkit/dateedit.h"
#include "toolkit/fileedit.h"
#include "toolkit/sampleedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

ContactEditor::ContactEditor(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Closing frees the object, so it must be created with new, and a pointer kept by a caller
    // dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    createPages();
}

ContactEditor::ContactEditor(const QString &name, const QString &address,
                             const QString &organisation, QWidget *parent)
    : ContactEditor(parent)
{
    QString first, surname;
    splitFullName(name, first, surname);
    firstNameField->setText(first);
    surnameField->setText(surname);
    emailField->setText(address);
    organisationField->setText(organisation);
    finishButtons(true);
    // The tick box reports only clicks by the user, so the first enabled states need this call,
    // made after the fields are filled.
    slotDistListClicked();
}

ContactEditor::ContactEditor(const ContactRecord *record, QWidget *parent)
    : ContactEditor(parent)
{
    if (record) {
        // The caller's record stays as it was: the address lines are reflowed in a copy. A null
        // record leaves the form blank.
        ContactRecord copy = *record;
        copy.reflowAddressLines();
        fillFromRecord(copy);
    }
    finishButtons(true);
    slotDistListClicked();
}

ContactEditor::ContactEditor(Contact *contact, Contact *folder, QWidget *parent)
    : ContactEditor(parent)
{
    if (contact) {
        // The folder argument is not used for an existing contact, which stays where it is.
        contactId = contact->id();
        newContact = false;
        fillFromContact(*contact);
        if (contact->isLink() || contact->isShared())
            setWindowTitle(tr("Contact Properties (Shared)"));
    } else {
        folderId = folder ? folder->id() : 0;
    }
    finishButtons(newContact);
    slotDistListClicked();
}

Contact *ContactEditor::contact() const
{
    // Looked up anew on each call, so a caller must check for null every time and not keep the
    // result.
    return contactId ? findContactById(contactId) : nullptr;
}

// Needs the buttons made by createPages. An existing contact keeps OK, Cancel and Apply; a new one
// gets Add and Cancel.
void ContactEditor::finishButtons(bool adding)
{
    if (adding) {
        // Taken out of the box, the button has no parent left to delete it.
        QPushButton *apply = buttons->button(QDialogButtonBox::Apply);
        buttons->removeButton(apply);
        delete apply;
        buttons->button(QDialogButtonBox::Ok)->setText(tr("Add"));
    }
}

// The order of the twelve values is shared with gatherBlock and with the rows of
// createAddressPage, and the mail and web slots rely on 10 and 11. A change in one place must be
// made in all.
void ContactEditor::fillBlock(QLineEdit *const *fields, const ContactAddress &block)
{
    const QString values[12] = {block.address, block.address2, block.address3, block.town,
                                block.county,  block.postcode, block.country,  block.phone,
                                block.fax,     block.mobile,   block.email,    block.url};
    for (int i = 0; i < 12; ++i)
        fields[i]->setText(values[i]);
}

ContactAddress ContactEditor::gatherBlock(QLineEdit *const *fields) const
{
    ContactAddress block;
    block.address = fields[0]->text();
    block.address2 = fields[1]->text();
    block.address3 = fields[2]->text();
    block.town = fields[3]->text();
    block.county = fields[4]->text();
    block.postcode = fields[5]->text();
    block.country = fields[6]->text();
    block.phone = fields[7]->text();
    block.fax = fields[8]->text();
    block.mobile = fields[9]->text();
    block.email = fields[10]->text();
    block.url = fields[11]->text();
    return block;
}

void ContactEditor::fillFromRecord(const ContactRecord &record)
{
    firstNameField->setText(record.firstName);
    titleField->setCurrentText(record.title);
    surnameField->setText(record.surname);
    emailField->setText(record.address);
    organisationField->setText(record.organisation);
    jobTitleField->setText(record.jobTitle);
    departmentField->setText(record.department);
    notesField->setPlainText(record.notes);
    fillBlock(home, record.home);
    birthdayField->setDate(record.birthday);
    fillBlock(work, record.work);
}

void ContactEditor::fillFromContact(const Contact &c)
{
    firstNameField->setText(c.firstName());
    titleField->setCurrentText(c.title());
    surnameField->setText(c.surname());
    emailField->setText(c.emailAddress());
    // Both this and the e-mail field are filled whatever the contact is; apply() stores just the
    // one that the list tick selects.
    listFileField->setText(c.listFileName());
    distributionListBox->setChecked(c.isDistributionList());
    organisationField->setText(c.organisation());
    aliasField->setText(c.alias());
    sampleField->setText(c.sample());
    jobTitleField->setText(c.jobTitle());
    departmentField->setText(c.department());
    notesField->setPlainText(c.notes());
    // Ticking the box from code does emit stateChanged, so slotOverrideSendToggled enables the
    // options below it.
    overrideBox->setChecked(c.hasFlag(ContactFlag::OverrideSendOptions));
    signBox->setChecked(c.hasFlag(ContactFlag::Sign));
    encryptBox->setChecked(c.hasFlag(ContactFlag::Encrypt));
    receiptBox->setChecked(c.hasFlag(ContactFlag::RequestReceipt));
    charsetField->setText(c.charset());
    fillBlock(home, c.homeAddress());
    fillBlock(work, c.workAddress());
    birthdayField->setDate(c.birthday());
}

ContactEditor *openContactEditor(Contact *contact, Contact *folder, QWidget *parent)
{
    auto *editor = new ContactEditor(contact, folder, parent);
    editor->show();
    return editor;
}
