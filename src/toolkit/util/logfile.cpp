#include "toolkit/util/logfile.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A fixed run: the number of asterisks must not tell the length of the secret.
const QLatin1String secretMask("********");

// Lines waiting this long, or this many bytes of them, go to the file.
constexpr int pendingMilliseconds = 1000;
constexpr qsizetype pendingBytes = 64 * 1024;

// The time stamp of every line, made once a second: reading the local zone's rules for
// each of a transfer's thousands of lines cost more than writing them.
const QByteArray &timeStamp()
{
    static qint64 second = -1;
    static QByteArray stamp;
    const qint64 now = currentTimeSecondsCoarse();
    if (now != second) {
        second = now;
        // The C locale gives English month names, so the logs read the same in every locale.
        stamp = QLocale::c()
                    .toString(currentDateTime(), QStringLiteral("MMM dd hh:mm:ss "))
                    .toUtf8();
    }
    return stamp;
}

// The logs with lines waiting, written out by one timer.
class PendingLogs
{
public:
    // False when no timer can run (no application object): the log is then written at once.
    bool add(LogFile *log)
    {
        if (!timer && QCoreApplication::instance()) {
            timer = new QTimer(QCoreApplication::instance());
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, [this] { flushAll(); });
        }
        if (!timer)
            return false;
        logs.insert(log);
        if (!timer->isActive())
            timer->start(pendingMilliseconds);
        return true;
    }
    void remove(LogFile *log) { logs.remove(log); }
    void flushAll()
    {
        const QSet<LogFile *> waiting = std::exchange(logs, {});
        for (LogFile *log : waiting)
            log->flush();
    }

private:
    QSet<LogFile *> logs;
    QPointer<QTimer> timer;
};

// Never destroyed: logs that outlive the others at exit still find it.
PendingLogs &pendingLogs()
{
    static auto *logs = new PendingLogs;
    return *logs;
}

// Whether none of the 8 bytes is a CR, an LF or above 0x7F.
bool plainWord(quint64 word)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](quint64 w) { return ((w - ones) & ~w & highs) != 0; };
    return (word & highs) == 0 && !hasZeroByte(word ^ (ones * '\r'))
           && !hasZeroByte(word ^ (ones * '\n'));
}

// Latin-1 bytes as UTF-8 at to, each CR and LF a blank; the end of what was written comes
// back. At most twice the bytes are written.
char *latin1AsUtf8(char *to, QByteArrayView bytes)
{
    const char *from = bytes.data();
    const char *const end = from + bytes.size();
    // Protocol lines are mostly plain ASCII: sixteen or eight bytes at a time while they are.
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - from >= 16; from += 16, to += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i special =
            _mm_or_si128(block, _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (_mm_movemask_epi8(special) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), block);
    }
    // The rest of a plain line, in one test of its last sixteen bytes (overlapping those
    // done), instead of byte by byte.
    if (from < end && end - from < 16 && end - bytes.data() >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
        const __m128i special =
            _mm_or_si128(block, _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (_mm_movemask_epi8(special) == 0) {
            std::memcpy(to, from, size_t(end - from));
            return to + (end - from);
        }
    }
#endif
    for (quint64 word = 0; end - from >= 8; from += 8, to += 8) {
        std::memcpy(&word, from, 8);
        if (!plainWord(word))
            break;
        std::memcpy(to, from, 8);
    }
    for (; from < end; ++from) {
        const char c = *from;
        const uchar u = uchar(c);
        if (u == '\r' || u == '\n') {
            *to++ = ' ';
        } else if (u < 0x80) {
            *to++ = c;
        } else {
            *to++ = char(0xC0 | (u >> 6));
            *to++ = char(0x80 | (u & 0x3F));
        }
    }
    return to;
}

} // namespace

void flushAllLogs()
{
    pendingLogs().flushAll();
}

LogFile::LogFile(const QString &path, quint32 maxBytes)
    : file(path)
    , logPath(path)
    , limit(maxBytes)
{
}

LogFile::~LogFile()
{
    close();
    pendingLogs().remove(this);
}

