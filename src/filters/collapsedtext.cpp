#include "filters/collapsedtext_p.h"

#include <QChar>
#include <QList>

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Case folding as QString's case-insensitive comparison does it: one code point at a time,
// written back as the same number of UTF-16 units. Returns the units written to out (1 or
// 2) and moves i past a surrogate pair.
int foldedUnits(QStringView text, qsizetype &i, char16_t out[2])
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80) {
        out[0] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
        ++i;
        if (QChar::requiresSurrogates(folded)) {
            out[0] = QChar::highSurrogate(folded);
            out[1] = QChar::lowSurrogate(folded);
        } else {
            out[0] = char16_t(folded);
            out[1] = text.at(i).unicode();
        }
        return 2;
    }
    out[0] = QChar::toCaseFolded(c);
    return 1;
}

} // namespace

CollapsedTextFinder::CollapsedTextFinder(QStringView needle)
{
    folded.reserve(needle.size());
    for (qsizetype i = 0; i < needle.size(); ++i) {
        char16_t units[2];
        const int n = foldedUnits(needle, i, units);
        folded.append(reinterpret_cast<const QChar *>(units), n);
    }
    for (const QChar c : std::as_const(folded))
        hasSpace = hasSpace || c.isSpace();
    // An ASCII first character other than k and s is matched by its two cases alone (the
    // Kelvin sign and the long s fold to those two).
    const char16_t first = folded.isEmpty() ? 0 : folded.at(0).unicode();
    asciiStart = first != 0 && first < 0x80 && first != u'k' && first != u's';
    if (hasSpace) {
        QStringView longest;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= folded.size(); ++i) {
            if (i < folded.size() && !folded.at(i).isSpace())
                continue;
            if (i - start > longest.size())
                longest = QStringView(folded).sliced(start, i - start);
            start = i + 1;
        }
        if (!longest.isEmpty())
            longestWord = std::make_shared<const CollapsedTextFinder>(longest);
    }
    // Knuth-Morris-Pratt: the text is read once, a unit at a time, never backwards.
    fallback.resize(folded.size() + 1);
    fallback[0] = -1;
    qsizetype k = -1;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        while (k >= 0 && folded.at(k) != folded.at(i))
            k = fallback.at(k);
        ++k;
        fallback[i + 1] = k;
    }
}

bool CollapsedTextFinder::containsFromAsciiStart(QStringView text) const
{
    const qsizetype size = folded.size();
    const qsizetype last = text.size() - size;
    if (last < 0)
        return false;
    const char16_t lower = folded.at(0).unicode();
    const char16_t upper = QChar(lower).toUpper().unicode();
    const char16_t second = size > 1 ? folded.at(1).unicode() : 0;
    const char16_t *const units = text.utf16();
    const QStringView needle(folded);
    // Most places differ at the next unit already: an ASCII unit folds to its lower case,
    // so one unlike the needle's folded unit there ends the place without the full
    // comparison.
    const auto matchesAt = [&](qsizetype at) {
        const char16_t next = size > 1 ? units[at + 1] : 0;
        const bool differs = next != 0 && next < 0x80
                             && (next >= u'A' && next <= u'Z' ? char16_t(next + 32) : next) != second;
        return !differs && text.sliced(at, size).compare(needle, Qt::CaseInsensitive) == 0;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // The places where the first unit can match, eight units at a time, both of its cases
    // in one pass: a common letter starts a place every few dozen units, and a search for
    // each case from each place cost more than the text's length.
    const __m128i lowerUnits = _mm_set1_epi16(short(lower));
    const __m128i upperUnits = _mm_set1_epi16(short(upper));
    for (; i <= last && text.size() - i >= 8; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        // Two mask bits a unit; the low one of each names it.
        unsigned places = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, lowerUnits),
                                                                  _mm_cmpeq_epi16(block, upperUnits))))
                          & 0x5555u;
        for (; places != 0; places &= places - 1) {
            const qsizetype at = i + std::countr_zero(places) / 2;
            if (at > last)
                return false;
            if (matchesAt(at))
                return true;
        }
    }
#endif
    for (; i <= last; ++i) {
        if ((units[i] == lower || units[i] == upper) && matchesAt(i))
            return true;
    }
    return false;
}

bool CollapsedTextFinder::foundIn(QStringView text) const
{
    const qsizetype size = folded.size();
    if (size == 0)
        return true;
    // A needle without white space lies inside a run of other characters, which
    // simplifying leaves as they are: the plain search gives the same answer, faster.
    if (!hasSpace)
        return asciiStart ? containsFromAsciiStart(text) : text.contains(QStringView(folded), Qt::CaseInsensitive);
    if (longestWord && !longestWord->foundIn(text))
        return false;
    const char16_t *pattern = reinterpret_cast<const char16_t *>(folded.utf16());
    const qsizetype *back = fallback.constData();
    qsizetype matched = 0;
    const auto step = [&](char16_t unit) {
        while (matched >= 0 && pattern[matched] != unit)
            matched = back[matched];
        return ++matched == size;
    };
    // A run of white space gives its one blank only when something follows it, so that the
    // text's leading and trailing runs give none.
    bool started = false;
    bool pendingBlank = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            pendingBlank = started;
            continue;
        }
        started = true;
        if (pendingBlank) {
            pendingBlank = false;
            if (step(u' '))
                return true;
        }
        char16_t units[2];
        const int n = foldedUnits(text, i, units);
        if (step(units[0]) || (n == 2 && step(units[1])))
            return true;
    }
    return false;
}

QString CollapsedTextFinder::requiredWord() const
{
    if (!hasSpace)
        return folded;
    return longestWord ? longestWord->folded : QString();
}
