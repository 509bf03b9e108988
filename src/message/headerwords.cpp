#include "message/headerwords.h"

#include "message/charsets.h"
#include "message/transferencoding.h"

#include <QHash>
#include <QList>
#include <QStringConverter>
#include <QVarLengthArray>

#include <algorithm>

// Accepted deviations from RFC 2047 when reading: raw 8-bit header bytes are read as
// UTF-8 when the whole value is valid UTF-8 (RFC 6532), else as Latin-1; words inside
// quoted strings and in the middle of atoms are decoded like any other.

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool allWhite(QByteArrayView piece)
{
    for (const char c : piece) {
        if (!isWhite(c))
            return false;
    }
    return true;
}

bool readsAsUtf8(QByteArrayView value)
{
    bool eightBit = false;
    for (const char c : value) {
        if (uchar(c) >= 0x80) {
            eightBit = true;
            break;
        }
    }
    if (!eightBit)
        return false;
    // Stateless: a stateful decoder keeps a trailing partial sequence pending instead of
    // reporting it, and "caf\xe9" would then pass for UTF-8.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(value);
    return !decoder.hasError();
}

// The payload of one encoded word, when it has the B or Q form.
struct DecodedWord
{
    QString charset;
    QByteArray bytes;
};

// The last "?<marker>?" after the charset's start that leaves the "?=" for the end: the
// charset part of the word is the longest one possible.
qsizetype findMarker(QByteArrayView word, char lower, char upper)
{
    for (qsizetype i = word.size() - 5; i >= 2; --i) {
        if (word[i] == '?' && (word[i + 1] == lower || word[i + 1] == upper) && word[i + 2] == '?')
            return i;
    }
    return -1;
}

bool decodeWord(QByteArrayView word, DecodedWord &out)
{
    bool base64 = true;
    qsizetype marker = findMarker(word, 'b', 'B');
    if (marker < 0) {
        base64 = false;
        marker = findMarker(word, 'q', 'Q');
        if (marker < 0)
            return false;
    }
    const QByteArrayView text = word.sliced(marker + 3, word.size() - 2 - (marker + 3));
    QString charset = QString::fromLatin1(word.sliced(2, marker - 2)).toLower().trimmed();
    // An RFC 2231 language suffix ("utf-8*en") names no charset of its own.
    const qsizetype star = charset.indexOf(QLatin1Char('*'));
    if (star >= 0)
        charset.truncate(star);
    out.charset = charset;
    out.bytes = base64 ? QByteArray::fromBase64(text.toByteArray())
                       : decodeQuotedPrintable(text.toByteArray(), true);
    return true;
}

