/*
 * Answers what a row shows of its message from one of two sources: a summary of its own when there
 * is one, otherwise an entry in a summary table. With neither, texts and dates come back empty and
 * the message number is 0. Score and colour for a table entry are looked up by group and number,
 * and a junk percentage that had to be looked up is stored back in the table.
 */
#include "folders/rowsummary.h"

#include "store/overview.h"

namespace {

QDateTime rowDate(quint32 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

qint64 secondsOf(const QDateTime &date)
{
    return date.isValid() ? date.toSecsSinceEpoch() : 0;
}

} // namespace

// An index past the end leaves the object empty, so isValid is false; the bound is checked here
// and not again by the getters.
RowSummary::RowSummary(SummaryTable *summaries, SummaryTable::Index at)
{
    if (summaries && at < quint32(summaries->size())) {
        table = summaries;
        entry = at;
    }
}

RowSummary::RowSummary(Overview *summary) : own(summary)
{
}

Overview *RowSummary::overview() const
{
    return own ? own : (table ? table->handle(entry) : nullptr);
}

Group *RowSummary::group() const
{
    return own ? own->group : (table ? table->group() : nullptr);
}

int RowSummary::number() const
{
    return own ? own->number : (table ? table->number(entry) : 0);
}

QString RowSummary::subject() const
{
    return own ? own->subject : (table ? table->subject(entry) : QString());
}

QString RowSummary::from() const
{
    return own ? own->from : (table ? table->from(entry) : QString());
}

QString RowSummary::to() const
{
    return own ? own->to : (table ? table->to(entry) : QString());
}

QString RowSummary::newsgroups() const
{
    return own ? own->newsgroups : (table ? table->newsgroups(entry) : QString());
}

QString RowSummary::messageId() const
{
    return own ? own->messageId : (table ? table->messageId(entry) : QString());
}

qint64 RowSummary::receivedSeconds() const
{
    return own ? secondsOf(own->received) : (table ? qint64(table->receivedDate(entry)) : 0);
}

qint64 RowSummary::sentSeconds() const
{
    return own ? secondsOf(own->sent) : (table ? qint64(table->sentDate(entry)) : 0);
}

QDateTime RowSummary::received() const
{
    return own ? own->received : (table ? rowDate(table->receivedDate(entry)) : QDateTime());
}

QDateTime RowSummary::sent() const
{
    return own ? own->sent : (table ? rowDate(table->sentDate(entry)) : QDateTime());
}

int RowSummary::size() const
{
    return own ? own->size : (table ? table->fullLength(entry) : 0);
}

int RowSummary::score() const
{
    return own ? own->score() : summaryScore(group(), number());
}

int RowSummary::colour() const
{
    return own ? own->colour() : summaryColour(group(), number());
}

int RowSummary::junkProbability() const
{
    if (own)
        return own->junkProbability();
    if (!table)
        return 0;
    // -1 marks an entry not yet asked about; a stored 0 counts as an answer.
    if (table->junkPercent(entry) != -1)
        return table->junkPercent(entry);
    Group *g = group();
    const int n = number();
    // This 0 is not stored, so the entry can still be asked about once a lookup is there.
    if (!g || n == 0 || !hasOverviewJunkLookup())
        return 0;
    const int percent = summaryJunkPercent(g, n);
    table->setJunkPercent(entry, percent);
    return percent;
}
