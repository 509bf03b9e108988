// The four pages of the contact editor and its buttons.
#include "contacts/contacteditor.h"

#include "toolkit/dateedit.h"
#include "toolkit/fileedit.h"
#include "toolkit/sampleedit.h"
#include "toolkit/savefileprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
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

// Gives each page the same spacing and margins. The layout belongs to the page it is installed on.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(6, 6, 6, 6);
    return layout;
}

// The letter after & in the text becomes a shortcut that leads to the buddy, which must exist
// before its label is made.
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Runs once, from the private constructor, and must create every field before a public constructor
// fills the form: the fill methods and the slots use the pointers without checking them.
void ContactEditor::createPages()
{
    auto *outer = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    outer->addWidget(tabs);
    tabs->addTab(createDetailsPage(), tr("Details"));
    // Kept in a member, like the work page below, because slotDistListClicked greys both for a
    // distribution list. The notes page needs no member, as it stays usable for either kind.
    personalPage = createAddressPage(false);
    tabs->addTab(personalPage, tr("Personal"));
    workPage = createAddressPage(true);
    tabs->addTab(workPage, tr("Work"));

    auto *notesPage = new QWidget(tabs);
    auto *notesLayout = pageLayout(notesPage);
    auto *notesBox = new QGroupBox(tr("Notes"), notesPage);
    auto *notesBoxLayout = new QVBoxLayout(notesBox);
    notesField = new QPlainTextEdit(notesBox);
    notesBoxLayout->addWidget(notesField);
    notesLayout->addWidget(notesBox);
    tabs->addTab(notesPage, tr("Notes"));

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                       | QDialogButtonBox::Apply,
                                   this);
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ContactEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ContactEditor::reject);
    // The button box emits neither accepted nor rejected for Apply, so the button is connected
    // directly. The connection goes with the button when finishButtons deletes it.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &ContactEditor::slotApplyButtonPressed);
    // The default title; the constructor for an existing contact replaces it when the contact is a
    // link or shared.
    setWindowTitle(tr("Contact Properties"));
}

