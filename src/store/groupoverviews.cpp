// A group's summaries: the cache a message list works on, threaded and in display order.
#include "store/group.h"

#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupopening.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "store/summarybuilding.h"
#include "store/summarytexts.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QFileInfo>


bool Group::readOverviewLines(QStringList &lines)
{
    // The group's own handle on the file is closed first, since the lines are read through a
    // separate OverviewFile on the same path.
    closeOverviewFile();
    OverviewFile file(filePath(QStringLiteral("Overview")));
    return file.readLines(&lines);
}

void Group::clearOverviewCache()
{
    summaries.reset();
}

bool Group::open(GroupViewer *viewer, ListDisplayMode mode)
{
    // The filters get their say before anything changes: a refusal leaves the open count, the
    // summaries and a running opening as they were.
    if (!isImap() && !messageFiltering()->applyOpenFilters(this, mode))
        return false;

    // A group already open takes one of three ways: join the sliced opening still running, fill
    // the list from the finished cache, or, with neither, announce groupCleared and fall through
    // to build the summaries anew.
    if (openCount > 0) {
        if (opening) {
            // True here means only that the list is waiting. It is counted at once, so a close()
            // before the rows arrive balances.
            opening->addViewer(viewer, mode);
            ++openCount;
            return true;
        }
        if (cacheBuilt) {
            WaitCursor busy;
            fillViewer(viewer, mode);
            ++openCount;
            return true;
        }
        emit groupCleared(this);
    }

    clearOverviewCache();
    cacheBuilt = false;
    if (GroupOpening::slicedFor(QFileInfo(filePath(QStringLiteral("Overview"))).size())) {
        opening = std::make_unique<GroupOpening>(this);
        // The callback, the viewer and the count are all in place before the slices start, because
        // openingFinished() takes the waiting lists off the count when the open fails.
        opening->onFinished = [this](bool ok, const QList<GroupViewer *> &unfilled) {
            openingFinished(ok, unfilled);
        };
        opening->addViewer(viewer, mode);
        ++openCount;
        opening->runInSlices();
        return true;
    }

    WaitCursor busy;
    // This opening lives on the stack and runs to its end before open() returns, so the opening
    // member stays null and no later call can join it.
    GroupOpening steps(this);
    steps.addViewer(viewer, mode);
    if (!steps.runToEnd())
        return false;
    setNewArrivals(false);
    return true;
}

// Ends a sliced open. On failure each list left waiting gives back its count: with three opens and
// two lists unfilled, one remains. A call after close() has released the opening does nothing.
void Group::openingFinished(bool ok, const QList<GroupViewer *> &unfilled)
{
    if (!opening)
        return;
    // Finished comes from inside the opening's own run.
    opening.release()->deleteLater();
    if (ok) {
        setNewArrivals(false);
        return;
    }
    // Each list still waiting held an opening of the group that never came about.
    openCount = qMax(0, openCount - int(unfilled.size()));
    clearOverviewCache();
    // Should other opens still be counted, the next open() finds no built cache and builds it
    // again. The failure signals go out last, when this state is already settled.
    cacheBuilt = false;
    for (GroupViewer *viewer : unfilled)
        emit storeEvents().viewerOpenFailed(viewer, this);
}

void Group::settleOpening()
{
    // Runs what is left of the slices within this call, so the caller waits for all of it.
    if (opening)
        opening->runToEnd();
}

bool Group::forEachFirstScreenMessage(
    ListDisplayMode mode, const std::function<void(int number, const IndexRecord &record)> &each) const
{
    // Only a sliced open sets the member, so a group opened in one go answers false, as does one
    // whose opening has ended.
    return opening && opening->forEachFirstScreenMessage(mode, each);
}

Overview *Group::firstScreenSummary(int number) const
{
    return opening ? opening->firstScreenSummary(number) : nullptr;
}

void Group::close(GroupViewer *viewer)
{
    if (openCount <= 0)
        return;
    if (opening && viewer)
        opening->dropViewer(viewer);
    // The summaries go with the last viewer only. While others remain, a running opening carries
    // on for them.
    if (--openCount == 0) {
        if (opening) {
            // The opening may be the caller, deep in handing a list a summary.
            opening->abandon();
            opening.release()->deleteLater();
        }
        clearOverviewCache();
        cacheBuilt = false;
    }
}