QString convertWordBytes(const QByteArray &bytes, const QString &charset)
{
    if (std::optional<QString> text = decodeCharset(bytes, charset))
        return *text;
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

class WordDecoder
{
public:
    WordDecoder(QByteArrayView value, bool utf8, DecodedWordQuoting quoting)
        : value(value)
        , utf8(utf8)
        , quoting(quoting)
    {
    }

    QString run()
    {
        qsizetype literalStart = 0;
        qsizetype search = 0;
        while (true) {
            const qsizetype start = value.indexOf("=?", search);
            if (start < 0)
                break;
            const qsizetype first = value.indexOf('?', start + 2);
            if (first < 0)
                break;
            const qsizetype second = value.indexOf('?', first + 1);
            if (second < 0)
                break;
            const qsizetype closing = value.indexOf("?=", second + 1);
            if (closing < 0)
                break;
            const qsizetype end = closing + 2;
            DecodedWord word;
            // In an address a "word" spanning a quote, a parenthesis or an angle bracket
            // is no word (RFC 2047 5 allows none of them in one): decoded, it would take
            // that structure away.
            if ((quoting != DecodedWordQuoting::None && holdsAddressStructure(value.sliced(start, end - start)))
                || !decodeWord(value.sliced(start, end - start), word)) {
                // Not a B or Q word: it stays as it stands, and the search goes on after it.
                search = end;
                continue;
            }
            const QByteArrayView between = value.sliced(literalStart, start - literalStart);
            if (runOpen && allWhite(between) && word.charset == runCharset) {
                appendToRun(word.bytes);
            } else {
                if (!(runOpen && allWhite(between))) {
                    flushRun();
                    appendLiteral(between);
                } else {
                    flushRun();
                }
                runOpen = true;
                runCharset = word.charset;
                runStateful = runCharset.startsWith(QLatin1String("iso-2022"));
                runBytes = word.bytes;
                runWordEnds.clear();
                runWordEnds.append(runBytes.size());
            }
            literalStart = search = end;
        }
        flushRun();
        appendLiteral(value.sliced(literalStart));
        return out;
    }

private:
    void appendLiteral(QByteArrayView piece)
    {
        if (piece.isEmpty())
            return;
        const QString text = utf8 ? QString::fromUtf8(piece) : QString::fromLatin1(piece);
        if (quoting != DecodedWordQuoting::None) {
            // Followed as the address reader follows it: a backslash escapes the next
            // character, inside quotes or not.
            for (const QChar c : text) {
                if (escapePending)
                    escapePending = false;
                else if (c == QLatin1Char('\\'))
                    escapePending = true;
                else if (c == QLatin1Char('"') && quoting == DecodedWordQuoting::AddressSpecials)
                    insideQuotes = !insideQuotes;
            }
        }
        out.append(text);
    }

    void appendToRun(const QByteArray &bytes)
    {
        // Each ISO-2022 word returns to ASCII at its end and designates its set again at
        // its start. Joined, the two escapes stand side by side, which the codec reports
        // as an empty segment (a replacement character); the first is redundant.
        if (runStateful && bytes.startsWith('\x1b')) {
            // Only an escape wholly in the last word: one that began in an earlier word
            // would cut the run short of where that word ended.
            const qsizetype escape = trailingEscapeStart(runBytes);
            const qsizetype lastWordStart = runWordEnds.size() > 1 ? runWordEnds.at(runWordEnds.size() - 2) : 0;
            if (escape >= lastWordStart) {
                runBytes.truncate(escape);
                runWordEnds.last() = escape;
            }
        }
        runBytes.append(bytes);
        runWordEnds.append(runBytes.size());
    }

    // Where a designation (ESC, intermediate bytes, a final byte) ending the bytes starts;
    // -1 when they do not end with one.
    static qsizetype trailingEscapeStart(const QByteArray &bytes)
    {
        qsizetype at = bytes.size() - 1;
        if (at < 1 || uchar(bytes.at(at)) < 0x30 || uchar(bytes.at(at)) > 0x7E)
            return -1;
        --at;
        while (at >= 0 && uchar(bytes.at(at)) >= 0x20 && uchar(bytes.at(at)) <= 0x2F)
            --at;
        if (at < 0 || at == bytes.size() - 2 || bytes.at(at) != '\x1b')
            return -1;
        return at;
    }

    // The run converted in one go, so that a character split over two words survives;
    // when that reads worse than the words converted one by one (a stateful charset whose
    // words do not join cleanly), the words one by one.
    QString convertRun() const
    {
        QString joined = convertWordBytes(runBytes, runCharset);
        if (runWordEnds.size() < 2 || !joined.contains(QChar::ReplacementCharacter))
            return joined;
        QString separate;
        qsizetype wordStart = 0;
        for (const qsizetype wordEnd : runWordEnds) {
            separate += convertWordBytes(runBytes.sliced(wordStart, wordEnd - wordStart), runCharset);
            wordStart = wordEnd;
        }
        return separate.count(QChar::ReplacementCharacter) < joined.count(QChar::ReplacementCharacter)
                   ? separate
                   : joined;
    }

    void flushRun()
    {
        if (!runOpen)
            return;
        runOpen = false;
        const QString text = convertRun();
        // A backslash just before the word would escape its first character (the quote
        // that opens it, a backslash that escapes a parenthesis): a blank takes that.
        if (escapePending) {
            out.append(QLatin1Char(' '));
            escapePending = false;
        }
        if (quoting == DecodedWordQuoting::AddressSpecials && insideQuotes) {
            appendEscaped(text, u"\"\\");
        } else if (quoting == DecodedWordQuoting::AddressSpecials && needsQuoting(text)) {
            out.append(QLatin1Char('"'));
            appendEscaped(text, u"\"\\");
            out.append(QLatin1Char('"'));
        } else if (quoting == DecodedWordQuoting::CommentSpecials) {
            appendEscaped(text, u"()\\\"");
        } else {
            out.append(text);
        }
    }

    static bool holdsAddressStructure(QByteArrayView word)
    {
        for (const char c : word) {
            if (c == '"' || c == '\\' || c == '(' || c == ')' || c == '<' || c == '>' || c == ',')
                return true;
        }
        return false;
    }

    // Each of the characters is written after a backslash, as a quoted string or a
    // comment needs it.
    void appendEscaped(const QString &text, QStringView escaped)
    {
        for (const QChar c : text) {
            if (escaped.contains(c))
                out.append(QLatin1Char('\\'));
            out.append(c);
        }
    }

    // Characters that would change how an address list reads: they split it, open a
    // quoted string or a comment, or mark the address.
    static bool needsQuoting(const QString &text)
    {
        static const QString specials = QStringLiteral(",;<>\"()\\");
        for (const QChar c : text) {
            if (specials.contains(c))
                return true;
        }
        return false;
    }

    QByteArrayView value;
    bool utf8;
    DecodedWordQuoting quoting;
    bool insideQuotes = false;
    bool escapePending = false;
    QString out;
    bool runOpen = false;
    QString runCharset;
    bool runStateful = false;
    QByteArray runBytes;
    // Where each word of the run ends in runBytes.
    QVarLengthArray<qsizetype, 4> runWordEnds;
};

QByteArray qEncode(const QByteArray &bytes, bool phrase)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const uchar b = uchar(c);
        bool literal;
        if (phrase)
            literal = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!'
                      || b == '*' || b == '+' || b == '-' || b == '/';
        else
            literal = b > 0x20 && b <= 0x7E && b != '=' && b != '?' && b != '_';
        if (b == ' ') {
            out.append('_');
        } else if (literal) {
            out.append(char(b));
        } else {
            out.append('=');
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        }
    }
    return out;
}

