/*
 * Hands selected messages to the junk filter, filters, contacts, bouncing, fetching, decoding and
 * composing. Commands on one message use selectedMessage or the first selected row, the others
 * commandTargets. Decoding spans several calls: startDecode fills a queue, requestNextArticle asks
 * for the article at its front, and the group's messageFetched signal leads to collectArticle,
 * which asks for the next or saves the joined bodies. The uu and yEnc runs have a queue and buffer
 * each, so one does not disturb the other.
 */
#include "folders/messagelist.h"

#include "folders/folderports.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"

#include "accounts/accountfetchiddialog.h"
#include "message/addresses.h"
#include "message/decodedsave.h"
#include "message/message.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QCoreApplication>

#include <utility>

namespace {

// Entries without a group are dropped, so the result can be shorter than refs.
QList<QPair<Group *, int>> asPairs(const MessageRefList &refs)
{
    QList<QPair<Group *, int>> pairs;
    for (const MessageRef &ref : refs)
        if (ref.group)
            pairs.append({ref.group, ref.number});
    return pairs;
}

// The messages the junk commands act on: neither IMAP nor news, number set.
bool junkCommandApplies(const MessageRef &ref)
{
    return ref.group && ref.number != 0 && !ref.group->isImap() && !ref.group->isNewsgroup();
}

} // namespace

// --- Junk filter ---------------------------------------------------------------------------

void MessageList::correctJunk()
{
    WaitCursor busy;
    const RemovalBatch together;
    // The targets are a list made before the first pass, so rows that go as messages move do not
    // upset the loop.
    for (const MessageRef &ref : commandTargets()) {
        if (!junkCommandApplies(ref))
            continue;
        Group *g = ref.group;
        const QByteArray bytes = g->messageData(ref.number);
        if (bytes.isEmpty())
            continue;
        Message message(bytes, g, ref.number);
        // The group decides the direction: a message in the junk group is taken to be good, one
        // anywhere else to be junk.
        const bool inJunk = g == groupStore().junk();
        // The filter is corrected only when it is enabled; the message is moved either way.
        if (Config::getBool(ConfigKey::BayesEnabled))
            groupFilters()->junkCorrect(message, !inJunk);
        // The lock comes off before the move, and checkUnlocked is not asked as it is in
        // copyMessagesTo.
        g->setLocked(ref.number, false);
        Group *destination = nullptr;
        if (inJunk) {
            // Back to the group it came from, or to the inbox when none is found.
            destination = indexOriginalGroup(g, ref.number);
            if (!destination)
                destination = groupStore().inbox();
        } else {
            destination = groupStore().junk();
        }
        if (destination && destination != g)
            g->copyMessage(ref.number, destination, true);
    }
}

void MessageList::learnJunk(bool learn)
{
    WaitCursor busy;
    // The filters sit above the lists: the store's port reaches the junk filter.
    JunkLearning &filter = *junkLearning();
    for (const MessageRef &ref : commandTargets()) {
        if (!junkCommandApplies(ref))
            continue;
        Message message(ref.group->messageData(ref.number), ref.group, ref.number);
        // Where the message lies now decides its class, for unlearning as well as for learning: in
        // the junk group it counts as junk, elsewhere as good.
        const bool junk = ref.group == groupStore().junk();
        if (learn)
            filter.learn(message, junk);
        else
            filter.unlearn(message, junk);
    }
}

void MessageList::showJunkScore()
{
    const MessageRefList refs = selectedMessages(true);
    if (refs.isEmpty() || !refs.first().group)
        return;
    const int probability = refs.first().group->junkProbability(refs.first().number);
    // Values outside 0 to 100 are brought to the nearest end, so -1 shows as 0% and 130 as 100%.
    // The cast matches %u, and %% prints one percent sign.
    showMessageTo(this, MessageInformation, "This message has a junk probability of %u%%",
                  unsigned(qBound(0, probability, 100)));
}

// --- Deriving from one message -------------------------------------------------------------

void MessageList::deriveList()
{
    // Stays empty unless exactly one row is selected and its data can be read. The sender, contact
    // and kill commands below rely on the same test.
    Message message;
    if (selectedMessage(message))
        filterCommands()->deriveMailingList(message, this);
}

void MessageList::deriveSender()
{
    Message message;
    if (selectedMessage(message))
        filterCommands()->whitelistSender(message, this);
}

void MessageList::deriveContact()
{
    Message message;
    if (selectedMessage(message))
        listContacts()->deriveContact(message, this);
}

void MessageList::killSender()
{
    Message message;
    if (selectedMessage(message))
        filterCommands()->createKillFilter(message, QStringLiteral("From"), true, this);
}

void MessageList::killSubject()
{
    Message message;
    if (selectedMessage(message))
        filterCommands()->createKillFilter(message, QStringLiteral("Subject"), false, this);
}

void MessageList::killDescendants()
{
    Message message;
    if (selectedMessage(message))
        filterCommands()->createKillDescendantsFilter(message, this);
}

void MessageList::deriveFilter()
{
    const MessageRefList refs = commandTargets();
    if (!refs.isEmpty())
        filterCommands()->deriveFilter(asPairs(refs), this);
}