void Group::fillViewer(GroupViewer *viewer, ListDisplayMode mode)
{
    // A list that waited for a sliced open and asks for its summaries now has them from
    // here, not from the opening as well.
    if (opening) {
        opening->dropViewer(viewer);
        // The viewer is dropped before this runs, or finishing the open could fill the same list
        // twice.
        settleOpening();
    }
    ListRows &rows = *listRows();
    // A list that reads the table itself makes its rows from it.
    if (summaries && rows.fillsFromSummaries(viewer)) {
        rows.fillFromSummaries(viewer, this, mode);
        return;
    }
    if (summaries) {
        const bool hideDeleted = hasFlag(GroupFlag::HideDeleted);
        SummaryTable &table = *summaries;
        // The order is made here when nobody asked for it before.
        const std::vector<SummaryTable::Index> order = table.threadOrder();
        for (const SummaryTable::Index entry : order) {
            // Mode and deleted state are checked for each list here, not in the table, so lists
            // with different modes can share one table.
            const IndexRecord *record = indexRecord(this, table.number(entry), true);
            if (!record || !listShows(*record, mode, hideDeleted))
                continue;
            rows.addMessage(viewer, table.handle(entry));
        }
    }
    // A null summary follows the last row, and is sent even when the group has no summaries at
    // all.
    rows.addMessage(viewer, nullptr);
}

bool Group::addOverview(const QString &line, bool notify, GroupViewer *viewer, Overview *existing)
{
    // A message stored while a large group opens: the opening takes its line from the file
    // once its summaries are the group's.
    if (!viewer && opening && !opening->hasInstalled())
        return true;
    OverviewTexts texts;
    // With an existing summary the line is not read: both texts and number come from that summary.
    if (existing) {
        texts.subject = existing->subject;
        texts.from = existing->from;
        texts.messageId = existing->messageId;
        texts.references = existing->references;
        texts.to = existing->to;
        texts.newsgroups = existing->newsgroups;
    } else {
        parseOverviewLine(line, nullptr, &texts.subject, &texts.from, &texts.messageId,
                          &texts.references, &texts.to, &texts.newsgroups, true);
    }
    const int number = existing ? existing->number : overviewLineNumber(line);
    // The table is made with the first summary, so a null table is a normal state that the other
    // methods check for.
    if (!summaries)
        summaries = std::make_unique<SummaryTable>(this);
    addSummaryTo(*summaries, this, number, texts, notify, viewer, summaryRulesFor(this));
    return true;
}

Overview *Group::overview(int number, bool truncate)
{
    const IndexRecord *found = indexRecord(this, number, true);
    if (!found)
        return nullptr;
    // A copy, so nothing below depends on the pointer into the index staying valid while the
    // overview file is closed and read.
    const IndexRecord record = *found;
    QString line;
    if (overviewFile && overviewFile->isOpenForAppending()) {
        closeOverviewFile();
        line = indexOverviewLine(this, number, true);
    } else {
        line = indexOverviewLine(this, number, false);
    }
    if (line.isEmpty())
        return nullptr;
    OverviewTexts texts;
    parseOverviewLine(line, nullptr, &texts.subject, &texts.from, &texts.messageId,
                      &texts.references, &texts.to, &texts.newsgroups, truncate);
    Overview *summary = summaryFromRecord(this, number, record, texts, texts.references);
    // Made afresh from the index record and the line, and not entered in the group's table by this
    // method; the flag marks it as such.
    summary->standalone = true;
    return summary;
}

bool Group::updateOverview(int number, const QString &line)
{
    // During a sliced open the table may not hold the number yet, so the open is finished before
    // the lookup.
    settleOpening();
    const SummaryTable::Index entry = summaries ? summaries->find(number) : SummaryTable::none;
    if (entry == SummaryTable::none)
        return false;
    OverviewTexts texts;
    parseOverviewLine(line, nullptr, &texts.subject, &texts.from, &texts.messageId,
                      &texts.references, &texts.to, &texts.newsgroups, true);
    SummaryRecord record;
    record.number = number;
    if (const IndexRecord *found = indexRecord(this, number, true)) {
        record = summaryRecordOf(number, *found);
    } else {
        // Without an index record the dates and length already in the table are carried over, so
        // the replacement changes the texts alone.
        record.sentDate = summaries->sentDate(entry);
        record.storedTime = summaries->storedTime(entry);
        record.receivedDate = summaries->receivedDate(entry);
        record.fullLength = summaries->fullLength(entry);
    }
    SummaryTextBuffer buffer;
    return summaries->replace(entry, record, summaryTextsOf(texts, buffer));
}

Overview *Group::overviewById(const QString &messageId) const
{
    // Looks only among the summaries in memory: a running open is not settled first, and an
    // unknown id gives null.
    return overviews.byId.value(messageId, nullptr);
}
