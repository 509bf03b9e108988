/*
 * Answers look-ups by number, Message-ID and display position from the group's summary table,
 * which each call fetches anew, so a view keeps nothing but its group pointer. Look-ups yield an
 * entry index, and only handle() turns that into an Overview; counts and membership tests make no
 * handle.
 */
#include "store/summaryviews.h"

#include "store/group.h"

namespace {

SummaryTable *tableOf(const Group *group)
{
    return group->summaries.get();
}

} // namespace

Overview *SummaryNumbers::value(int number) const
{
    SummaryTable *table = tableOf(owner);
    const SummaryTable::Index entry = table ? table->find(number) : SummaryTable::none;
    return entry == SummaryTable::none ? nullptr : table->handle(entry);
}

bool SummaryNumbers::contains(int number) const
{
    const SummaryTable *table = tableOf(owner);
    return table && table->holds(number);
}

QList<int> SummaryNumbers::keys() const
{
    const SummaryTable *table = tableOf(owner);
    return table ? table->numberList() : QList<int>();
}

qsizetype SummaryNumbers::size() const
{
    const SummaryTable *table = tableOf(owner);
    return table ? table->size() : 0;
}

Overview *SummaryIds::value(const QString &messageId, Overview *fallback) const
{
    SummaryTable *table = tableOf(owner);
    // A missing table and an unknown id both end as none, so the caller's fallback covers either
    // case.
    const SummaryTable::Index entry =
        table ? table->findId(messageId.toUtf8()) : SummaryTable::none;
    return entry == SummaryTable::none ? fallback : table->handle(entry);
}

bool SummaryIds::contains(const QString &messageId) const
{
    const SummaryTable *table = tableOf(owner);
    return table && table->findId(messageId.toUtf8()) != SummaryTable::none;
}

Overview *SummaryOrder::const_iterator::operator*() const
{
    // No null check here: without a table begin() and end() both stand at 0, so a loop never gets
    // this far.
    return table->handle(table->threadOrder()[size_t(at)]);
}

SummaryOrder::const_iterator SummaryOrder::begin() const
{
    return const_iterator(tableOf(owner), 0);
}

SummaryOrder::const_iterator SummaryOrder::end() const
{
    return const_iterator(tableOf(owner), size());
}

qsizetype SummaryOrder::size() const
{
    // The order holds every entry once: its size needs no order made.
    const SummaryTable *table = tableOf(owner);
    return table ? table->size() : 0;
}

Overview *SummaryOrder::at(qsizetype position) const
{
    SummaryTable *table = tableOf(owner);
    // Checked before threadOrder(), so a position out of range, such as first() on an empty table,
    // doesn't cause the order to be built.
    if (!table || position < 0 || position >= table->size())
        return nullptr;
    return table->handle(table->threadOrder()[size_t(position)]);
}
