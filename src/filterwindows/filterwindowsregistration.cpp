#include "filterwindows/filterwindowsregistration.h"

#include "filterwindows/derivedfilters.h"
#include "filterwindows/filtermanager.h"
#include "filterwindows/junkmanager.h"
#include "filterwindows/knownsenderprompts.h"
#include "filterwindows/listeditor.h"
#include "filterwindows/listmanager.h"
#include "filterwindows/modelwatch.h"
#include "filterwindows/search.h"

#include "app/appports.h"
#include "filters/filterevents.h"
#include "filters/mailinglist.h"
#include "filters/userslist.h"
#include "folders/folderhooks.h"
#include "message/message.h"
#include "viewer/viewerports.h"

namespace {

class ApprovedSenderPrompts final : public SenderApproval
{
public:
    void whitelistAddress(const QString &address, QWidget *parent) override
    {
        ::whitelistAddress(address, parent);
    }
};

} // namespace

SenderApproval &approvedSenderPrompts()
{
    static ApprovedSenderPrompts prompts;
    return prompts;
}

namespace {

class MainWindowFilterWindows final : public FilterWindows
{
public:
    void showFilterManager(QWidget *parent) override { FilterManager::open(parent); }
    void showJunkManager(QWidget *parent) override { JunkManager::open(parent); }
    void showListManager(QWidget *parent) override { ListManager::open(parent); }
    void subscribeUsersList() override { subscribeOrvaneUsers(); }
    void openSearch(Group *group, QWidget *parent) override { Search::open(group, parent); }
};

} // namespace

FilterWindows &filterWindowsForMainWindow()
{
    static MainWindowFilterWindows windows;
    return windows;
}

void registerFilterWindows()
{
    FilterEvents *filters = &filterEvents();
    QObject::connect(filters, &FilterEvents::filterAdded, [](Filter *filter) { FilterManager::filterAdded(filter); });
    QObject::connect(filters, &FilterEvents::filterRemoved, [](Filter *filter) {
        FilterManager::filterRemoved(filter);
        emit ModelWatch::instance().filterDestroyed(filter);
    });
    QObject::connect(filters, &FilterEvents::knownSenderAdded,
                     [](KnownSender *sender) { JunkManager::senderAdded(sender); });
    QObject::connect(filters, &FilterEvents::knownSenderRemoved, [](KnownSender *sender) {
        JunkManager::senderRemoved(sender);
        emit ModelWatch::instance().knownSenderDestroyed(sender);
    });
    QObject::connect(filters, &FilterEvents::mailingListAdded,
                     [](MailingList *list) { ListManager::listAdded(list); });
    QObject::connect(filters, &FilterEvents::mailingListRemoved, [](MailingList *list) {
        ListManager::listRemoved(list);
        emit ModelWatch::instance().mailingListDestroyed(list);
    });

    FolderHooks &folders = folderHooks();
    folders.deriveFilter = [](const QList<QPair<Group *, int>> &messages, QWidget *parent) {
        MessageRefList refs;
        for (const auto &message : messages)
            refs.append(MessageRef{message.first, message.second});
        deriveFilter(refs, parent);
    };
    folders.createKillFilter = [](const Message &message, const QString &header, bool byAddress,
                                  QWidget *parent) { createKillFilter(message, header, byAddress, parent); };
    folders.createKillDescendantsFilter = [](const Message &message, QWidget *parent) {
        createKillDescendantsFilter(message, parent);
    };
    folders.deriveMailingList = [](const Message &message, QWidget *parent) {
        deriveMailingList(message, parent);
    };
    folders.whitelistSender = [](const Message &message, QWidget *parent) { whitelistSender(message, parent); };
    folders.openSearch = [](Group *group, QWidget *parent) { Search::open(group, parent); };
    // A mailing list's folder is edited as its list; every other group keeps the properties
    // window it had.
    folders.editProperties = [groupProperties = folders.editProperties](const QList<Group *> &groups,
                                                                         QWidget *parent) {
        if (groups.size() == 1 && editMailingListForGroup(groups.first(), parent))
            return;
        if (groupProperties)
            groupProperties(groups, parent);
    };
}
