#include "store/messagecompression.h"

#include <QThreadPool>

#include <zlib.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

class DeflateState
{
public:
    DeflateState()
    {
        // qCompress goes through compress2, which is deflateInit at the given level: window
        // 15 bits, memory level 8, default strategy. Anything else would change the bytes.
        ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    ~DeflateState()
    {
        if (ready)
            deflateEnd(&stream);
    }
    DeflateState(const DeflateState &) = delete;
    DeflateState &operator=(const DeflateState &) = delete;

    bool compress(const QByteArray &input, QByteArray &output)
    {
        if (!ready || deflateReset(&stream) != Z_OK)
            return false;
        const uLong bound = deflateBound(&stream, uLong(input.size()));
        if (bound > uLong(std::numeric_limits<int>::max() - 4))
            return false;
        output.resize(qsizetype(bound) + 4);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        stream.avail_in = uInt(input.size());
        stream.next_out = reinterpret_cast<Bytef *>(output.data() + 4);
        stream.avail_out = uInt(bound);
        const int result = deflate(&stream, Z_FINISH);
        if (result != Z_STREAM_END)
            return false;
        output.resize(qsizetype(stream.total_out) + 4);
        return true;
    }

private:
    z_stream stream{};
    bool ready = false;
};

thread_local CompressedAhead *compressedAheadHere = nullptr;

QThreadPool &compressionWorker()
{
    // One thread: the messages of a fetch are compressed in the order they arrived, and the
    // thread (with its deflate state) stays for the next one.
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

} // namespace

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
    auto promise = std::make_shared<std::promise<QByteArray>>();
    std::shared_future<QByteArray> result = promise->get_future().share();
    compressionWorker().start([promise, message] {
        try {
            promise->set_value(compressMessage(message));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return result;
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

    thread_local DeflateState state;
    QByteArray output;
    if (!state.compress(message, output))
        return qCompress(message);
    const quint32 length = quint32(message.size());
    output[0] = char(length >> 24);
    output[1] = char(length >> 16);
    output[2] = char(length >> 8);
    output[3] = char(length);
    return output;
}
