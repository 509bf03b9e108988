/*
 * Joins the folder windows to the rest of the program, in both directions. Store, options and
 * account events are connected to functions that update the open lists, the trees and the
 * subscription window, and two factories give the main window its panes. In return, small adapter
 * objects without data of their own answer the ports of other subsystems; each is a function-local
 * static handed out by reference, so callers share one object that lives until the program ends.
 * Store and options listeners are connected once per process, while account listeners are cut and
 * connected again at each registration.
 */
#include "folders/folderregistration.h"

#include "folders/folderports.h"
#include "folders/foldertree.h"
#include "folders/groupeditor.h"
#include "folders/groupeditfield.h"
#include "folders/grouppicker.h"
#include "folders/historyviewer.h"
#include "folders/subswindow_p.h"

#include "accounts/account.h"
#include "accounts/accountevents.h"
#include "folders/messagelist.h"

#include "app/appports.h"
#include "app/exportdialog.h"
#include "app/mainwindow.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "toolkit/deadlinedialog.h"
#include "toolkit/options/optionsevents.h"
#include "toolkit/options/optionsports.h"

namespace {

// What the folder windows hear of the accounts goes to this receiver, so that a registration
// run again (as the tests do) replaces its own listeners and no other.
QObject &accountListener()
{
    // The account connections go to lambdas, which a later disconnect cannot name. This object as
    // their context is what lets it find them.
    static QObject listener;
    return listener;
}

} // namespace

// The lambda passes on whatever account was created. FolderTree::addAccountToAll drops those that
// are not online IMAP, and each tree drops an account it already shows.
void registerFolderAccountRows()
{
    // An online IMAP account made in the wizard shows up in every open tree at once. A test
    // that registers again replaces this listener, so that the row comes once.
    QObject::disconnect(&accountEvents(), &AccountEvents::accountCreated, &accountListener(), nullptr);
    // The null slot in the disconnect above matches whatever this listener has on accountCreated.
    // On the first run it matches nothing, which does no harm.
    QObject::connect(&accountEvents(), &AccountEvents::accountCreated, &accountListener(),
                     [](Account *account) { FolderTree::addAccountToAll(account); });
}

namespace {

class MainWindowFolderWindows final : public FolderWindows
{
public:
    Group *pickGroup(const QList<GroupType> &groupTypes, const QString &caption, QWidget *parent) override
    {
        return GroupPicker::getGroup(groupTypes, caption, parent);
    }
    void showHistory(MainWindow *owner) override { HistoryViewer::showHistory(owner); }
    void showSubscriptions(QWidget *parent) override { SubsWindow::showSubscriptions(nullptr, parent); }
};

} // namespace

FolderWindows &folderWindowsForMainWindow()
{
    static MainWindowFolderWindows windows;
    return windows;
}

namespace {

class ModalListDialogs final : public ListCommandDialogs
{
public:
    QDateTime chooseDeadline(QWidget *parent, const QDateTime &initial) override
    {
        return DeadlineDialog::getDeadline(parent, initial);
    }
    int chooseExportFormat(QWidget *parent) override { return ExportDialog::getFormat(parent); }
};

} // namespace

ListCommandDialogs &dialogsForListCommands()
{
    static ModalListDialogs dialogs;
    return dialogs;
}

namespace {

// Only the message lists show a group's messages; anything else is handed nothing.
class MessageListRows final : public ListRows
{
public:
    bool fillsFromSummaries(GroupViewer *viewer) override
    {
        // The cast gives null for a null viewer as well as for another kind of viewer, so both
        // answer false.
        return qobject_cast<MessageList *>(viewer) != nullptr;
    }
    void fillFromSummaries(GroupViewer *viewer, Group *, ListDisplayMode mode) override
    {
        if (auto *list = qobject_cast<MessageList *>(viewer))
            list->fillFromSummaries(mode);
    }
    void addMessage(GroupViewer *viewer, Overview *overview) override
    {
        if (auto *list = qobject_cast<MessageList *>(viewer))
            list->addMessage(overview, false);
    }
};

} // namespace

ListRows &messageListsForStore()
{
    static MessageListRows rows;
    return rows;
}

