/*
 * Adapts the message library's hooks to the store's functions: the loose arguments of a fetched
 * message are packed into a FetchedMessage, and the other calls are passed on.
 */
#include "store/storemessagefilehooks.h"

#include "store/fetchedmessage.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/storing.h"

#include "message/messagefilehooks.h"

void installStoreMessageFileHooks()
{
    // Works on a copy of the installed hooks because the setter takes a complete record; starting
    // from an empty one would lose the other entries.
    MessageFileHooks hooks = messageFileHooks();
    hooks.storeFetchedMessage = [](Group *target, const QByteArray &data, Account *account,
                                   bool applyMailFilters, bool applyNewsFilters) {
        FetchedMessage fetched;
        fetched.target = target;
        fetched.raw = data;
        fetched.account = account;
        fetched.filterMail = applyMailFilters;
        fetched.filterNews = applyNewsFilters;
        return storeFetchedMessage(fetched);
    };
    hooks.storeNewsArticle = [](const QByteArray &data, Account *account, bool applyMailFilters,
                                bool applyNewsFilters) {
        return storeNewsArticle(data, false, account, 0, true, applyMailFilters,
                                applyNewsFilters);
    };
    hooks.saveGroups = [](bool force) { saveGroups(force); };
    // A null group answers 0 instead of being dereferenced.
    hooks.groupId = [](Group *group) { return group ? group->id : 0; };
    setMessageFileHooks(hooks);
}
