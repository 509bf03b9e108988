#include "store/summaryparsing.h"

#include "store/summarydisposal.h"

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr qsizetype linesPerChunk = 512;
// Below this many lines helpers cost more to start than they save.
constexpr qsizetype linesForHelpers = 20000;
constexpr int mostHelpers = 3;

enum ChunkState { Free, Claimed, Made };

int forcedHelpers = -1;

} // namespace

Overview *summaryOfLine(Group *group, QByteArrayView line, const SummaryRecord &record,
                        bool stripRe, OverviewTextPool *pool)
{
    OverviewTexts texts;
    parseOverviewBytes(line, &texts, true, pool);
    if (stripRe)
        texts.subject = withoutReplyPrefixes(texts.subject);
    return summaryFromRecord(group, record, texts,
                             referencesWithoutOwnId(texts.references, texts.messageId));
}

struct SummaryParser::Work
{
    struct Chunk
    {
        std::atomic<int> state{Free};
        OverviewList summaries;
    };

    Group *group = nullptr;
    QList<QByteArrayView> lines;
    QList<SummaryRecord> records;
    bool stripRe = false;
    std::vector<Chunk> chunks;
    std::atomic<qsizetype> nextChunk{0};
    std::atomic<bool> cancelled{false};
    std::vector<std::thread> helpers;
    qsizetype consumed = 0;
    bool waiting = false;
    // The caller's shared texts; each helper keeps its own.
    OverviewTextPool callerPool;

    void make(qsizetype index, OverviewTextPool &pool)
    {
        Chunk &chunk = chunks[size_t(index)];
        const qsizetype first = index * linesPerChunk;
        const qsizetype last = qMin(lines.size(), first + linesPerChunk);
        chunk.summaries.reserve(last - first);
        for (qsizetype i = first; i < last; ++i) {
            const SummaryRecord &record = records.at(i);
            chunk.summaries.append(record.number == 0
                                       ? nullptr
                                       : summaryOfLine(group, lines.at(i), record, stripRe, &pool));
        }
        chunk.state.store(Made, std::memory_order_release);
    }

    bool claim(qsizetype index)
    {
        int expected = Free;
        return chunks[size_t(index)].state.compare_exchange_strong(expected, Claimed,
                                                                   std::memory_order_acq_rel);
    }

    // Makes free chunks from the shared counter on; false when none was left.
    bool makeAhead(OverviewTextPool &pool, bool once)
    {
        bool madeAny = false;
        while (!cancelled.load(std::memory_order_relaxed)) {
            const qsizetype index = nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (index >= qsizetype(chunks.size()))
                break;
            if (!claim(index))
                continue;
            make(index, pool);
            madeAny = true;
            if (once)
                break;
        }
        return madeAny;
    }
};

SummaryParser::SummaryParser(Group *group, QList<QByteArrayView> lines,
                             QList<SummaryRecord> records, bool stripRe, int helpers)
    : work(std::make_unique<Work>())
{
    work->group = group;
    work->lines = std::move(lines);
    work->records = std::move(records);
    work->stripRe = stripRe;
    work->chunks = std::vector<Work::Chunk>(
        size_t((work->lines.size() + linesPerChunk - 1) / linesPerChunk));
    for (int i = 0; i < helpers && !work->chunks.empty(); ++i) {
        Work *shared = work.get();
        work->helpers.emplace_back([shared] {
            OverviewTextPool pool;
            shared->makeAhead(pool, false);
        });
    }
}

SummaryParser::~SummaryParser()
{
    work->cancelled = true;
    for (std::thread &helper : work->helpers)
        helper.join();
    OverviewList left;
    for (size_t i = size_t(work->consumed); i < work->chunks.size(); ++i)
        left.append(work->chunks[i].summaries);
    left.removeAll(nullptr);
    disposeSummaries(std::move(left));
}

void SummaryParser::setHelpersForTesting(int helpers)
{
    forcedHelpers = helpers;
}

int SummaryParser::helpersFor(qsizetype lines)
{
    if (forcedHelpers >= 0)
        return forcedHelpers;
    if (lines < linesForHelpers)
        return 0;
    return qBound(1, QThread::idealThreadCount() - 1, mostHelpers);
}

bool SummaryParser::waitsForHelper() const
{
    return work->waiting;
}

bool SummaryParser::take(qsizetype limit, const std::function<void(Overview *summary)> &each)
{
    work->waiting = false;
    qsizetype handed = 0;
    const qsizetype count = qsizetype(work->chunks.size());
    while (work->consumed < count && (limit < 0 || handed < limit)) {
        Work::Chunk &chunk = work->chunks[size_t(work->consumed)];
        if (work->claim(work->consumed))
            work->make(work->consumed, work->callerPool);
        if (chunk.state.load(std::memory_order_acquire) != Made) {
            // A helper is making it: make one further on meanwhile. With none left, the
            // caller comes back later rather than spin on the processor the helper needs.
            if (!work->makeAhead(work->callerPool, true)) {
                work->waiting = true;
                return false;
            }
            continue;
        }
        const OverviewList summaries = std::exchange(chunk.summaries, {});
        ++work->consumed;
        handed += summaries.size();
        for (Overview *summary : summaries)
            each(summary);
    }
    return work->consumed == count;
}
