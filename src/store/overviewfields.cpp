/*
 * Fetches Overview lines as views into the index's bytes and decodes only the fields a bit mask
 * names. A caller takes one line with its record, or a run of lines without records, and passes a
 * line on to setOverviewFields.
 */
#include "store/overviewfields.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/overview.h"
#include "store/overviewfile.h"

bool readOverviewLine(Group *group, int number, QByteArrayView *line, IndexRecord *record)
{
    const IndexRecord *found = indexRecord(group, number, true);
    // Without a record both outputs stay untouched; with one, record is set even when the line
    // proves empty and the result is false.
    if (!found)
        return false;
    *record = *found;
    // As Group::overview: lines appended through the open handle are read afresh.
    const bool appending = group->overviewFile && group->overviewFile->isOpenForAppending();
    // The flag is taken before this close, after which isOpenForAppending() would say false.
    if (appending)
        group->closeOverviewFile();
    *line = indexOverviewLineBytes(group, number, appending);
    return !line->isEmpty();
}

void visitOverviewLines(Group *group, QList<int>::const_iterator from, QList<int>::const_iterator to,
                        const std::function<bool(int number, QByteArrayView line)> &visit)
{
    const bool appending = group->overviewFile && group->overviewFile->isOpenForAppending();
    if (appending)
        group->closeOverviewFile();
    indexVisitOverviewLines(group, from, to, appending, visit);
}

void setOverviewFields(QByteArrayView line, const IndexRecord &record, quint32 fields,
                       Overview *summary)
{
    // A mask of 0x81 (Subject and Size) decodes field 2 and takes the length from the record,
    // leaving the other texts undecoded.
    if (fields & OverviewField::Subject)
        summary->subject = overviewLineField(line, 2);
    if (fields & OverviewField::From)
        summary->from = overviewLineField(line, 3);
    if (fields & OverviewField::MessageId)
        summary->messageId = overviewLineField(line, 4);
    if (fields & OverviewField::References)
        summary->references = overviewLineField(line, 5);
    if (fields & OverviewField::To)
        summary->to = overviewLineField(line, 7);
    if (fields & OverviewField::Newsgroups)
        summary->newsgroups = overviewLineField(line, 9);
    // Sent and Size come from the record, so the line may be empty for them.
    if (fields & OverviewField::Sent)
        summary->sent = QDateTime::fromSecsSinceEpoch(record.sentDate, Qt::UTC);
    if (fields & OverviewField::Size)
        summary->size = record.fullLength;
}
