/*
 * Builds a tabbed properties dialog for one or more groups. The constructor drops null entries,
 * settles whether several groups are edited, and only then builds the four pages, since each page
 * starts from the first group and flagBox shows a mixed state for several. The groups are held
 * weakly and leave the list as they are deleted; the dialog closes when none is left. The OK and
 * Apply buttons both go through slotApplyButtonPressed.
 */
#include "folders/groupeditor.h"

#include "folders/columnlist_p.h"
#include "folders/diskusagetexts_p.h"
#include "folders/folderports.h"
#include "folders/groupedit.h"
#include "folders/messagecolumns.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/identityedit.h"
#include "toolkit/sampleedit.h"
#include "toolkit/util/texthelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The context must stay the same as in the QT_TRANSLATE_NOOP marks below, or their texts are not
// found in the translations.
QString editorText(const char *text)
{
    return QCoreApplication::translate("GroupEditor", text);
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    return layout;
}

// Puts a label and its field side by side and returns the row so that a caller can append to it,
// as the tidy page does with "days". The row is added only when the target is a box layout; for
// another kind the caller has to place it. The buddy makes the label's & shortcut move the focus
// to the field.
QHBoxLayout *fieldRow(QLayout *into, const QString &label, QWidget *field, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *text = new QLabel(label, parent);
    text->setBuddy(field);
    row->addWidget(text, 0);
    row->addWidget(field, 1);
    if (auto *box = qobject_cast<QBoxLayout *>(into))
        box->addLayout(row);
    return row;
}

// The position in this table is the index in the combo box, so the order matters: buildDisplayPage
// picks index 1 for threads. The entries are only marked for translation here and are translated
// when the box is filled.
const char *const groupingNames[] = {
    QT_TRANSLATE_NOOP("GroupEditor", "No grouping"),       QT_TRANSLATE_NOOP("GroupEditor", "Group into threads"),
    QT_TRANSLATE_NOOP("GroupEditor", "Group by date"),     QT_TRANSLATE_NOOP("GroupEditor", "Group by sender"),
    QT_TRANSLATE_NOOP("GroupEditor", "Group by recipient"), QT_TRANSLATE_NOOP("GroupEditor", "Group by newsgroup"),
    QT_TRANSLATE_NOOP("GroupEditor", "Group by account"),  QT_TRANSLATE_NOOP("GroupEditor", "Group by group"),
};

} // namespace

// A null group gives an empty list, and so a dialog with buttons but no tabs.
GroupEditor::GroupEditor(Group *group, QWidget *parent)
    : GroupEditor(group ? QList<Group *>{group} : QList<Group *>(), parent)
{
}

GroupEditor::GroupEditor(const QList<Group *> &list, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    for (Group *g : list) {
        if (!g)
            continue;
        groups << QPointer<Group>(g);
        connect(g, &Group::groupDeleted, this, &GroupEditor::slotEditedGroupDeleted);
    }
    // Counted after the nulls are gone: a list of one null and one group is edited as a single
    // group. It must be set before build, where flagBox and the pages read it.
    several = groups.size() > 1;
    QString caption;
    for (const QPointer<Group> &g : std::as_const(groups))
        caption += QLatin1Char('\'') + g->name(true, false) + QStringLiteral("' ");
    setWindowTitle(caption + editorText("Properties"));

    auto *layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(buttons);
    // Changes are applied before close, which ends the dialog because of WA_DeleteOnClose.
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] {
        slotApplyButtonPressed();
        close();
    });
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &GroupEditor::slotApplyButtonPressed);
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QWidget::close);
    if (!groups.isEmpty())
        build();
}

// A single group is first offered to the filter commands, and a true answer means nothing more is
// opened here. An empty list opens nothing.
void GroupEditor::editProperties(const QList<Group *> &groups, QWidget *parent)
{
    if (groups.size() == 1 && filterCommands()->editMailingListFolder(groups.first(), parent))
        return;
    if (groups.size() == 1)
        showProperties(groups.first(), parent);
    else if (groups.size() > 1)
        (new GroupEditor(groups, parent))->show();
}

GroupEditor *GroupEditor::showProperties(Group *group, QWidget *parent)
{
    auto *editor = new GroupEditor(group, parent);
    editor->show();
    return editor;
}