// Builds the groups from top to bottom. Widgets are created in the order in which they are seen,
// since Qt's tab order follows creation. The shortcut letters differ within the page in the
// English texts; a new label needs a free one, or the key merely moves between its holders.
QWidget *ContactEditor::createDetailsPage()
{
    auto *page = new QWidget(this);
    auto *layout = pageLayout(page);

    auto *summary = new QGroupBox(tr("Summary"), page);
    auto *grid = new QGridLayout(summary);
    grid->setSpacing(6);
    titleField = new QComboBox(summary);
    // An editable box takes titles outside the list, both typed and set from a contact. In a fixed
    // one, setCurrentText would ignore a title that it does not offer.
    titleField->setEditable(true);
    titleField->addItems({QString(), tr("Mr"), tr("Mrs"), tr("Miss"), tr("Ms"), tr("Dr")});
    // Wide enough for the longest title, whichever is shown.
    titleField->setMinimumContentsLength(4);
    // Under this policy the width follows the minimum length set above and not the items: four
    // characters, as in "Miss".
    titleField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    firstNameField = new QLineEdit(summary);
    surnameField = new QLineEdit(summary);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(titleField);
    nameRow->addWidget(firstNameField);
    nameRow->addWidget(surnameField);
    // One label serves the three name widgets; its shortcut goes to the first name, not to the
    // title.
    grid->addWidget(buddyLabel(tr("&Name:"), firstNameField, summary), 0, 0);
    grid->addLayout(nameRow, 0, 1);
    emailField = new QLineEdit(summary);
    emailField->setMinimumWidth(250);
    grid->addWidget(buddyLabel(tr("&E-mail Address:"), emailField, summary), 1, 0);
    grid->addWidget(emailField, 1, 1);
    aliasField = new QLineEdit(summary);
    aliasField->setMinimumWidth(250);
    grid->addWidget(buddyLabel(tr("&Alias:"), aliasField, summary), 2, 0);
    grid->addWidget(aliasField, 2, 1);
    organisationField = new QLineEdit(summary);
    grid->addWidget(buddyLabel(tr("&Organization:"), organisationField, summary), 3, 0);
    grid->addWidget(organisationField, 3, 1);
    layout->addWidget(summary);

    auto *listBox = new QGroupBox(tr("Distribution List"), page);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setSpacing(6);
    distributionListBox = new QCheckBox(tr("This contact is a distribution &list"), listBox);
    // clicked, unlike stateChanged, is not emitted by setChecked, which is why the constructors
    // call the slot themselves.
    connect(distributionListBox, &QCheckBox::clicked, this, &ContactEditor::slotDistListClicked);
    listLayout->addWidget(distributionListBox);
    // The label and the field share one widget, so that a single setEnabled call greys both. The
    // margins are zero to keep the row in line with the tick box above.
    listFileRow = new QWidget(listBox);
    auto *fileRow = new QHBoxLayout(listFileRow);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(6);
    listFileField = new FileEdit(defaultDirectory(), tr("Text Files (*.txt);;All Files (*)"),
                                 QString(), true, listFileRow);
    fileRow->addWidget(buddyLabel(tr("&File Name:"), listFileField, listFileRow));
    fileRow->addWidget(listFileField, 1);
    listLayout->addWidget(listFileRow);
    layout->addWidget(listBox);

    sendOptionsBox = new QGroupBox(tr("Send Options"), page);
    auto *sendLayout = new QVBoxLayout(sendOptionsBox);
    sendLayout->setSpacing(6);
    overrideBox = new QCheckBox(tr("O&verride default options"), sendOptionsBox);
    // The slot uses the three boxes and the character-set row created below, so the tick must not
    // change before they exist.
    connect(overrideBox, &QCheckBox::stateChanged, this, &ContactEditor::slotOverrideSendToggled);
    signBox = new QCheckBox(tr("&Sign correspondence with this contact"), sendOptionsBox);
    encryptBox = new QCheckBox(tr("En&crypt correspondence with this contact"), sendOptionsBox);
    receiptBox = new QCheckBox(tr("Request &receipts from this contact"), sendOptionsBox);
    sendLayout->addWidget(overrideBox);
    sendLayout->addWidget(signBox);
    sendLayout->addWidget(encryptBox);
    sendLayout->addWidget(receiptBox);
    charsetRow = new QWidget(sendOptionsBox);
    auto *charsetLayout = new QHBoxLayout(charsetRow);
    charsetLayout->setContentsMargins(0, 0, 0, 0);
    charsetLayout->setSpacing(6);
    charsetField = new QLineEdit(charsetRow);
    auto *charsetButton = new QPushButton(tr("Change..."), charsetRow);
    connect(charsetButton, &QPushButton::clicked, this, &ContactEditor::slotSelectCharacterSet);
    // The shortcut leads to the button that opens the menu and not to the text field.
    charsetLayout->addWidget(buddyLabel(tr("Preferred c&haracter set:"), charsetButton, charsetRow));
    charsetLayout->addWidget(charsetField, 1);
    charsetLayout->addWidget(charsetButton);
    sendLayout->addWidget(charsetRow);
    // The box is unticked already, so this call emits nothing and the slot does not run. The four
    // options are therefore disabled by hand to match.
    overrideBox->setChecked(false);
    signBox->setEnabled(false);
    encryptBox->setEnabled(false);
    receiptBox->setEnabled(false);
    charsetRow->setEnabled(false);
    layout->addWidget(sendOptionsBox);

    receiveOptionsBox = new QGroupBox(tr("Receive Options"), page);
    auto *receiveLayout = new QHBoxLayout(receiveOptionsBox);
    receiveLayout->setSpacing(6);
    sampleField = new SampleEdit(QString(), receiveOptionsBox);
    receiveLayout->addWidget(buddyLabel(tr("Ne&w arrivals sound:"), sampleField, receiveOptionsBox));
    receiveLayout->addWidget(sampleField, 1);
    layout->addWidget(receiveOptionsBox);
    layout->addStretch();
    return page;
}