void MessageList::bounce()
{
    const MessageRefList refs = commandTargets();
    if (!refs.isEmpty())
        viewerWindows()->bounce(asPairs(refs), this);
}

void MessageList::fetchBody()
{
    QStringList ids;
    for (const MessageRef &ref : commandTargets()) {
        if (!ref.group || !indexIsHeaderOnly(ref.group, ref.number))
            continue;
        // The Message-ID is taken from the list's row, so a message without a row or without an id
        // is left out of the request.
        const MessageRows::Row row = findRowId(ref.group, ref.number);
        const QString id = row != noRow ? summaryOf(row).messageId() : QString();
        if (!id.isEmpty())
            ids << id;
    }
    if (!ids.isEmpty())
        requestMessageFetches(ids, this);
}

// --- Collecting encoded articles -----------------------------------------------------------

void MessageList::uuDecode()
{
    startDecode(uuCollection, false);
}

void MessageList::yDecode()
{
    startDecode(yCollection, true);
}

// A new start throws away whatever an unfinished run of the same kind had queued or collected. The
// bodies are later joined in the order of this queue, so the parts of a file must stand in the
// selection in their proper order.
void MessageList::startDecode(DecodeCollection &collection, bool yEnc)
{
    collection.buffer.clear();
    collection.queue.clear();
    // The queue outlives this call, and QPointer turns null when a group is destroyed meanwhile.
    for (const MessageRef &ref : commandTargets())
        if (ref.group)
            collection.queue.append({QPointer<Group>(ref.group), ref.number});
    requestNextArticle(collection, yEnc);
}

void MessageList::requestNextArticle(DecodeCollection &collection, bool yEnc)
{
    // A group gone meanwhile takes its articles with it.
    while (!collection.queue.isEmpty() && !collection.queue.first().first)
        collection.queue.removeFirst();
    if (collection.queue.isEmpty())
        return;
    Group *g = collection.queue.first().first;
    // One group can supply many articles, and the connection is made again for each; without
    // UniqueConnection the slot would run several times per fetch. It is made before fetchMessage
    // so that an answer given during that call is not missed.
    if (yEnc)
        connect(g, &Group::messageFetched, this, &MessageList::slotYDecodeMessageFetched,
                Qt::UniqueConnection);
    else
        connect(g, &Group::messageFetched, this, &MessageList::slotUUDecodeMessageFetched,
                Qt::UniqueConnection);
    g->fetchMessage(collection.queue.first().second);
}

void MessageList::collectArticle(DecodeCollection &collection, bool yEnc, Group *g, int number,
                                 const Message &message)
{
    // The signal reports any message the group fetches, so only the one at the front of the queue
    // is accepted.
    if (collection.queue.isEmpty() || collection.queue.first().first != g
        || collection.queue.first().second != number)
        return;
    // Taken off before the next request, so the front is again the article awaited and a repeated
    // signal for this one no longer matches.
    collection.queue.removeFirst();
    collection.buffer += message.bodyBytes();
    if (!collection.queue.isEmpty()) {
        // The answer may arrive inside this call; returning afterwards leaves the saving to the
        // call that empties the queue.
        requestNextArticle(collection, yEnc);
        return;
    }
    if (!collection.buffer.isEmpty()) {
        // The member is emptied before the save function runs, so a decode started meanwhile does
        // not share these bytes.
        const QByteArray articles = std::exchange(collection.buffer, {});
        if (yEnc)
            saveYDecoded(articles, this);
        else
            saveUUDecoded(articles, this);
    }
}

void MessageList::slotUUDecodeMessageFetched(Group *g, int number, const Message &message)
{
    collectArticle(uuCollection, false, g, number, message);
}

void MessageList::slotYDecodeMessageFetched(Group *g, int number, const Message &message)
{
    collectArticle(yCollection, true, g, number, message);
}

// --- Compose -------------------------------------------------------------------------------

void MessageList::composeFromSelected(int mode)
{
    // One compose call per message, so five selected messages lead to five calls.
    for (const MessageRef &ref : commandTargets())
        if (ref.group)
            listComposing()->compose(mode, ref.group, ref.number, nullptr, {}, this);
}

void MessageList::respondWithTemplate(const QString &templateName)
{
    for (const MessageRef &ref : commandTargets()) {
        if (!ref.group)
            continue;
        const QByteArray bytes = ref.group->messageData(ref.number);
        if (bytes.isEmpty())
            continue;
        const Message message(bytes);
        // Passed to compose by address and destroyed at the end of this pass, so compose must not
        // hold on to the pointer. A template that fails to expand skips this message only.
        Message expanded;
        if (listTemplates()->expandTemplate(templateName, message, &expanded))
            listComposing()->compose(5, nullptr, 0, &expanded, {}, this);
    }
}

void MessageList::forwardAsAttachment()
{
    if (list->selectedCount() == 1) {
        composeFromSelected(12);
        return;
    }
    const MessageRefList refs = commandTargets();
    if (refs.isEmpty())
        return;
    // All the messages go into a single compose call, unlike composeFromSelected, which makes one
    // for each.
    listComposing()->compose(1, nullptr, 0, nullptr, asPairs(refs), this);
}
