#pragma once

#include "store/summarytable.h"

#include <QList>
#include <QString>

#include <iterator>

class Group;
class Overview;

// A group's cache as callers have always reached it, over its summary table: by number, by
// Message-ID and in display order, each summary an Overview handle made on first use.
// Without a table (the group not open) each is empty.

class SummaryNumbers
{
public:
    explicit SummaryNumbers(const Group *group) : owner(group) {}
    Overview *value(int number) const;
    bool contains(int number) const;
    QList<int> keys() const;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

private:
    const Group *owner;
};

class SummaryIds
{
public:
    explicit SummaryIds(const Group *group) : owner(group) {}
    Overview *value(const QString &messageId, Overview *fallback = nullptr) const;
    bool contains(const QString &messageId) const;

private:
    const Group *owner;
};

struct GroupSummaries
{
    explicit GroupSummaries(const Group *group) : byNumber(group), byId(group) {}
    SummaryNumbers byNumber;
    SummaryIds byId;
};

// The display order as handles.
class SummaryOrder
{
public:
    explicit SummaryOrder(const Group *group) : owner(group) {}

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Overview *;
        using difference_type = qsizetype;
        using pointer = Overview **;
        using reference = Overview *;

        const_iterator(SummaryTable *table, qsizetype at) : table(table), at(at) {}
        Overview *operator*() const;
        const_iterator &operator++()
        {
            ++at;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return at == other.at; }
        bool operator!=(const const_iterator &other) const { return at != other.at; }

    private:
        SummaryTable *table;
        qsizetype at;
    };

    const_iterator begin() const;
    const_iterator end() const;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    Overview *at(qsizetype position) const;
    Overview *first() const { return at(0); }

private:
    const Group *owner;
};