namespace {

// What the store tells the lists, the trees and the subscription window.
void listenToTheStore()
{
    // These connections have no context object, so nothing here could cut them again. A second run
    // would deliver each notice twice, which is why registerFolders guards the call.
    StoreEvents *store = &storeEvents();
    QObject::connect(store, &StoreEvents::viewerOpenFailed, [](GroupViewer *viewer, Group *group) {
        if (auto *list = qobject_cast<MessageList *>(viewer))
            list->openFailed(group);
    });
    QObject::connect(store, &StoreEvents::viewerFirstScreen, [](GroupViewer *viewer, Group *group) {
        if (auto *list = qobject_cast<MessageList *>(viewer))
            list->showFirstScreen(group);
    });
    // One signal carries three messages. A total of 0 or less ends the progress, (0, 200)
    // announces 200 steps, and (50, 200) moves to step 50. The total is read only when done is 0,
    // so a sender must begin with such a call, and repeat it if its total changes.
    QObject::connect(store, &StoreEvents::viewerProgress, [](GroupViewer *viewer, int done, int total) {
        auto *list = qobject_cast<MessageList *>(viewer);
        if (!list)
            return;
        if (total <= 0)
            list->resetProgress();
        else if (done == 0)
            list->setProgressTotal(total);
        else
            list->setProgress(done);
    });
    QObject::connect(store, &StoreEvents::messageUpdated,
                     [](Group *group, int number) { MessageList::messageUpdated(group, number); });
    QObject::connect(store, &StoreEvents::messageRemoved,
                     [](Group *group, int number) { MessageList::messageRemoved(group, number); });
    QObject::connect(store, &StoreEvents::groupAdded, [](Group *group) { FolderTree::addGroupToAll(group); });
    QObject::connect(store, &StoreEvents::newsgroupsChanged, [] { SubsWindow::refreshNewsgroups(nullptr); });
}

void listenToTheOptions()
{
    OptionsEvents *options = &optionsEvents();
    QObject::connect(options, &OptionsEvents::folderTreeColoursChanged,
                     [] { FolderTree::applyColoursToAll(); });
    QObject::connect(options, &OptionsEvents::messageListColoursChanged,
                     [] { MessageList::applyColoursToAll(); });
}

class OptionGroups final : public GroupChoices
{
public:
    // The leading :: reaches the store's free function; without it the method would call itself
    // without end.
    Group *findGroupById(int id) override { return ::findGroupById(id); }
    GroupField *createGroupEdit(const QList<int> &groupTypes, QWidget *parent) override
    {
        // The options pages name the types by their stored numbers.
        QList<GroupType> types;
        types.reserve(groupTypes.size());
        for (const int number : groupTypes)
            types.append(groupTypeFromNumber(number));
        return new GroupEditField(types, parent);
    }
};

} // namespace

void registerFolders()
{
    // Tests register the folders once per test function; the windows hear each notice once.
    static const bool listening = (listenToTheStore(), listenToTheOptions(), true);
    // The comma expression runs both functions in order and keeps true. The variable exists for
    // its initialiser alone, which the language runs on the first call and skips later.
    Q_UNUSED(listening)

    QObject::disconnect(&accountEvents(), &AccountEvents::groupListFetched, &accountListener(), nullptr);
    // The disconnect above names groupListFetched, so the accountCreated connection on the same
    // listener stays, whichever of the two registrations runs first.
    QObject::connect(&accountEvents(), &AccountEvents::groupListFetched, &accountListener(),
                     [](Account *account) { SubsWindow::listFetched(account); });

    // This constructor sets no type filter and no picker mode, so the pane takes groups of all
    // types and shows the count column.
    setGroupListFactory(
        [](QWidget *parent, MainWindow *owner) -> GroupList * { return new FolderTree(parent, owner); });
    // Should more than one flag be set, the first in the chain wins: newMailList and history
    // together give NewMail. With none set, the list shows an ordinary group.
    setGroupViewerFactory([](QWidget *parent, bool searchResults, bool inTab, MainWindow *window,
                             bool newMailList, bool history) -> GroupViewer * {
        // The window asks for at most one of the virtual sets.
        const MessageListContents contents = searchResults ? MessageListContents::SearchResults
                                             : newMailList ? MessageListContents::NewMail
                                             : history     ? MessageListContents::History
                                                           : MessageListContents::Group;
        return new MessageList(parent, {contents, inTab, window});
    });
}

GroupChoices &groupsForOptions()
{
    static OptionGroups groups;
    return groups;
}
