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
#include "accounts/transferscheduling.h"
#include "folders/messagelist.h"

#include "app/mainwindow.h"
#include "app/mainwindowhooks.h"
#include "store/group.h"
#include "store/storehooks.h"

// The accounts sit below the folder windows; the tree and the lists ask through the hooks,
// so that their own tests can stand in for an account.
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
    if (!folders.accountName)
        folders.accountName = [](const Account *account) {
            return account ? account->name() : QString();
        };
    if (!folders.accountDisabled)
        folders.accountDisabled = [](const Account *account) {
            return account && account->isDisabled();
        };
    if (!folders.accountPixmap)
        folders.accountPixmap = [](const Account *account, int size) {
            return account ? account->pixmap(QSize(size, size)) : QPixmap();
        };
    if (!folders.accountObject)
        folders.accountObject = [](Account *account) -> QObject * { return account; };
    if (!folders.hierarchyDelimiter)
        folders.hierarchyDelimiter = [](const Account *account) {
            return account ? account->hierarchyDelimiter() : QString();
        };
    if (!folders.synchroniseAccount)
        folders.synchroniseAccount = [](Account *account) {
            const UserTransferRequest request;
            if (account)
                account->transfer(true, true);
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

    FolderHooks &folders = folderHooks();
    if (!folders.pasteMessages)
        folders.pasteMessages = pasteMessages;
    if (!folders.deleteMessages)
        folders.deleteMessages = [](GroupViewer *viewer, bool useWasteBasket) {
            if (auto *list = qobject_cast<MessageList *>(viewer))
                list->deleteMessages(true, useWasteBasket);
        };

    if (!folders.moveSelectedGroups)
        folders.moveSelectedGroups = [](QWidget *source, Group *target) {
            for (QWidget *widget = source; widget; widget = widget->parentWidget()) {
                if (auto *tree = qobject_cast<FolderTree *>(widget)) {
                    tree->moveSelectedGroups(target);
                    return;
                }
            }
        };

    if (!folders.editProperties)
        folders.editProperties = [](const QList<Group *> &groups, QWidget *parent) {
            if (groups.size() == 1)
                GroupEditor::showProperties(groups.first(), parent);
            else if (groups.size() > 1)
                (new GroupEditor(groups, parent))->show();
        };
    if (!folders.showDisplayProperties)
        folders.showDisplayProperties = [](Group *group, QWidget *parent) {
            GroupEditor::showDisplayPage(group, parent);
        };
    if (!folders.showSubscriptions)
        folders.showSubscriptions = [](Account *account, QWidget *parent) {
            SubsWindow::showSubscriptions(account, parent);
        };
    if (!accountsHooks().groupListFetched)
        accountsHooks().groupListFetched = [](Account *account) { SubsWindow::listFetched(account); };
    if (!folders.pickGroups)
        folders.pickGroups = [](Group *preselected, QWidget *parent) {
            GroupPicker picker(preselected ? QList<Group *>{preselected} : QList<Group *>(), false, false,
                               parent);
            QList<Group *> chosen;
            if (picker.exec() == QDialog::Accepted)
                picker.selectedGroups(chosen);
            return chosen;
        };

    if (!folders.openWindow)
        folders.openWindow = [](Group *group, int number, GroupViewer *follow) {
            if (group)
                (new MainWindow(group, number, follow))->show();
        };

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

    setGroupListFactory(
        [](QWidget *parent, MainWindow *owner) -> GroupList * { return new FolderTree(parent, owner); });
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