GroupEditor *GroupEditor::showDisplayPage(Group *group, QWidget *parent)
{
    auto *editor = new GroupEditor(group, parent);
    // Index 0 is the display page because build adds it first.
    editor->tabs->setCurrentIndex(0);
    editor->show();
    return editor;
}

QList<Group *> GroupEditor::editedGroups() const
{
    QList<Group *> living;
    for (const QPointer<Group> &g : groups)
        if (g)
            living << g.data();
    return living;
}

void GroupEditor::slotEditedGroupDeleted(Group *group)
{
    // Removes the group and the pointers that are already null, so isEmpty tells whether a living
    // group is left.
    groups.removeAll(QPointer<Group>(group));
    groups.removeAll(QPointer<Group>());
    if (groups.isEmpty())
        close();
}

// With several groups the passed value is ignored and the box starts partially checked, because
// the first group's setting need not hold for the others. With one group it is an ordinary
// two-state box.
QCheckBox *GroupEditor::flagBox(const QString &text, bool checked, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    if (several) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        box->setChecked(checked);
    }
    return box;
}

void GroupEditor::build()
{
    tabs->addTab(buildDisplayPage(), editorText("Display"));
    tabs->addTab(buildSendPage(), editorText("Send"));
    tabs->addTab(buildTidyPage(), editorText("Tidy"));
    tabs->addTab(buildOtherPage(), editorText("Other"));
}

QWidget *GroupEditor::buildDisplayPage()
{
    Group *first = groups.first();
    auto *page = new QWidget;
    QVBoxLayout *layout = pageLayout(page);
    auto *box = new QGroupBox(editorText("Display Options"), page);
    QVBoxLayout *inner = pageLayout(box);
    layout->addWidget(box);
    showBoth = flagBox(editorText("Show &both read and unread messages"),
                       first->hasFlag(GroupFlag::ShowReadAndUnread), box);
    inner->addWidget(showBoth);
    hideDeleted = flagBox(editorText("&Hide messages marked for deletion"),
                          first->hasFlag(GroupFlag::HideDeleted), box);
    inner->addWidget(hideDeleted);
    grouping = new QComboBox(box);
    for (const char *name : groupingNames)
        grouping->addItem(editorText(name));
    // The threads flag takes priority over the stored grouping letter: with the flag set, index 1
    // is shown whatever the letter says.
    grouping->setCurrentIndex(first->hasFlag(GroupFlag::Threads) ? 1 : groupingForLetter(first->grouping));
    fieldRow(inner, editorText("Message &Grouping:"), grouping, box);
    columns = new ColumnList(first->columns(), first->sortOrder(), box);
    columns->setEnabled(!several);
    inner->addWidget(columns, 1);
    return page;
}

