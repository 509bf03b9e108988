// Making a group's summaries from its Overview lines and index records.
#include "store/summarybuilding.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/storeports.h"
#include "store/summarytexts.h"
#include "store/summarythreading.h"

#include "toolkit/settings/config.h"

#include <QRegularExpression>

namespace {

// The seconds are unsigned, so dates run from 1970 into 2106, and 0 gives 1 January 1970, not an
// invalid date.
QDateTime recordDate(quint32 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

SummaryRecord summaryRecordOf(int number, const IndexRecord &record)
{
    // The values go in by position, so their order must match SummaryRecord's.
    return {number, record.sentDate, record.storedTime, record.receivedDate, record.fullLength};
}

// References come separately from texts, so texts.references is not read here and a caller may
// pass a changed form.
Overview *summaryFromRecord(Group *group, const SummaryRecord &record, const OverviewTexts &texts,
                            const QString &references)
{
    return new Overview(group, record.number, texts.messageId, recordDate(record.sentDate),
                        texts.from, texts.subject, references, record.storedTime,
                        record.receivedDate, texts.to, texts.newsgroups, record.fullLength);
}

Overview *summaryFromRecord(Group *group, int number, const IndexRecord &record,
                            const OverviewTexts &texts, const QString &references)
{
    return summaryFromRecord(group, summaryRecordOf(number, record), texts, references);
}

bool listShows(const IndexRecord &record, ListDisplayMode mode, bool hideDeleted)
{
    // Tested before the mode, so a deleted message stays hidden even when it is unread or flagged.
    if (hideDeleted && record.has(IndexFlag::Deleted))
        return false;
    // In UnreadOrFlagged mode a read but flagged message shows and a read, unflagged one does not;
    // other modes show both.
    return mode != ListDisplayMode::UnreadOrFlagged || !record.has(IndexFlag::Read)
           || record.has(IndexFlag::Flagged);
}

// Both functions keep the group pointer, so they must not be called after the group is gone.
// setParent writes to the group's index.
ThreadParents threadParentsOf(Group *group)
{
    ThreadParents parents;
    parents.parentOf = [group](int number) { return indexParent(group, number); };
    parents.setParent = [group](int number, int parent) { indexSetParent(group, number, parent); };
    return parents;
}

SummaryRules summaryRulesFor(Group *group)
{
    SummaryRules rules;
    rules.stripListPrefix = group->isMailingList();
    rules.stripRe = Config::getBool(ConfigKey::StripRe);
    rules.hideDuplicates = Config::getBool(ConfigKey::HideDuplicates);
    return rules;
}

QString withoutReplyPrefixes(QString subject)
{
    // A copy for each thread: a pattern is not to be shared between threads.
    static thread_local const QRegularExpression reply(QStringLiteral("[Rr][Ee]: *"));
    // Removes every match, so "Re: RE: Hello" becomes "Hello".
    subject.remove(reply);
    return subject;
}

void applySubjectRules(QString &subject, Group *group, const SummaryRules &rules)
{
    // The list hook sees the subject with its reply prefixes still on; they come off what it
    // returns.
    if (rules.stripListPrefix)
        subject = mailingListFolders()->stripListSubject(group, subject);
    if (rules.stripRe)
        subject = withoutReplyPrefixes(subject);
}

SummaryTable::Index cacheSummary(SummaryTable &table, Group *group, const SummaryRecord &record,
                                 const SummaryTextBytes &texts, const SummaryRules &rules)
{
    // Messages without a Message-ID never count as duplicates of each other.
    if (rules.hideDuplicates && !texts.messageId.isEmpty()
        && table.findId(texts.messageId) != SummaryTable::none) {
        // A hidden message has no row of its own, so it must not stay unread or flagged.
        group->setRead(record.number, true);
        group->setFlagged(record.number, false);
        return SummaryTable::none;
    }
    // A damaged file can repeat a number; the summary cached first stays.
    return table.append(record, texts);
}

// Changes the caller's texts: the subject always, the references only on the way into the table.
void addSummaryTo(SummaryTable &table, Group *group, int number, OverviewTexts &texts,
                  bool notify, GroupViewer *viewer, const SummaryRules &rules)
{
    applySubjectRules(texts.subject, group, rules);

    const IndexRecord *found = indexRecord(group, number, true);
    if (!found)
        return;
    // A copy, so the values hold whatever later calls do to the index.
    const IndexRecord record = *found;

    // A viewer's summary bypasses the table: no duplicate check, references as given, and notify
    // has no effect.
    if (viewer) {
        Overview *summary = summaryFromRecord(group, number, record, texts, texts.references);
        summary->standalone = true;
        listRows()->addMessage(viewer, summary);
        return;
    }

    texts.references = referencesWithoutOwnId(texts.references, texts.messageId);
    // A named local, so it outlives the cacheSummary call that uses the bytes made with it.
    SummaryTextBuffer buffer;
    const SummaryTable::Index entry =
        cacheSummary(table, group, summaryRecordOf(number, record), summaryTextsOf(texts, buffer), rules);
    if (entry == SummaryTable::none)
        return;
    // Threading and ordering come before the signal, so listeners find the entry in place.
    // Otherwise it is only cached, with no thread position set here.
    if (notify && group->openCount > 0) {
        threadEntry(table, entry, threadParentsOf(group));
        table.appendToThreadOrder(entry);
        emit group->messageAdded(group, table.handle(entry));
    }
}
