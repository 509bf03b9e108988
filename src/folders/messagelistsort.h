#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

class GroupViewerItem;
class QCollatorSortKey;

// A row with its sort keys read once into one contiguous array: a sort reaches every row
// many times, and keys spread over the heap with their rows cost a cache miss each.
struct KeyedRow
{
    // Promote-flagged value first, then per key its number and second; each already signed
    // so that smaller sorts first.
    std::array<qint64, 7> numbers{};
    std::array<const QCollatorSortKey *, 3> texts{};
    GroupViewerItem *row = nullptr;
};

// The children of one row, in their order before a sort.
struct KeyedLevel
{
    GroupViewerItem *parent = nullptr;
    std::vector<KeyedRow> rows;
    // Header rows and rows without a message compare through the rows' own comparison.
    bool byComparison = false;
};