QWidget *GroupEditor::buildSendPage()
{
    Group *first = groups.first();
    auto *page = new QWidget;
    QVBoxLayout *layout = pageLayout(page);
    auto *defaults = new QGroupBox(editorText("Send Defaults"), page);
    QVBoxLayout *inner = pageLayout(defaults);
    layout->addWidget(defaults);
    sign = flagBox(editorText("&Sign messages when posting to this group"), first->hasFlag(GroupFlag::Sign), defaults);
    inner->addWidget(sign);
    // The stored flag is the negative of the text, so it is inverted: with NoArchive set, a single
    // group's box is unchecked.
    archive = flagBox(editorText("Allow &archiving when posting to this group"),
                      !first->hasFlag(GroupFlag::NoArchive), defaults);
    archive->setEnabled(first->type == GroupType::Newsgroup || first->type == GroupType::MailingListFolder);
    inner->addWidget(archive);
    identity = new IdentityEdit(true, defaults);
    // Set before identityChanged is connected, so that this does not call slotIdentityChanged
    // while the signature widgets are still missing.
    if (!several)
        identity->setIdentity(first->identity());
    fieldRow(inner, editorText("Use this &identity:"), identity, defaults);
    // By name: the identity class belongs to a subsystem above this one.
    connect(identity, SIGNAL(identityChanged(Identity *)), this, SLOT(slotIdentityChanged()));

    auto *signatureBox = new QGroupBox(editorText("Signature"), page);
    QVBoxLayout *sigLayout = pageLayout(signatureBox);
    layout->addWidget(signatureBox);
    auto *choice = new QButtonGroup(signatureBox);
    defaultSignature = new QRadioButton(editorText("&Use my default signature when posting to this group"), signatureBox);
    noSignature = new QRadioButton(editorText("&Don't use a signature when posting to this group"), signatureBox);
    randomSignature = new QRadioButton(editorText("Use a &random signature when posting to this group"), signatureBox);
    followingSignature = new QRadioButton(editorText("Use the &following signature when posting to this group:"),
                                          signatureBox);
    signatures = new QComboBox(signatureBox);
    signatures->setEnabled(false);
    for (QRadioButton *radio : {defaultSignature, noSignature, randomSignature, followingSignature}) {
        choice->addButton(radio);
        sigLayout->addWidget(radio);
    }
    sigLayout->addWidget(signatures);
    // buttonClicked reports user clicks, not setChecked, so the code below enables the signature
    // list itself.
    connect(choice, &QButtonGroup::buttonClicked, this, &GroupEditor::slotSigChanged);
    tagline = flagBox(editorText("Append a &tagline when posting to this group"), first->hasFlag(GroupFlag::Tagline),
                      signatureBox);
    sigLayout->addWidget(tagline);
    layout->addStretch();

    // Needs the identity field and the combo box to exist, and has to come before a stored name is
    // selected.
    fillSignatures();
    const bool chosen = identity->identity() != nullptr;
    randomSignature->setEnabled(chosen);
    followingSignature->setEnabled(chosen);
    // The default choice is the fallback, and the starting choice for several groups. For one
    // group random wins over none, and none over a name: with both RandomSignature and NoSignature
    // set, random is checked. A stored name counts only with an identity; otherwise the default
    // stays checked.
    defaultSignature->setChecked(true);
    if (!several) {
        if (first->hasFlag(GroupFlag::RandomSignature)) {
            randomSignature->setChecked(true);
        } else if (first->hasFlag(GroupFlag::NoSignature)) {
            noSignature->setChecked(true);
        } else if (!first->signatureName.isEmpty() && chosen) {
            followingSignature->setChecked(true);
            signatures->setEnabled(true);
            // The box is not editable, so a name missing from the list selects nothing new and the
            // entry set by fillSignatures stays current.
            signatures->setCurrentText(first->signatureName);
        }
    }
    return page;
}

// Clears first, so calling it again does not pile up names, and without an identity the list stays
// empty. If the identity has no default signature, the first name added stays current.
void GroupEditor::fillSignatures()
{
    signatures->clear();
    Identity *chosen = identity->identity();
    if (!chosen)
        return;
    signatures->addItems(identitySignatures()->signatureNames(chosen));
    const QString standard = identitySignatures()->defaultSignature(chosen);
    if (!standard.isEmpty())
        signatures->setCurrentText(standard);
}

