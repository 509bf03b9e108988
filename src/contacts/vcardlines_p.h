#pragma once

#include <QByteArray>

#include <functional>

class QIODevice;

// The logical lines of vCard bytes, read from a device a block at a time: CRs removed, folded
// lines joined (an LF followed by a blank or TAB goes with that one character), and
// quoted-printable soft breaks joined (an "=" at the end of a line whose head names
// QUOTED-PRINTABLE goes with the line break). The value of a property the caller does not
// keep streams past without being held, so a card's 50 MB photo costs no memory.
class VCardLineReader
{
public:
    struct Line
    {
        // Before the first colon outside a quoted parameter value, blanks removed, upper-cased.
        QByteArray head;
        // After that colon, as it stands; empty when the caller did not keep it.
        QByteArray value;
        qint64 valueSize = 0; // the value's bytes, held or not
        bool hasColon = false;
        bool kept = false;
        // The head grew past any sane length before its colon: the line was passed over.
        bool damaged = false;
        qint64 lineNumber = 0; // the first physical line's, counted from 1
    };
    // Asked once per line when its head is complete: whether to hold its value.
    using KeepValue = std::function<bool(const QByteArray &head)>;

    VCardLineReader(QIODevice &device, KeepValue keepValue);

    // The next non-empty logical line; false at the end of the bytes.
    bool next(Line &line);

private:
    bool fill();
    int take();
    int peek();
    // Passes the value's bytes up to the next LF (or the end of the block) in one step.
    void takeValueRun(Line &line);

    QIODevice &device;
    KeepValue keepValue;
    QByteArray block;
    qsizetype position = 0;
    bool atEnd = false;
    bool firstBlock = true;
    qint64 physicalLine = 1;
    char lastValueByte = 0; // of the value so far, CRs aside; for soft line breaks
};
