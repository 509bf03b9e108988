#pragma once

#include "store/overview.h"
#include "store/threading.h"

class Group;
class GroupViewer;
struct IndexRecord;

// The settings that shape a summary as it is cached, read once per group open rather than
// once per line.
struct SummaryRules
{
    bool stripListPrefix = false;
    bool stripRe = false;
    bool hideDuplicates = false;
};

SummaryRules summaryRulesFor(Group *group);

// What a summary takes of a message's index record.
struct SummaryRecord
{
    int number = 0;
    quint32 sentDate = 0;
    quint32 storedTime = 0;
    quint32 receivedDate = 0;
    qint32 fullLength = 0;
};
SummaryRecord summaryRecordOf(int number, const IndexRecord &record);

// A new summary of the record's dates and size and the line's texts; the caller owns it.
Overview *summaryFromRecord(Group *group, int number, const IndexRecord &record,
                            const OverviewTexts &texts, const QString &references);
Overview *summaryFromRecord(Group *group, const SummaryRecord &record, const OverviewTexts &texts,
                            const QString &references);

// Whether a message list in the display mode (1: unread or flagged only) shows the message
// of this record; with hideDeleted a deleted one is left out.
bool listShows(const IndexRecord &record, int mode, bool hideDeleted);

// The stored thread parents of the group's index records.
ThreadParents threadParentsOf(Group *group);

// The list prefix (through the mailing-list hook) and reply prefixes taken off a subject as
// the rules say; withoutReplyPrefixes may run on any thread.
void applySubjectRules(QString &subject, Group *group, const SummaryRules &rules);
QString withoutReplyPrefixes(QString subject);

// Puts a summary into the cache unless the rules hide it as a duplicate (the message is
// then marked read and not flagged) or the number has a summary already; false when the
// caller keeps the summary.
bool cacheSummary(OverviewCache &cache, Group *group, Overview *summary, const SummaryRules &rules);

// One summary into the cache or, with a viewer, into that message list alone. With notify,
// and the group open, it is threaded and added to the thread order at once, and the lists
// are told.
void addSummaryTo(OverviewCache &cache, Group *group, int number, OverviewTexts &texts,
                  bool notify, GroupViewer *viewer, const SummaryRules &rules);
