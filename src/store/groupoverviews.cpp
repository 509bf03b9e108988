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
                      const OverviewTexts &texts, const QString &references)
{
    return new Overview(group, number, texts.messageId, recordDate(record.sentDate), texts.from,
                        texts.subject, references, record.storedTime, record.receivedDate,
                        texts.to, texts.newsgroups, record.fullLength);
}

// The settings that shape a summary as it is cached, read once per group open rather than
// once per line.
struct SummaryRules
{
    bool stripListPrefix = false;
    bool stripRe = false;
    bool hideDuplicates = false;
};

SummaryRules summaryRulesFor(Group *group)
{
    SummaryRules rules;
    rules.stripListPrefix = group->isMailingList() && storeHooks().stripListSubject;
    rules.stripRe = Config::getBool(ConfigKey::StripRe);
    rules.hideDuplicates = Config::getBool(ConfigKey::HideDuplicates);
    return rules;
}

// One summary into the group's cache or, with a viewer, into that message list alone.
void addSummary(Group *group, int number, OverviewTexts &texts, bool notify, GroupViewer *viewer,
                const SummaryRules &rules)
{
    const StoreHooks &hooks = storeHooks();
    if (rules.stripListPrefix)
        texts.subject = hooks.stripListSubject(group, texts.subject);
    if (rules.stripRe) {
        static const QRegularExpression reply(QStringLiteral("[Rr][Ee]: *"));
        texts.subject.remove(reply);
    }

    const IndexRecord *found = indexRecord(group, number, true);
    if (!found)
        return;
    const IndexRecord record = *found;

    if (viewer) {
        Overview *summary = summaryFrom(group, number, record, texts, texts.references);
        summary->standalone = true;
        if (hooks.addMessage)
            hooks.addMessage(viewer, summary);
        else
            delete summary;
        return;
    }

    OverviewCache &cache = group->overviews;
    if (rules.hideDuplicates && !texts.messageId.isEmpty() && cache.byId.contains(texts.messageId)) {
        group->setRead(number, true);
        group->setFlagged(number, false);
        return;
    }
    // A damaged file can repeat a number; the summary cached first stays.
    if (cache.byNumber.contains(number))
        return;

    Overview *summary = summaryFrom(group, number, record, texts,
                                    referencesWithoutOwnId(texts.references, texts.messageId));
    insertIntoCache(cache, summary);
    if (notify && group->openCount > 0) {
        findParent(summary, cache, threadParentsOf(group));
        group->threadOrder.append(summary);
        emit group->messageAdded(group, summary);
    }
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
    if (!isImap() && hooks.applyOpenFilters && !hooks.applyOpenFilters(this, mode))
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
    // The file's bytes stay whole for the open: lines and fields are views into them, and
    // only the texts a summary keeps are decoded.
    closeOverviewFile();
    OverviewFileBytes file;
    if (!file.load(filePath(QStringLiteral("Overview"))))
        return false;
    const QByteArrayView bytes = file.bytes();

    const bool hideDeleted = hasFlag(GroupFlag::HideDeleted);
    const OverviewScan scan = scanOverviewLines(bytes, [this, hideDeleted](int number) {
        const IndexRecord *record = indexRawRecord(this, number);
        if (!record || record->has(IndexFlag::Removed))
            return OverviewLineRecord::Missing;
        if (hideDeleted && indexIsDeleted(this, number, false))
            return OverviewLineRecord::Hidden;
        return OverviewLineRecord::Shown;
    });

    if (hooks.viewerProgress)
        hooks.viewerProgress(viewer, 0, scan.lineCount);
    overviews.byNumber.reserve(scan.shownLines.size());
    overviews.byId.reserve(scan.shownLines.size());
    const SummaryRules rules = summaryRulesFor(this);
    OverviewTextPool pool;
    OverviewTexts texts;
    int cached = 0;
    for (const QByteArrayView line : std::as_const(scan.shownLines)) {
        parseOverviewBytes(line, &texts, true, &pool);
        addSummary(this, overviewLineNumber(line), texts, false, nullptr, rules);
        if (++cached % progressStep == 0 && hooks.viewerProgress)
            hooks.viewerProgress(viewer, cached, scan.lineCount);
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
    addSummary(this, number, texts, notify, viewer, summaryRulesFor(this));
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
    OverviewTexts texts;
    parseOverviewLine(line, nullptr, &texts.subject, &texts.from, &texts.messageId,
                      &texts.references, &texts.to, &texts.newsgroups, truncate);
    Overview *summary = summaryFrom(this, number, record, texts, texts.references);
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
