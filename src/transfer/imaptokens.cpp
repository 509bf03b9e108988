/*
 * Breaks the text of an IMAP response into tokens, with lists nested as tokens inside tokens, and
 * provides the name and number tests used on them. tokenizeImap() runs a tokenizer that reads a
 * sequence at depth 0; each "(" reads a further sequence one level deeper. All readers share one
 * position and move it past what they took. A false result travels up through every level and ends
 * the reading, so malformed text is never skipped over.
 */
#include "transfer/imaptokens.h"

#include <QVarLengthArray>

namespace {

// Holds a view of the text and a reference to the literals, so both must outlive it. Each reader
// expects pos on the first character of its token; after a failure pos may stand anywhere.
class IMAPTokenizer
{
public:
    IMAPTokenizer(QByteArrayView text, const QList<QByteArray> &literals)
        : text(text)
        , literals(literals)
    {
        // The response keeps its final LF; blanks before it are no token.
        qsizetype end = text.size();
        while (end > 0 && (text.at(end - 1) == '\n' || text.at(end - 1) == ' '))
            --end;
        this->end = end;
    }

    // Tokens until the end of the text (depth 0) or the ")" that closes the list. They are
    // gathered first and moved into tokens at once, into room for all of them: appended
    // one by one, the list of a FETCH response's items grew, moving them, three or four
    // times.
    bool readSequence(QList<IMAPToken> *tokens, int depth)
    {
        QVarLengthArray<IMAPToken, 8> read;
        const bool complete = readSequenceInto(read, depth);
        if (!read.isEmpty()) {
            tokens->reserve(tokens->size() + read.size());
            for (IMAPToken &token : read)
                tokens->append(std::move(token));
        }
        // Tokens read before a failure have been handed over too, so the result decides whether
        // they may be used.
        return complete;
    }

    qsizetype pos = 0;

private:
    bool readSequenceInto(QVarLengthArray<IMAPToken, 8> &tokens, int depth)
    {
        bool first = true;
        bool afterLiteral = false;
        while (pos < end) {
            const char c = text.at(pos);
            // The parenthesis is left for readList() to step over. An empty list "()" ends here
            // without a token, and a ")" with no open list is an error.
            if (c == ')')
                return depth > 0;
            // One blank between tokens; none needed before a list or after a literal.
            if (!first && (c == ' ' || (!afterLiteral && c != '('))) {
                if (c != ' ')
                    return false;
                ++pos;
                // A second blank, or a blank before ")" or the end, is refused, so "(a )" does not
                // read.
                if (pos >= end || text.at(pos) == ' ' || text.at(pos) == ')')
                    return false;
            }
            IMAPToken token;
            if (!readToken(&token, depth))
                return false;
            // readLiteral() has already taken the blank behind its reference, so the next token
            // may follow directly. A separator sent by the server is then a second blank, which
            // the test above still accepts.
            afterLiteral = token.kind == IMAPToken::Literal;
            tokens.append(std::move(token));
            first = false;
        }
        // Running out of text is the proper end only at depth 0; deeper, a list was left open.
        return depth == 0;
    }

    bool readToken(IMAPToken *token, int depth)
    {
        const char c = text.at(pos);
        if (c == '(')
            return readList(token, depth);
        if (c == '"')
            return readQuoted(token);
        if (c == '{')
            return readLiteral(token);
        return readAtom(token);
    }

    bool readList(IMAPToken *token, int depth)
    {
        // Each level recurses, so without this limit a response of many "(" could exhaust the
        // stack.
        if (depth >= imapTokenMaxDepth)
            return false;
        token->kind = IMAPToken::List;
        ++pos;
        if (!readSequence(&token->items, depth + 1) || pos >= end || text.at(pos) != ')')
            return false;
        ++pos;
        return true;
    }

    bool readQuoted(IMAPToken *token)
    {
        token->kind = IMAPToken::Quoted;
        ++pos;
        while (pos < end) {
            char c = text.at(pos++);
            if (c == '"')
                return true;
            if (c == '\\') {
                if (pos >= end)
                    return false;
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the string. A line feed is refused even then, by the test below.
                c = text.at(pos++);
            }
            if (c == '\n')
                return false;
            token->text += c;
        }
        return false;
    }

    // "{i} ": the i-th received literal, in the place of its announcement.
    bool readLiteral(IMAPToken *token)
    {
        qsizetype at = pos + 1;
        quint64 index = 0;
        // Stops as soon as the index exceeds the number of literals, so a long row of digits
        // cannot overflow it. With two literals, "{99}" stops after the first 9 and fails for want
        // of a "}".
        while (at < end && text.at(at) >= '0' && text.at(at) <= '9' && index <= quint64(literals.size()))
            index = index * 10 + quint64(text.at(at++) - '0');
        if (at == pos + 1 || at >= text.size() || text.at(at) != '}' || index < 1
            || index > quint64(literals.size()))
            return false;
        token->kind = IMAPToken::Literal;
        token->text = literals.at(qsizetype(index) - 1);
        // When the reference comes last, end was cut back to before its blank, and pos may go one
        // past end. Loops must therefore test pos < end, not inequality.
        pos = at + 1;
        // The blank the reader put behind the reference belongs to it.
        if (pos < text.size() && text.at(pos) == ' ')
            ++pos;
        return true;
    }

    bool readAtom(IMAPToken *token)
    {
        const qsizetype start = pos;
        int brackets = 0;
        while (pos < end) {
            const char c = text.at(pos);
            // Inside brackets blanks and parentheses belong to the atom, so BODY[HEADER.FIELDS
            // (FROM)] is one token.
            if (c == '[') {
                ++brackets;
            } else if (c == ']' && brackets > 0) {
                --brackets;
            } else if (brackets == 0
                       && (c == ' ' || c == '(' || c == ')' || c == '{' || c == '"')) {
                break;
            } else if (uchar(c) < 0x20 || c == 0x7f) {
                return false;
            }
            ++pos;
        }
        // An atom is empty when the text or a list begins with a blank; that and an unclosed
        // bracket are errors.
        if (pos == start || brackets > 0)
            return false;
        token->text = text.sliced(start, pos - start).toByteArray();
        // Only unquoted text comes here, so a quoted "NIL" remains a string.
        token->kind = token->isAtom("NIL") ? IMAPToken::Nil : IMAPToken::Atom;
        return true;
    }

    QByteArrayView text;
    const QList<QByteArray> &literals;
    qsizetype end = 0;
};

} // namespace

bool imapSameName(QByteArrayView a, QByteArrayView b)
{
    // Comparing the sizes first keeps the comparison within both views, which need not end in a
    // null byte.
    return a.size() == b.size() && qstrnicmp(a.data(), b.data(), size_t(a.size())) == 0;
}

bool IMAPToken::isAtom(QByteArrayView name) const
{
    return (kind == Atom || kind == Nil) && imapSameName(text, name);
}

bool IMAPToken::toNumber(quint32 *value) const
{
    // Ten digits hold the largest value, 4294967295, and cannot overflow the 64-bit sum;
    // 4294967296 passes here and fails the range test. On failure value is left unchanged.
    if (kind != Atom || text.isEmpty() || text.size() > 10)
        return false;
    quint64 number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + quint64(c - '0');
    }
    if (number > 0xffffffffULL)
        return false;
    *value = quint32(number);
    return true;
}

// Empty text reads as true with no tokens. New tokens are added behind those already in the list.
bool tokenizeImap(QByteArrayView text, const QList<QByteArray> &literals, QList<IMAPToken> *tokens)
{
    IMAPTokenizer tokenizer(text, literals);
    return tokenizer.readSequence(tokens, 0);
}
