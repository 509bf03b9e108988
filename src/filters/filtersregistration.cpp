/*
 * Connects the filters, the junk filter and the mailing lists to the rest of the program. Small
 * adapter classes implement the interfaces of the store and message code by forwarding to this
 * subsystem's functions, and accessors hand out one shared instance of each. The adapters keep no
 * data of their own; the state lies behind the functions they call. registerFilters ties loading
 * to program start and saving to ticks and quitting.
 */
#include "filters/filtersregistration.h"

#include "filters/filter.h"
#include "filters/filtersfile_p.h"
#include "filters/junkfilter.h"
#include "filters/mailinglist.h"

#include "message/message.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/storeports.h"
#include "toolkit/util/lifecycle.h"

namespace {

// Both mailing-list adapters strip through here, so they cannot differ. The subject comes back
// unchanged when the group has no list or its list lacks StripPrefix; the null test must come
// first, as the flags are read from the list.
QString listSubject(const Group *group, const QString &subject)
{
    const MailingList *list = findMailingListForGroup(group);
    if (!list || !(list->flags() & MailingListFlag::StripPrefix))
        return subject;
    return list->stripSubjectTag(subject);
}

class MailingListMembership final : public ListMembership
{
public:
    QString stripListSubjectTag(Group &group, const QString &subject) override
    {
        return listSubject(&group, subject);
    }
    bool hasMailingListAddress(const QString &addressList) override
    {
        return findMailingListForAddresses(addressList) != nullptr;
    }
};

class FiltersForStore final : public MessageFiltering
{
public:
    bool applyOpenFilters(Group *group, ListDisplayMode displayMode) override
    {
        // The leading :: is needed: without it the name would find this member itself and the call
        // would recurse without end. The same holds for the three methods below.
        return ::applyOpenFilters(group, displayMode);
    }
    bool applyTidyFilters(Group *group, qint64 cutoff) override
    {
        return ::applyTidyFilters(group, cutoff);
    }
    // junkAllowed may be null; the free function then keeps its answer in a local variable.
    bool applyFilters(Message &message, Group **target, bool sending, bool filterMail,
                      bool filterNews, bool *junkAllowed) override
    {
        return ::applyFilters(message, target, sending, filterMail, filterNews, junkAllowed);
    }
    // Runs the same pass as applyFilters but does not tell the caller whether junk filtering was
    // allowed.
    bool filterMessage(Message &message, Group **target, bool sending, bool filterMail,
                       bool filterNews) override
    {
        return ::filterMessage(message, target, sending, filterMail, filterNews);
    }
};

class MailingListsForStore final : public MailingListFolders
{
public:
    bool isMailingListFolder(const Group *group) override
    {
        return findMailingListForGroup(group) != nullptr;
    }
    QString mailingListName(const Group *group) override
    {
        const MailingList *list = findMailingListForGroup(group);
        // An empty name stands for a group without a list, so callers need no separate null case.
        return list ? list->name() : QString();
    }
    QString stripListSubject(const Group *group, const QString &subject) override
    {
        return listSubject(group, subject);
    }
};

class JunkFilterForStore final : public JunkLearning
{
public:
    void learn(Message &message, bool junk) override { junkLearn(message, junk); }
    void unlearn(Message &message, bool junk) override { junkUnlearn(message, junk); }
    int probability(Message &message) override { return junkScore(message); }
};

} // namespace

// The static local is built on first use and lasts until the program exits, so the reference may
// be kept. The three accessors below work the same way.
MessageFiltering &filtersForStore()
{
    static FiltersForStore filters;
    return filters;
}

MailingListFolders &mailingListsForStore()
{
    static MailingListsForStore lists;
    return lists;
}

JunkLearning &junkFilterForStore()
{
    static JunkFilterForStore filter;
    return filter;
}

ListMembership &mailingListsForMessages()
{
    static MailingListMembership membership;
    return membership;
}

void registerFilters()
{
    Lifecycle &sequence = lifecycle();
    // The false asks for the main file first; readFilters turns to the backup by itself. The step
    // passes on its result, so a failed load reaches the start sequence.
    sequence.setStartStep(StartStep::Filters, QStringLiteral("filters"), [] { return readFilters(false); });
    sequence.setStartStep(StartStep::JunkFilter, QStringLiteral("junk filter"), [] { return loadJunkData(); });
    sequence.setStartStep(StartStep::MailingLists, QStringLiteral("mailing lists"),
                          [] { return readMailingLists(false); });
    // The result is dropped on purpose of retrying: a failed write leaves the store dirty, and the
    // next tick or the quit step writes again.
    sequence.setTickStep(TickStep::Filters, QStringLiteral("filters"), [] { writeFilters(); });
    sequence.setTickStep(TickStep::MailingLists, QStringLiteral("mailing lists"), [] { writeMailingLists(); });
    sequence.setTickStep(TickStep::JunkFilter, QStringLiteral("junk filter"), [] { saveJunkData(false); });
    sequence.setQuitStep(QuitStep::Filters, QStringLiteral("filters"), [] { writeFilters(); });
    sequence.setQuitStep(QuitStep::MailingLists, QStringLiteral("mailing lists"), [] { writeMailingLists(); });
    // Saving the junk data takes true here and false on a tick, unlike the other two, whose tick
    // and quit calls are the same.
    sequence.setQuitStep(QuitStep::JunkFilter, QStringLiteral("junk filter"), [] { saveJunkData(true); });
}