bool LogFile::open()
{
    if (file.isOpen())
        return true;
    // A log holds protocol lines and whole messages: a new generation is the owner's alone,
    // whatever mode the one it replaces had.
    const bool created = !file.exists();
    // Unbuffered: the lines are gathered here and go out in one write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    if (created)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    size = file.size() + pending.size();
    return true;
}

void LogFile::close()
{
    flush();
    if (file.isOpen())
        file.close();
}

void LogFile::flush()
{
    queued = false;
    if (pending.isEmpty())
        return;
    if (file.isOpen() || open())
        file.write(pending);
    // The buffer keeps its room for the next lines.
    pending.truncate(0);
}

void LogFile::rotate()
{
    close();
    const QString older = logPath + QStringLiteral(".old");
    if (QFile::exists(older))
        QFile::remove(older);
    // On failure the log goes on in the same file; being above the limit, the next line
    // tries again.
    QFile::rename(logPath, older);
    open();
}

void LogFile::lineAdded(qsizetype start, bool flushNow)
{
    const qsizetype length = pending.size() - start;
    size += length;
    if (viewer)
        viewer->append(QString::fromUtf8(pending.constData() + start, length));
    const bool now = flushNow || Config::getBool(ConfigKey::FlushLogs)
                     || pending.size() >= pendingBytes;
    if (!now && !queued)
        queued = pendingLogs().add(this);
    if (now || !queued)
        flush();
    if (limit != 0 && size > limit)
        rotate();
}

void LogFile::write(const QString &text, bool flush)
{
    if (!open())
        return;
    QString body = text;
    for (QChar &c : body) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    const qsizetype start = pending.size();
    pending += timeStamp();
    pending += body.toUtf8();
    pending += '\n';
    lineAdded(start, flush);
}

void LogFile::writeLatin1(QByteArrayView prefix, QByteArrayView bytes, bool flush)
{
    if (!open())
        return;
    const qsizetype start = pending.size();
    const QByteArray &stamp = timeStamp();
    // Room for the longest form, written in place and cut back: a transfer logs every line.
    pending.resize(start + stamp.size() + 2 * (prefix.size() + bytes.size()) + 1);
    char *to = pending.data() + start;
    std::memcpy(to, stamp.constData(), size_t(stamp.size()));
    to = latin1AsUtf8(to + stamp.size(), prefix);
    to = latin1AsUtf8(to, bytes);
    *to++ = '\n';
    pending.truncate(to - pending.constData());
    lineAdded(start, flush);
}

void LogFile::writeLatin1Lines(QByteArrayView prefix, QByteArrayView lines, bool flush)
{
    if (!open())
        return;
    const QByteArray &stamp = timeStamp();
    // The stamp and the prefix are the same on every line: made once, copied to each.
    QByteArray head(stamp.size() + 2 * prefix.size(), Qt::Uninitialized);
    std::memcpy(head.data(), stamp.constData(), size_t(stamp.size()));
    head.truncate(latin1AsUtf8(head.data() + stamp.size(), prefix) - head.constData());
    QByteArray withoutCr;
    const char *at = lines.data();
    const char *const end = at + lines.size();
    while (at < end) {
        const auto *lf = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        // A rotation that could not open the next file drops the rest, as writeLatin1 does.
        if (!lf || !open())
            break;
        // Most lines end in CR LF and hold no other CR: the line as it stands.
        qsizetype length = lf - at;
        while (length > 0 && at[length - 1] == '\r')
            --length;
        QByteArrayView line(at, length);
        if (std::memchr(at, '\r', size_t(length))) {
            withoutCr = line.toByteArray();
            withoutCr.removeIf([](char c) { return c == '\r'; });
            line = withoutCr;
        }
        const qsizetype start = pending.size();
        pending.resize(start + head.size() + 2 * line.size() + 1);
        char *to = pending.data() + start;
        std::memcpy(to, head.constData(), size_t(head.size()));
        to = latin1AsUtf8(to + head.size(), line);
        *to++ = '\n';
        pending.truncate(to - pending.constData());
        lineAdded(start, flush);
        at = lf + 1;
    }
}

void LogFile::writeMasked(const QString &text, const QString &secret, bool flush)
{
    if (secret.isEmpty()) {
        write(text, flush);
        return;
    }
    QString masked = text;
    masked.replace(secret, secretMask);
    write(masked, flush);
}
