/*
 * Builds the popup for one message's thread and turns the item picked into a group and message
 * number. The constructor fills the submenus first from the group's index and then from the
 * referenced Message-IDs the index did not cover, and records a target text in entryTexts for each
 * item that can be chosen. An item's data is its 1-based place in that list, so choose() can
 * resolve it after exec() returns or when called directly. A Message-ID with no copy in an
 * existing group goes to the installed fetch request, held in one slot shared by the whole
 * program.
 */
#include "store/threadmenu.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"

#include "toolkit/waitcursor.h"

#include <QRegularExpression>

#include <memory>

namespace {

MessageFetchRequest &fetchRequest()
{
    // Being local, the slot is constructed on first use, so setting it does not depend on the
    // initialisation order of other statics. It starts empty, which hasMessageFetchRequest()
    // reports as false.
    static MessageFetchRequest request;
    return request;
}

// The summary's From text; Group::overview hands out a summary the caller owns.
QString fromText(Group *group, int number, bool *found = nullptr)
{
    const std::unique_ptr<Overview> summary(group ? group->overview(number, true) : nullptr);
    if (found)
        *found = summary != nullptr;
    return summary ? summary->from : QString();
}

QString messageIdOf(Group *group, int number)
{
    const std::unique_ptr<Overview> summary(group ? group->overview(number, true) : nullptr);
    return summary ? summary->messageId : QString();
}

// The label of a message known by its Message-ID: the From text of its first stored copy
// that has a summary.
QString labelForId(const QString &messageId)
{
    // Copies whose group is gone or which have no summary are passed over. An empty From text ends
    // the search all the same, with the Message-ID as label.
    for (const StoredCopy &copy : messageIdTable().findMessagesById(messageId)) {
        bool found = false;
        const QString from = fromText(findGroupById(copy.groupId), copy.number, &found);
        if (found)
            return from.isEmpty() ? messageId : from;
    }
    return messageId;
}

} // namespace

void setMessageFetchRequest(const MessageFetchRequest &request)
{
    fetchRequest() = request;
}

bool hasMessageFetchRequest()
{
    return bool(fetchRequest());
}

GroupThreadMenu::GroupThreadMenu(Group *owner, int number, const QStringList &references,
                                 QWidget *parent)
    : QMenu(parent), group(owner)
{
    WaitCursor busy;
    auto *ancestors = new QMenu(tr("Ancestors"), this);
    auto *siblings = new QMenu(tr("Siblings"), this);
    auto *replies = new QMenu(tr("Replies"), this);

    // A message without a From text is labelled with its number, so no item is blank.
    const auto addNumbers = [this](QMenu *menu, const QList<int> &numbers) {
        for (const int related : numbers) {
            const QString entry = QString::number(related);
            const QString from = fromText(group, related);
            addEntry(menu, entry, from.isEmpty() ? entry : from);
        }
    };

    QList<int> fromIndex;
    QStringList remaining = references;
    if (group && number > 0) {
        addNumbers(replies, indexChildren(group, number));
        addNumbers(siblings, indexSiblings(group, number));
        fromIndex = indexAncestors(group, number);
        addNumbers(ancestors, fromIndex);
        for (const int ancestor : std::as_const(fromIndex)) {
            const QString key = messageIdKey(messageIdOf(group, ancestor));
            // An empty key would match each reference whose own key is empty and drop it from the
            // menu, so such an ancestor removes nothing.
            if (key.isEmpty())
                continue;
            remaining.removeIf(
                [&key](const QString &reference) { return messageIdKey(reference) == key; });
        }
    }
    for (const QString &reference : std::as_const(remaining))
        addEntry(ancestors, reference, labelForId(reference));

    // The direct parent is the last reference in header order, as the index route names the
    // nearest ancestor.
    if (!fromIndex.isEmpty()) {
        // The parent gets an entry of its own although the same message is already listed under
        // Ancestors; both resolve to the same target.
        entryTexts.append(QString::number(fromIndex.first()));
        QAction *parentItem = addAction(tr("Show parent"));
        parentItem->setData(int(entryTexts.size()));
    } else if (!remaining.isEmpty()) {
        entryTexts.append(remaining.last());
        QAction *parentItem = addAction(tr("Show parent"));
        parentItem->setData(int(entryTexts.size()));
    } else {
        QAction *parentItem = addAction(tr("Show parent"));
        parentItem->setData(int(ThreadMenuId::ShowParentDisabled));
        parentItem->setEnabled(false);
    }

    addSeparator();
    // These ids lie far above any real entry count, so choose() rejects them by its range check
    // instead of taking them for a place in entryTexts.
    const struct
    {
        QMenu *menu;
        int id;
    } submenus[] = {{ancestors, ThreadMenuId::Ancestors},
                    {siblings, ThreadMenuId::Siblings},
                    {replies, ThreadMenuId::Replies}};
    for (const auto &submenu : submenus) {
        QAction *item = addMenu(submenu.menu);
        item->setData(submenu.id);
        item->setEnabled(!submenu.menu->isEmpty());
    }
}

GroupThreadMenu::~GroupThreadMenu() = default;

QAction *GroupThreadMenu::addEntry(QMenu *menu, const QString &entry, const QString &label)
{
    // The text must be appended before the id is taken: the third entry gets id 3, and choose(3)
    // reads index 2. Entries are never removed or reordered, as that would shift the ids already
    // given out.
    entryTexts.append(entry);
    QAction *item = menu->addAction(label);
    item->setData(int(entryTexts.size()));
    return item;
}

bool GroupThreadMenu::exec(const QPoint &point, Group *&chosenGroup, int &number)
{
    chosenGroup = group;
    number = 0;
    QAction *chosen = QMenu::exec(point);
    return chosen && choose(chosen->data().toInt(), chosenGroup, number);
}

bool GroupThreadMenu::choose(int id, Group *&chosenGroup, int &number)
{
    chosenGroup = group;
    number = 0;
    // Also turns away 0, which is what toInt() gives for an item without data.
    if (id < 1 || id > entryTexts.size())
        return false;
    const QString &entry = entryTexts.at(id - 1);
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    // An entry of digits alone is a number in this menu's own group. One too large for int
    // converts to 0 and so gives false.
    if (digitsOnly.match(entry).hasMatch()) {
        number = entry.toInt();
        return number > 0;
    }
    // The first copy whose group still exists wins, and chosenGroup may then differ from the group
    // the menu was opened for.
    for (const StoredCopy &copy : messageIdTable().findMessagesById(entry)) {
        if (Group *holder = findGroupById(copy.groupId)) {
            chosenGroup = holder;
            number = copy.number;
            return true;
        }
    }
    // The request only starts the search for the article; the caller still gets false, with number
    // 0.
    if (fetchRequest())
        fetchRequest()(entry, this);
    return false;
}

bool hasThreadRelatives(Group *group, int number, const QStringList &references)
{
    if (!group || number <= 0)
        return false;
    // The references are tested first, so the index is consulted only for a message that has none.
    return !references.isEmpty() || !indexAncestors(group, number).isEmpty()
        || !indexChildren(group, number).isEmpty() || !indexSiblings(group, number).isEmpty();
}

bool Group::showThreadMenu(Group *&group, int &number, const QStringList &references,
                           const QPoint &point, QWidget *parent)
{
    GroupThreadMenu menu(this, number, references, parent);
    return menu.exec(point, group, number);
}
