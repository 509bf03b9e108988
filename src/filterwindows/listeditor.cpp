/*
 * Edits a mailing list together with its group and routing filter, and pre-fills a new list from
 * the headers of a message. The dialog has two modes, set by whether a list is attached: applying
 * with one writes the fields back to it, while applying without one creates the folder, the filter
 * and the list, then attaches that list so that later applies update it. Groups and filters are
 * looked up by id when needed, and the dialog closes itself if its list is destroyed.
 */
#include "filterwindows/listeditor_p.h"

#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/listmanager_p.h"
#include "filterwindows/modelwatch_p.h"

#include "filters/mailinglist.h"
#include "folders/groupedit.h"
#include "folders/groupeditor.h"
#include "message/addresses.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/util/showmessage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QList<GroupType> chooserTypes(bool withListFolders)
{
    QList<GroupType> types{GroupType::Folder,     GroupType::Mailbox,    GroupType::Inbox,
                     GroupType::Newsgroup,  GroupType::IMAPFolder, GroupType::IMAPInbox};
    if (withListFolders)
        types << GroupType::MailingListFolder;
    return types;
}

// Sends both the plain update and the type signal for a group that gained or lost a list. The
// group must not be null.
void refreshGroupType(Group *group)
{
    group->notifyUpdated(0);
    emit group->groupTypeUpdated(group);
}

} // namespace

// A null list means a new one is being made, so both lookups are skipped and the fields start
// empty.
ListEditor::ListEditor(MailingList *list, QWidget *parent) : ApplyTabDialog(parent, true), edited(list)
{
    // Callers create the editor with new and keep no pointer to it, so closing has to free it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Mailing List Properties"));
    Group *listGroup = edited ? findGroupById(edited->groupId()) : nullptr;
    Filter *routing = edited ? findFilterById(edited->filterId()) : nullptr;

    auto *details = new QWidget(this);
    auto *layout = new QVBoxLayout(details);
    auto *nameBox = new QGroupBox(tr("Name and Address"), details);
    auto *nameForm = new QFormLayout(nameBox);
    name = new QLineEdit(nameBox);
    address = new QLineEdit(nameBox);
    nameForm->addRow(tr("Name:"), name);
    nameForm->addRow(tr("E-mail address:"), address);
    layout->addWidget(nameBox);

    auto *subscriptionBox = new QGroupBox(tr("Subscription Maintenance"), details);
    auto *subscriptionForm = new QFormLayout(subscriptionBox);
    subscribe = new QLineEdit(subscriptionBox);
    unsubscribe = new QLineEdit(subscriptionBox);
    subscriptionForm->addRow(tr("Subscribe URL:"), subscribe);
    subscriptionForm->addRow(tr("Unsubscribe URL:"), unsubscribe);
    layout->addWidget(subscriptionBox);

    auto *groupBox = new QGroupBox(tr("Group"), details);
    auto *groupRow = new QHBoxLayout(groupBox);
    // List folders can be chosen only for an existing list whose group was not found.
    group = new GroupEdit(GroupPickerMode::PickGroup, chooserTypes(edited && !listGroup), groupBox);
    groupProperties = new QPushButton(tr("Group Properties..."), groupBox);
    // Keeps Enter in one of the line edits from pressing this button.
    groupProperties->setAutoDefault(false);
    groupRow->addWidget(group, 1);
    groupRow->addWidget(groupProperties);
    layout->addWidget(groupBox);

    auto *prefixBox = new QGroupBox(tr("Subject Prefix"), details);
    auto *prefixColumn = new QVBoxLayout(prefixBox);
    addPrefix = new QCheckBox(tr("Add a prefix to any postings I make to this list"), prefixBox);
    stripPrefix = new QCheckBox(tr("Remove prefix from any postings I receive from this list"), prefixBox);
    prefix = new QLineEdit(prefixBox);
    auto *prefixForm = new QFormLayout;
    prefixForm->addRow(tr("Prefix:"), prefix);
    prefixColumn->addWidget(addPrefix);
    prefixColumn->addWidget(stripPrefix);
    prefixColumn->addLayout(prefixForm);
    layout->addWidget(prefixBox);
    layout->addStretch();
    addTab(details, tr("Details"));

    criteriaPageWidget = new QWidget(this);
    auto *criteriaLayout = new QVBoxLayout(criteriaPageWidget);
    criteria = new FilterCriteriaList(routing ? routing->criteria() : FilterClauseList(), criteriaPageWidget);
    criteriaLayout->addWidget(criteria);
    addTab(criteriaPageWidget, tr("Criteria"));
    // An existing list without a filter has nowhere to store criteria, so the page is disabled; a
    // new list gets its filter at the first apply.
    criteriaPageWidget->setEnabled(!edited || routing);

    if (edited) {
        name->setText(edited->name());
        address->setText(edited->address());
        subscribe->setText(edited->subscribeAddress());
        unsubscribe->setText(edited->unsubscribeAddress());
        if (listGroup)
            group->setGroup(listGroup);
        group->updateDisplay();
        addPrefix->setChecked(edited->flags() & MailingListFlag::AddPrefix);
        stripPrefix->setChecked(edited->flags() & MailingListFlag::StripPrefix);
        prefix->setText(edited->subjectTag());
    }
    // A folder made for the list stays its folder; a new list gets its folder at the first
    // apply, so there is nothing to choose yet.
    group->setEnabled(edited && !(listGroup && listGroup->type == GroupType::MailingListFolder));
    groupProperties->setEnabled(edited);

    connect(this, &ApplyTabDialog::applyButtonPressed, this, &ListEditor::slotApplyButtonPressed);
    connect(groupProperties, &QPushButton::clicked, this, &ListEditor::slotGroupProperties);
    // The pointer is cleared before closing, so nothing run by the close can reach the destroyed
    // list. Other lists' destruction is ignored.
    connect(&ModelWatch::instance(), &ModelWatch::mailingListDestroyed, this, [this](MailingList *gone) {
        if (gone && gone == edited) {
            edited = nullptr;
            close();
        }
    });
}

