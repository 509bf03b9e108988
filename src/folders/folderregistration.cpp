#include "folders/folderregistration.h"

#include "folders/folderhooks.h"
#include "folders/foldertree.h"
#include "folders/groupeditor.h"
#include "folders/grouppicker.h"
#include "folders/historyviewer.h"
#include "folders/subswindow.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountshooks.h"
#include "accounts/accounttypes.h"
#include "folders/messagelist.h"

#include "app/mainwindow.h"
#include "app/mainwindowhooks.h"
#include "store/group.h"
#include "store/storehooks.h"

// The accounts sit below the folders (folders/CMakeLists.txt links them), so the tree and the
// lists call an account directly. These few answers stay hooks only while the folders' tests
// stand made-up accounts in through the store's hooks, where a real account would be asked.
void registerFolderAccountAnswers()
{
    FolderHooks &folders = folderHooks();
    if (!folders.onlineImapAccounts)
        folders.onlineImapAccounts = [] {
            QList<Account *> accounts;
            for (Account *account : accountIterator(false))
                if (account->type() == AccountOnlineIMAP)
                    accounts << account;
            return accounts;
        };
    if (!folders.accountObject)
        folders.accountObject = [](Account *account) -> QObject * { return account; };
    if (!folders.hierarchyDelimiter)
        folders.hierarchyDelimiter = [](const Account *account) {
            return account ? account->hierarchyDelimiter() : QString();
        };
    if (!folders.setAccountDisabled)
        folders.setAccountDisabled = [](Account *account, bool disabled) {
            if (account)
                account->setFlag(AccountFlag::Disabled, disabled);
        };
    if (!accountsHooks().addAccountToAll)
        accountsHooks().addAccountToAll = [](Account *account) { FolderTree::addAccountToAll(account); };
}

void registerFolders()
{
    StoreHooks hooks = storeHooks();
    hooks.addMessage = [](GroupViewer *viewer, Overview *overview) {
        if (auto *list = qobject_cast<MessageList *>(viewer))
            list->addMessage(overview, false);
    };
    hooks.fillViewerRows = [](GroupViewer *viewer, Group *, int mode) {
        auto *list = qobject_cast<MessageList *>(viewer);
        if (!list)
            return false;
        list->fillFromSummaries(mode);
        return true;
    };
    hooks.viewerOpenFailed = [](GroupViewer *viewer, Group *group) {
        if (auto *list = qobject_cast<MessageList *>(viewer))
            list->openFailed(group);
    };
    hooks.viewerFirstScreen = [](GroupViewer *viewer, Group *group) {
        if (auto *list = qobject_cast<MessageList *>(viewer))
            list->showFirstScreen(group);
    };
    hooks.viewerProgress = [](GroupViewer *viewer, int done, int total) {
        auto *list = qobject_cast<MessageList *>(viewer);
        if (!list)
            return;
        if (total <= 0)
            list->resetProgress();
        else if (done == 0)
            list->setProgressTotal(total);
        else
            list->setProgress(done);
    };
    hooks.messageUpdated = [](Group *group, int number) { MessageList::messageUpdated(group, number); };
    hooks.messageRemoved = [](Group *group, int number) { MessageList::messageRemoved(group, number); };
    hooks.addGroupToAll = [](Group *group) { FolderTree::addGroupToAll(group); };
    hooks.refreshNewsgroups = [] { SubsWindow::refreshNewsgroups(nullptr); };
    setStoreHooks(hooks);

    if (!accountsHooks().groupListFetched)
        accountsHooks().groupListFetched = [](Account *account) { SubsWindow::listFetched(account); };

    MainWindowHooks &window = mainWindowHooks();
    if (!window.groupTabName)
        window.groupTabName = [](Group *group) { return group ? group->name(true, false) : QString(); };
    if (!window.groupIcon)
        window.groupIcon = [](Group *group) {
            const QPixmap *icon = group ? group->pixmap(18, false) : nullptr;
            return icon ? QIcon(*icon) : QIcon();
        };

    window.pickGroup = [](const QList<int> &groupTypes, const QString &caption, QWidget *parent) {
        return GroupPicker::getGroup(groupTypes, caption, parent);
    };
    window.showHistory = [](MainWindow *owner) { HistoryViewer::showHistory(owner); };
    window.showSubscriptions = [](QWidget *parent) { SubsWindow::showSubscriptions(nullptr, parent); };

    setGroupListFactory([](QWidget *parent, MainWindow *owner) -> GroupList * {
        return new FolderTree(parent, false, false, owner, false);
    });
    setGroupViewerFactory([](QWidget *parent, bool searchResults, bool inTab, MainWindow *window,
                             bool newMailList, bool history) -> GroupViewer * {
        return new MessageList(parent, searchResults, inTab, window, newMailList, history);
    });
}
