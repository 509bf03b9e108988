/*
 * Builds the property dialog and carries values between its widgets and one Identity. The fields
 * are filled while the tabs are built and written back in slotApplyButtonPressed, whereas
 * signatures and taglines also have Save buttons that store them at once. The modified mark of the
 * two text documents tells Apply whether their text still has to be stored. Once the identity is
 * removed, edited is null, which the slots test before they touch it. Changes to the identity only
 * set identities().modified; writing the identities' file is left to others.
 */
#include "compose/identityeditor_p.h"

#include "compose/identity.h"
#include "compose/identitynotifier.h"
#include "folders/groupedit.h"

#include "store/grouptypes.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Set to the default directory when an import is first asked for, then to the directory of the
// last file chosen. It lives only as long as the program runs.
QString signatureImportDir;

QFont editorFont()
{
    QFont font(QStringLiteral("Courier"), 9);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QVBoxLayout *tabBox(QWidget *page)
{
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(6, 6, 6, 6);
    box->setSpacing(6);
    return box;
}

// The label is made without a parent; the grid already belongs to a group box, which adopts both
// widgets. The buddy link lets the label's & shortcut move the focus to the field.
void addRow(QGridLayout *grid, int row, const QString &labelText, QWidget *field)
{
    auto *label = new QLabel(labelText);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

// An editable list can show any text. A fixed one can only select an entry it has: for an unknown
// text findText gives -1, which leaves nothing selected.
void showInList(QComboBox *list, const QString &text)
{
    if (list->isEditable())
        list->setEditText(text);
    else
        list->setCurrentIndex(list->findText(text));
}

} // namespace

const QString &IdentityEditor::lastImportDir()
{
    return signatureImportDir;
}

IdentityEditor::IdentityEditor(QWidget *parent, Identity *identity)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      edited(identity), parentWindow(parent)
{
    // Closing the dialog also deletes it, so it has to be created with new, and a pointer to it
    // does not outlast the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Identity Properties"));
    auto *layout = new QVBoxLayout(this);
    tabWidget = new QTabWidget(this);
    tabWidget->addTab(buildDetailsTab(), tr("Details"));
    tabWidget->addTab(buildSignaturesTab(), tr("Signatures"));
    tabWidget->addTab(buildTaglinesTab(), tr("Taglines"));
    tabWidget->addTab(buildAdvancedTab(), tr("Advanced"));
    layout->addWidget(tabWidget);
    buttonBox = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttonBox);
    // Applying comes first, then edited is tested again: identityGone may have cleared it and
    // closed the dialog in the meantime, and accept must not follow then.
    connect(buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] {
        slotApplyButtonPressed();
        if (edited)
            accept();
    });
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &IdentityEditor::slotApplyButtonPressed);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&identityNotifier(), &IdentityNotifier::removed, this, &IdentityEditor::identityGone);

    // Fills the text field for the signature name now shown. This needs the finished tabs, because
    // buildSignaturesTab creates the list and the text field.
    slotSigSelected(signatureNameCombo->currentText());
}

