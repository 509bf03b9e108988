#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Proves, from the bytes of a message's Overview line, that a "contains" clause on one of
// its texts is false, so that a search can pass over most messages of a group without
// decoding their summaries. The proof is given only where the decoded text is those very
// bytes: a value of plain ASCII looked for in a field of plain ASCII without escapes, where
// ignoring case means ignoring ASCII case. Any other field is matched as before.
class SummaryWordAbsence
{
public:
    // position: the field's place in the line (2 the subject, 3 the sender ...); values the
    // test cannot serve are left out (usable() is false when none is left).
    void addWord(int position, const QString &value);
    bool usable() const { return !words.isEmpty(); }

    // True only when a word's field certainly does not contain it.
    bool absentFromLine(QByteArrayView line) const;

private:
    struct Word
    {
        int position = 0;
        QByteArray lower;
    };
    QList<Word> words;
};
