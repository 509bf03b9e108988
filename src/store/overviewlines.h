#pragma once

#include "store/groupindex.h"
#include "toolkit/platform/populatedallocator.h"

#include <QByteArrayView>

#include <memory>
#include <vector>

class Group;

// A group's Overview lines read apart from the index cache, as a slot reads them: the
// file's bytes and where each number's line lies. A lent view's (indexfileview.h), so that
// a search the summaries decide loads no slot either.
struct OverviewLines
{
    std::shared_ptr<const OverviewFileImage> bytes;
    std::vector<OverviewLinePlace, PopulatedAllocator<OverviewLinePlace>> places;
};

OverviewLines readGroupOverviewLines(const Group *group, qsizetype expectedLines);
// The number's line in them as indexOverviewLineBytes finds it; empty when there is none.
QByteArrayView overviewLineOf(const OverviewLines &lines, int number);
