#pragma once

#include "store/summarybuilding.h"
#include "store/summarytexts.h"

#include <QByteArrayView>
#include <QList>

#include <functional>
#include <memory>

class Group;
class OverviewTextPool;

// A new standalone-ready summary of one Overview line's bytes and the message's record, as a
// group's open makes it: texts decoded, the reply prefixes taken off with stripRe, the
// references without the message's own id. Pure, so helper threads can make it; the caller
// owns it.
Overview *summaryOfLine(Group *group, QByteArrayView line, const SummaryRecord &record,
                        bool stripRe, OverviewTextPool *pool = nullptr);

// One line made ready for the summary table: the record's part and the texts' bytes.
struct ParsedSummary
{
    SummaryRecord record;
    SummaryTextBytes texts;
};

// Makes the table entries of a large group's Overview lines a chunk at a time, on the
// opening thread and on helper threads at once. The work handed to the helpers is pure
// (fields found, escapes undone, texts cut, reply prefixes taken off); whatever touches the
// store, a hook or the table stays with the caller, which takes the lines in order. The
// helpers run a few chunks ahead of the caller at most and wait on a condition variable
// for it, so the lines made but not yet taken stay few.
class SummaryParser
{
public:
    // The lines, and beside each what its summary takes of the message's index record
    // (number 0 when the message had no record to read). The lines must stay readable
    // until the parser is gone. helpers 0: the caller's thread makes every entry.
    SummaryParser(Group *group, QList<QByteArrayView> lines, QList<SummaryRecord> records,
                  bool stripRe, int helpers);
    ~SummaryParser();
    SummaryParser(const SummaryParser &) = delete;
    SummaryParser &operator=(const SummaryParser &) = delete;

    // Hands the next lines in order (null for a line without a record), at least limit
    // lines' worth when that many are left (all when negative), making any chunk no helper
    // has begun itself. A line's views last until the call returns. True once every line
    // is handed.
    bool take(qsizetype limit, const std::function<void(const ParsedSummary *summary)> &each);

    // The last take stopped short: the next chunk is a helper's, still being made.
    bool waitsForHelper() const;

    // How many helpers an open of this many lines uses; a test may fix it (negative: the
    // default rule again).
    static int helpersFor(qsizetype lines);
    static void setHelpersForTesting(int helpers);

private:
    struct Work;
    std::unique_ptr<Work> work;
};