QWidget *GroupEditor::buildTidyPage()
{
    Group *first = groups.first();
    auto *page = new QWidget;
    tidyPage = page;
    QVBoxLayout *layout = pageLayout(page);

    auto *selection = new QGroupBox(editorText("Message Selection"), page);
    QVBoxLayout *inner = pageLayout(selection);
    layout->addWidget(selection, 1);
    // Zero days stands for no tidying, so the check mark is derived from the number instead of a
    // flag.
    allowTidy = flagBox(editorText("&Allow this group to be tidied"), first->tidyDays != 0, selection);
    connect(allowTidy, &QCheckBox::clicked, this, &GroupEditor::slotDoTidyClicked);
    inner->addWidget(allowTidy);
    tidyDays = new QSpinBox(selection);
    tidyDays->setRange(1, 10000);
    // The spin box cannot hold 0: a single group with 0 days shows 1 beside an unchecked box, one
    // with 30 shows 30. Values above 10000 are cut to that limit.
    tidyDays->setValue(qMax(1, first->tidyDays));
    QHBoxLayout *daysRow = fieldRow(inner, editorText("Tidy messages &older than:"), tidyDays, selection);
    daysRow->addWidget(new QLabel(editorText("days"), selection), 2);
    tidyOnlyRead = new QCheckBox(editorText("Only tidy &read messages"), selection);
    tidyOnlyRead->setChecked(first->hasFlag(GroupFlag::TidyOnlyRead));
    inner->addWidget(tidyOnlyRead);
    tidyFilters = new QCheckBox(editorText("Apply tidy &filters to this group"), selection);
    tidyFilters->setChecked(first->hasFlag(GroupFlag::TidyFilters));
    inner->addWidget(tidyFilters);

    auto *actions = new QGroupBox(editorText("Tidy Actions"), page);
    QVBoxLayout *actionLayout = pageLayout(actions);
    layout->addWidget(actions, 1);
    auto *exclusive = new QButtonGroup(actions);
    tidyDelete = new QRadioButton(editorText("&Delete tidied messages"), actions);
    tidyMove = new QRadioButton(editorText("&Move tidied messages to another group"), actions);
    exclusive->addButton(tidyDelete);
    exclusive->addButton(tidyMove);
    actionLayout->addWidget(tidyDelete);
    actionLayout->addWidget(tidyMove);
    tidyTarget = new GroupEdit(GroupPickerMode::PickGroup, actions);
    actionLayout->addWidget(tidyTarget);
    // An id of 0, or one for which no group is found, leaves the target null; then delete is
    // checked and the target field shows "None".
    Group *target = first->tidyTargetId ? findGroupById(first->tidyTargetId) : nullptr;
    (target ? tidyMove : tidyDelete)->setChecked(true);
    tidyTarget->setGroup(target);
    connect(tidyDelete, &QRadioButton::clicked, this, &GroupEditor::slotUpdateTidyGroup);
    connect(tidyMove, &QRadioButton::clicked, this, &GroupEditor::slotUpdateTidyGroup);

    layout->addWidget(buildDiskUsage(page));
    auto *commands = new QHBoxLayout;
    commands->setSpacing(6);
    commands->addWidget(new QLabel(page), 1);
    auto *repair = new QPushButton(editorText("&Repair"), page);
    auto *compact = new QPushButton(editorText("&Compact"), page);
    auto *tidy = new QPushButton(editorText("&Tidy now"), page);
    connect(repair, &QPushButton::clicked, this, &GroupEditor::slotRepair);
    connect(compact, &QPushButton::clicked, this, &GroupEditor::slotCompact);
    connect(tidy, &QPushButton::clicked, this, &GroupEditor::slotTidy);
    commands->addWidget(repair);
    commands->addWidget(compact);
    commands->addWidget(tidy);
    layout->addLayout(commands);

    // clicked does not fire for states set in code, so the slot is run once by hand, after the
    // widgets of the page exist.
    slotDoTidyClicked();
    // Disabling the page also disables everything on it, disk usage and command buttons included.
    // The first group decides.
    page->setEnabled(!first->isImap());
    return page;
}

QWidget *GroupEditor::buildDiskUsage(QWidget *page)
{
    auto *box = new QGroupBox(editorText("Disk Usage"), page);
    QVBoxLayout *layout = pageLayout(box);
    if (!several) {
        auto *directory = new QLineEdit(QDir::toNativeSeparators(groups.first()->directory()), box);
        directory->setReadOnly(true);
        auto *open = new QPushButton(editorText("O&pen..."), box);
        connect(open, &QPushButton::clicked, this, &GroupEditor::slotOpenGroupDir);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(directory, 1);
        row->addWidget(open);
        layout->addLayout(row);
    }
    QList<GroupDiskUsage> usage;
    // Each group gets its own figures, which diskUsage writes into the three members; the whole
    // list then yields one set of texts.
    for (const QPointer<Group> &g : std::as_const(groups)) {
        GroupDiskUsage figures;
        g->diskUsage(figures.stored, figures.disk, figures.full);
        usage << figures;
    }
    // The :: is needed because the member function of the same name, which takes no arguments,
    // would hide the free one. The texts must come in the order of the labels below, at least six
    // of them, since at() does not tolerate an index out of range.
    const QStringList values = ::diskUsageTexts(usage);
    const char *const labels[] = {
        QT_TRANSLATE_NOOP("GroupEditor", "Total size of messages:"),
        QT_TRANSLATE_NOOP("GroupEditor", "Amount of space taken by messages:"),
        QT_TRANSLATE_NOOP("GroupEditor", "Effective compression ratio:"),
        QT_TRANSLATE_NOOP("GroupEditor", "Total amount of disk space used:"),
        QT_TRANSLATE_NOOP("GroupEditor", "Amount of wastage:"),
        QT_TRANSLATE_NOOP("GroupEditor", "Proportion of wastage:"),
    };
    auto *grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(editorText(labels[i]), box), i, 0);
        auto *value = new QLabel(values.at(i), box);
        grid->addWidget(value, i, 1);
        // Kept so that the member diskUsageTexts can read the shown figures back from the labels.
        usageValues << value;
    }
    layout->addLayout(grid);
    return box;
}

