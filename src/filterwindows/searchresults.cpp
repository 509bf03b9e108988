/*
 * Collects search matches and hands them to the results list in batches. addMatch stores each
 * match in a queue and starts a single-shot timer; when it fires, flush moves the whole queue into
 * the list with repainting held back.
 */
#include "filterwindows/searchresults.h"

#include "folders/messagelist.h"
#include "store/group.h"
#include "store/overview.h"

SearchResults::SearchResults(MessageList *resultList, QObject *parent)
    : QObject(parent), list(resultList)
{
    batch.setSingleShot(true);
    batch.setInterval(batchMilliseconds);
    connect(&batch, &QTimer::timeout, this, &SearchResults::flush);
}

SearchResults::~SearchResults() = default;

bool SearchResults::addMatch(Group *group, int number, Overview *summary, const QString &line)
{
    if (!group || (!summary && line.isEmpty()) || list->findRow(group, number))
        return true;
    Match match;
    match.group = group;
    match.number = number;
    match.line = line;
    if (summary) {
        // The engine's summary lives only for this call; the copy stands alone.
        match.summary = std::make_unique<Overview>(*summary);
        // Links to other overviews are cut, because those may be gone by the time flush reads this
        // copy.
        match.summary->parent = nullptr;
        match.summary->children.clear();
        match.summary->rootMark = nullptr;
        match.summary->standalone = true;
    }
    pending.push_back(std::move(match));
    // A running timer is not restarted, so a steady stream of matches cannot keep putting the
    // batch off.
    if (!batch.isActive())
        batch.start();
    return true;
}

void SearchResults::flush()
{
    batch.stop();
    if (pending.empty())
        return;
    std::vector<Match> matches;
    // Emptying the queue first lets matches added during the loop wait for the next batch.
    matches.swap(pending);
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    for (const Match &match : matches) {
        // A group deleted since its messages matched takes them out of the results.
        if (match.group)
            match.group->addOverview(match.line, false, list, match.summary.get());
    }
    list->setUpdatesEnabled(updates);
}
