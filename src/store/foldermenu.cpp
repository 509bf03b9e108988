/*
 * Builds the menu in one pass per section over a filtered list of groups: plain sections first,
 * then submenus for mailing lists and newsgroups. A single anyBefore flag passes through the
 * sections and tells each whether a separator is due. Sorting goes by effective type, so a folder
 * that serves a mailing list appears under Mailing Lists and not among the folders as well. Types
 * that no section asks for, such as Drafts, do not appear.
 */
#include "store/foldermenu.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/storeports.h"

#include "toolkit/images.h"

#include <QCoreApplication>
#include <QMenu>

#include <functional>

namespace {

QString accountNameOf(const Account *account)
{
    return storeAccounts()->accountName(account);
}

// Adds one section: a separator first when anything came before it.
void addSection(QMenu *menu, bool &anyBefore, const GroupPtrList &groups,
                const std::function<bool(const Group *)> &belongs,
                const std::function<QString(const Group *)> &label,
                const std::function<QString(const Group *)> &icon)
{
    bool first = true;
    for (const Group *group : groups) {
        if (!belongs(group))
            continue;
        // The separator waits for the first group that belongs, so a section with no groups leaves
        // no stray line in the menu.
        if (first && anyBefore)
            menu->addSeparator();
        first = false;
        anyBefore = true;
        QAction *item = menu->addAction(getIcon(icon(group)), label(group));
        item->setData(group->id);
    }
}

// A submenu of one kind, added only when some group belongs in it.
void addSubmenu(QMenu *menu, bool &anyBefore, const GroupPtrList &groups, const QString &title,
                const QString &iconName, const std::function<bool(const Group *)> &belongs)
{
    auto *submenu = new QMenu(title, menu);
    // The submenu has its own flag, starting false: its first item gets no separator, and the flag
    // still being false afterwards means that nothing was added.
    bool inside = false;
    addSection(submenu, inside, groups, belongs,
               [](const Group *group) { return group->name(true, false); },
               [&iconName](const Group *) { return iconName; });
    if (!inside) {
        delete submenu;
        return;
    }
    if (anyBefore)
        menu->addSeparator();
    menu->addMenu(submenu);
    anyBefore = true;
}

} // namespace

QMenu *buildGroupMenu(QMenu *menu, QWidget *parent)
{
    if (menu)
        menu->clear();
    else
        menu = new QMenu(parent);

    GroupPtrList offered;
    for (Group *group : std::as_const(groupStore().groups())) {
        if (group->type != GroupType::WasteBasket && !isInWasteBasket(group))
            offered.append(group);
    }

    // The returned lambda copies type, because the parameter is gone by the time addSection calls
    // it.
    const auto ofType = [](GroupType type) {
        return [type](const Group *group) { return group->effectiveType() == type; };
    };
    const auto displayName = [](const Group *group) { return group->name(true, false); };
    const auto fixedIcon = [](const char *name) {
        return [name](const Group *) { return QString::fromLatin1(name); };
    };

    bool anyBefore = false;
    addSection(menu, anyBefore, offered, ofType(GroupType::Inbox), displayName, fixedIcon("mbox"));
    addSection(menu, anyBefore, offered, ofType(GroupType::Mailbox), displayName,
               fixedIcon("mbox"));
    addSection(menu, anyBefore, offered, ofType(GroupType::Folder), displayName,
               fixedIcon("folder"));
    // The label starts with the account's name, so an IMAP group whose account cannot be found is
    // left out. An Inbox of account Home would read "Home:Inbox".
    addSection(
        menu, anyBefore, offered,
        [](const Group *group) {
            const GroupType type = group->effectiveType();
            return (type == GroupType::IMAPInbox || type == GroupType::IMAPFolder)
                && group->account();
        },
        [](const Group *group) {
            return accountNameOf(group->account()) + QLatin1Char(':') + group->name(true, false);
        },
        [](const Group *group) {
            return QString::fromLatin1(group->type == GroupType::IMAPInbox ? "mbox" : "folder");
        });
    addSubmenu(menu, anyBefore, offered, QCoreApplication::translate("GroupMenu", "Mailing Lists"),
               QStringLiteral("list"),
               [](const Group *group) { return group->isMailingList(); });
    addSubmenu(menu, anyBefore, offered, QCoreApplication::translate("GroupMenu", "Newsgroups"),
               QStringLiteral("newsgroup"), ofType(GroupType::Newsgroup));
    return menu;
}
