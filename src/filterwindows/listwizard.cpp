/*
 * Builds the pages of the new-list wizard, chooses their sequence and makes the list at the end.
 * The radio buttons on the filtering page steer it: nextId() walks the page numbers upward and
 * skips those that appropriate() rules out for the current choice. The group and address pages
 * carry completion rules, which have to be re-evaluated through completeRuleChanged() whenever
 * something they read changes. accept() then gathers the fields, makes folder, filter and list in
 * that order, and hands the list to an editor.
 */
#include "filterwindows/listwizard_p.h"

#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/listeditor_p.h"
#include "filterwindows/wizardtextpage_p.h"

#include "filters/filter.h"
#include "filters/mailinglist.h"
#include "folders/groupedit.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/util/appinfo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The parent is kept for the list editor, which opens as the wizard closes and so must not have
// the wizard as its parent.
ListWizard::ListWizard(QWidget *parent) : QWizard(parent), editorParent(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setOption(QWizard::HaveHelpButton, false);
    const QString app = appName();

    setPage(IntroductionPage,
            new WizardTextPage(tr("Introduction"),
                               tr("This wizard will take you through the steps of creating a "
                                  "mailing list.\n\nOnce %1 knows about a mailing list it can "
                                  "file the list's messages in a group of their own, strip the "
                                  "list's tag from their subjects and address your postings to "
                                  "the list.\n\nClick Next to begin.")
                                   .arg(app)));

    auto *filtering = new WizardTextPage(
        tr("Is Filtering Required?"),
        tr("Do you need %1 to filter messages for you? %2 can move the list's messages into a "
           "group as they arrive, or you can use a group that already holds them.")
            .arg(app, app));
    auto *handling = new QGroupBox(tr("How to Handle List"), filtering);
    auto *handlingColumn = new QVBoxLayout(handling);
    const char *const texts[3] = {
        QT_TR_NOOP("I need to &filter the list messages into a new group"),
        QT_TR_NOOP("I need a filter but I've already created a &group containing the list postings"),
        QT_TR_NOOP("I just want to treat an existing group as a mailing list with &no filtering")};
    for (int i = 0; i < 3; ++i) {
        choices[i] = new QRadioButton(tr(texts[i]), handling);
        handlingColumn->addWidget(choices[i]);
        // The address page's rule depends on the choice, so each toggle has it checked again. The
        // page is still null while the buttons are being set up, hence the test.
        connect(choices[i], &QRadioButton::toggled, this, [this] {
            if (addressPage)
                addressPage->completeRuleChanged();
        });
    }
    // This already fires the toggled handler, at a point where addressPage holds its initial null.
    choices[FilterIntoNewGroup]->setChecked(true);
    filtering->contents()->addWidget(handling);
    filtering->contents()->addStretch();
    setPage(FilteringPage, filtering);

    auto *messages = new WizardTextPage(
        tr("Identify List Messages"),
        tr("Which messages are from this mailing list? Add criteria that only the list's "
           "messages meet, such as a header the list adds to every message."));
    // Starts with no clauses; accept() reads whatever the user has added by then.
    criteria = new FilterCriteriaList(FilterClauseList(), messages);
    messages->contents()->addWidget(criteria, 1);
    setPage(MessagesPage, messages);

    groupPage = new WizardTextPage(tr("Identify List Group"),
                                   tr("Which group contains the list messages?"));
    group = new GroupEdit(GroupPickerMode::PickGroup,
                          {GroupType::Folder, GroupType::Mailbox, GroupType::Inbox, GroupType::Newsgroup,
                           GroupType::IMAPFolder, GroupType::IMAPInbox},
                          groupPage);
    auto *groupForm = new QFormLayout;
    groupForm->addRow(tr("&Group:"), group);
    groupPage->contents()->addLayout(groupForm);
    groupPage->contents()->addStretch();
    // Exactly one group is required, because accept() takes the folder and the list's name from
    // it.
    groupPage->setCompleteRule([this] { return group->groups().size() == 1; });
    connect(group, &GroupEdit::groupsChanged, this, &ListWizard::slotGroupsChanged);
    setPage(GroupPage, groupPage);

    addressPage = new WizardTextPage(tr("List Posting Address"),
                                     tr("What is the posting address for this mailing list? This "
                                        "is the address you send messages to for the list to pass "
                                        "on to its members."));
    address = new QLineEdit(addressPage);
    auto *addressForm = new QFormLayout;
    addressForm->addRow(tr("E-mail &address:"), address);
    addressPage->contents()->addLayout(addressForm);
    addressPage->contents()->addStretch();
    // A new folder is named after the address: without one it would have no name.
    addressPage->setCompleteRule(
        [this] { return choice() != FilterIntoNewGroup || !address->text().trimmed().isEmpty(); });
    // The rule reads the text directly, so each edit has to trigger a new check.
    connect(address, &QLineEdit::textChanged, addressPage, &WizardTextPage::completeRuleChanged);
    setPage(AddressPage, addressPage);

    setPage(FinishPage,
            new WizardTextPage(tr("Finish"),
                               tr("You have now finished setting up this mailing list.\n\nWhen "
                                  "you click Finish, %1 creates the list and then shows its "
                                  "properties, where you can add its subscription addresses and "
                                  "subject prefix.")
                                   .arg(app)));
    setStartId(IntroductionPage);
    setWindowTitle(tr("New Mailing List Wizard"));
}

