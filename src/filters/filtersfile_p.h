#pragma once

#include "filters/filter.h"

#include <QList>
#include <QString>

// One block of the Filters file as read, before it becomes a Filter.
struct FilterFileEntry
{
    int id = 0;
    QString name;
    int expiry = 0;
    int interval = 0;
    int age = 0;
    qint64 lastUsed = 0;
    qint64 created = 0;
    int ordering = 0;
    quint32 flags = 0;
    QString schedule;
    QList<int> openGroups;
    FilterClauseList criteria;
    FilterActions actions;
};

struct FiltersFileContents
{
    int nextId = 0;
    QList<FilterFileEntry> entries;
    bool endSeen = false;
};

// The parsers of one "criteria " and one "action " line, given the text after the keyword.
void parseCriteriaLine(FilterClauseList &criteria, const QString &text);
void parseActionLine(FilterActions &actions, const QString &text);

FiltersFileContents parseFiltersText(const QString &text);
QString filterBlockText(const FilterFileEntry &entry);
FilterFileEntry filterFileEntry(const Filter &filter);
// The whole file for the given counter and filters, "end" line included.
QString filtersFileText(int nextId, const FilterList &filters);

// The Filters file in the configuration directory: written through its "~" file when
// the filter store is dirty; read at start-up, with the backup copy as fall-back.
bool writeFilters();
bool readFilters(bool backup);
