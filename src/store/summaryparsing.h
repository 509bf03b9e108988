#pragma once

#include "store/summarybuilding.h"

#include <QByteArrayView>
#include <QList>

#include <functional>
#include <memory>

class Group;
class OverviewTextPool;

// A new summary of one Overview line's bytes and the message's record, as a group's open
// makes it: texts decoded, the reply prefixes taken off with stripRe, the references without
// the message's own id. Pure, so helper threads can make it; the caller owns it.
Overview *summaryOfLine(Group *group, QByteArrayView line, const SummaryRecord &record,
                        bool stripRe, OverviewTextPool *pool = nullptr);

// Makes the summaries of a large group's Overview lines a chunk at a time, on the opening
// thread and on helper threads at once: at a million messages making them is most of the
// open, nearly all of it fresh memory, which several threads fault in side by side. The
// work handed to the helpers is pure (texts decoded, reply prefixes taken off, the summary
// made from the record read before); whatever touches the store or a hook stays with the
// caller, which takes the summaries in line order.
class SummaryParser
{
public:
    // The lines, and beside each what its summary takes of the message's index record
    // (number 0 when the message had no record to read). The lines must stay readable
    // until the parser is gone. helpers 0: the caller's thread makes every summary.
    SummaryParser(Group *group, QList<QByteArrayView> lines, QList<SummaryRecord> records,
                  bool stripRe, int helpers);
    ~SummaryParser();
    SummaryParser(const SummaryParser &) = delete;
    SummaryParser &operator=(const SummaryParser &) = delete;

    // Hands the next summaries in line order (null for a line without a record), at least
    // limit lines' worth when that many are left (all when negative), making any chunk not
    // yet made by a helper itself. The receiver owns each summary. True once every line
    // is handed.
    bool take(qsizetype limit, const std::function<void(Overview *summary)> &each);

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