QWidget *IdentityEditor::buildDetailsTab()
{
    auto *page = new QWidget;
    QVBoxLayout *box = tabBox(page);
    auto *details = new QGroupBox(tr("Details"));
    auto *grid = new QGridLayout(details);
    grid->setSpacing(6);
    nameEdit = new QLineEdit(edited->name);
    emailEdit = new QLineEdit(edited->email);
    organizationEdit = new QLineEdit(edited->organization);
    replyToEdit = new QLineEdit(edited->replyTo);
    addRow(grid, 0, tr("Your &name:"), nameEdit);
    addRow(grid, 1, tr("E-mail &address:"), emailEdit);
    addRow(grid, 2, tr("&Organization:"), organizationEdit);
    addRow(grid, 3, tr("Address for &replies:"), replyToEdit);
    box->addWidget(details);

    auto *folders = new QGroupBox(tr("Folders"));
    auto *folderGrid = new QGridLayout(folders);
    folderGrid->setSpacing(6);
    // This list of types differs from the one for news only in its last entry. An identity without
    // a sent folder passes null to setGroup.
    sentMailFolder = new GroupEdit(GroupPickerMode::PickGroup,
                                   {GroupType::Folder, GroupType::Inbox, GroupType::Mailbox,
                                    GroupType::IMAPFolder, GroupType::IMAPInbox, GroupType::SentMail});
    sentMailFolder->setGroup(edited->sentMailGroup());
    sentNewsFolder = new GroupEdit(GroupPickerMode::PickGroup,
                                   {GroupType::Folder, GroupType::Inbox, GroupType::Mailbox,
                                    GroupType::IMAPFolder, GroupType::IMAPInbox, GroupType::SentNews});
    sentNewsFolder->setGroup(edited->sentNewsGroup());
    addRow(folderGrid, 0, tr("Default sent &mail folder:"), sentMailFolder);
    addRow(folderGrid, 1, tr("Default sent news &folder:"), sentNewsFolder);
    box->addWidget(folders);
    primaryCheck = new QCheckBox(tr("Make this your &default identity"));
    primaryCheck->setChecked(edited->isPrimary());
    box->addWidget(primaryCheck);
    box->addStretch();
    return page;
}

QWidget *IdentityEditor::buildSignaturesTab()
{
    auto *page = new QWidget;
    QVBoxLayout *box = tabBox(page);
    const QStringList names = edited->signatureNames();

    auto *defaultRow = new QHBoxLayout;
    auto *defaultLabel = new QLabel(tr("De&fault signature:"));
    // Left non-editable, so the default can only be chosen among the names that signatureNames
    // returned.
    defaultSignatureCombo = new QComboBox;
    defaultSignatureCombo->addItems(names);
    defaultSignatureCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    defaultLabel->setBuddy(defaultSignatureCombo);
    defaultRow->addWidget(defaultLabel);
    defaultRow->addWidget(defaultSignatureCombo);
    box->addLayout(defaultRow);

    auto *group = new QGroupBox(tr("Edit Signatures"));
    auto *groupBox = new QVBoxLayout(group);
    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(tr("Signature &name:"));
    signatureNameCombo = new QComboBox;
    signatureNameCombo->setEditable(true);
    // Pressing Enter on a typed name adds no entry. Names come into the list from signatureNames,
    // and so only once such a signature is stored.
    signatureNameCombo->setInsertPolicy(QComboBox::NoInsert);
    signatureNameCombo->addItems(names);
    signatureNameCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameLabel->setBuddy(signatureNameCombo);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(signatureNameCombo);
    groupBox->addLayout(nameRow);
    signatureEdit = new QPlainTextEdit;
    signatureEdit->setFont(editorFont());
    groupBox->addWidget(signatureEdit);
    auto *buttonRow = new QHBoxLayout;
    auto *deleteButton = new QPushButton(tr("&Delete"));
    auto *importButton = new QPushButton(tr("&Import..."));
    auto *saveButton = new QPushButton(tr("&Save"));
    buttonRow->addWidget(deleteButton);
    // The empty label takes all spare width, which keeps Delete at the left and the other two
    // buttons at the right.
    buttonRow->addWidget(new QLabel, 1);
    buttonRow->addWidget(importButton);
    buttonRow->addWidget(saveButton);
    groupBox->addLayout(buttonRow);
    box->addWidget(group);

    separatorCheck = new QCheckBox(tr("Use a standard se&parator between your message and signature"));
    separatorCheck->setChecked(edited->useSeparator());
    box->addWidget(separatorCheck);

    // Both lists must be filled by now. If the default signature is no longer among the names, the
    // default list shows nothing, while the editable name list still shows its name.
    if (!edited->signature.isEmpty()) {
        showInList(defaultSignatureCombo, edited->signature);
        showInList(signatureNameCombo, edited->signature);
    }

    connect(saveButton, &QPushButton::clicked, this, &IdentityEditor::slotSaveSig);
    connect(importButton, &QPushButton::clicked, this, &IdentityEditor::slotImportSig);
    connect(deleteButton, &QPushButton::clicked, this, &IdentityEditor::slotDeleteSig);
    // textActivated reports choices by the user, not changes made by code, so refilling the lists
    // does not reload the text and lose what was typed.
    connect(signatureNameCombo, &QComboBox::textActivated, this, &IdentityEditor::slotSigSelected);
    return page;
}

