#include "filters/summaryabsence_p.h"

#include <cstring>

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The field at position (1 the number) of a line with TABs between its fields; empty past
// the last. As overviewLineFieldBytes, with memchr: a search calls it for every line of
// a group.
QByteArrayView lineField(QByteArrayView line, int position)
{
    const char *start = line.data();
    const char *const end = start + line.size();
    for (int i = 1; i < position; ++i) {
        const void *tab = std::memchr(start, '\t', size_t(end - start));
        if (!tab)
            return {};
        start = static_cast<const char *>(tab) + 1;
    }
    const void *tab = std::memchr(start, '\t', size_t(end - start));
    return QByteArrayView(start, tab ? static_cast<const char *>(tab) : end);
}

// Whether field is plain text without lower in it, ignoring ASCII case: one pass that
// compares where the first letter matches.
bool plainWithout(QByteArrayView field, const QByteArray &lower)
{
    const qsizetype size = field.size();
    const qsizetype length = lower.size();
    const char first = lower.at(0);
    bool found = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = field[i];
        // An 8-bit byte may start a character that folds to an ASCII letter (the Kelvin
        // sign), and a backslash starts an escape the decoded text does not hold as it
        // stands.
        if (uchar(c) >= 0x80 || c == '\\')
            return false;
        if (found || asciiLower(c) != first || size - i < length)
            continue;
        qsizetype j = 1;
        while (j < length && asciiLower(field[i + j]) == lower.at(j))
            ++j;
        found = j == length;
    }
    return !found;
}

} // namespace

void SummaryWordAbsence::addWord(int position, const QString &value)
{
    if (value.isEmpty())
        return;
    QByteArray lower;
    lower.reserve(value.size());
    for (const QChar c : value) {
        if (c.unicode() >= 0x80)
            return;
        lower.append(asciiLower(char(c.unicode())));
    }
    words.append({position, lower});
}

bool SummaryWordAbsence::absentFromLine(QByteArrayView line) const
{
    // A line without a TAB is an older writer's, with its separators escaped. The fields
    // are counted on from that first TAB, which ends the number.
    if (line.isEmpty())
        return false;
    const void *tab = std::memchr(line.data(), '\t', size_t(line.size()));
    if (!tab)
        return false;
    const QByteArrayView afterNumber(static_cast<const char *>(tab) + 1, line.data() + line.size());
    for (const Word &word : words) {
        const QByteArrayView field = word.position >= 2 ? lineField(afterNumber, word.position - 1)
                                                        : lineField(line, word.position);
        if (plainWithout(field, word.lower))
            return true;
    }
    return false;
}
