#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class Account;
class Group;
class QIODevice;

// The forms of a batch file, told apart by the first line that starts with a separator.
enum class BatchForm { Unknown, Mbox, Rmail, Rnews, CtrlA };

// Splits a batch into its messages, byte for byte. Lines and counted blocks are read from
// the one device: a buffered text reader would read ahead of the block.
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

    explicit BatchReader(QIODevice &device) : device(device) {}

    // Hands every message to deliver in file order and stops at the first it refuses.
    // progress, when set, is called before a line is read, at most every 50 ms.
    Result read(const std::function<bool(const QByteArray &message)> &deliver,
                const std::function<void(qint64 position)> &progress = {});

    BatchForm form() const { return separator; }

private:
    bool readBlock(qint64 count, QByteArray &block);

    QIODevice &device;
    BatchForm separator = BatchForm::Unknown;
};

// Imports every message of the batch file into target (null: each news article into the
// newsgroups it names), stopping at the first the store refuses. False when the file
// cannot be opened or read (after a warning) or when a message was refused.
bool importBatchFile(const QString &fileName, Group *target, bool applyMailFilters,
                     bool applyNewsFilters, Account *account);
// The same from an open device.
bool importBatch(QIODevice &device, Group *target, bool applyMailFilters, bool applyNewsFilters,
                 Account *account);
