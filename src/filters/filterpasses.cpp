#include "filters/filter.h"

#include "filters/filtermatchtexts_p.h"
#include "filters/junkdecision.h"
#include "filters/searchcandidates.h"

#include "accounts/account.h"
#include "accounts/accounttypes.h"
#include "message/message.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "store/overviewfields.h"
#include "store/storedmessagereader.h"
#include "toolkit/settings/config.h"

#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Where a stored message lives and the states its index record holds, as the clauses and
// the actions read them.
void takeStoredStates(Message &message, Group *group, int number)
{
    message.group = group;
    message.number = number;
    message.setGroups({group});
    message.read = indexIsRead(group, number);
    message.replied = indexIsReplied(group, number);
    message.hasAttachments = indexHasAttachments(group, number);
    message.flagged = indexIsFlagged(group, number);
    message.colour = indexColour(group, number);
    message.score = indexScore(group, number);
    message.account = group->messageAccount(number);
}

} // namespace

bool applyFilters(Message &message, Group **target, bool sending, bool mail, bool news,
                  bool *junkAllowed)
{
    bool junkFlag = false;
    bool &allowed = junkAllowed ? *junkAllowed : junkFlag;
    allowed = false;
    if (Account *account = message.account) {
        if (account->isOnlineIMAP())
            return true;
        mail = !account->isNews();
        news = account->isNews();
    } else if (!mail && !news) {
        return true;
    }
    allowed = !sending && mail;
    if (allowed && message.account)
        allowed = message.account->isIncomingMail()
                  && !message.account->hasFlag(AccountFlag::NoJunkFiltering);

    quint32 wanted = 0;
    if (!sending && mail)
        wanted |= FilterFlag::ReceivingMail;
    if (!sending && news)
        wanted |= FilterFlag::ReceivingNews;
    if (sending && mail)
        wanted |= FilterFlag::SendingMail;
    if (sending && news)
        wanted |= FilterFlag::SendingNews;

    FilterMatchTexts texts;
    const FilterList filters = filterStore().filters();
    for (Filter *filter : filters) {
        if (filter->hasFlag(FilterFlag::Disabled) || (filter->flags() & wanted) != wanted)
            continue;
        if (!filter->isActiveNow() || !filter->considerWith(message, nullptr, texts))
            continue;
        filter->runActions(message, target, false);
        // An added header is what the next filter must read.
        texts.headerValues.clear();
        allowed = allowed && filter->hasFlag(FilterFlag::AllowJunk);
        if (!filter->hasFlag(FilterFlag::Chain))
            break;
    }

    if (allowed && isJunkMessage(message, true)) {
        message.group = *target;
        *target = groupStore().junk();
        if (Config::getBool(ConfigKey::MarkJunkAsRead))
            message.read = true;
    }
    return true;
}

bool filterMessage(Message &message, Group **target, bool sending, bool mail, bool news)
{
    bool junkAllowed = false;
    return applyFilters(message, target, sending, mail, news, &junkAllowed);
}

