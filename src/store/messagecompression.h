#pragma once

#include <QByteArray>

#include <future>

// The stored compressed form of a message body, byte for byte what qCompress gives at its
// default level: the length as 4 big-endian bytes, then the zlib stream (4 zero bytes for an
// empty body). One deflate state is kept per thread and reset between messages: qCompress
// sets up and frees zlib's ~256 KB of state on every call, and glibc hands that memory back
// to the system each time, which made every store cost milliseconds.
QByteArray compressMessage(const QByteArray &message);

// compressMessage of message, run on the store's one worker thread, so that a fetch can
// take in the next message meanwhile. The result is the same bytes.
std::shared_future<QByteArray> compressMessageAhead(const QByteArray &message);

// While one lives, compressMessage on this thread of bytes equal to source hands back
// compressed (compressMessage of source, made ahead) instead of deflating again. Bytes that
// differ (a filter added a header) are compressed as usual.
class CompressedAhead
{
public:
    CompressedAhead(const QByteArray &source, const QByteArray &compressed);
    ~CompressedAhead();
    CompressedAhead(const CompressedAhead &) = delete;
    CompressedAhead &operator=(const CompressedAhead &) = delete;

private:
    friend QByteArray compressMessage(const QByteArray &message);
    const QByteArray source;
    const QByteArray compressed;
    CompressedAhead *outer;
};