// Builds either address page from the same twelve rows. The work page has job title and department
// above them, the personal page the birthday below. Both must be built, as each creates fields
// that filling and storing need. While this runs, personalPage or workPage is not yet set for the
// page in hand.
QWidget *ContactEditor::createAddressPage(bool isWork)
{
    auto *page = new QWidget(this);
    auto *layout = pageLayout(page);
    auto *box = new QGroupBox(isWork ? tr("Work Details") : tr("Personal Details"), page);
    auto *grid = new QGridLayout(box);
    grid->setSpacing(6);
    int row = 0;
    // Adds one grid row and moves the counter on: label, field, then a button or an empty label.
    // It captures by reference, so row is the running count of the function around it.
    auto addRow = [&](const QString &label, QWidget *field, QWidget *third) {
        if (!label.isEmpty()) {
            QLabel *text = buddyLabel(label, field, box);
            grid->addWidget(text, row, 0);
            // Picks the row of the first address line, whose label is set to the top. On the work
            // page job title and department take rows 0 and 1, so the address starts at 2; on the
            // personal page it starts at 0. Another row placed above the address has to change
            // these numbers.
            if (row == (isWork ? 2 : 0))
                grid->setAlignment(text, Qt::AlignLeft | Qt::AlignTop);
        }
        grid->addWidget(field, row, 1);
        grid->addWidget(third ? third : new QLabel(box), row, 2);
        ++row;
    };
    // Created ahead of the twelve fields so that the tab order starts with them, as the rows do.
    if (isWork) {
        jobTitleField = new QLineEdit(box);
        departmentField = new QLineEdit(box);
        addRow(tr("&Job Title:"), jobTitleField, nullptr);
        addRow(tr("Depa&rtment:"), departmentField, nullptr);
    }
    // Points into the member array, so the loop below sets home or work itself.
    QLineEdit **fields = isWork ? work : home;
    for (int i = 0; i < 12; ++i)
        fields[i] = new QLineEdit(box);
    addRow(tr("&Address:"), fields[0], nullptr);
    // No label here or on the next row: the three lines read as one address.
    addRow(QString(), fields[1], nullptr);
    addRow(QString(), fields[2], nullptr);
    addRow(tr("&Town/City:"), fields[3], nullptr);
    addRow(tr("County/&State:"), fields[4], nullptr);
    addRow(tr("Post/&ZIP Code:"), fields[5], nullptr);
    addRow(tr("&Country:"), fields[6], nullptr);
    addRow(tr("&Phone:"), fields[7], nullptr);
    addRow(tr("&Fax:"), fields[8], nullptr);
    addRow(tr("&Mobile:"), fields[9], nullptr);
    auto *send = new QPushButton(tr("Sen&d..."), box);
    addRow(tr("&E-mail Address:"), fields[10], send);
    auto *open = new QPushButton(tr("&Open..."), box);
    addRow(tr("&Web Site:"), fields[11], open);
    // The slots take no argument, so each page connects its buttons to its own pair.
    if (isWork) {
        connect(send, &QPushButton::clicked, this, &ContactEditor::slotSendMailWork);
        connect(open, &QPushButton::clicked, this, &ContactEditor::slotLaunchURLWork);
    } else {
        connect(send, &QPushButton::clicked, this, &ContactEditor::slotSendMailHome);
        connect(open, &QPushButton::clicked, this, &ContactEditor::slotLaunchURLHome);
        // A null date to start with; fillFromContact or fillFromRecord sets the real one. With it
        // the personal page has 13 rows, against 14 on the work page.
        birthdayField = new DateEdit(QDate(), box);
        addRow(tr("Date of &Birth:"), birthdayField, nullptr);
    }
    layout->addWidget(box);
    layout->addStretch();
    return page;
}