QWidget *IdentityEditor::buildTaglinesTab()
{
    auto *page = new QWidget;
    QVBoxLayout *box = tabBox(page);
    taglineCheck = new QCheckBox(tr("Append a &tagline to the end of your messages"));
    taglineCheck->setChecked(edited->appendTagline());
    box->addWidget(taglineCheck);
    auto *group = new QGroupBox(tr("Current Taglines"));
    auto *groupBox = new QVBoxLayout(group);
    taglinesEdit = new QPlainTextEdit;
    taglinesEdit->setFont(editorFont());
    taglinesEdit->setPlainText(edited->readTaglines());
    // Marks the loaded text as stored, so that Apply writes the taglines only after an edit.
    taglinesEdit->document()->setModified(false);
    groupBox->addWidget(taglinesEdit);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel, 1);
    auto *saveButton = new QPushButton(tr("&Save"));
    row->addWidget(saveButton);
    groupBox->addLayout(row);
    box->addWidget(group);
    connect(saveButton, &QPushButton::clicked, this, &IdentityEditor::slotSaveTags);
    return page;
}

QWidget *IdentityEditor::buildAdvancedTab()
{
    auto *page = new QWidget;
    QVBoxLayout *box = tabBox(page);
    auto *group = new QGroupBox(tr("Advanced Options"));
    auto *grid = new QGridLayout(group);
    grid->setSpacing(6);
    hostNameEdit = new QLineEdit(edited->hostName);
    pgpUserIdEdit = new QLineEdit(edited->pgpUserId);
    addRow(grid, 0, tr("&Host name:"), hostNameEdit);
    addRow(grid, 1, tr("GnuPG &User ID:"), pgpUserIdEdit);
    box->addWidget(group);
    box->addStretch();
    return page;
}

// Hears of every removed identity and acts only on its own. The call comes from within the
// identity's destructor, so the pointer is about to become invalid.
void IdentityEditor::identityGone(Identity *identity)
{
    if (identity != edited)
        return;
    // The editor must never act through the pointer again; it goes with its identity.
    edited = nullptr;
    // The deletion that follows close is left to the event loop; a disabled window takes no input
    // until then.
    setEnabled(false);
    close();
}

void IdentityEditor::slotSigSelected(const QString &name)
{
    if (!edited)
        return;
    // Set here as well because slotDeleteSig and the constructor call this without a choice in the
    // list. Text not yet stored is replaced without a question.
    signatureNameCombo->setEditText(name);
    signatureEdit->setPlainText(edited->readSignature(name));
    signatureEdit->document()->setModified(false);
}

void IdentityEditor::refreshSignatureLists()
{
    if (!edited)
        return;
    // Clearing a list also drops its current text, so both texts are put aside first. The typed
    // name returns even if no signature has it; a default that has disappeared leaves index -1,
    // meaning no default.
    const QString nameText = signatureNameCombo->currentText();
    const QString defaultText = defaultSignatureCombo->currentText();
    const QStringList names = edited->signatureNames();
    signatureNameCombo->clear();
    signatureNameCombo->addItems(names);
    signatureNameCombo->setEditText(nameText);
    defaultSignatureCombo->clear();
    defaultSignatureCombo->addItems(names);
    defaultSignatureCombo->setCurrentIndex(defaultSignatureCombo->findText(defaultText));
}

