#include "store/messagecompression.h"

#include <QThread>
#include <QtEndian>

#include <libdeflate.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// libdeflate's level 6: on both the small notes and the larger, attachment-laden mail
// measured (bench/deflate_levels) it stores within 0.2 % of zlib's bytes at its default
// level, at 1.25 to 2.7 times its speed; levels 1 to 5 are faster but store up to 13 %
// more of a small message, and 7 to 9 save a few hundredths of a percent at more cost.
constexpr int compressionLevel = 6;

// One compressor per thread, kept between messages: it holds about 650 KB of
// match-finder tables, which a fresh allocation per message would fault in again each time.
class Compressor
{
public:
    Compressor() : compressor(libdeflate_alloc_compressor(compressionLevel)) {}
    ~Compressor()
    {
        if (compressor)
            libdeflate_free_compressor(compressor);
    }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    // The zlib (RFC 1950) stream of input behind 4 bytes left free for the length.
    bool compress(const QByteArray &input, QByteArray &output)
    {
        if (!compressor)
            return false;
        const size_t bound = libdeflate_zlib_compress_bound(compressor, size_t(input.size()));
        if (bound > size_t(std::numeric_limits<int>::max() - 4))
            return false;
        output.resize(qsizetype(bound) + 4);
        const size_t written = libdeflate_zlib_compress(compressor, input.constData(),
                                                        size_t(input.size()), output.data() + 4,
                                                        bound);
        if (written == 0)
            return false;
        output.resize(qsizetype(written) + 4);
        return true;
    }

private:
    libdeflate_compressor *compressor;
};

class Decompressor
{
public:
    Decompressor() : decompressor(libdeflate_alloc_decompressor()) {}
    ~Decompressor()
    {
        if (decompressor)
            libdeflate_free_decompressor(decompressor);
    }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;

    libdeflate_decompressor *decompressor;
};

thread_local CompressedAhead *compressedAheadHere = nullptr;

// The workers a fetch hands its messages to for deflating, fed through one queue. A worker
// that is awake takes the next message as soon as it is done with one, and another is woken
// (or, up to four, started) only when the queue holds more messages than there are workers
// awake: a loopback fetch of small mail then wakes one thread now and then instead of one
// per message, which was most of what handing a message over cost the fetching thread.
// Each caller holds a future per message and stores them in the order they arrived. The
// workers, with their compressors, stay for the next fetch; more than four would only hold
// more messages in memory.
class CompressionWorkers
{
public:
    std::shared_future<QByteArray> submit(const QByteArray &message)
    {
        Job job{message, {}};
        std::shared_future<QByteArray> result = job.done.get_future().share();
        bool wake = false;
        {
            const std::lock_guard<std::mutex> hold(lock);
            jobs.push_back(std::move(job));
            if (size_t(awake) < jobs.size()) {
                if (sleeping > 0) {
                    --sleeping;
                    ++awake;
                    ++wakeups;
                    wake = true;
                } else if (started < maxWorkers) {
                    ++started;
                    ++awake;
                    std::thread([this] { run(); }).detach();
                }
            }
        }
        if (wake)
            ready.notify_one();
        return result;
    }

private:
    struct Job
    {
        QByteArray message;
        std::promise<QByteArray> done;
    };

    void run()
    {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            if (jobs.empty()) {
                // The one who wakes a worker counts it awake again: the queue's test then
                // sees it at once, not only once the worker has the lock.
                --awake;
                ++sleeping;
                ready.wait(hold, [this] { return wakeups > 0; });
                --wakeups;
                continue;
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            hold.unlock();
            try {
                job.done.set_value(compressMessage(job.message));
            } catch (...) {
                job.done.set_exception(std::current_exception());
            }
            job.message = QByteArray();
            hold.lock();
        }
    }

    const int maxWorkers = qBound(1, QThread::idealThreadCount(), 4);
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Job> jobs;
    int started = 0;
    int awake = 0;
    int sleeping = 0;
    int wakeups = 0;
};

CompressionWorkers &compressionWorkers()
{
    // Never freed: its threads wait on it until the process ends.
    static CompressionWorkers *workers = new CompressionWorkers;
    return *workers;
}

} // namespace

QByteArray uncompressMessage(const QByteArray &stored)
{
    if (stored.size() > 4) {
        const quint32 expected = qFromBigEndian<quint32>(stored.constData());
        thread_local Decompressor here;
        if (expected > 0 && expected < quint32(std::numeric_limits<int>::max()) && here.decompressor) {
            QByteArray message(qsizetype(expected), Qt::Uninitialized);
            // Without a place for the actual size, libdeflate succeeds only when the stream
            // fills the buffer exactly.
            if (libdeflate_zlib_decompress(here.decompressor, stored.constData() + 4, size_t(stored.size() - 4),
                                           message.data(), size_t(expected), nullptr)
                == LIBDEFLATE_SUCCESS)
                return message;
        }
    }
    return qUncompress(stored);
}

CompressedAhead::CompressedAhead(const QByteArray &sourceBytes, const QByteArray &compressedBytes)
    : source(sourceBytes)
    , compressed(compressedBytes)
    , outer(compressedAheadHere)
{
    compressedAheadHere = this;
}

CompressedAhead::~CompressedAhead()
{
    compressedAheadHere = outer;
}

std::shared_future<QByteArray> compressMessageAhead(const QByteArray &message)
{
    return compressionWorkers().submit(message);
}

QByteArray compressMessage(const QByteArray &message)
{
    for (const CompressedAhead *ahead = compressedAheadHere; ahead; ahead = ahead->outer) {
        if (!ahead->compressed.isEmpty() && ahead->source.size() == message.size()
            && (ahead->source.constData() == message.constData()
                || std::memcmp(ahead->source.constData(), message.constData(),
                               size_t(message.size()))
                       == 0))
            return ahead->compressed;
    }
    if (message.isEmpty())
        return QByteArray(4, '\0');
    // Bodies above the int range never reach a bin; leave them to Qt's own handling.
    if (message.size() > std::numeric_limits<int>::max() - 4)
        return qCompress(message);

    thread_local Compressor compressor;
    QByteArray output;
    // Without a compressor (out of memory) zlib's form is just as readable.
    if (!compressor.compress(message, output))
        return qCompress(message);
    const quint32 length = quint32(message.size());
    output[0] = char(length >> 24);
    output[1] = char(length >> 16);
    output[2] = char(length >> 8);
    output[3] = char(length);
    return output;
}
