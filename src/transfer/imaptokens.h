#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The tokens of an IMAP response as the response reader assembled it (CRs gone, each
// literal replaced by a "{i} " reference to the i-th received literal): atoms, quoted
// strings, literals, parenthesized lists and NIL. The client reads every response item from
// these, never from the text around them.
//
// Accepted on purpose, beyond RFC 3501's grammar, because servers send them: 8-bit bytes in
// atoms and quoted strings (UTF-8 mailbox names), a backslash before any character in a
// quoted string, "%", "*" and "]" in atoms, a list directly after an atom ("FETCH(UID 9)"),
// blanks before the line end, and anything directly after a literal. An atom holding "["
// runs to its matching "]", blanks and parentheses inside included ("BODY[HEADER.FIELDS
// (FROM)]"). Refused: two blanks in a row, an unclosed list or string, a literal reference
// to no received literal, lists nested deeper than maxDepth.
struct IMAPToken
{
    enum Kind : quint8 { Atom, Quoted, Literal, List, Nil };

    Kind kind = Atom;
    // The atom, the quoted string without its escapes, the literal's bytes, "NIL".
    QByteArray text;
    QList<IMAPToken> items;

    bool isAtom(QByteArrayView name) const;
    // An atom of decimal digits whose value fits in 32 bits.
    bool toNumber(quint32 *value) const;
    // A quoted string, a literal or an atom (an astring); NIL is none.
    bool isString() const { return kind == Quoted || kind == Literal || kind == Atom; }
};

constexpr int imapTokenMaxDepth = 64;

// The tokens of text (a response or a part of one) in order. False when it does not read;
// tokens then holds what came before the fault.
bool tokenizeImap(QByteArrayView text, const QList<QByteArray> &literals, QList<IMAPToken> *tokens);

// Whether the two names are equal, letters compared in any case.
bool imapSameName(QByteArrayView a, QByteArrayView b);
