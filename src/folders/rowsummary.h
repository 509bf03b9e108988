#pragma once

#include "store/summarytable.h"

#include <QDateTime>
#include <QString>

class Group;
class Overview;

// What a message row shows of its message: an entry of the shown group's summary table, or a
// summary the list holds of its own (search results, new mail, history, a first screen).
// Empty for a header row, or for an entry its table no longer holds.
class RowSummary
{
public:
    RowSummary() = default;
    RowSummary(SummaryTable *table, SummaryTable::Index entry);
    explicit RowSummary(Overview *own);

    bool isValid() const { return own || table; }
    // The handle of a table entry, or the list's own summary.
    Overview *overview() const;
    SummaryTable *summaryTable() const { return table; }
    SummaryTable::Index tableEntry() const { return entry; }

    Group *group() const;
    int number() const;
    QString subject() const;
    QString from() const;
    QString to() const;
    QString newsgroups() const;
    QString messageId() const;
    // Seconds since 1970, 0 for an invalid date.
    qint64 receivedSeconds() const;
    qint64 sentSeconds() const;
    QDateTime received() const;
    QDateTime sent() const;
    int size() const;
    int score() const;
    int colour() const;
    // Asked of the junk filter the first time, then kept.
    int junkProbability() const;

private:
    SummaryTable *table = nullptr;
    SummaryTable::Index entry = SummaryTable::none;
    Overview *own = nullptr;
};
