/*
 * Builds the import dialog: a destination, either one group or debatching, and two filter
 * switches. The radio buttons enable or disable the group field through the two toggle slots, and
 * accept() refuses a group import without a group. After acceptance the choices are read through
 * targetGroup and the two filter getters.
 */
#include "app/importdialog_p.h"

#include "app/groupchoicebox_p.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/util/showmessage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The types offered in the group field; GroupChoiceBox lists no group of a type missing here, and
// its setGroup answers one with the blank entry.
const QList<GroupType> importTargetTypes = {GroupType::Inbox,      GroupType::Mailbox,
                                      GroupType::SentMail,   GroupType::SentNews,
                                      GroupType::Drafts,     GroupType::Folder,
                                      GroupType::MailingListFolder, GroupType::Newsgroup};

} // namespace

ImportDialog::ImportDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Import Messages"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *destination = new QGroupBox(tr("Import Destination"), this);
    auto *destinationColumn = new QVBoxLayout(destination);
    groupButton = new QRadioButton(tr("I want to import messages to a specific &group"), destination);
    groupEdit = new GroupChoiceBox(importTargetTypes, destination);
    // Without an inbox this leaves the blank entry, which accept() refuses.
    groupEdit->setGroup(groupStore().inbox());
    debatchButton = new QRadioButton(tr("I want the file to be &debatched into newsgroups as appropriate"),
                                     destination);
    auto *choice = new QButtonGroup(this);
    choice->setExclusive(true);
    choice->addButton(groupButton);
    choice->addButton(debatchButton);
    destinationColumn->addWidget(groupButton);
    destinationColumn->addWidget(groupEdit);
    destinationColumn->addWidget(debatchButton);
    layout->addWidget(destination);

    auto *filtering = new QGroupBox(tr("Filtering"), this);
    auto *filteringColumn = new QVBoxLayout(filtering);
    mailFiltersBox = new QCheckBox(tr("Apply incoming &mail filters to imported messages"), filtering);
    newsFiltersBox = new QCheckBox(tr("Apply incoming &news filters to imported messages"), filtering);
    filteringColumn->addWidget(mailFiltersBox);
    filteringColumn->addWidget(newsFiltersBox);
    layout->addWidget(filtering);

    layout->addWidget(new hQWindowLine(this));

    addDialogButtonRow(this, layout);

    // Connected before the first setChecked, so that checking groupButton already runs
    // slotMailToggled and sets the state of the field.
    connect(groupButton, &QRadioButton::toggled, this, &ImportDialog::slotMailToggled);
    connect(debatchButton, &QRadioButton::toggled, this, &ImportDialog::slotNewsToggled);
    groupButton->setChecked(true);
}

Group *ImportDialog::targetGroup() const
{
    // Null also comes back for a group import whose field is blank, but accept() keeps the dialog
    // open in that case.
    return groupButton->isChecked() ? groupEdit->group() : nullptr;
}

bool ImportDialog::applyMailFilters() const { return mailFiltersBox->isChecked(); }
bool ImportDialog::applyNewsFilters() const { return newsFiltersBox->isChecked(); }

// Switching buttons fires both slots: choosing debatching sends off to this one and on to the
// other, and both disable the field, so their order does not matter.
void ImportDialog::slotMailToggled(bool on) { groupEdit->setEnabled(on); }
void ImportDialog::slotNewsToggled(bool on) { groupEdit->setEnabled(!on); }

void ImportDialog::accept()
{
    if (groupButton->isChecked() && !groupEdit->group()) {
        // The translated text goes in as data, so a percent sign in it is not read as a format.
        showMessageTo(this, MessageInformation, "%s",
                      tr("You have not selected a group").toUtf8().constData());
        return;
    }
    QDialog::accept();
}
