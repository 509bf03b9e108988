/*
 * Shows the chosen groups as one line of names and lets a picker replace them. The constructors
 * record the options and then run init, which builds the widgets and draws the empty state. The
 * list of weak pointers is the shared state: setGroupList fills it and watches each group for
 * deletion, groups() reads back the living ones, and updateDisplay turns them into text and icon.
 * A picked list arrives in slotGroupsChanged, which emits groupsChanged; setting groups from code
 * stays silent.
 */
#include "folders/groupedit.h"

#include "folders/grouppicker.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/images.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString groupEditText(const char *text)
{
    return QCoreApplication::translate("GroupEdit", text);
}

constexpr int groupEditIconSize = 18;

} // namespace

GroupEdit::GroupEdit(GroupPickerMode mode, QWidget *parent, bool raw)
    : QWidget(parent), pickerMode(mode != GroupPickerMode::PickGroups), rawNames(raw)
{
    init();
}

GroupEdit::GroupEdit(GroupPickerMode mode, const QList<GroupType> &types, QWidget *parent, bool raw)
    : QWidget(parent), groupTypes(types), pickerMode(mode != GroupPickerMode::PickGroups), rawNames(raw)
{
    init();
}

// The typing flag has to be set in the initialiser list, because init already reads it to choose
// between an icon and a writable line.
GroupEdit::GroupEdit(GroupPickerMode mode, bool canType, const QList<GroupType> &types, QWidget *parent,
                     bool raw)
    : QWidget(parent), groupTypes(types), pickerMode(mode != GroupPickerMode::PickGroups),
      editable(canType), rawNames(raw)
{
    init();
}

void GroupEdit::init()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!editable) {
        icon = new QLabel(this);
        icon->setPixmap(*getPixmap(QStringLiteral("blankgroup"),
                                   QSize(groupEditIconSize, groupEditIconSize)));
        layout->addWidget(icon);
    }
    nameEdit = new QLineEdit(this);
    nameEdit->setReadOnly(!editable);
    layout->addWidget(nameEdit, 1);
    button = new QPushButton(groupEditText("Change..."), this);
    connect(button, &QPushButton::clicked, this, &GroupEdit::slotButtonPressed);
    layout->addWidget(button);
    // Focus given through a plain QWidget pointer lands on the button; this class's own setFocus,
    // which is not virtual there, goes to the names instead.
    setFocusProxy(button);
    updateDisplay();
}

QList<Group *> GroupEdit::groups() const
{
    QList<Group *> living;
    for (const QPointer<Group> &g : chosen)
        if (g)
            living << g.data();
    return living;
}

void GroupEdit::watch(Group *g)
{
    // A group listed twice still gets one connection, so its deletion calls the slot once.
    connect(g, &Group::groupDeleted, this, &GroupEdit::slotChosenGroupDeleted, Qt::UniqueConnection);
}

void GroupEdit::setGroupList(const QList<Group *> &groups)
{
    // Groups being dropped are disconnected first, otherwise deleting one later would still call
    // the slot here.
    for (const QPointer<Group> &g : std::as_const(chosen))
        if (g)
            disconnect(g.data(), &Group::groupDeleted, this, &GroupEdit::slotChosenGroupDeleted);
    chosen.clear();
    for (Group *g : groups) {
        if (!g)
            continue;
        chosen << QPointer<Group>(g);
        watch(g);
    }
}

void GroupEdit::setGroup(Group *group)
{
    setGroupList(group ? QList<Group *>{group} : QList<Group *>());
    updateDisplay();
}

void GroupEdit::slotChosenGroupDeleted(Group *group)
{
    chosen.removeAll(QPointer<Group>(group));
    // The group may already be half gone: drop every pointer that no longer holds.
    chosen.removeAll(QPointer<Group>());
    updateDisplay();
}

void GroupEdit::updateDisplay()
{
    const QList<Group *> living = groups();
    QStringList names;
    for (Group *g : living)
        names << g->name(!rawNames, false);
    const QPixmap *pixmap = nullptr;
    if (!living.isEmpty())
        pixmap = living.first()->pixmap(groupEditIconSize, rawNames);
    if (!pixmap)
        pixmap = getPixmap(QStringLiteral("blankgroup"), QSize(groupEditIconSize, groupEditIconSize));
    if (icon)
        icon->setPixmap(*pixmap);
    nameEdit->setText(living.isEmpty() ? groupEditText("None") : names.join(QStringLiteral(", ")));
}

void GroupEdit::setGroupNames(const QString &names)
{
    const QStringList pieces = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<Group *> found;
    for (const QString &piece : pieces) {
        const QString name = piece.trimmed();
        // The types are tried in their listed order and the first match wins, so a name found
        // under two types is added once.
        for (GroupType type : std::as_const(groupTypes)) {
            if (Group *g = findOrCreateGroup(name, type, nullptr, false)) {
                found << g;
                break;
            }
        }
    }
    setGroupList(found);
    // Typed names that matched no group stay visible here; updateDisplay would replace them with
    // the matched groups' names.
    if (editable)
        nameEdit->setText(pieces.join(QStringLiteral(", ")));
    else
        updateDisplay();
}

void GroupEdit::setFocus()
{
    nameEdit->setFocus();
}

void GroupEdit::slotButtonPressed()
{
    const GroupPickerSettings settings = {
        .mode = pickerMode ? GroupPickerMode::PickGroup : GroupPickerMode::PickGroups,
        .groupTypes = groupTypes,
        .rawNames = rawNames,
    };
    auto *picker = new GroupPicker(groups(), settings, this,
                                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                       | Qt::WindowCloseButtonHint);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &GroupPicker::selectionChanged, this, &GroupEdit::slotGroupsChanged);
    // The picker is not modal: show returns at once and the choice arrives later through
    // selectionChanged.
    picker->show();
}

void GroupEdit::slotGroupsChanged(const QList<Group *> &groups)
{
    setGroupList(groups);
    updateDisplay();
    // Sends the stored list rather than the argument, so null entries are left out.
    emit groupsChanged(this->groups());
}
