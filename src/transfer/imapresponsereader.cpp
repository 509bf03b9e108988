#include "transfer/imapresponsereader.h"

#include <cstdio>
#include <cstring>

#include <limits>

qint64 imapLiteralAnnouncement(const QByteArray &line, qsizetype *pos)
{
    qsizetype end = line.size();
    if (end == 0 || line.at(end - 1) != '\n')
        return -1;
    --end;
    // Asked of every line outside a literal: the blanks are tested in place, not through
    // a string made for them on each test.
    while (end > 0 && std::memchr(" \t\r\n\f\v", line.at(end - 1), 6))
        --end;
    if (end == 0 || line.at(end - 1) != '}')
        return -1;
    qsizetype digitsEnd = end - 1;
    qsizetype start = digitsEnd;
    while (start > 0 && line.at(start - 1) >= '0' && line.at(start - 1) <= '9')
        --start;
    if (start == digitsEnd || start == 0 || line.at(start - 1) != '{')
        return -1;
    qint64 size = 0;
    for (qsizetype i = start; i < digitsEnd; ++i) {
        if (size > (std::numeric_limits<qint64>::max() - 9) / 10)
            return -2;
        size = size * 10 + (line.at(i) - '0');
    }
    if (pos)
        *pos = start - 1;
    return size;
}

void IMAPResponseReader::reset()
{
    text.clear();
    received.clear();
    literalIndex = 0;
    remaining = 0;
    announced = 0;
    literalBytes = 0;
    literalFill = 0;
}

namespace {

// Copies bytes without their CRs to to; the end of what was written comes back.
char *copyWithoutCr(char *to, QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        const auto *cr = static_cast<const char *>(std::memchr(at, '\r', size_t(end - at)));
        const char *const stop = cr ? cr : end;
        std::memcpy(to, at, size_t(stop - at));
        to += stop - at;
        at = stop + 1;
    }
    return to;
}

QByteArray withoutCr(QByteArrayView bytes)
{
    QByteArray text(bytes.size(), Qt::Uninitialized);
    text.truncate(copyWithoutCr(text.data(), bytes) - text.constData());
    return text;
}

} // namespace

IMAPResponseReader::Result IMAPResponseReader::takeAnnouncement(const QByteArray &part)
{
    qsizetype pos = 0;
    const qint64 size = imapLiteralAnnouncement(part, &pos);
    if (size == -1) {
        text += part;
        return text.size() > lineLimit ? Result::TooLarge : Result::Complete;
    }
    if (size < 0 || size > literalLimit || literalBytes + size > literalLimit)
        return Result::TooLarge;
    remaining = size;
    announced = size;
    literalBytes += size;
    received.append(QByteArray());
    literalIndex = int(received.size());
    text.append(part.constData(), pos);
    char marker[16];
    const int markerSize = std::snprintf(marker, sizeof marker, "{%d} ", literalIndex);
    text.append(marker, markerSize);
    if (text.size() > lineLimit)
        return Result::TooLarge;
    // The literal is written in place as its lines come and cut to what it holds at its end
    // (its CRs are dropped, so it holds at most the size announced).
    literalFill = 0;
    if (remaining > 0) {
        // Room for exactly this much: a resize alone would round it up.
        received.last().reserve(qsizetype(remaining));
        received.last().resize(qsizetype(remaining));
    }
    // A zero-length literal is complete at once; the rest follows on the next line.
    if (remaining == 0)
        literalIndex = 0;
    return Result::Incomplete;
}

IMAPResponseReader::Result IMAPResponseReader::addLine(const QByteArray &line,
                                                       QByteArrayView *logged)
{
    if (logged)
        *logged = loggedForm(line);
    if (literalIndex == 0)
        return takeAnnouncement(withoutCr(line));

    // A message arrives as thousands of lines: each is copied into its literal's room.
    const qsizetype inLiteral = qsizetype(qMin<qint64>(remaining, line.size()));
    remaining -= line.size();
    QByteArray &literal = received[literalIndex - 1];
    char *const start = literal.data() + literalFill;
    literalFill += copyWithoutCr(start, QByteArrayView(line).first(inLiteral)) - start;
    if (remaining > 0)
        return Result::Incomplete;
    literal.truncate(literalFill);
    literalIndex = 0;
    remaining = 0;
    if (inLiteral == line.size())
        return Result::Incomplete;
    return takeAnnouncement(withoutCr(QByteArrayView(line).sliced(inLiteral)));
}

QByteArrayView IMAPResponseReader::loggedForm(const QByteArray &line)
{
    QByteArrayView text(line);
    while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    // A line ends at its first LF, and most have their CR at the end only: the line
    // itself, without a copy.
    if (!std::memchr(text.data(), '\r', size_t(text.size())))
        return text;
    loggedCopy = line;
    loggedCopy.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return loggedCopy;
}
