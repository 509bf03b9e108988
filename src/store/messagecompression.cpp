#include "store/messagecompression.h"

#include <zlib.h>

#include <limits>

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

} // namespace

QByteArray compressMessage(const QByteArray &message)
{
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
