/*
 * Connects the filter windows to the rest of the program in both directions. Small adapter objects
 * forward calls from the folders, the viewer and the main window to the windows' own functions,
 * and hold no state. registerFilterWindows handles the other direction: it passes the filters'
 * events on to the open windows. On a removal the window drops its row first, and only then does
 * ModelWatch announce that the object is gone.
 */
#include "filterwindows/filterwindowsregistration.h"

#include "filterwindows/derivedfilters_p.h"
#include "filterwindows/filtermanager_p.h"
#include "filterwindows/junkmanager_p.h"
#include "filterwindows/knownsenderprompts_p.h"
#include "filterwindows/listeditor_p.h"
#include "filterwindows/listmanager_p.h"
#include "filterwindows/modelwatch_p.h"
#include "filterwindows/search.h"

#include "app/appports.h"
#include "filters/filter.h"
#include "filters/filterevents.h"
#include "filters/junkfilter.h"
#include "filters/mailinglist.h"
#include "filters/userslist.h"
#include "folders/folderports.h"
#include "message/message.h"
#include "viewer/viewerports.h"

namespace {

class ApprovedSenderPrompts final : public SenderApproval
{
public:
    // The leading :: is needed here and in the adapters below: inside the method the bare name
    // would find the method itself, not the free function.
    void whitelistAddress(const QString &address, QWidget *parent) override
    {
        ::whitelistAddress(address, parent);
    }
};

class FilterWindowCommands final : public FilterCommands
{
public:
    void deriveFilter(const StoredMessageList &messages, QWidget *parent) override
    {
        // Each stored pair becomes one MessageRef, in the same order.
        MessageRefList refs;
        for (const auto &message : messages)
            refs.append(MessageRef{message.first, message.second});
        ::deriveFilter(refs, parent);
    }
    void createKillFilter(const Message &message, const QString &header, bool byAddress,
                          QWidget *parent) override
    {
        ::createKillFilter(message, header, byAddress, parent);
    }
    void createKillDescendantsFilter(const Message &message, QWidget *parent) override
    {
        ::createKillDescendantsFilter(message, parent);
    }
    void deriveMailingList(const Message &message, QWidget *parent) override
    {
        ::deriveMailingList(message, parent);
    }
    void whitelistSender(const Message &message, QWidget *parent) override
    {
        ::whitelistSender(message, parent);
    }
    void openSearch(Group *group, QWidget *parent) override { Search::open(group, parent); }
    bool editMailingListFolder(Group *group, QWidget *parent) override
    {
        return editMailingListForGroup(group, parent);
    }
};

// The filters do not link the folders, so their answers reach the tree and the lists from
// here, the layer that links both.
class FilterAnswersForGroups final : public GroupFilters
{
public:
    // An empty string tells the caller that no filter was found for the group.
    QString filterReferringTo(Group *group) override
    {
        const Filter *filter = findFilterForGroup(group);
        return filter ? filter->name() : QString();
    }
    // A group without a mailing list is left alone.
    void unsubscribeMailingList(Group *group) override
    {
        if (MailingList *list = findMailingListForGroup(group))
            list->unsubscribe();
    }
    QString mailingListNameForAddress(const QString &address) override
    {
        return ::mailingListNameForAddress(address);
    }
    void junkCorrect(Message &message, bool junk) override { ::junkCorrect(message, junk); }
};

} // namespace

// The object is made on the first call and lives until the program ends, so callers may keep the
// reference and must not delete it. The other functions that return an adapter work the same way.
FilterCommands &filterWindowsForFolders()
{
    static FilterWindowCommands commands;
    return commands;
}

GroupFilters &filtersForFolders()
{
    static FilterAnswersForGroups answers;
    return answers;
}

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

// The connections have no receiver object to end them, so they last as long as the FilterEvents
// object. Calling this twice would make each event arrive twice.
void registerFilterWindows()
{
    FilterEvents *filters = &filterEvents();
    QObject::connect(filters, &FilterEvents::filterAdded, [](Filter *filter) { FilterManager::filterAdded(filter); });
    // The row goes first because it reads its filter when painted; whoever listens to ModelWatch
    // then hears of it with the row already gone. The report comes from the filter's destructor,
    // so the pointer serves to identify the filter, not to read from it.
    QObject::connect(filters, &FilterEvents::filterRemoved, [](Filter *filter) {
        FilterManager::filterRemoved(filter);
        emit ModelWatch::instance().filterDestroyed(filter);
    });
    QObject::connect(filters, &FilterEvents::knownSenderAdded,
                     [](KnownSender *sender) { JunkManager::senderAdded(sender); });
    // The same order as for filters: the junk window's row shows the sender's address straight
    // from the entry, so it must not outlast it.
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

}
