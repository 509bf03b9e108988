#include "filters/summaryabsence_p.h"

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Whether field is plain text without lower in it, ignoring ASCII case. readable is how
// many bytes from the field's start may be read (the rest of its line): sixteen at a time
// where there are, a search calls this for every line of a group.
bool plainWithout(QByteArrayView field, qsizetype readable, const QByteArray &lower)
{
    const char *const bytes = field.data();
    const qsizetype size = field.size();
    const qsizetype length = lower.size();
    const char first = lower.at(0);
    // The value is lowered: its first byte and the upper-case letter that lowers to it.
    const char firstUpper = first >= 'a' && first <= 'z' ? char(first - 'a' + 'A') : first;
    // The value cannot start further in and still fit.
    const qsizetype lastStart = size - length;
    const auto matchesAt = [bytes, length, &lower](qsizetype at) {
        qsizetype j = 1;
        while (j < length && asciiLower(bytes[at + j]) == lower.at(j))
            ++j;
        return j == length;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lowerFirst = _mm_set1_epi8(first);
    const __m128i upperFirst = _mm_set1_epi8(firstUpper);
    while (i < size && readable - i >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        // Bits of the places in the field: the last block may reach into the next fields.
        const unsigned inField = size - i >= 16 ? 0xFFFFu : (1u << unsigned(size - i)) - 1;
        // An 8-bit byte may start a character that folds to an ASCII letter (the Kelvin
        // sign), and a backslash starts an escape the decoded text does not hold as it
        // stands.
        const unsigned unplain = unsigned(
            _mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, backslash))));
        if ((unplain & inField) != 0)
            return false;
        unsigned starts = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lowerFirst),
                                                                  _mm_cmpeq_epi8(block, upperFirst))))
                          & inField;
        for (; starts != 0; starts &= starts - 1) {
            const qsizetype at = i + std::countr_zero(starts);
            if (at > lastStart)
                break;
            if (matchesAt(at))
                return false;
        }
        i += 16;
    }
#endif
    for (; i < size; ++i) {
        const char c = bytes[i];
        if (uchar(c) >= 0x80 || c == '\\')
            return false;
        if ((c == first || c == firstUpper) && i <= lastStart && matchesAt(i))
            return false;
    }
    return true;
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
        const qsizetype readable = field.isEmpty() ? 0 : line.data() + line.size() - field.data();
        if (plainWithout(field, readable, word.lower))
            return true;
    }
    return false;
}
