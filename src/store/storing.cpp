// The entry points of fetched mail and news into the store.
#include "store/storing.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messagecompression.h"
#include "store/messageidtable.h"
#include "store/storeports.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"

#include <QCoreApplication>

namespace {

bool createAllChosen = false;

QString storingText(const char *text)
{
    return QCoreApplication::translate("Storing", text);
}

// The Message-ID a stored copy itself carries, from its Overview line. The table's refs are
// never removed, so a ref may point at a number that now holds another message.
QString storedMessageId(Group *group, int number)
{
    const QString line = indexOverviewLine(group, number, true);
    QString messageId;
    parseOverviewLine(line, nullptr, nullptr, nullptr, &messageId, nullptr, nullptr, nullptr,
                      false);
    return messageId;
}

// A header-only copy gives way to the complete message only when it is the same message
// from the same place: same account, for mail also the same server id, and its own stored
// Message-ID the one looked up. Anything else (another account's copy, a copy found
// through a stale ref) stays.
bool replacesCopy(Group *group, int number, const Message &message, bool mail)
{
    const IndexRecord *record = indexRecord(group, number, false);
    if (!record)
        return false;
    if (record->accountId != accountIdOf(message.account))
        return false;
    if (mail && (message.serverId == 0 || record->serverId != message.serverId))
        return false;
    return messageIdKey(storedMessageId(group, number)) == messageIdKey(message.messageId());
}

bool isLiveHeaderOnly(Group *group, int number)
{
    return indexRecord(group, number, false) && indexIsHeaderOnly(group, number);
}

Group *existingNewsgroup(const QString &name)
{
    for (Group *group : std::as_const(groupStore().groups())) {
        if (group->type == GroupType::Newsgroup && group->rawName == name)
            return group;
    }
    return nullptr;
}

// The newsgroup of that name, made when the user agrees (or chose "Create &All" before).
Group *newsgroupFor(const QString &name, bool askCreate)
{
    if (Group *group = existingNewsgroup(name))
        return group;
    if (!askCreate)
        return nullptr;
    if (!createAllChosen) {
        const QString text = storingText("The newsgroup '") + name + storingText("' doesn't exist.\n")
                             + storingText("Do you want to create (and subscribe) to it?");
        const int button = runButtonPrompt(PromptKind::MsgBox, nullptr,
                                           QMessageBox::Information, text, storingText("&Create"),
                                           storingText("Create &All"), storingText("&Don't Create"), QString(),
                                           nullptr, 1);
        if (button == 2)
            createAllChosen = true;
        else if (button != 1)
            return nullptr;
    }
    return findOrCreateGroup(name, GroupType::Newsgroup, nullptr, true);
}

} // namespace

bool createAllNewsgroupsChosen()
{
    return createAllChosen;
}

void resetCreateAllNewsgroupsForTesting()
{
    createAllChosen = false;
}

