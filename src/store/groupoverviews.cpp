// A group's summaries: the cache a message list works on, threaded and in display order.
#include "store/group.h"

#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupopening.h"
#include "store/storehooks.h"
#include "store/summarybuilding.h"
#include "store/summarydisposal.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QFileInfo>


bool Group::readOverviewLines(QStringList &lines)
{
    closeOverviewFile();
    OverviewFile file(filePath(QStringLiteral("Overview")));
    return file.readLines(&lines);
}

void Group::clearOverviewCache()
{
    // Every cached summary is in the number map; the thread order holds some of them.
    OverviewList owned;
    owned.reserve(overviews.byNumber.size());
    for (Overview *overview : std::as_const(overviews.byNumber))
        owned.append(overview);
    threadOrder.clear();
    overviews.byNumber.clear();
    overviews.byId.clear();
    disposeSummaries(std::move(owned));
}

bool Group::open(GroupViewer *viewer, int mode)
{
    const StoreHooks &hooks = storeHooks();
    if (!isImap() && hooks.applyOpenFilters && !hooks.applyOpenFilters(this, mode))
        return false;

    if (openCount > 0) {
        if (opening) {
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
        opening->onFinished = [this](bool ok, const QList<GroupViewer *> &unfilled) {
            openingFinished(ok, unfilled);
        };
        opening->addViewer(viewer, mode);
        ++openCount;
        opening->runInSlices();
        return true;
    }

    WaitCursor busy;
    GroupOpening steps(this);
    steps.addViewer(viewer, mode);
    if (!steps.runToEnd())
        return false;
    setNewArrivals(false);
    return true;
}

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
    cacheBuilt = false;
    const StoreHooks &hooks = storeHooks();
    for (GroupViewer *viewer : unfilled) {
        if (hooks.viewerOpenFailed)
            hooks.viewerOpenFailed(viewer, this);
    }
}

void Group::settleOpening()
{
    if (opening)
        opening->runToEnd();
}

bool Group::forEachFirstScreenMessage(
    int mode, const std::function<void(int number, const IndexRecord &record)> &each) const
{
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

void Group::fillViewer(GroupViewer *viewer, int mode)
{
    // A list that waited for a sliced open and asks for its summaries now has them from
    // here, not from the opening as well.
    if (opening) {
        opening->dropViewer(viewer);
        settleOpening();
    }
    const StoreHooks &hooks = storeHooks();
    if (!hooks.addMessage)
        return;
    const bool hideDeleted = hasFlag(GroupFlag::HideDeleted);
    for (Overview *overview : std::as_const(threadOrder)) {
        const IndexRecord *record = indexRecord(this, overview->number, true);
        if (!record || !listShows(*record, mode, hideDeleted))
            continue;
        hooks.addMessage(viewer, overview);
    }
    hooks.addMessage(viewer, nullptr);
}

bool Group::addOverview(const QString &line, bool notify, GroupViewer *viewer, Overview *existing)
{
    // A message stored while a large group opens: the opening takes its line from the file
    // once its summaries are the group's.
    if (!viewer && opening && !opening->hasInstalled())
        return true;
    OverviewTexts texts;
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
    addSummaryTo(overviews, this, number, texts, notify, viewer, summaryRulesFor(this));
    return true;
}

Overview *Group::overview(int number, bool truncate)
{
    const IndexRecord *found = indexRecord(this, number, true);
    if (!found)
        return nullptr;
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
    summary->standalone = true;
    return summary;
}

bool Group::updateOverview(int number, const QString &line)
{
    settleOpening();
    Overview *summary = overviews.byNumber.value(number);
    if (!summary)
        return false;
    QString numberText, subject, from, messageId, references, to, newsgroups;
    parseOverviewLine(line, &numberText, &subject, &from, &messageId, &references, &to,
                      &newsgroups, true);
    if (const IndexRecord *record = indexRecord(this, number, true)) {
        summary->size = record->fullLength;
        summary->sent = QDateTime::fromSecsSinceEpoch(record->sentDate, Qt::UTC);
        summary->stored = QDateTime::fromSecsSinceEpoch(record->storedTime, Qt::UTC);
        summary->received = QDateTime::fromSecsSinceEpoch(record->receivedDate, Qt::UTC);
    }
    summary->messageId = messageId;
    summary->from = from;
    summary->subject = subject;
    summary->references = references;
    summary->to = to;
    summary->newsgroups = newsgroups;
    return true;
}

Overview *Group::overviewById(const QString &messageId) const
{
    return overviews.byId.value(messageId, nullptr);
}
