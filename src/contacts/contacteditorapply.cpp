// The contact editor's commands: storing the form, the enabled states, the character-set
// menu, and the mail and web buttons of the address pages.
#include "contacts/contacteditor.h"

#include "app/urllaunch.h"
#include "contacts/aliases.h"
#include "contacts/contact.h"
#include "contacts/contactcompose_p.h"
#include "contacts/contactevents.h"
#include "contacts/contactnotifications_p.h"
#include "contacts/contactstore.h"
#include "message/charsetmenu.h"
#include "message/charsets.h"
#include "toolkit/dateedit.h"
#include "toolkit/fileedit.h"
#include "toolkit/promptservice.h"
#include "toolkit/sampleedit.h"
#include "toolkit/util/showmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// Stores the form in one of two ways: newContact chooses between writing to the contact found by
// id and building one from ContactFields. After a first successful add the dialog counts as
// editing, so another call updates that same contact and adds no second one.
bool ContactEditor::apply()
{
    const ContactAddress homeBlock = gatherBlock(home);
    const ContactAddress workBlock = gatherBlock(work);
    const bool list = distributionListBox->isChecked();
    if (!newContact) {
        // The dialog is not modal, so the contact may have been removed since the form was filled.
        Contact *c = contact();
        if (!c) {
            // The translated text goes in as an argument, so a percent sign in it is not read as a
            // format.
            showMessageTo(this, MessageWarning, "%s",
                          tr("This contact is no longer in your address book").toLocal8Bit().constData());
            // Qt defers the deletion that follows a close to the event loop, so the caller can
            // still act on the false returned here.
            close();
            return false;
        }
        c->setFlag(ContactFlag::OverrideSendOptions, overrideBox->isChecked());
        c->setFlag(ContactFlag::Sign, signBox->isChecked());
        c->setFlag(ContactFlag::Encrypt, encryptBox->isChecked());
        c->setFlag(ContactFlag::RequestReceipt, receiptBox->isChecked());
        c->setFirstName(firstNameField->text());
        c->setTitle(titleField->currentText());
        c->setSurname(surnameField->text());
        // One address slot serves both kinds: the file name for a list, the e-mail address
        // otherwise. The text of the other field is dropped.
        c->setAddress(list ? listFileField->text() : emailField->text());
        c->setFlag(ContactFlag::DistributionList, list);
        c->setOrganisation(organisationField->text());
        c->setAlias(aliasField->text());
        c->setSample(sampleField->text());
        c->setJobTitle(jobTitleField->text());
        c->setDepartment(departmentField->text());
        c->setNotes(notesField->toPlainText());
        c->setHomeAddress(homeBlock);
        c->setWorkAddress(workBlock);
        c->setBirthday(birthdayField->date());
        c->setCharset(charsetField->text());
        markContactsDirty();
        contactUpdated(c);
    } else {
        // The flags are gathered first because the new contact takes them in one value.
        quint32 flags = list ? quint32(ContactFlag::DistributionList) : 0;
        if (encryptBox->isChecked())
            flags |= ContactFlag::Encrypt;
        if (overrideBox->isChecked())
            flags |= ContactFlag::OverrideSendOptions;
        if (signBox->isChecked())
            flags |= ContactFlag::Sign;
        if (receiptBox->isChecked())
            flags |= ContactFlag::RequestReceipt;
        ContactFields fields;
        fields.title = titleField->currentText();
        fields.firstName = firstNameField->text();
        fields.surname = surnameField->text();
        fields.alias = aliasField->text();
        fields.flags = flags;
        fields.home = homeBlock;
        fields.work = workBlock;
        fields.jobTitle = jobTitleField->text();
        fields.department = departmentField->text();
        fields.notes = notesField->toPlainText();
        fields.charset = charsetField->text();
        // A new list gets no organisation, sound or birthday from the form; those fields keep the
        // defaults of ContactFields.
        if (list) {
            fields.address = listFileField->text();
        } else {
            fields.address = emailField->text();
            fields.organisation = organisationField->text();
            fields.sample = sampleField->text();
            fields.birthday = birthdayField->date();
        }
        auto *added = new Contact(fields);
        // With the id kept and newContact cleared, contact() finds the new entry from here on.
        contactId = added->id();
        newContact = false;
        // The folder too is kept as an id and looked up only now; 0 stands for no folder.
        added->setParent(findContactById(folderId), false);
    }
    // A birthday may have changed.
    emit contactEvents().birthdaysChanged();
    return true;
}

void ContactEditor::slotApplyButtonPressed()
{
    apply();
}

void ContactEditor::accept()
{
    // On false, apply() has already closed the dialog, so it must not be accepted as well.
    if (apply())
        QDialog::accept();
}

// Also run by the constructors. Disabling a group greys its children without losing their own
// state: when the tick goes, the sign box comes back enabled only if the override is on.
void ContactEditor::slotDistListClicked()
{
    const bool ticked = distributionListBox->isChecked();
    sendOptionsBox->setEnabled(!ticked);
    receiveOptionsBox->setEnabled(!ticked);
    organisationField->setEnabled(!ticked);
    emailField->setEnabled(!ticked);
    listFileRow->setEnabled(ticked);
    personalPage->setEnabled(!ticked);
    workPage->setEnabled(!ticked);
}

// Changes only what can be edited. The ticks and the character set stay as they are, and apply()
// stores them even while the override is off.
void ContactEditor::slotOverrideSendToggled()
{
    const bool on = overrideBox->isChecked();
    signBox->setEnabled(on);
    encryptBox->setEnabled(on);
    receiptBox->setEnabled(on);
    charsetRow->setEnabled(on);
}

void ContactEditor::slotSelectCharacterSet()
{
    const int mib = charsetMib(charsetField->text());
    charsetMenu = buildCharsetMenu(charsetMenu, mib, this);
    const QAction *chosen = execPopupMenu(charsetMenu, QCursor::pos());
    // Null means that the menu was dismissed; an entry without data stands for no character set.
    // Either way the field keeps its text.
    if (!chosen || !chosen->data().isValid())
        return;
    const QString name = charsetName(chosen->data().toInt());
    if (!name.isEmpty())
        charsetField->setText(name);
}

void ContactEditor::sendMailTo(const QString &address)
{
    // Blanks alone count as no address, so no empty message is opened.
    if (address.trimmed().isEmpty())
        return;
    openComposeWindow(expandAliases(address, true));
}

void ContactEditor::slotSendMailHome()
{
    sendMailTo(home[10]->text());
}

void ContactEditor::slotSendMailWork()
{
    sendMailTo(work[10]->text());
}

void ContactEditor::launchSite(const QString &site)
{
    QString url = site.trimmed();
    if (url.isEmpty())
        return;
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https:")))
        url.prepend(QLatin1String("http://"));
    launchURL(url, nullptr, nullptr, nullptr);
}

void ContactEditor::slotLaunchURLHome()
{
    launchSite(home[11]->text());
}

void ContactEditor::slotLaunchURLWork()
{
    launchSite(work[11]->text());
}