// Returns the index of the checked button, which equals its Choice value because the texts are in
// enum order. Before the buttons exist the answer is FilterIntoNewGroup.
int ListWizard::choice() const
{
    for (int i = 0; i < 3; ++i) {
        if (choices[i] && choices[i]->isChecked())
            return i;
    }
    return FilterIntoNewGroup;
}

// FilterIntoNewGroup leaves out the group page, NoFiltering leaves out the criteria page, and
// FilterIntoExistingGroup visits both.
bool ListWizard::appropriate(int page) const
{
    if (page == MessagesPage)
        return choice() != NoFiltering;
    if (page == GroupPage)
        return choice() != FilterIntoNewGroup;
    return true;
}

// Relies on the Page values rising in visiting order. With NoFiltering on FilteringPage (1), page
// 2 is refused and 3, the group page, is returned. On FinishPage (5) the loop starts at 6 and does
// not run; the -1 tells QWizard that this is the last page.
int ListWizard::nextId() const
{
    for (int page = currentId() + 1; page <= FinishPage; ++page) {
        if (appropriate(page))
            return page;
    }
    return -1;
}

// The argument is not needed, as the rule reads the group edit itself.
void ListWizard::slotGroupsChanged(const QList<Group *> &)
{
    groupPage->completeRuleChanged();
}

void ListWizard::accept()
{
    const int chosen = choice();
    const QString postingAddress = address->text();
    const QList<Group *> groups = group->groups();
    Group *existing = groups.size() == 1 ? groups.first() : nullptr;
    QString name;
    // A list on an existing group takes that group's name. Otherwise the part of the posting
    // address before the "@" is used, or the whole text if it has no "@".
    if (chosen != FilterIntoNewGroup && existing)
        name = existing->name(false);
    else
        name = postingAddress.section(QLatin1Char('@'), 0, 0);
    // The folder has to exist before the filter and the list, since both are given it.
    Group *folder = chosen == FilterIntoNewGroup
                        ? findOrCreateGroup(name, GroupType::MailingListFolder, nullptr, true)
                        : existing;
    // With NoFiltering the list gets a null routing filter, and the criteria are not read.
    Filter *routing = chosen != NoFiltering ? new Filter(name, criteria->criteria(), folder) : nullptr;
    auto *list = new MailingList(0, name, postingAddress, QString(), QString(), folder, routing, 0,
                                 QString());
    // Copied first, so that nothing after QWizard::accept() reads a member of the closing wizard.
    QWidget *parent = editorParent;
    QWizard::accept();
    (new ListEditor(list, parent))->show();
}