void ListEditor::slotGroupProperties()
{
    if (!edited)
        return;
    // The group is looked up at the click, since it may have changed since the dialog opened. If
    // none is found, nothing opens.
    if (Group *listGroup = findGroupById(edited->groupId()))
        GroupEditor::showProperties(listGroup, this);
}

void ListEditor::slotApplyButtonPressed()
{
    // A list without a name would give its folder and filter no name either.
    if (name->text().trimmed().isEmpty()) {
        // The text goes in as an argument of "%s", so a percent sign in a translation is not read
        // as a format.
        showMessageTo(this, MessageInformation, "%s",
                      tr("You have not specified a name for this mailing list").toUtf8().constData());
        refuseApply();
        return;
    }
    if (edited)
        applyToList();
    else
        createList();
}

// Writes the fields back to the attached list, then brings its group and filter into line. Needs a
// non-null list.
void ListEditor::applyToList()
{
    // Must be read before setGroup() below replaces the list's group, or the comparison at the end
    // would never see a move.
    Group *before = findGroupById(edited->groupId());
    // Only the first chosen group counts; an empty choice leaves the list without a group.
    const QList<Group *> chosen = group->groups();
    Group *after = chosen.isEmpty() ? nullptr : chosen.first();
    edited->setName(name->text());
    edited->setAddress(address->text());
    edited->setSubscribeAddresses(subscribe->text(), unsubscribe->text());
    edited->setGroup(after);
    edited->setSubjectTag(prefix->text());
    edited->setFlag(MailingListFlag::AddPrefix, addPrefix->isChecked());
    edited->setFlag(MailingListFlag::StripPrefix, stripPrefix->isChecked());
    mailingListStore().setDirty(true);

    Filter *routing = findFilterById(edited->filterId());
    // A group takes over the list's name only when the list has a routing filter. Without one it
    // keeps its own name and is merely told to update.
    if (after && after->name(false) != edited->name()) {
        if (routing) {
            if (!after->rename(edited->name(), false, true))
                return;
        } else {
            after->notifyUpdated(0);
        }
    }
    // The filter carries the list's name too, and its criteria come from the second page.
    if (routing) {
        routing->setName(edited->name());
        routing->setCriteria(criteria->criteria());
        filterStore().setDirty(true);
    }
    // Runs only for a move from one existing group to another: the old group has lost the list and
    // the new one has gained it, so both must refresh.
    if (before != after && before && after) {
        refreshGroupType(before);
        refreshGroupType(after);
    }
    ListManager::listUpdated(edited);
}

// Builds the parts in the order they depend on each other: the filter needs the folder, and the
// list needs both.
void ListEditor::createList()
{
    const QString listName = name->text();
    int flags = 0;
    if (addPrefix->isChecked())
        flags |= MailingListFlag::AddPrefix;
    if (stripPrefix->isChecked())
        flags |= MailingListFlag::StripPrefix;
    Group *folder = findOrCreateGroup(listName, GroupType::MailingListFolder, nullptr, true);
    auto *routing = new Filter(listName, criteria->criteria(), folder);
    // From here on the editor has a list, so another apply goes to applyToList() instead of
    // creating a second one.
    edited = new MailingList(0, listName, address->text(), subscribe->text(), unsubscribe->text(),
                             folder, routing, flags, prefix->text());
    if (folder)
        group->setGroup(folder);
    group->updateDisplay();
    // The same rule as in the constructor: the folder made for the list can no longer be
    // exchanged.
    group->setEnabled(false);
    groupProperties->setEnabled(true);
}