bool Filter::applyToMessages(Group *group, SearchSink *results, qint64 cutoff,
                             ListDisplayMode displayMode, QList<int> &numbers, SearchGroupState *state)
{
    StoredMessageReader ownReader;
    StoredMessageReader &bins = state ? state->reader : ownReader;
    const SearchCandidates *candidates = state ? state->candidates.get() : nullptr;
    // Between two steps of a search anything may have been stored, compacted or repaired:
    // a search's reader keeps its bins from one step to the next and checks them here;
    // any other pass keeps them for itself alone.
    if (state)
        bins.refreshFiles();
    const auto closeFiles = qScopeGuard([&bins, state] {
        if (!state)
            bins.closeFiles();
    });
    // A search whose body words can rule messages out reads a step's few messages first,
    // each entry in one read, and tests their bytes unless the text index found the words'
    // grams in all of them.
    const bool readingAhead = results && cutoff == 0 && displayMode == ListDisplayMode::GroupDefault
                              && bodyAbsence && !isDecidableFromSummary() && !hasFlag(FilterFlag::Log);
    // The message a search tests when its clauses read only summary texts: none of them
    // looks at it, so no message is made and no record looked up for each one.
    Message textsOnly;
    std::vector<StoredMessageReader::AheadMessage> ahead;
    size_t taken = 0;
    while (!numbers.isEmpty()) {
        if (readingAhead && taken == ahead.size()) {
            const QList<int> next = numbers.mid(0, 8);
            // Messages whose texts hold every gram of the words mostly hold the words: the
            // test of their bytes would rarely rule one out.
            const bool allHoldGrams = candidates && std::all_of(next.cbegin(), next.cend(), [candidates](int n) {
                                          return candidates->holdsGrams(n);
                                      });
            const std::function<bool(const QByteArray &)> test
                = allHoldGrams ? nullptr : std::function<bool(const QByteArray &)>([this](const QByteArray &raw) {
                      return ruledOutByBodyBytes(raw);
                  });
            ahead = bins.readAhead(group, next, test);
            taken = 0;
        }
        const int number = numbers.takeFirst();
        const StoredMessageReader::AheadMessage *early = taken < ahead.size() ? &ahead[taken] : nullptr;
        ++taken;
        if (cutoff != 0) {
            if (group->hasFlag(GroupFlag::TidyOnlyRead) && !indexIsRead(group, number))
                continue;
            if (qint64(indexStoredTime(group, number)) > cutoff)
                continue;
        }
        if (displayMode == ListDisplayMode::UnreadOrFlagged && indexIsRead(group, number)
            && !indexIsFlagged(group, number))
            continue;

        // A search the summaries decide rules most messages out from their Overview line's
        // bytes and decodes only the texts its clauses compare; a match gets its whole
        // summary.
        const bool fromSummary = results && isDecidableFromSummary();
        std::optional<Overview> compared;
        std::unique_ptr<Overview> summary;
        std::optional<Message> own;
        if (fromSummary) {
            QByteArrayView line;
            IndexRecord record;
            if (!readOverviewLine(group, number, &line, &record) || ruledOutBySummaryLine(line))
                continue;
            compared.emplace(group, number, QString(), QString());
            setOverviewFields(line, record, summaryFields, &*compared);
            if (clausesReadStates)
                own.emplace();
        } else {
            if (early && early->ruledOut)
                continue;
            const bool tested = early && early->read;
            const QByteArray raw = tested ? early->message : bins.read(group, number, true);
            if (raw.isEmpty() || (!tested && ruledOutByBodyBytes(raw)))
                continue;
            own.emplace(raw, group, number);
            // A message whose texts hold every gram of the words mostly holds the words: the
            // test of its decoded parts would rarely rule it out and costs a second decoding
            // of each part beside the one the matcher makes.
            if (!(candidates && candidates->holdsGrams(number)) && ruledOutByBodyParts(*own))
                continue;
        }
        Message &message = own ? *own : textsOnly;
        if (own)
            takeStoredStates(message, group, number);

        if (!consider(message, compared ? &*compared : nullptr))
            continue;
        if (fromSummary) {
            summary.reset(group->overview(number, false));
            if (!summary)
                continue;
        }
        if (results) {
            const QString line = summary ? QString() : message.overviewLine(number);
            if (!results->addMatch(group, number, summary.get(), line))
                return false;
            continue;
        }
        Group *target = group;
        // Actions may store, move or delete: what follows reads the bins afresh.
        bins.closeFiles();
        runActions(message, &target, group->isImap());
        group->setRead(number, message.read, false);
        group->setReplied(number, message.replied, false);
        group->setFlagged(number, message.flagged, false);
        indexSetScore(group, number, message.score);
        indexSetColour(group, number, message.colour);
        if (indexRecord(group, number, false))
            group->notifyUpdated(number);
        if (target != group) {
            if (target)
                group->copyMessage(number, target, true);
            else
                group->deleteMessage(number, false);
        }
    }
    return true;
}

