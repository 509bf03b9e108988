/*
 * Makes summaries from Overview lines, one at a time or, for a large group, in chunks shared
 * between the caller and helper threads. Helpers start in the constructor and claim chunk numbers
 * from one counter; take() claims the next chunk itself when no helper has it. A claimed chunk is
 * filled without the mutex, then marked made, and take() hands its lines on in order. Only then is
 * its place in the ring free for a later chunk, which keeps the helpers from running far ahead.
 */
#include "store/summaryparsing.h"

#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qsizetype linesPerChunk = 512;
// Below this many lines helpers cost more to start than they save.
constexpr qsizetype linesForHelpers = 20000;
constexpr int mostHelpers = 3;
// Chunks a helper may make ahead of the caller, for each thread at work.
constexpr qsizetype chunksAheadPerThread = 4;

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
        qsizetype index = -1;
        bool made = false;
        std::vector<ParsedSummary> lines;
        SummaryTextBuffer buffer;
    };

    QList<QByteArrayView> lines;
    QList<SummaryRecord> records;
    bool stripRe = false;
    qsizetype chunkCount = 0;
    // A ring of chunks: chunk k is made in place k modulo its size.
    std::vector<Chunk> ring;
    std::mutex mutex;
    std::condition_variable changed;
    // Moved on under the mutex by helpers and caller alike, so a chunk has one maker. It is never
    // below consumed.
    qsizetype nextClaim = 0;
    qsizetype consumed = 0;
    bool cancelled = false;
    std::vector<std::thread> helpers;
    // Helpers do not touch this, so it needs no lock.
    bool waiting = false;

    // Runs without the mutex: whoever claimed the chunk has its place in the ring to itself. With
    // 1300 lines chunk 2 covers 1024 to 1299, the last one being short.
    void make(qsizetype index)
    {
        Chunk &chunk = ring[size_t(index) % ring.size()];
        chunk.lines.clear();
        chunk.buffer.clear();
        const qsizetype first = index * linesPerChunk;
        const qsizetype last = qMin(lines.size(), first + linesPerChunk);
        chunk.lines.reserve(size_t(last - first));
        for (qsizetype i = first; i < last; ++i) {
            ParsedSummary parsed;
            parsed.record = records.at(i);
            // A line without a record still takes an entry, with empty texts, so that take() can
            // hand null in its turn.
            if (parsed.record.number != 0)
                parsed.texts = summaryTextsOfLine(lines.at(i), stripRe, chunk.buffer);
            chunk.lines.push_back(parsed);
        }
    }

    void help()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // With 16 places and 2 chunks consumed, chunk 17 may be claimed but 18 may not: its
            // place still belongs to chunk 2.
            changed.wait(lock, [this] {
                return cancelled || nextClaim >= chunkCount
                    || nextClaim < consumed + qsizetype(ring.size());
            });
            if (cancelled || nextClaim >= chunkCount)
                return;
            const qsizetype index = nextClaim++;
            lock.unlock();
            make(index);
            lock.lock();
            Chunk &chunk = ring[size_t(index) % ring.size()];
            // Set under the mutex, so a caller that sees made also sees the finished lines.
            chunk.index = index;
            chunk.made = true;
            changed.notify_all();
        }
    }
};

SummaryParser::SummaryParser(Group *, QList<QByteArrayView> lines, QList<SummaryRecord> records,
                             bool stripRe, int helpers)
    : work(std::make_unique<Work>())
{
    work->lines = std::move(lines);
    work->records = std::move(records);
    work->stripRe = stripRe;
    // Rounded up: 513 lines make 2 chunks, no lines make none.
    work->chunkCount = (work->lines.size() + linesPerChunk - 1) / linesPerChunk;
    work->ring.resize(size_t(chunksAheadPerThread * (helpers + 1)));
    // The helpers read the fields above without a lock, so these must be complete before the first
    // one starts.
    for (int i = 0; i < helpers && work->chunkCount > 0; ++i) {
        Work *shared = work.get();
        work->helpers.emplace_back([shared] { shared->help(); });
    }
}

SummaryParser::~SummaryParser()
{
    {
        // Set under the mutex so that no helper can miss the wake-up between its test and its
        // sleep. A helper in the middle of a chunk finishes it before it can be joined.
        const std::lock_guard lock(work->mutex);
        work->cancelled = true;
    }
    work->changed.notify_all();
    for (std::thread &helper : work->helpers)
        helper.join();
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
    // One thread is left for the caller: 8 give 3 helpers, 3 give 2, and 1 still gives 1.
    return qBound(1, QThread::idealThreadCount() - 1, mostHelpers);
}

bool SummaryParser::waitsForHelper() const
{
    return work->waiting;
}

bool SummaryParser::take(qsizetype limit, const std::function<void(const ParsedSummary *summary)> &each)
{
    Work &w = *work;
    w.waiting = false;
    qsizetype handed = 0;
    while (w.consumed < w.chunkCount && (limit < 0 || handed < limit)) {
        const qsizetype index = w.consumed;
        Work::Chunk &chunk = w.ring[size_t(index) % w.ring.size()];
        {
            std::unique_lock lock(w.mutex);
            if (!(chunk.made && chunk.index == index)) {
                if (w.nextClaim == index) {
                    // No helper has begun it: make it here.
                    ++w.nextClaim;
                    // The claim is counted before the lock goes, or a helper could take the same
                    // chunk.
                    lock.unlock();
                    w.make(index);
                    chunk.index = index;
                    chunk.made = true;
                } else if (limit < 0) {
                    w.changed.wait(lock, [&chunk, index] { return chunk.made && chunk.index == index; });
                } else {
                    // A helper is making it: the caller comes back rather than hold the
                    // processor the helper needs.
                    w.waiting = true;
                    return false;
                }
            }
        }
        for (const ParsedSummary &parsed : chunk.lines)
            each(parsed.record.number == 0 ? nullptr : &parsed);
        handed += qsizetype(chunk.lines.size());
        {
            // The place is emptied before consumed moves on, as that lets a helper claim the chunk
            // that uses it next.
            const std::lock_guard lock(w.mutex);
            chunk.made = false;
            chunk.index = -1;
            ++w.consumed;
        }
        w.changed.notify_all();
    }
    return w.consumed == w.chunkCount;
}
