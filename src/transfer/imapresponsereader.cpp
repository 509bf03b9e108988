#include "transfer/imapresponsereader.h"

#include <cstring>

#include <limits>

qint64 imapLiteralAnnouncement(const QByteArray &line, qsizetype *pos)
{
    qsizetype end = line.size();
    if (end == 0 || line.at(end - 1) != '\n')
        return -1;
    --end;
    while (end > 0 && QByteArray(" \t\r\n\f\v").contains(line.at(end - 1)))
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
}

namespace {

// Appends bytes without their CRs.
void appendWithoutCr(QByteArray &to, QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        const auto *cr = static_cast<const char *>(std::memchr(at, '\r', size_t(end - at)));
        if (!cr) {
            to.append(at, end - at);
            return;
        }
        to.append(at, cr - at);
        at = cr + 1;
    }
}

QByteArray withoutCr(QByteArrayView bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    appendWithoutCr(text, bytes);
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
    text += part.left(pos);
    text += '{' + QByteArray::number(literalIndex) + "} ";
    if (text.size() > lineLimit)
        return Result::TooLarge;
    if (remaining > 0)
        received.last().reserve(qsizetype(remaining));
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

    // A message arrives as thousands of lines: each goes into its literal in place.
    const qsizetype inLiteral = qsizetype(qMin<qint64>(remaining, line.size()));
    remaining -= line.size();
    appendWithoutCr(received[literalIndex - 1], QByteArrayView(line).first(inLiteral));
    if (remaining > 0)
        return Result::Incomplete;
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