QStringList GroupEditor::diskUsageTexts() const
{
    QStringList texts;
    for (const QLabel *value : usageValues)
        texts << value->text();
    return texts;
}

QWidget *GroupEditor::buildOtherPage()
{
    Group *first = groups.first();
    auto *page = new QWidget;
    QVBoxLayout *layout = pageLayout(page);

    auto *listing = new QGroupBox(editorText("Hierarchy Listing Options"), page);
    QVBoxLayout *listLayout = pageLayout(listing);
    layout->addWidget(listing);
    listIfAllRead = flagBox(editorText("&List group even if all messages are read"),
                            first->hasFlag(GroupFlag::ListIfAllRead), listing);
    hideIfEmpty = flagBox(editorText("Don't list group if it contains &no messages"),
                          first->hasFlag(GroupFlag::HideIfEmpty), listing);
    countChildren = flagBox(editorText("Total &child groups in message counts"),
                            first->hasFlag(GroupFlag::CountChildren), listing);
    // Checked from the type, not from a flag, and enabled only for mailboxes and folders; other
    // types see it disabled.
    mailbox = flagBox(editorText("Display folder as a &mailbox"), first->type == GroupType::Mailbox, listing);
    mailbox->setEnabled(first->type == GroupType::Mailbox || first->type == GroupType::Folder);
    for (QCheckBox *box : {listIfAllRead, hideIfEmpty, countChildren, mailbox})
        listLayout->addWidget(box);

    auto *fetch = new QGroupBox(editorText("Fetch Options"), page);
    QVBoxLayout *fetchLayout = pageLayout(fetch);
    layout->addWidget(fetch);
    headersOnly = flagBox(editorText("Only &download headers from this group by default"),
                          first->hasFlag(GroupFlag::HeadersOnly), fetch);
    // The fetch options depend on the first group's type: this one is open to IMAP groups and
    // newsgroups, the next two to newsgroups only.
    headersOnly->setEnabled(first->isImap() || first->isNewsgroup());
    stopFetching = flagBox(editorText("&Stop fetching messages for this group"),
                           first->hasFlag(GroupFlag::StopFetching), fetch);
    stopFetching->setEnabled(first->isNewsgroup());
    // Reflects no stored flag, so it starts unchecked even for several groups instead of going
    // through flagBox.
    resetNews = new QCheckBox(editorText("&Reset the number of articles to fetch for this group"), fetch);
    resetNews->setEnabled(first->isNewsgroup());
    connect(resetNews, &QCheckBox::toggled, this, &GroupEditor::slotResetNewsStatusToggled);
    for (QCheckBox *box : {headersOnly, stopFetching, resetNews})
        fetchLayout->addWidget(box);
    articlesRow = new QWidget(fetch);
    auto *articleLayout = new QHBoxLayout(articlesRow);
    articleLayout->setContentsMargins(0, 0, 0, 0);
    articles = new QSpinBox(articlesRow);
    articles->setRange(0, 100000);
    articles->setValue(0);
    fieldRow(articleLayout, editorText("On ne&xt fetch, download:"), articles, articlesRow);
    articleLayout->addWidget(new QLabel(editorText("articles"), articlesRow), 2);
    fetchLayout->addWidget(articlesRow);
    // The box has not been toggled yet, so the slot is called once to bring the row into line with
    // the unchecked state.
    slotResetNewsStatusToggled();

    auto *arrivals = new QGroupBox(editorText("New Arrivals"), page);
    QVBoxLayout *arrivalLayout = pageLayout(arrivals);
    layout->addWidget(arrivals);
    notify = flagBox(editorText("Tell m&e when new messages arrive in this group"), first->hasFlag(GroupFlag::Notify),
                     arrivals);
    arrivalLayout->addWidget(notify);
    // Several groups may have different sounds, so the field starts empty for them.
    sound = new SampleEdit(several ? QString() : first->arrivalSound, arrivals);
    fieldRow(arrivalLayout, editorText("&Play sound:"), sound, arrivals);
    layout->addStretch();
    return page;
}
