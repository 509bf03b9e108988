#include "message/addressreader_p.h"

#include <initializer_list>

namespace {

// The readers below only ever ask for positions inside the text, one character after
// another: a plain array read, without the checked accessor a header's every character
// would pass through several times.
char16_t at(QStringView text, qsizetype i)
{
    return text.utf16()[i];
}

char16_t at(QByteArrayView text, qsizetype i)
{
    return char16_t(uchar(text.data()[i]));
}

// The characters an entry's or a list's reading stops at, all at most a backslash: most
// characters of an address (its lower-case letters) pass after one comparison.
constexpr char16_t lastStop = u'\\';
struct Stops
{
    bool stops[lastStop + 1] = {};
    constexpr Stops(std::initializer_list<char16_t> characters)
    {
        for (const char16_t c : characters)
            stops[c] = true;
    }
    constexpr bool operator()(char16_t c) const { return c <= lastStop && stops[c]; }
};
constexpr Stops entryStops{u'\\', u'"', u'(', u'<'};
constexpr Stops listStops{u'\\', u'"', u'(', u','};

// Just past the quoted string opening at `open`; the end of the text when it never closes.
template<class View>
qsizetype quotedEnd(View text, qsizetype open)
{
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const char16_t c = at(text, i);
        if (c == u'\\')
            ++i;
        else if (c == u'"')
            return i + 1;
    }
    return text.size();
}

// The ")" closing the comment that opens at `open` (comments nest; quotes inside are
// text), or -1.
template<class View>
qsizetype commentClose(View text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const char16_t c = at(text, i);
        if (c == u'\\')
            ++i;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i;
    }
    return -1;
}

// The ">" closing the angle address that opens at `open`: the first one outside a quoted
// local part, else (a quote left open inside) the first one at all; -1 when there is none.
// In those two last cases the search read the text to its end.
template<class View>
qsizetype angleClose(View text, qsizetype open, bool &readToEnd)
{
    readToEnd = false;
    qsizetype firstAny = -1;
    bool quoted = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const char16_t c = at(text, i);
        if (c == u'>' && firstAny < 0)
            firstAny = i;
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u'>' && !quoted)
            return i;
    }
    readToEnd = true;
    return firstAny;
}

template<class View>
AddressEntryLayout readEntry(View entry)
{
    AddressEntryLayout layout;
    bool commentsOff = false;
    bool angleTried = false;
    qsizetype i = 0;
    while (i < entry.size()) {
        const char16_t c = at(entry, i);
        if (!entryStops(c)) {
            ++i;
        } else if (c == u'\\') {
            i += 2;
        } else if (c == u'"') {
            i = quotedEnd(entry, i);
        } else if (c == u'(' && !commentsOff) {
            const qsizetype close = commentClose(entry, i);
            if (close < 0) {
                commentsOff = true;
                ++i;
            } else {
                layout.comments.append({i, close});
                i = close + 1;
            }
        } else if (c == u'<' && !angleTried) {
            // Only the first "<" can open the angle address, so its search runs once.
            angleTried = true;
            bool readToEnd = false;
            const qsizetype close = angleClose(entry, i, readToEnd);
            if (readToEnd)
                layout.angleSearchFrom = i;
            if (close < 0) {
                ++i;
            } else {
                layout.angleOpen = i;
                layout.angleClose = close;
                i = close + 1;
            }
        } else {
            ++i;
        }
    }
    return layout;
}

// The entries between top-level commas; `onComment(open, close)` is told of every comment
// outside quotes, where the reading of a comment stops for good at one that never closes.
template<class View, class OnComment>
QList<std::pair<qsizetype, qsizetype>> entryRanges(View text, OnComment onComment)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    bool commentsOff = false;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = at(text, i);
        if (!listStops(c)) {
            ++i;
        } else if (c == u'\\') {
            i += 2;
        } else if (c == u'"') {
            i = quotedEnd(text, i);
        } else if (c == u'(' && !commentsOff) {
            const qsizetype close = commentClose(text, i);
            if (close < 0) {
                commentsOff = true;
                ++i;
            } else {
                onComment(i, close);
                i = close + 1;
            }
        } else if (c == u',') {
            ranges.append({start, i});
            start = ++i;
        } else {
            ++i;
        }
    }
    ranges.append({start, text.size()});
    return ranges;
}

} // namespace

QString withoutComments(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype kept = 0; // start of the text not yet copied
    entryRanges(text, [&](qsizetype open, qsizetype close) {
        out.append(text.sliced(kept, open - kept));
        kept = close + 1;
    });
    out.append(text.sliced(kept));
    return out;
}

AddressEntryLayout readAddressEntry(QStringView entry)
{
    return readEntry(entry);
}

AddressEntryLayout readAddressEntry(QByteArrayView entry)
{
    return readEntry(entry);
}

QList<std::pair<qsizetype, qsizetype>> addressEntryRanges(QStringView text)
{
    return entryRanges(text, [](qsizetype, qsizetype) {});
}

QList<std::pair<qsizetype, qsizetype>> addressEntryRanges(QByteArrayView text, QList<qsizetype> *comments)
{
    return entryRanges(text, [comments](qsizetype open, qsizetype) {
        if (comments)
            comments->append(open);
    });
}
