#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Assembles one IMAP response from the lines the socket hands out: a literal announcement
// "{n}" at a line end makes the next n bytes (counted with their CRs) a literal, which the
// response refers to as "{i} " (i its 1-based index among the response's literals). CRs
// are dropped from the response and the literals; the response keeps its final LF.
//
// Accepted on purpose: a literal may be followed on its closing line by another
// announcement (a FETCH of two body parts), which starts the next literal. Refused: a
// literal over literalLimit or a response text over lineLimit (a hostile or broken server
// would grow the buffers without end).
class IMAPResponseReader
{
public:
    enum class Result { Incomplete, Complete, TooLarge };

    static constexpr qint64 literalLimit = 256LL * 1024 * 1024;
    static constexpr qint64 lineLimit = 8LL * 1024 * 1024;

    // One line with its line end; logged is the line as it goes to the account log (CRs
    // and LFs removed), valid until the next call.
    Result addLine(const QByteArray &line, QByteArrayView *logged = nullptr);

    const QByteArray &response() const { return text; }
    const QList<QByteArray> &literals() const { return received; }
    bool literalArriving() const { return literalIndex != 0; }
    qint64 literalSize() const { return announced; }
    qint64 literalRemaining() const { return remaining; }

    void reset();

private:
    Result takeAnnouncement(const QByteArray &part);
    QByteArrayView loggedForm(const QByteArray &line);

    QByteArray text;
    QList<QByteArray> received;
    int literalIndex = 0;
    qint64 remaining = 0;
    qint64 announced = 0;
    qint64 literalBytes = 0;
    // The bytes of the arriving literal written so far.
    qsizetype literalFill = 0;
    // The logged form of a line that held a CR or LF before its end.
    QByteArray loggedCopy;
};

// The size of a literal announcement "{n}" (blanks allowed after it) at the end of the
// line (before its LF), its position in pos; -1 when there is none, -2 when the number
// does not fit in 64 bits.
qint64 imapLiteralAnnouncement(const QByteArray &line, qsizetype *pos);