QByteArray encodeWords(const QString &text, const QString &charset, bool phrase)
{
    // RFC 2047 limits an encoded word to 75 characters; longer ones break folding.
    constexpr qsizetype maximumWord = 75;
    const QByteArray prefix = "=?" + charset.toLatin1() + "?q?";
    const QByteArray suffix = "?=";
    const qsizetype room = maximumWord - prefix.size() - suffix.size();

    // Where each character starts; a surrogate pair is one character, never split.
    QList<qsizetype> starts;
    starts.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        starts.append(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    const qsizetype count = starts.size();
    starts.append(text.size());

    // Each word is encoded on its own, so stateful charsets start afresh in each.
    auto encodeChunk = [&](qsizetype first, qsizetype end) {
        const QString chunk = text.mid(starts[first], starts[end] - starts[first]);
        std::optional<QByteArray> bytes = encodeCharset(chunk, charset);
        return qEncode(bytes ? *bytes : chunk.toLatin1(), phrase);
    };
    // A word takes characters while it fits; its first character goes in regardless.
    auto fits = [&](qsizetype first, qsizetype end) {
        return end == first + 1 || encodeChunk(first, end).size() <= room;
    };

    QByteArray out;
    auto appendWord = [&](const QByteArray &encoded) {
        if (!out.isEmpty())
            out.append(' ');
        out.append(prefix + encoded + suffix);
    };
    if (count == 0) {
        appendWord(QByteArray());
        return out;
    }

    // A character's encoding is looked up once: texts repeat few characters many times.
    QHash<char32_t, QByteArray> pieces;
    auto pieceAt = [&](qsizetype character) -> const QByteArray & {
        const qsizetype at = starts[character];
        const char32_t key = starts[character + 1] - at == 2
            ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
            : char32_t(text.at(at).unicode());
        auto found = pieces.find(key);
        if (found == pieces.end())
            found = pieces.insert(key, encodeChunk(character, character + 1));
        return *found;
    };

    // Most charsets encode a text as the concatenation of its characters' encodings, so a
    // word grows by one character's encoding at a time. A stateful charset (ISO-2022-JP's
    // escapes, UTF-16's byte-order mark) breaks that; it is caught when the word is encoded
    // whole, and from then on each word's end is found by bisection, since a longer text
    // never encodes shorter.
    bool stateful = false;
    qsizetype first = 0;
    qsizetype previousLength = 0;
    while (first < count) {
        qsizetype end = first;
        QByteArray word;
        if (!stateful) {
            while (end < count) {
                const QByteArray &piece = pieceAt(end);
                if (end > first && word.size() + piece.size() > room)
                    break;
                word += piece;
                ++end;
            }
            stateful = encodeChunk(first, end) != word || (end < count && fits(first, end + 1));
        }
        if (stateful) {
            qsizetype low = first + 1;
            qsizetype high = std::min(count, first + room);
            // Words of an even text hold about as many characters as the one before.
            const qsizetype guess = first + previousLength;
            if (guess > low && guess <= high) {
                if (fits(first, guess))
                    low = guess;
                else
                    high = guess - 1;
                if (low == guess && low < high && !fits(first, low + 1))
                    high = low;
            }
            while (low < high) {
                const qsizetype middle = (low + high + 1) / 2;
                if (fits(first, middle))
                    low = middle;
                else
                    high = middle - 1;
            }
            end = low;
            word = encodeChunk(first, end);
        }
        appendWord(word);
        previousLength = end - first;
        first = end;
    }
    return out;
}

} // namespace

QString decodeEncodedWords(const QByteArray &value, bool quoteAddressSpecials)
{
    QByteArrayView view(value);
    const qsizetype nul = view.indexOf('\0');
    if (nul >= 0)
        view = view.first(nul);
    return WordDecoder(view, readsAsUtf8(view),
                       quoteAddressSpecials ? DecodedWordQuoting::AddressSpecials : DecodedWordQuoting::None)
        .run();
}

QString decodeEncodedWordsIn(QByteArrayView piece, bool utf8, DecodedWordQuoting quoting)
{
    return WordDecoder(piece, utf8, quoting).run();
}

bool headerBytesReadAsUtf8(QByteArrayView value)
{
    return readsAsUtf8(value);
}

QByteArray encodeHeaderWord(const QString &text, const QString &charset)
{
    return encodeWords(text, charset, false);
}

QByteArray encodePhraseWord(const QString &text, const QString &charset)
{
    return encodeWords(text, charset, true);
}

bool needsEncoding(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n') || u > 0x7E)
            return true;
    }
    return false;
}
