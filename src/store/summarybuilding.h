#pragma once

#include "store/listdisplaymode.h"
#include "store/overview.h"
#include "store/summarytable.h"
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

SummaryRecord summaryRecordOf(int number, const IndexRecord &record);

// A new summary of the record's dates and size and the line's texts; the caller owns it.
Overview *summaryFromRecord(Group *group, int number, const IndexRecord &record,
                            const OverviewTexts &texts, const QString &references);
Overview *summaryFromRecord(Group *group, const SummaryRecord &record, const OverviewTexts &texts,
                            const QString &references);

// Whether a message list in the display mode shows the message
// of this record; with hideDeleted a deleted one is left out.
bool listShows(const IndexRecord &record, ListDisplayMode mode, bool hideDeleted);

// The stored thread parents of the group's index records.
ThreadParents threadParentsOf(Group *group);

// The list prefix (through the mailing-list hook) and reply prefixes taken off a subject as
// the rules say; withoutReplyPrefixes may run on any thread.
void applySubjectRules(QString &subject, Group *group, const SummaryRules &rules);
QString withoutReplyPrefixes(QString subject);

// Puts a summary into the table unless the rules hide it as a duplicate (the message is then
// marked read and not flagged) or its number is not above the table's; none then.
SummaryTable::Index cacheSummary(SummaryTable &table, Group *group, const SummaryRecord &record,
                                 const SummaryTextBytes &texts, const SummaryRules &rules);

// One summary into the table or, with a viewer, into that message list alone. With notify,
// and the group open, it is threaded and added to the thread order at once, and the lists
// are told.
void addSummaryTo(SummaryTable &table, Group *group, int number, OverviewTexts &texts,
                  bool notify, GroupViewer *viewer, const SummaryRules &rules);
