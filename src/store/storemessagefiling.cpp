/*
 * Implements the message library's filing port on top of the store's free functions. The object
 * holds no state of its own, so every call goes straight through to the store.
 */
#include "store/storemessagefiling.h"

#include "store/fetchedmessage.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/storing.h"

#include "message/messagefileports.h"

namespace {

class StoreMessageFiling final : public MessageFiling
{
public:
    bool storeFetchedMessage(Group *target, const QByteArray &data, Account *account,
                             bool applyMailFilters, bool applyNewsFilters) override
    {
        FetchedMessage fetched;
        fetched.target = target;
        fetched.raw = data;
        fetched.account = account;
        fetched.filterMail = applyMailFilters;
        fetched.filterNews = applyNewsFilters;
        return ::storeFetchedMessage(fetched);
    }
    bool storeNewsArticle(const QByteArray &data, Account *account, bool applyMailFilters,
                          bool applyNewsFilters) override
    {
        return ::storeNewsArticle(data, false, account, 0, true, applyMailFilters,
                                  applyNewsFilters);
    }
    // The leading :: is essential: without it the name resolves to this member, which would call
    // itself without end.
    void saveGroups(bool force) override { ::saveGroups(force); }
    // The group must not be null, since it is dereferenced unchecked.
    int groupId(Group *group) override { return group->id; }
};

} // namespace

MessageFiling &storeForMessageFiles()
{
    // Built at the first call and shared by later ones; callers get a reference and never own it.
    static StoreMessageFiling filing;
    return filing;
}
