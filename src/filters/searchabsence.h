#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class Message;

// Proves, from a message's bytes, that a body word cannot be in the text the body clause
// reads, so that a search can pass over most messages without building that text. The
// word is plain ASCII and the text it would be read from is the message's bytes in an
// ASCII-compatible charset; where the proof needs more (an encoded part, a charset whose
// letters are other bytes, a letter another character folds to), it is not given and the
// message is matched as before.
class BodyWordAbsence
{
public:
    // word: one needle without white space, case-folded; words the test cannot serve are
    // left out (usable() is false when none is left).
    void addWord(const QString &word);
    bool usable() const { return !words.isEmpty(); }

    // True only when a body word is certainly absent from every text part of the message
    // whose bytes raw are (as stored, before any line-end change): read from the bytes
    // alone, without parsing the message.
    bool absentFromBytes(const QByteArray &raw) const;
    // The same from the message's parsed structure: each text part's decoded bytes are
    // searched instead of its converted text. The structure is parsed when needed and kept
    // for whoever matches the message next.
    bool absentFromParts(Message &message) const;

    // Charsets whose decoding keeps every ASCII byte the same character and turns every
    // other byte into a character that is not printable ASCII and folds to none.
    static bool isAsciiTransparentCharset(const QString &name);

private:
    struct Word
    {
        QByteArray lower;
        // UTF-8 forms of characters outside ASCII that fold to one of the word's letters.
        QList<QByteArray> foldingInto;
    };
    bool holds(const Word &word, QByteArrayView bytes) const;
    // The word's own letters, in either case.
    static bool holdsAscii(const Word &word, QByteArrayView bytes);

    QList<Word> words;
};
