// Run by hand (see bench/README): what each libdeflate level would store against zlib at
// qCompress's default level, on the messages of one or more directories (every regular file
// below each is one message). For each level: the bytes the store would write (the 4-byte
// length and the stream where compression pays, else the message itself; threshold 50), the
// ratio to zlib's, the processor time per message and the speed against zlib, how many
// messages the keep-uncompressed rule decided otherwise, and that every stream reads back
// through qUncompress and zlib's uncompress.
//
//   deflate_levels [--rounds N] DIRECTORY...
//
// Each compressor is timed over the whole directory in turn, round by round (zlib first,
// then the levels), so that a change in the machine's load touches them alike; the figure
// printed is the median round.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QList>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Each directory is read into memory once, so file access stays out of the timings. main then
// hands one Zlib and nine Deflate objects to measure, which asks of them only a compress()
// returning a 4-byte big-endian length and a zlib stream, the layout qUncompress reads. Results
// gather in one Outcome per compressor, and messages are matched between outcomes by index, so the
// message list must not change between rounds. The constant is a percentage, applied by
// keptCompressed.
constexpr int threshold = 50;

// Seconds and nanoseconds both become microseconds: 2 s and 500,000 ns give 2,000,500. Only
// differences between two calls are used.
double processorUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

QList<QByteArray> readMessages(const QString &directory)
{
    QList<QByteArray> messages;
    QStringList paths;
    QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // QDirIterator promises no order, so sorting makes message order repeatable from run to run.
    paths.sort();
    for (const QString &path : paths) {
        // The match is case-sensitive. A file that cannot be opened is left out too, without a
        // message, while an empty file still counts as a message.
        if (path.endsWith(QLatin1String(".mbox")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            messages << file.readAll();
    }
    return messages;
}

// Writes the high byte first: 1000 (0x3E8) becomes 00 00 03 E8. The array must already hold four
// bytes, and only the low 32 bits of the length are kept.
void prefixLength(QByteArray &out, qsizetype length)
{
    const quint32 n = quint32(length);
    out[0] = char(n >> 24);
    out[1] = char(n >> 16);
    out[2] = char(n >> 8);
    out[3] = char(n);
}

// zlib as qCompress drives it (compress2 at the default level), with one kept state.
struct Zlib
{
    // The zeroed fields matter: deflateInit reads zalloc, zfree and opaque, and null there selects
    // zlib's own allocator.
    z_stream stream{};
    Zlib() { deflateInit(&stream, Z_DEFAULT_COMPRESSION); }
    ~Zlib() { deflateEnd(&stream); }
    QByteArray compress(const QByteArray &in)
    {
        // An empty message gets a zero length and no stream at all, which qUncompress turns back
        // into an empty array.
        if (in.isEmpty())
            return QByteArray(4, '\0');
        // Keeps the allocated state and the level but sets total_out back to 0, so the size taken
        // below belongs to this message alone.
        deflateReset(&stream);
        // With room for the bound, a single deflate call with Z_FINISH completes the stream, so no
        // output loop is needed.
        const uLong bound = deflateBound(&stream, uLong(in.size()));
        QByteArray out(qsizetype(bound) + 4, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        stream.avail_in = uInt(in.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
        stream.avail_out = uInt(bound);
        deflate(&stream, Z_FINISH);
        out.resize(qsizetype(stream.total_out) + 4);
        prefixLength(out, in.size());
        return out;
    }
};

struct Deflate
{
    // Owned by this object and released in its destructor. main stores Deflate objects by pointer,
    // so a growing vector moves pointers and not owners.
    libdeflate_compressor *compressor;
    explicit Deflate(int level) : compressor(libdeflate_alloc_compressor(level)) {}
    ~Deflate() { libdeflate_free_compressor(compressor); }
    QByteArray compress(const QByteArray &in)
    {
        if (in.isEmpty())
            return QByteArray(4, '\0');
        const size_t bound = libdeflate_zlib_compress_bound(compressor, size_t(in.size()));
        QByteArray out(qsizetype(bound) + 4, Qt::Uninitialized);
        // The zlib variant adds the header and checksum that uncompress expects. It returns 0 when
        // the output does not fit, which the bound rules out.
        const size_t n = libdeflate_zlib_compress(compressor, in.constData(), size_t(in.size()),
                                                  out.data() + 4, bound);
        out.resize(qsizetype(n) + 4);
        prefixLength(out, in.size());
        return out;
    }
};

// The compressed size includes the 4-byte prefix. The limit is rounded down and must be undercut:
// for 101 bytes it is 50, so 49 is kept and 50 is not. An empty message has limit 0 and is never
// kept compressed.
bool keptCompressed(qsizetype compressed, qsizetype full)
{
    return compressed > 0 && compressed < full * threshold / 100;
}

// stored and kept are overwritten by each round, while roundsUs gains one entry per round and
// failures adds up over the checked rounds.
struct Outcome
{
    qint64 stored = 0;
    std::vector<bool> kept;
    std::vector<double> roundsUs;
    int failures = 0;
};

// The timed part covers compression, the keep decision and the bookkeeping. With check set, the
// outputs are also collected there, but reading them back starts only after the time has been
// recorded.
template<typename Compressor>
void measure(Compressor &compressor, const QList<QByteArray> &messages, Outcome &outcome,
             bool check)
{
    const double start = processorUs();
    qint64 stored = 0;
    std::vector<bool> kept;
    kept.reserve(size_t(messages.size()));
    QList<QByteArray> outputs;
    if (check)
        outputs.reserve(messages.size());
    for (const QByteArray &message : messages) {
        const QByteArray out = compressor.compress(message);
        const bool keep = keptCompressed(out.size(), message.size());
        kept.push_back(keep);
        stored += keep ? out.size() : message.size();
        if (check)
            outputs << out;
    }
    outcome.roundsUs.push_back(processorUs() - start);
    outcome.stored = stored;
    outcome.kept = kept;
    if (!check)
        return;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QByteArray &message = messages.at(i);
        const QByteArray &out = outputs.at(i);
        bool ok = qUncompress(out) == message;
        // An empty message has nothing after its prefix, and uncompress would report an error for
        // a stream of no bytes.
        if (ok && !message.isEmpty()) {
            // Goes in as the room available and comes back as the bytes written, so comparing it
            // afterwards catches a stream that ends short.
            uLongf length = uLongf(message.size());
            QByteArray back(message.size(), Qt::Uninitialized);
            ok = uncompress(reinterpret_cast<Bytef *>(back.data()), &length,
                            reinterpret_cast<const Bytef *>(out.constData() + 4),
                            uLong(out.size() - 4))
                     == Z_OK
                 && length == uLongf(message.size()) && back == message;
        }
        outcome.failures += ok ? 0 : 1;
    }
}

// Sorts its own copy, leaving the caller's rounds in order. Three values give the middle one, four
// the upper of the two middle ones. An empty vector would make at() throw, but main runs at least
// one round.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 3;
    QStringList directories;
    for (int i = 1; i < argc; ++i) {
        // A trailing --rounds without a value is taken as a directory name. Text that is not a
        // number gives 0, which is raised to 1.
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            directories << QString::fromLocal8Bit(argv[i]);
    }
    if (directories.isEmpty()) {
        std::fprintf(stderr, "usage: deflate_levels [--rounds N] DIRECTORY...\n");
        return 2;
    }
    const int levels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const QString &directory : directories) {
        const QList<QByteArray> messages = readMessages(directory);
        qint64 bytes = 0;
        for (const QByteArray &m : messages)
            bytes += m.size();
        // Leaves before the divisions by the number of messages below.
        if (messages.isEmpty()) {
            std::printf("%s: no messages\n", qPrintable(directory));
            continue;
        }
        std::printf("%s: %lld messages, %.1f MB, %.0f bytes on average; median of %d rounds,"
                    " processor time\n",
                    qPrintable(directory), static_cast<long long>(messages.size()), bytes / 1e6,
                    double(bytes) / messages.size(), rounds);
        Zlib zlib;
        Outcome reference;
        std::vector<Outcome> outcomes(std::size(levels));
        std::vector<Deflate *> compressors;
        for (const int level : levels)
            compressors.push_back(new Deflate(level));
        for (int round = 0; round < rounds; ++round) {
            measure(zlib, messages, reference, false);
            // Streams are read back in the first round only, so each message can add at most one
            // failure per level.
            for (size_t l = 0; l < std::size(levels); ++l)
                measure(*compressors[l], messages, outcomes[l], round == 0);
        }
        const double zlibUs = median(reference.roundsUs) / messages.size();
        // The time per message is turned back into seconds for the whole directory: 1000 messages
        // of 24 MB in all at 500 us each take 0.5 s, or 48 MB/s.
        std::printf("  zlib 6       : %10lld bytes stored, %8.1f us/msg, %6.1f MB/s\n",
                    static_cast<long long>(reference.stored), zlibUs, bytes / 1e6 / (zlibUs * messages.size() / 1e6));
        for (size_t l = 0; l < std::size(levels); ++l) {
            const Outcome &o = outcomes[l];
            const double us = median(o.roundsUs) / messages.size();
            int decisions = 0;
            // Both vectors follow the order of messages, so equal indexes mean the same message.
            for (size_t i = 0; i < o.kept.size(); ++i)
                decisions += o.kept[i] != reference.kept[i] ? 1 : 0;
            std::printf("  libdeflate %d : %10lld bytes stored (%.4fx zlib), %8.1f us/msg, %6.1f MB/s,"
                        " %.2fx zlib's speed; %d decisions differ, %d read-back failures\n",
                        levels[l], static_cast<long long>(o.stored), double(o.stored) / reference.stored,
                        us, bytes / 1e6 / (us * messages.size() / 1e6), zlibUs / us, decisions,
                        o.failures);
        }
        for (Deflate *c : compressors)
            delete c;
    }
    return 0;
}
