#pragma once

#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include <functional>

class Group;
class Overview;
struct IndexRecord;

// The parts of a summary a test may read.
namespace OverviewField {
enum : quint32 {
    Subject = 0x01,
    From = 0x02,
    MessageId = 0x04,
    References = 0x08,
    To = 0x10,
    Newsgroups = 0x20,
    Sent = 0x40,
    Size = 0x80,
};
}

// A search tests every message of a group on its summary, and builds the whole summary of
// a match only: these read what Group::overview(number, false) reads, and decode only the
// texts asked for.

// The message's Overview line and index record as Group::overview reads them; false when
// it would give no summary. The line's bytes last until the next call that reads or
// changes the group's index.
bool readOverviewLine(Group *group, int number, QByteArrayView *line, IndexRecord *record);
// The lines readOverviewLine reads for a run of numbers, in turn, without their records:
// empty where the file holds no line. visit returns false to stop; it must not call the
// index.
void visitOverviewLines(Group *group, QList<int>::const_iterator from, QList<int>::const_iterator to,
                        const std::function<bool(int number, QByteArrayView line)> &visit);
// Sets the fields asked for (OverviewField bits) of summary from such a line and record as
// Group::overview(number, false) gives them; the others are left as they are.
void setOverviewFields(QByteArrayView line, const IndexRecord &record, quint32 fields,
                       Overview *summary);
