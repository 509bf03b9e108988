#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class Account;
class Group;
class QIODevice;

// The forms of a batch file, told apart by the first line that starts with a separator.
enum class BatchForm { Unknown, Mbox, Rmail, Rnews, CtrlA };

// Splits a batch into its messages, byte for byte. The device is read in large blocks
// that are searched for line ends; a message whose lines need no change is handed out as
// one copy of its bytes, so nothing is allocated per line. Counted blocks are taken from
// the same buffer.
//
// Accepted on purpose, because real batches carry them: CR LF line ends (the CR goes with
// the line end), a last line without LF, text before the first separator (a message of
// its own), ">From " body lines (kept quoted, as mbox readers cannot tell them from
// quoted text), a block count that runs past the end of the file (the bytes there are
// the message), a NUL in a block (the message ends before it).
class BatchReader
{
public:
    enum Result { Finished, ReadError, Refused };

    static constexpr qsizetype defaultBlockSize = qsizetype(1) << 20;

    // blockSize is how much is read at a time; small values are for tests of lines and
    // separators that straddle two reads.
    explicit BatchReader(QIODevice &device, qsizetype blockSize = defaultBlockSize)
        : device(device), blockSize(blockSize > 0 ? blockSize : defaultBlockSize)
    {
    }

    // Hands every message to deliver in file order and stops at the first it refuses.
    // progress, when set, is called with the position reached, at most every 50 ms.
    Result read(const std::function<bool(const QByteArray &message)> &deliver,
                const std::function<void(qint64 position)> &progress = {});

    BatchForm form() const { return separator; }

private:
    bool refill();
    void extendRun(qsizetype to);
    void flushRun();
    void reportProgress(bool force);
    void takeBlockBytes();
    void addBodyLine(const char *line, qsizetype length, bool lineFeed, bool bareLineFeed,
                     qsizetype next);
    bool finishMessage();

    QIODevice &device;
    qsizetype blockSize;
    BatchForm separator = BatchForm::Unknown;

    // The bytes read and not yet consumed start at pos; buffer[0] is at bufferOffset in
    // the device.
    QByteArray buffer;
    qsizetype filled = 0;
    qsizetype pos = 0;
    qsizetype scan = 0; // where the search for the next line end resumes
    qint64 bufferOffset = 0;
    bool atEof = false;

    // The current message: collected, then the run of buffer bytes [runStart, runEnd) that
    // go into it unchanged (runEnd is pos whenever the run is not empty).
    QByteArray collected;
    qsizetype runStart = 0;
    qsizetype runEnd = 0;

    // The read under way: where its messages and progress go, and where it stands.
    const std::function<bool(const QByteArray &message)> *deliverTo = nullptr;
    const std::function<void(qint64 position)> *progressTo = nullptr;
    bool lastLineEmpty = false;
    qint64 blockLeft = 0;  // bytes of a counted block still to take
    bool blockCut = false; // a NUL has ended what the block keeps
    QElapsedTimer sinceProgress;
    int linesSinceCheck = 0;
};

// Imports every message of the batch file into target (null: each news article into the
// newsgroups it names), stopping at the first the store refuses. False when the file
// cannot be opened or read (after a warning) or when a message was refused. stopRequested,
// when given, is asked between two messages: once it answers true the import ends there,
// keeping what it stored, and says how many messages that was; false then too.
bool importBatchFile(const QString &fileName, Group *target, bool applyMailFilters,
                     bool applyNewsFilters, Account *account,
                     const std::function<bool()> &stopRequested = {});
// The same from an open device.
bool importBatch(QIODevice &device, Group *target, bool applyMailFilters, bool applyNewsFilters,
                 Account *account, const std::function<bool()> &stopRequested = {});