bool storeFetchedMessage(const FetchedMessage &fetched, StoredMessage *stored)
{
    if (stored)
        *stored = StoredMessage();
    const CompressedAhead compressedAhead(fetched.raw, fetched.compressedRaw);
    Message message(fetched.raw);
    message.account = fetched.account;
    message.serverId = fetched.serverId;
    message.headerOnly = fetched.headerOnly;

    if (!fetched.headerOnly) {
        const StoredCopyList copies = messageIdTable().findMessagesById(message.messageId());
        for (const StoredCopy &copy : copies) {
            Group *group = findGroupById(copy.groupId);
            if (!group || group->isImap() || !isLiveHeaderOnly(group, copy.number))
                continue;
            if (replacesCopy(group, copy.number, message, true))
                group->deleteMessage(copy.number, true);
        }
    }

    bool flagged = fetched.flagged;
    if (Config::getBool(ConfigKey::FlagImportantMessages) && message.isHighImportance()
        && fetched.account
        && !storeAccounts()->accountOnlineImap(fetched.account))
        flagged = true;

    message.read = fetched.read;
    message.replied = fetched.replied;
    message.flagged = flagged;
    message.junk = fetched.junk;
    Group *const firstTarget = fetched.target;
    Group *target = fetched.target;

    bool junkAllowed = false;
    if (fetched.number == 0
        && !messageFiltering()->applyFilters(message, &target, false, fetched.filterMail,
                                             fetched.filterNews, &junkAllowed))
        return false;
    if (!target)
        return true;

    // The bytes after the filters: an added header is stored with the message. A message
    // the filters left as it was read here is stored as it stands, with the headers it has
    // read already, instead of being parsed a second time from its bytes.
    const bool asRead = message.contentBytes() == message.rawData() && !message.composed
                        && message.headerOnly == fetched.headerOnly
                        && message.account == fetched.account && message.serverId == fetched.serverId;
    const int number = asRead
                           ? target->storeMessage(message, fetched.number)
                           : target->storeMessageData(message.rawData(), fetched.headerOnly,
                                                      fetched.account, fetched.serverId,
                                                      fetched.number, message.read, message.replied,
                                                      message.flagged, message.score,
                                                      message.colour, message.junk);
    if (number == 0)
        return false;
    if (stored) {
        stored->group = target;
        stored->number = number;
    }
    const bool toJunk = groupStore().junk() && target == groupStore().junk();
    if (toJunk && number > 0)
        indexSetOriginalGroup(target, number, firstTarget);
    if (junkAllowed)
        junkLearning()->learn(message, toJunk);
    return true;
}

bool storeNewsArticle(const QByteArray &raw, bool headerOnly, Account *account, int serverId,
                      bool askCreate, bool filterMail, bool filterNews)
{
    Message message(raw);
    message.account = account;
    message.serverId = serverId;
    message.headerOnly = headerOnly;

    const QString messageId = message.messageId();
    if (!messageId.isEmpty()) {
        const StoredCopyList copies = messageIdTable().findMessagesById(messageId);
        for (const StoredCopy &copy : copies) {
            Group *group = findGroupById(copy.groupId);
            if (!group || !indexRecord(group, copy.number, false))
                continue;
            const bool copyHeaderOnly = indexIsHeaderOnly(group, copy.number);
            if (!headerOnly && copyHeaderOnly) {
                if (!group->isImap() && replacesCopy(group, copy.number, message, false))
                    group->deleteMessage(copy.number, true);
                continue;
            }
            if (group->type == GroupType::SentMail || group->type == GroupType::SentNews)
                continue;
            return true;
        }
    }

    // Each group once, however often the header names it: two stores under one predicted
    // number would put two records of that number into the index.
    QList<QPair<Group *, int>> listed;
    QList<Group *> groups;
    for (const QString &name : newsgroupNames(message.newsgroups())) {
        Group *group = newsgroupFor(name, askCreate);
        if (!group || groups.contains(group))
            continue;
        groups.append(group);
        // Loading the index brings highestNumber up to what the group's files hold, so the
        // predicted number is one the store can really give.
        indexFor(group);
        listed.append({group, group->highestNumber + 1});
    }
    message.setGroups(groups);

    Group *target = nullptr;
    if (!messageFiltering()->filterMessage(message, &target, false, filterMail, filterNews))
        return false;
    QByteArray bytes = message.rawData();

    if (target) {
        return target->storeMessageData(bytes, headerOnly, account, serverId, 0, message.read,
                                        message.replied, message.flagged, message.score,
                                        message.colour, false)
               != 0;
    }
    if (listed.isEmpty())
        return true;

    const QMap<Group *, int> serverArticles = message.xrefArticles();
    QList<QPair<QString, int>> copies;
    for (const auto &entry : std::as_const(listed))
        copies.append({entry.first->rawName, entry.second});
    insertXref(bytes, crossPostLine(copies));

    for (const auto &entry : std::as_const(listed)) {
        Group *group = entry.first;
        const int articleNumber = serverArticles.value(group, serverId);
        if (group->storeMessageData(bytes, headerOnly, account, articleNumber, entry.second,
                                    message.read, message.replied, message.flagged,
                                    message.score, message.colour, false)
            == 0)
            return false;
    }
    return true;
}
