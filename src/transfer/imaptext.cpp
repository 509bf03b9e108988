/*
 * Turns strings, mailbox names, times and UIDs into the bytes of IMAP commands, and mailbox names
 * back into text. An argument that cannot be quoted leaves only "{n}" in the command and its bytes
 * in the caller's literal list; findLiteralMarker() then finds the place where the command has to
 * pause. The list therefore has to keep the order of the markers. Nothing is kept between calls.
 */
#include "transfer/imaptext.h"

#include "toolkit/util/clock.h"

#include <cstdarg>

bool needsLiteral(const QByteArray &data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\' || byte >= 0x80 || byte < 0x20)
            return true;
    }
    return false;
}

// The count in the marker is in bytes, not characters: ab"cd gives {5} and adds those five bytes
// to literals. Empty data becomes a pair of quotes.
QByteArray quoteImapArgument(const QByteArray &data, QList<QByteArray> &literals)
{
    if (needsLiteral(data)) {
        literals.append(data);
        return '{' + QByteArray::number(data.size()) + '}';
    }
    return '"' + data + '"';
}

// Quotes are simply toggled, without regard to backslashes. That works because quoteImapArgument()
// never puts a quote or a backslash inside a quoted string. For LOGIN {3} the result is 8, the
// index of the closing brace.
int findLiteralMarker(const QByteArray &command)
{
    bool inQuotes = false;
    for (int i = 0; i < command.size(); ++i) {
        if (command.at(i) == '"')
            inQuotes = !inQuotes;
        else if (command.at(i) == '{' && !inQuotes)
            return int(command.indexOf('}', i));
    }
    return -1;
}

namespace {

// Modified base64 has "," as its last character where the usual alphabet has "/".
const char imapBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// Encodes the UTF-16 units high byte first, six bits per character and without "=" padding. U+00FC
// is the bytes 00 FC, which split into 0, 15 and a rest of four bits; filled up with zeros the
// rest is 48, so the run reads APw.
QByteArray encodeImapBase64Run(const QString &run)
{
    QByteArray bytes;
    for (const QChar c : run) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    QByteArray out;
    quint32 bits = 0;
    int bitCount = 0;
    for (const char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        bitCount += 8;
        while (bitCount >= 6) {
            bitCount -= 6;
            out.append(imapBase64Alphabet[(bits >> bitCount) & 0x3f]);
        }
    }
    if (bitCount > 0)
        out.append(imapBase64Alphabet[(bits << (6 - bitCount)) & 0x3f]);
    return out;
}

int imapBase64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    // The encoder writes only ",", but "/" is read as the same value.
    if (c == ',' || c == '/')
        return 63;
    return -1;
}

QString decodeImapBase64Run(const QByteArray &run)
{
    QByteArray bytes;
    quint32 bits = 0;
    int bitCount = 0;
    for (const char c : run) {
        const int value = imapBase64Value(c);
        if (value < 0)
            continue; // not of the alphabet: skipped, as a base64 decoder does
        bits = (bits << 6) | quint32(value);
        bitCount += 6;
        // Fewer than eight bits left at the end are padding and are dropped.
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.append(char((bits >> bitCount) & 0xff));
        }
    }
    QString text;
    // Two bytes make one unit, so an odd last byte is ignored. Surrogate pairs pass as two units
    // and join again in the string.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t((static_cast<unsigned char>(bytes.at(i)) << 8)
                                       | static_cast<unsigned char>(bytes.at(i + 1)));
        if (unit != 0)
            text.append(QChar(unit));
    }
    return text;
}

} // namespace

QByteArray encodeMailboxName(const QString &name)
{
    QByteArray out;
    QString run;
    const auto endRun = [&] {
        if (run.isEmpty())
            return;
        out += '&' + encodeImapBase64Run(run) + '-';
        run.clear();
    };
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        // Printable ASCII closes the open run and stands for itself, except that "&" becomes "&-"
        // because it opens runs. U+00FC between "w" and "r" thus gives w&APw-r.
        if (unit >= 0x20 && unit <= 0x7e) {
            endRun();
            out.append(char(unit));
            if (unit == '&')
                out.append('-');
        } else {
            run.append(c);
        }
    }
    endRun();
    return out;
}

QString decodeMailboxName(const QByteArray &name)
{
    QString out;
    qsizetype i = 0;
    while (i < name.size()) {
        const char c = name.at(i);
        if (c != '&') {
            out.append(QChar(char16_t(static_cast<unsigned char>(c))));
            ++i;
            continue;
        }
        // "-" is not in the base64 alphabet, so the first one after "&" ends the run.
        const qsizetype end = name.indexOf('-', i + 1);
        if (end < 0)
            break; // an unclosed run at the end is dropped
        if (end == i + 1)
            out.append(QLatin1Char('&'));
        else
            out.append(decodeImapBase64Run(name.mid(i + 1, end - i - 1)));
        i = end + 1;
    }
    return out;
}

bool isSafeMailboxName(const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QByteArray formatInternalDate(const QDateTime &time, const QDateTime &now)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid time (a damaged record) goes as the epoch, never past the month table.
    const QDateTime local = time.isValid() ? time.toLocalTime()
                                           : QDateTime::fromSecsSinceEpoch(0).toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    const int offsetMinutes = now.toLocalTime().offsetFromUtc() / 60;
    // The sign is written separately, because division and remainder of a negative offset would
    // each carry their own: -210 minutes gives "-", 03 and 30.
    const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return QString::asprintf("%02d-%s-%02d %02d:%02d:%02d %c%02d%02d", date.day(),
                             months[date.month() - 1], date.year(), clock.hour(), clock.minute(),
                             clock.second(), offsetMinutes < 0 ? '-' : '+', absolute / 60,
                             absolute % 60)
        .toLatin1();
}

QByteArray formatInternalDate(const QDateTime &time)
{
    return formatInternalDate(time, currentDateTime());
}

QByteArray imapUidSet(const QList<quint32> &uids)
{
    QByteArray set;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype end = i;
        // The largest UID is tested first, since adding 1 to it would wrap to 0 and could match a
        // following 0. A repeated UID ends the run and is written again.
        while (end + 1 < uids.size() && uids.at(end) < 0xffffffffu && uids.at(end + 1) == uids.at(end) + 1)
            ++end;
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(uids.at(i));
        if (end > i)
            set += ':' + QByteArray::number(uids.at(end));
        i = end + 1;
    }
    return set;
}

QByteArray imapPrintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    // Characters beyond Latin-1 are lost here, so names have to be encoded before they are passed
    // in.
    return text.toLatin1();
}