void IdentityEditor::slotSaveSig()
{
    if (!edited)
        return;
    const QString name = signatureNameCombo->currentText();
    if (name.isEmpty())
        return;
    // On failure the document stays marked as modified, so the next Apply tries again.
    if (!edited->writeSignature(name, signatureEdit->toPlainText()))
        return;
    signatureEdit->document()->setModified(false);
    // The first signature saved for an identity without a default becomes its default. This is
    // noted before the assignment, since afterwards the field is no longer empty.
    const bool becomesDefault = edited->signature.isEmpty();
    if (becomesDefault) {
        edited->signature = name;
        identities().modified = true;
    }
    refreshSignatureLists();
    // The name is in this list only after the refresh. Without selecting it, a later Apply would
    // read the list's old choice back into the identity.
    if (becomesDefault)
        showInList(defaultSignatureCombo, name);
}

void IdentityEditor::slotDeleteSig()
{
    if (!edited)
        return;
    // Taken before the next line empties the field it comes from.
    const QString name = signatureNameCombo->currentText();
    signatureNameCombo->setEditText(QString());
    // The identity lets go of the name before the signature is deleted. Deleting "work" while it
    // is the default leaves no default; deleting it while "home" is the default brings up the text
    // of "home" at the end.
    if (name == edited->signature) {
        edited->signature.clear();
        identities().modified = true;
    }
    if (defaultSignatureCombo->currentText() == name)
        defaultSignatureCombo->setCurrentIndex(-1);
    edited->deleteSignature(name);
    refreshSignatureLists();
    slotSigSelected(edited->signature);
}

void IdentityEditor::slotImportSig()
{
    if (!edited)
        return;
    if (signatureImportDir.isEmpty())
        signatureImportDir = defaultDirectory();
    const QString path = promptOpenFileName(this, tr("Open"), signatureImportDir,
                                            tr("Text Files (*.txt);;All Files (*)"));
    if (path.isEmpty())
        return;
    // Remembered before the file is opened, so even a file that cannot be read moves the starting
    // directory of the next import.
    signatureImportDir = dirName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read file");
        return;
    }
    QString text = QString::fromLocal8Bit(file.readAll());
    // Pairs go first: if single CRs were replaced before them, "a\r\nb" would turn into a, two
    // line feeds and b, adding an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only the text changes. It will be stored under the name that stands in the name list at the
    // time of saving.
    signatureEdit->setPlainText(text);
    // Not stored yet, but Apply and OK store it like typed text.
    signatureEdit->document()->setModified(true);
}

void IdentityEditor::slotSaveTags()
{
    if (!edited)
        return;
    // The mark is cleared only after a successful write; otherwise Apply would take the text as
    // stored and skip it.
    if (edited->writeTaglines(taglinesEdit->toPlainText()))
        taglinesEdit->document()->setModified(false);
}

void IdentityEditor::slotApplyButtonPressed()
{
    if (!edited)
        return;
    // Pending texts are stored before the fields are read: slotSaveSig may make its signature the
    // default and select it in the list that is read further down.
    if (signatureEdit->document()->isModified())
        slotSaveSig();
    if (taglinesEdit->document()->isModified())
        slotSaveTags();

    edited->name = nameEdit->text();
    edited->email = emailEdit->text();
    edited->organization = organizationEdit->text();
    edited->replyTo = replyToEdit->text();
    edited->hostName = hostNameEdit->text();
    // An empty field gives an empty list, for which value(0) returns null, and null is stored as
    // folder id 0.
    edited->setSentMailGroup(sentMailFolder->groups().value(0));
    edited->pgpUserId = pgpUserIdEdit->text();
    edited->setSentNewsGroup(sentNewsFolder->groups().value(0));
    // When checked, this also takes Primary away from the identity that held it.
    edited->setPrimary(primaryCheck->isChecked());
    // With nothing selected the text is empty, which clears the default signature.
    edited->signature = defaultSignatureCombo->currentText();
    edited->setUseSeparator(separatorCheck->isChecked());
    edited->setAppendTagline(taglineCheck->isChecked());
    // The text fields were assigned directly, and unlike the setters that does not mark the
    // registry as changed.
    identities().modified = true;

    // Only a notice: the values are already stored, and OK closes the dialog all the same.
    if (!isValidFrom(nameEdit->text(), emailEdit->text()))
        showMessageTo(this, MessageInformation, "Your name and/or e-mail address is invalid");
}
