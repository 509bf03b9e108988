#include "filters/collapsedtext_p.h"

#include <QChar>
#include <QList>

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
    // The places where the first unit can match are found by the library's vectorised
    // scan for a character, once for each case of it; only those are compared whole.
    const qsizetype size = folded.size();
    const qsizetype last = text.size() - size;
    const QChar lower = folded.at(0);
    const QChar upper = lower.toUpper();
    qsizetype nextLower = text.indexOf(lower);
    qsizetype nextUpper = upper == lower ? -1 : text.indexOf(upper);
    const QStringView needle(folded);
    while (nextLower >= 0 || nextUpper >= 0) {
        const bool takeLower = nextUpper < 0 || (nextLower >= 0 && nextLower < nextUpper);
        const qsizetype at = takeLower ? nextLower : nextUpper;
        if (at > last)
            return false;
        // Most places differ at the next unit already: an ASCII unit folds to its lower
        // case, so one unlike the needle's folded unit there ends the place without the
        // full comparison.
        const char16_t next = size > 1 ? text.at(at + 1).unicode() : 0;
        const bool differs = next != 0 && next < 0x80
                             && (next >= u'A' && next <= u'Z' ? char16_t(next + 32) : next) != needle.at(1).unicode();
        if (!differs && text.sliced(at, size).compare(needle, Qt::CaseInsensitive) == 0)
            return true;
        if (takeLower)
            nextLower = text.indexOf(lower, at + 1);
        else
            nextUpper = text.indexOf(upper, at + 1);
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
