#pragma once

#include <QByteArray>

#include <future>

// The stored compressed form of a message body, qCompress's layout: the length as 4
// big-endian bytes, then a zlib stream (4 zero bytes for an empty body), which qUncompress
// and zlib's uncompress read. The stream comes from libdeflate, faster than zlib at about
// the same size (1.25 times on short notes, twice to 2.7 times on larger mail); its bytes
// differ from qCompress's and nothing compares them. One compressor is kept per thread:
// set up and freed per message, its tables would be fresh memory to fault in on every store.
QByteArray compressMessage(const QByteArray &message);

// qUncompress of stored, decoded by libdeflate (about twice zlib's speed): a stream it
// decodes whole to the length the prefix gives is the message zlib would give; anything
// else (a wrong prefix, damage) goes to qUncompress for its own answer.
QByteArray uncompressMessage(const QByteArray &stored);

// compressMessage of message, run on one of the store's worker threads (a few messages at
// once), so that a fetch can take in the next messages meanwhile. The result is the same
// bytes.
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
