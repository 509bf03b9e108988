#include "filters/filtersregistration.h"

#include "filters/filter.h"
#include "filters/filtersfile.h"
#include "filters/junkfilter.h"
#include "filters/mailinglist.h"

#include "message/message.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/storehooks.h"
#include "toolkit/util/lifecycle.h"

namespace {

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

} // namespace

ListMembership &mailingListsForMessages()
{
    static MailingListMembership membership;
    return membership;
}

void installFilterStoreHooks()
{
    StoreHooks hooks = storeHooks();
    hooks.applyOpenFilters = [](Group *group, int mode) { return applyOpenFilters(group, mode); };
    hooks.applyTidyFilters = [](Group *group, qint64 cutoff) { return applyTidyFilters(group, cutoff); };
    hooks.applyFilters = [](Message &message, Group **target, bool sending, bool mail, bool news,
                            bool *junkAllowed) {
        return applyFilters(message, target, sending, mail, news, junkAllowed);
    };
    hooks.filterMessage = [](Message &message, Group **target, bool sending, bool mail, bool news) {
        return filterMessage(message, target, sending, mail, news);
    };
    hooks.junkLearn = [](Message &message, bool junk) { junkLearn(message, junk); };
    hooks.junkUnlearn = [](Message &message, bool junk) { junkUnlearn(message, junk); };
    // The column shows what the adaptive test compares with its threshold.
    hooks.junkProbability = [](Message &message) { return junkScore(message); };
    hooks.isMailingListFolder = [](const Group *group) { return findMailingListForGroup(group) != nullptr; };
    hooks.mailingListName = [](const Group *group) {
        const MailingList *list = findMailingListForGroup(group);
        return list ? list->name() : QString();
    };
    hooks.stripListSubject = [](const Group *group, const QString &subject) {
        return listSubject(group, subject);
    };
    setStoreHooks(hooks);
}

void registerFilters()
{
    installFilterStoreHooks();
    Lifecycle &sequence = lifecycle();
    sequence.setStartStep(StartStep::Filters, QStringLiteral("filters"), [] { return readFilters(false); });
    sequence.setStartStep(StartStep::JunkFilter, QStringLiteral("junk filter"), [] { return loadJunkData(); });
    sequence.setStartStep(StartStep::MailingLists, QStringLiteral("mailing lists"),
                          [] { return readMailingLists(false); });
    sequence.setTickStep(TickStep::Filters, QStringLiteral("filters"), [] { writeFilters(); });
    sequence.setTickStep(TickStep::MailingLists, QStringLiteral("mailing lists"), [] { writeMailingLists(); });
    sequence.setTickStep(TickStep::JunkFilter, QStringLiteral("junk filter"), [] { saveJunkData(false); });
    sequence.setQuitStep(QuitStep::Filters, QStringLiteral("filters"), [] { writeFilters(); });
    sequence.setQuitStep(QuitStep::MailingLists, QStringLiteral("mailing lists"), [] { writeMailingLists(); });
    sequence.setQuitStep(QuitStep::JunkFilter, QStringLiteral("junk filter"), [] { saveJunkData(true); });
}