// Returns false without opening anything when the group belongs to no list, so the caller can tell
// the two cases apart.
bool editMailingListForGroup(Group *group, QWidget *parent)
{
    MailingList *list = findMailingListForGroup(group);
    if (!list)
        return false;
    (new ListEditor(list, parent))->show();
    return true;
}

namespace {

// What lies between the first "<" and the last ">", when the text holds both.
QString withoutAngles(const QString &text)
{
    static const QRegularExpression angles(QStringLiteral("<(.+)>"));
    QString result = text;
    result.replace(angles, QStringLiteral("\\1"));
    return result;
}

// Drops the seven characters of the scheme in whatever case they are written; other text passes
// through unchanged.
QString withoutMailto(const QString &text)
{
    return text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) ? text.mid(7) : text;
}

// Lower case makes the later test for an "owner-" prefix independent of how the header was
// written.
QString lowerAddress(const Message &message, const char *header)
{
    return extractAddress(message.header(QString::fromLatin1(header))).toLower();
}

QString beforeAt(const QString &text)
{
    // Text without an "@" comes back whole.
    return text.section(QLatin1Char('@'), 0, 0);
}

} // namespace

// Only reads the message and creates nothing. With nothing but a Return-Path of "owner-dev@host",
// the address becomes "dev@host", the name "dev", and the clause tests Return-Path for the full
// "owner-dev@host".
DerivedMailingList deriveMailingListFields(const Message &message)
{
    const auto read = [&message](const char *header) {
        return withoutAngles(message.header(QString::fromLatin1(header)));
    };
    // The angle brackets have to go first: "<mailto:dev@host>" does not begin with the scheme
    // until they are removed.
    const QString mailingList = withoutMailto(read("Mailing-List"));
    const QString listPost = withoutMailto(read("List-Post"));
    const QString beenThere = withoutMailto(read("X-BeenThere"));
    DerivedMailingList derived;
    derived.subscribe = read("List-Subscribe");
    derived.unsubscribe = read("List-Unsubscribe");
    derived.address = listPost.isEmpty() ? beenThere : listPost;

    const QString returnPath = lowerAddress(message, "Return-Path");
    const QString sender = lowerAddress(message, "Sender");
    // The owner convention is a last resort, tried only when none of the list headers read above
    // gave an address. Return-Path wins over Sender.
    if (mailingList.isEmpty() && derived.address.isEmpty()) {
        const QLatin1String owner("owner-");
        if (returnPath.startsWith(owner))
            derived.address = returnPath.mid(6);
        else if (sender.startsWith(owner))
            derived.address = sender.mid(6);
    }

    if (!mailingList.isEmpty())
        derived.name = beforeAt(mailingList);
    else if (!derived.address.isEmpty())
        derived.name = beforeAt(derived.address);
    else if (!beenThere.isEmpty())
        derived.name = beforeAt(beenThere);

    // Ordered by preference: the first header with a value supplies the only clause. The values
    // are the cleaned ones, without brackets or scheme, and lower case for Return-Path and Sender.
    const QPair<const char *, QString> candidates[] = {
        {"Mailing-List", mailingList}, {"List-Post", listPost},       {"Return-Path", returnPath},
        {"Sender", sender},            {"X-BeenThere", beenThere},
    };
    for (const auto &candidate : candidates) {
        if (candidate.second.isEmpty())
            continue;
        derived.hasClause = true;
        derived.clause = FilterClause{FilterConj::And, QString::fromLatin1(candidate.first), 1, candidate.second};
        break;
    }
    return derived;
}

// Passing no list puts the editor in creation mode, so the derived values are only suggestions and
// nothing is stored until the user applies.
void deriveMailingList(const Message &message, QWidget *parent)
{
    const DerivedMailingList derived = deriveMailingListFields(message);
    auto *editor = new ListEditor(nullptr, parent);
    editor->nameEdit()->setText(derived.name);
    editor->addressEdit()->setText(derived.address);
    editor->subscribeEdit()->setText(derived.subscribe);
    editor->unsubscribeEdit()->setText(derived.unsubscribe);
    if (derived.hasClause)
        editor->criteriaList()->setCriteria({derived.clause});
    editor->show();
}