bool Filter::applyToGroup(Group *group, qint64 cutoff, ListDisplayMode displayMode)
{
    if (!group)
        return false;
    QList<int> numbers = group->messageNumbers(nullptr);
    return applyToMessages(group, nullptr, cutoff, displayMode, numbers);
}

bool Filter::applyToGroupStep(Group *group, SearchSink *results, int &done, QList<int> &numbers,
                              SearchGroupState *state)
{
    const bool byLine = results && isDecidableFromSummary() && summaryAbsence && !hasFlag(FilterFlag::Log);
    if (done == 0 && numbers.isEmpty()) {
        if (!group)
            return false;
        // A search of a group no slot holds reads its Index and Overview lines where the
        // files lie.
        if (state && results)
            state->indexView = IndexFileView::open(group);
        numbers = group->messageNumbers(nullptr);
        // A logging filter writes its lines for every message it tests.
        if (state && results && textClauses && !hasFlag(FilterFlag::Log))
            state->candidates = SearchCandidates::of(group, *textClauses);
        return true;
    }
    // Five messages the matcher tests; those the group's text index rules out count as
    // tested on the way, up to a bound that keeps a step short, and so do those whose
    // Overview line alone rules them out in a search the summaries decide (the test
    // applyToMessages would make of them first).
    constexpr int skippedPerStep = 20000;
    constexpr int linesSkippedPerStep = 5000;
    // What ran since the last step may have replaced the file.
    if (state && state->indexView && !state->indexView->fileUnchanged())
        state->indexView.reset();
    const SearchCandidates *candidates = state ? state->candidates.get() : nullptr;
    QList<int> batch;
    qsizetype taken = 0;
    int skipped = 0;
    int linesSkipped = 0;
    if (byLine) {
        // A message without a record but with a line that is not ruled out goes to the
        // batch, where applyToMessages passes over it as readOverviewLine finds no summary.
        visitOverviewLines(group, numbers.cbegin(), numbers.cend(), [&](int number, QByteArrayView line) {
            if (batch.size() >= 5 || linesSkipped >= linesSkippedPerStep)
                return false;
            ++taken;
            if (line.isEmpty() || ruledOutBySummaryLine(line))
                ++linesSkipped;
            else
                batch.append(number);
            return true;
        });
    }
    while (!byLine && taken < numbers.size() && batch.size() < 5 && skipped < skippedPerStep) {
        if (candidates) {
            const qsizetype run = candidates->ruledOutRun(group, numbers, taken, skippedPerStep - skipped);
            taken += run;
            skipped += int(run);
            if (taken == numbers.size() || skipped >= skippedPerStep)
                break;
        }
        batch.append(numbers.at(taken++));
    }
    numbers.remove(0, taken);
    done += int(taken);
    return applyToMessages(group, results, 0, ListDisplayMode::GroupDefault, batch, state);
}

bool applyTidyFilters(Group *group, qint64 cutoff)
{
    const FilterList filters = filterStore().filters();
    for (Filter *filter : filters) {
        if (filter->hasFlag(FilterFlag::Disabled) || !filter->hasFlag(FilterFlag::Tidy)
            || !filter->isActiveNow())
            continue;
        if (!filter->applyToGroup(group, cutoff, ListDisplayMode::GroupDefault))
            return false;
    }
    return true;
}

bool applyOpenFilters(Group *group, ListDisplayMode displayMode)
{
    const FilterList filters = filterStore().filters();
    for (Filter *filter : filters) {
        if (filter->hasFlag(FilterFlag::Disabled) || !filter->hasFlag(FilterFlag::Open)
            || !filter->isActiveNow())
            continue;
        const QList<int> ids = filter->openGroupIds();
        if (!ids.isEmpty() && !ids.contains(group->id))
            continue;
        if (!filter->applyToGroup(group, 0, displayMode))
            return false;
    }
    return true;
}
