/*
 * A dialog around a folder tree that either picks groups or asks for the name and parent of a new
 * folder. The name field exists in the create-folder mode alone, and the other methods test it to
 * tell the modes apart. OK reports the result by signal and then closes; getGroup() instead runs
 * the dialog modally and reads the tree afterwards. The Create button adds a folder straight away
 * and leaves the dialog open.
 */
#include "folders/grouppicker.h"

#include "folders/foldertree.h"

#include "accounts/account.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/keptconnection.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/displayhelpers.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/windowfit.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString pickerText(const char *text)
{
    return QCoreApplication::translate("GroupPicker", text);
}

QFrame *pickerRule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A null account, as when nothing is selected, counts as not being IMAP.
bool pickerOnlineImap(const Account *account)
{
    return account && account->isOnlineIMAP();
}

bool pickerAccountDisabled(const Account *account)
{
    return account && account->isDisabled();
}

} // namespace

GroupPicker::GroupPicker(const QList<Group *> &preselection, const GroupPickerSettings &settings,
                         QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), groupTypes(settings.groupTypes)
{
    // Must come before init(), which chooses the layout, buttons and title by whether this field
    // exists.
    if (settings.mode == GroupPickerMode::CreateFolder)
        nameEdit = new QLineEdit(this);
    init(preselection, settings);
}

void GroupPicker::init(const QList<Group *> &preselection, const GroupPickerSettings &settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    // One group: the one picked, or the one a new folder goes under.
    const bool pickerMode = settings.mode != GroupPickerMode::PickGroups;
    QLabel *childLabel = nullptr;
    if (nameEdit) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(pickerText("Folder &name:"), this);
        label->setBuddy(nameEdit);
        row->addWidget(label);
        row->addWidget(nameEdit);
        layout->addLayout(row);
        layout->addWidget(pickerRule(this));
        childLabel = new QLabel(pickerText("Create folder as a &child of:"), this);
        layout->addWidget(childLabel);
    }

    list = new FolderTree(groupTypes, {.singleSelection = pickerMode, .rawNames = settings.rawNames}, this);
    // The label stands above the tree and is made first, so its buddy, which the "&" shortcut
    // needs, can be set only now.
    if (childLabel)
        childLabel->setBuddy(list);
    layout->addWidget(list);
    connect(list, &FolderTree::groupDoubleClicked, this, &GroupPicker::slotOKClicked);
    list->selectGroups(preselection);

    layout->addWidget(pickerRule(this));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    if (!nameEdit) {
        auto *create = new QPushButton(pickerText("&Create"), this);
        connect(create, &QPushButton::clicked, this, &GroupPicker::slotCreateClicked);
        buttons->addWidget(create);
    }
    buttons->addStretch();
    auto *ok = new QPushButton(pickerText("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &GroupPicker::slotOKClicked);
    buttons->addWidget(ok);
    auto *cancel = new QPushButton(pickerText("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    if (nameEdit)
        setWindowTitle(pickerText("Create Folder"));
    else
        setWindowTitle(pickerMode ? pickerText("Select Group") : pickerText("Select Groups"));
    // Called once the layout is filled, because the first size is worked out from the tree's view.
    restoreGeometry();
    if (nameEdit)
        nameEdit->setFocus();
}

// Hides the QWidget function of the same name, which takes a byte array; this one reads a
// rectangle from the settings.
void GroupPicker::restoreGeometry()
{
    openLargeEnoughFor(this, list->view(), 12);
    const QRect rect = Config::getRect(ConfigKey::WindowSizeGroupPicker);
    // An empty rectangle, as when none has been saved, keeps the size just worked out.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A rectangle that is off the screen, say on a monitor since unplugged, is dropped whole, size
    // included, unless the setting turns this correction off.
    if (!Config::getBool(ConfigKey::DontCorrectWindowPositions) && !isOnScreen(rect))
        return;
    resize(rect.size());
    move(rect.topLeft());
}

void GroupPicker::done(int result)
{
    // accept(), reject() and closing the window all end in done(), so the geometry is saved
    // however the dialog ends. pos() pairs with move() and size() with resize(), so the window
    // frame does not shift it each time.
    Config::setRect(ConfigKey::WindowSizeGroupPicker, QRect(pos(), size()));
    QDialog::done(result);
}

void GroupPicker::selectedGroups(QList<Group *> &groups) const
{
    list->selectedGroups(groups);
}

void GroupPicker::slotOKClicked()
{
    QList<Group *> chosen;
    list->selectedGroups(chosen);
    if (nameEdit) {
        // An empty name leaves the dialog open, so that the user can type one and try again.
        if (nameEdit->text().isEmpty()) {
            showMessageTo(this, MessageInformation, "%s",
                          pickerText("You must enter a folder name").toUtf8().constData());
            return;
        }
        Group *parent = list->selectedGroup(false);
        Account *account = list->selectedAccount();
        // The account may be selected itself or follow from the selected group. With neither, both
        // pointers go out as null and receivers must expect that.
        if (!account && parent)
            account = parent->account();
        emit groupSelected(nameEdit->text(), parent, account);
    } else {
        emit selectionChanged(chosen);
    }
    // The signals go out before the dialog closes, so directly connected slots have finished by
    // then.
    accept();
}

void GroupPicker::slotCreateClicked()
{
    QString name = pickerText("New Folder");
    Group *parent = list->selectedGroup(true);
    Account *account = list->selectedAccount();
    if (!account && parent)
        account = parent->account();

    const bool imap = pickerOnlineImap(account);
    // An IMAP folder has to be made on the server, so nothing happens while offline or with the
    // account disabled.
    if (imap && (!isOnline() || pickerAccountDisabled(account)))
        return;
    const GroupType type = imap ? GroupType::IMAPFolder : GroupType::Folder;
    // Tries the plain name first, then numbers it: with "New Folder" and "New Folder 1" taken, the
    // loop ends on "New Folder 2".
    for (int n = 1; findGroup(name, type, parent); ++n)
        name = pickerText("New Folder %1").arg(n);

    if (imap) {
        // The server makes the folder at the top of the account's hierarchy; the local group
        // follows its reply.
        KeptConnection *session = keptConnection(account, nullptr, KeptSession::Imap);
        if (!session || !session->createFolder(name))
            return;
        // No local group exists yet, so the tree is given the name to wait for; the local branch
        // below passes the group itself.
        list->selectWhenAdded(nullptr, name, true);
        return;
    }
    auto *group = new Group(name, GroupType::Folder, parent);
    list->selectWhenAdded(group, QString(), true);
}

Group *GroupPicker::getGroup(const QList<GroupType> &groupTypes, const QString &caption, QWidget *parent)
{
    GroupPicker picker({}, {.mode = GroupPickerMode::PickGroup, .groupTypes = groupTypes}, parent);
    // Set after construction, since init() has already given the dialog a title of its own.
    picker.setWindowTitle(caption);
    if (picker.exec() != QDialog::Accepted)
        return nullptr;
    QList<Group *> chosen;
    picker.selectedGroups(chosen);
    // Null comes back both for a cancelled dialog and for OK with nothing selected; the caller
    // cannot tell the two apart.
    return chosen.isEmpty() ? nullptr : chosen.first();
}
