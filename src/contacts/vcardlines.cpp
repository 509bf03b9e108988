#include "contacts/vcardlines_p.h"

#include <QIODevice>

#include <cstring>

namespace {

constexpr qsizetype blockSize = 64 * 1024;
// No property name with its parameters comes near this; past it the line is junk.
constexpr qsizetype longestHead = 64 * 1024;

} // namespace

VCardLineReader::VCardLineReader(QIODevice &device, KeepValue keepValue)
    : device(device), keepValue(std::move(keepValue))
{
}

bool VCardLineReader::fill()
{
    if (position < block.size())
        return true;
    if (atEnd)
        return false;
    block = device.read(blockSize);
    position = 0;
    if (block.isEmpty()) {
        atEnd = true;
        return false;
    }
    // A UTF-8 byte order mark would become part of the first property's name.
    if (firstBlock && block.startsWith("\xEF\xBB\xBF"))
        position = 3;
    firstBlock = false;
    return position < block.size() || fill();
}

int VCardLineReader::take()
{
    if (!fill())
        return -1;
    return static_cast<unsigned char>(block.at(position++));
}

int VCardLineReader::peek()
{
    if (!fill())
        return -1;
    return static_cast<unsigned char>(block.at(position));
}

void VCardLineReader::takeValueRun(Line &line)
{
    const char *start = block.constData() + position;
    const qsizetype available = block.size() - position;
    const void *lf = std::memchr(start, '\n', size_t(available));
    const qsizetype length = lf ? static_cast<const char *>(lf) - start : available;
    line.valueSize += length;
    for (qsizetype i = length - 1; i >= 0; --i) {
        if (start[i] != '\r') {
            lastValueByte = start[i];
            break;
        }
    }
    if (line.kept) {
        // CRs go; the runs between them are appended whole.
        const char *from = start;
        const char *const end = start + length;
        while (from < end) {
            const void *cr = std::memchr(from, '\r', size_t(end - from));
            const char *runEnd = cr ? static_cast<const char *>(cr) : end;
            line.value.append(from, runEnd - from);
            from = runEnd + (cr ? 1 : 0);
        }
    }
    position += length;
}

bool VCardLineReader::next(Line &line)
{
    line = Line();
    line.lineNumber = physicalLine;
    bool started = false;
    bool inValue = false;
    bool inQuotes = false;
    bool quotedPrintable = false;
    char previousHeadByte = 0;
    lastValueByte = 0;
    for (;;) {
        if (inValue && fill()) {
            const char c = block.at(position);
            if (c != '\n') {
                takeValueRun(line);
                continue;
            }
        }
        const int c = take();
        if (c < 0) {
            if (!line.hasColon)
                line.head = line.head.toUpper();
            if (line.value.capacity() - line.value.size() > blockSize)
                line.value.squeeze();
            return started;
        }
        if (c == '\r')
            continue;
        if (c == '\n') {
            ++physicalLine;
            const int following = peek();
            if (following == ' ' || following == '\t') {
                take();
                continue;
            }
            if (inValue && quotedPrintable && lastValueByte == '=') {
                if (line.kept)
                    line.value.chop(1);
                lastValueByte = 0;
                continue;
            }
            if (!started) {
                line.lineNumber = physicalLine;
                continue;
            }
            if (!line.hasColon)
                line.head = line.head.toUpper();
            // A long value grew by doubling: what it does not use goes back.
            if (line.value.capacity() - line.value.size() > blockSize)
                line.value.squeeze();
            return true;
        }
        started = true;
        if (line.damaged)
            continue;
        // A quote opens a parameter value only where one begins (RFC 6350); elsewhere, as in
        // the 2.1 forms, it is an ordinary character.
        if (c == '"' && (inQuotes || previousHeadByte == '=' || previousHeadByte == ',')) {
            inQuotes = !inQuotes;
        } else if (c == ':' && !inQuotes) {
            inValue = true;
            line.hasColon = true;
            line.head = line.head.toUpper();
            quotedPrintable = line.head.contains("QUOTED-PRINTABLE");
            line.kept = keepValue(line.head);
            continue;
        }
        previousHeadByte = char(c);
        if (c == ' ')
            continue;
        if (line.head.size() >= longestHead) {
            line.damaged = true;
            line.head.clear();
            // What follows on the line is passed over as a value nobody keeps.
            inValue = true;
            continue;
        }
        line.head.append(char(c));
    }
}
