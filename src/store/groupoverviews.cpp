// A group's summaries: the cache a message list works on, threaded and in display order.
#include "store/group.h"

#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/storehooks.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Lines between two progress reports while a group opens.
constexpr int progressStep = 50;

QDateTime recordDate(quint32 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

ThreadParents threadParentsOf(Group *group)
{
    ThreadParents parents;
    parents.parentOf = [group](int number) { return indexParent(group, number); };
    parents.setParent = [group](int number, int parent) { indexSetParent(group, number, parent); };
    return parents;
}

Overview *summaryFrom(Group *group, int number, const IndexRecord &record,
                      const QString &messageId, const QString &from, const QString &subject,
                      const QString &references, const QString &to, const QString &newsgroups)
{
    return new Overview(group, number, messageId, recordDate(record.sentDate), from, subject,
                        references, record.storedTime, record.receivedDate, to, newsgroups,
                        record.fullLength);
}

} // namespace

bool Group::readOverviewLines(QStringList &lines)
{
    closeOverviewFile();
    OverviewFile file(filePath(QStringLiteral("Overview")));
    return file.readLines(&lines);
}

void Group::clearOverviewCache()
{
    // The maps can hold a summary that never reached the thread order.
    QSet<Overview *> owned(threadOrder.cbegin(), threadOrder.cend());
    for (Overview *overview : std::as_const(overviews.byNumber))
        owned.insert(overview);
    qDeleteAll(owned);
    threadOrder.clear();
    overviews.byNumber.clear();
    overviews.byId.clear();
}

bool Group::open(GroupViewer *viewer, int mode)
{
    WaitCursor busy;
    const StoreHooks &hooks = storeHooks();
    if (!isImap() && hooks.applyOpenFilters && !hooks.applyOpenFilters(this))
        return false;

    if (openCount > 0) {
        if (cacheBuilt) {
            fillViewer(viewer, mode);
            ++openCount;
            return true;
        }
        emit groupCleared(this);
    }

    if (!indexFor(this))
        return false;
    clearOverviewCache();
    cacheBuilt = false;
    QStringList lines;
    if (!readOverviewLines(lines))
        return false;

    const bool hideDeleted = hasFlag(GroupFlag::HideDeleted);
    const OverviewScan scan = scanOverviewLines(lines, [this, hideDeleted](int number) {
        const IndexRecord *record = indexRawRecord(this, number);
        if (!record || record->has(IndexFlag::Removed))
            return OverviewLineRecord::Missing;
        if (hideDeleted && indexIsDeleted(this, number, false))
            return OverviewLineRecord::Hidden;
        return OverviewLineRecord::Shown;
    });

    if (hooks.viewerProgress)
        hooks.viewerProgress(viewer, 0, int(lines.size()));
    overviews.byId.reserve(scan.shownLines.size());
    int cached = 0;
    for (const QString &line : scan.shownLines) {
        addOverview(line, false);
        if (++cached % progressStep == 0 && hooks.viewerProgress)
            hooks.viewerProgress(viewer, cached, int(lines.size()));
    }
    if (hooks.viewerProgress)
        hooks.viewerProgress(viewer, 0, 0);

    if (scan.damaged || !indexMatches(this, scan.firstNumber, scan.lastNumber, scan.count)) {
        clearOverviewCache();
        setFlag(GroupFlag::NeedsRepair, true);
        return false;
    }

    threadAll();
    threadOrder = buildThreadOrder(overviews);
    ++openCount;
    cacheBuilt = true;
    fillViewer(viewer, mode);
    setNewArrivals(false);
    return true;
}

void Group::close()
{
    if (openCount <= 0)
        return;
    if (--openCount == 0) {
        clearOverviewCache();
        cacheBuilt = false;
    }
}

void Group::fillViewer(GroupViewer *viewer, int mode)
{
    const StoreHooks &hooks = storeHooks();
    if (!hooks.addMessage)
        return;
    const bool hideDeleted = hasFlag(GroupFlag::HideDeleted);
    for (Overview *overview : std::as_const(threadOrder)) {
        const IndexRecord *record = indexRecord(this, overview->number, true);
        if (!record)
            continue;
        if (hideDeleted && record->has(IndexFlag::Deleted))
            continue;
        if (mode == 1 && record->has(IndexFlag::Read) && !record->has(IndexFlag::Flagged))
            continue;
        hooks.addMessage(viewer, overview);
    }
    hooks.addMessage(viewer, nullptr);
}

bool Group::addOverview(const QString &line, bool notify, GroupViewer *viewer, Overview *existing)
{
    QString subject, from, messageId, references, to, newsgroups;
    if (existing) {
        subject = existing->subject;
        from = existing->from;
        messageId = existing->messageId;
        references = existing->references;
        to = existing->to;
        newsgroups = existing->newsgroups;
    } else {
        parseOverviewLine(line, nullptr, &subject, &from, &messageId, &references, &to,
                          &newsgroups, true);
    }
    const int number = existing ? existing->number : overviewLineNumber(line);

    const StoreHooks &hooks = storeHooks();
    if (isMailingList() && hooks.stripListSubject)
        subject = hooks.stripListSubject(this, subject);
    if (Config::getBool(ConfigKey::StripRe)) {
        static const QRegularExpression reply(QStringLiteral("[Rr][Ee]: *"));
        subject.remove(reply);
    }

    const IndexRecord *found = indexRecord(this, number, true);
    if (!found)
        return true;
    const IndexRecord record = *found;

    if (viewer) {
        Overview *summary = summaryFrom(this, number, record, messageId, from, subject,
                                        references, to, newsgroups);
        summary->standalone = true;
        if (hooks.addMessage)
            hooks.addMessage(viewer, summary);
        else
            delete summary;
        return true;
    }

    if (Config::getBool(ConfigKey::HideDuplicates) && !messageId.isEmpty()
        && overviews.byId.contains(messageId)) {
        setRead(number, true);
        setFlagged(number, false);
        return true;
    }
    // A damaged file can repeat a number; the summary cached first stays.
    if (overviews.byNumber.contains(number))
        return true;

    Overview *summary = summaryFrom(this, number, record, messageId, from, subject,
                                    referencesWithoutOwnId(references, messageId), to,
                                    newsgroups);
    insertIntoCache(overviews, summary);
    if (notify && openCount > 0) {
        findParent(summary, overviews, threadParentsOf(this));
        threadOrder.append(summary);
        emit messageAdded(this, summary);
    }
    return true;
}

void Group::threadAll()
{
    ::threadAll(overviews, threadParentsOf(this));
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
    QString numberText, subject, from, messageId, references, to, newsgroups;
    parseOverviewLine(line, &numberText, &subject, &from, &messageId, &references, &to,
                      &newsgroups, truncate);
    Overview *summary = summaryFrom(this, number, record, messageId, from, subject, references,
                                    to, newsgroups);
    summary->standalone = true;
    return summary;
}

bool Group::updateOverview(int number, const QString &line)
{
    Overview *summary = overviews.byNumber.value(number);
    if (!summary)
        return false;
    QString numberText, subject, from, messageId, references, to, newsgroups;
    parseOverviewLine(line, &numberText, &subject, &from, &messageId, &references, &to,
                      &newsgroups, true);
    if (const IndexRecord *record = indexRecord(this, number, true)) {
        summary->size = record->fullLength;
        summary->sent = recordDate(record->sentDate);
        summary->stored = recordDate(record->storedTime);
        summary->received = recordDate(record->receivedDate);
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
