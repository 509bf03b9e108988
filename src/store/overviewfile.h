#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

// A group's "Overview" file: UTF-8 text, one Overview line per message ending in LF, in
// ascending order of number. Stores only append to it; the index's rewrite replaces it
// whole. Lines of removed messages stay until then, so readers skip lines without a record.
class OverviewFile
{
public:
    explicit OverviewFile(const QString &path);
    ~OverviewFile();
    OverviewFile(const OverviewFile &) = delete;
    OverviewFile &operator=(const OverviewFile &) = delete;

    QString path() const { return filePath; }

    // Appends one line (a final LF is added) and hands the bytes to the OS before it
    // returns; the file stays open for the next append. False when it cannot be written,
    // with the file cut back to what it was.
    bool append(const QString &line);
    // Cuts the file back to where the last successful append started, for a store that
    // failed after it; false when there is nothing to undo or the cut fails.
    bool undoLastAppend();
    // Waits until the appended lines are on the disk; true when nothing is open.
    bool sync();
    void close();
    bool isOpenForAppending() const { return file.isOpen(); }

    // The file's lines, empty ones dropped; closes the append handle first. A missing or
    // empty file gives no lines and true; one that exists but cannot be read warns
    // "Unable to open overview file" and gives false.
    bool readLines(QStringList *lines);
    // The same as bytes, undecoded and unsplit: opening a large group reads these.
    bool readBytes(QByteArray *bytes);

    // The last line (without its LF), read from the end of the file; empty when none.
    QString lastLine();

private:
    QString filePath;
    QFile file;
    qint64 lastAppendStart = -1;
    // The file's size while it is open for appending.
    qint64 endOfFile = 0;
};

// An Overview file's bytes held for one pass over them, as opening a group makes: the file
// mapped into memory where it can be (no copy, and no fresh heap pages to fault in), else
// read whole. The views it gives last as long as the object.
class OverviewFileBytes
{
public:
    OverviewFileBytes() = default;
    ~OverviewFileBytes();
    OverviewFileBytes(const OverviewFileBytes &) = delete;
    OverviewFileBytes &operator=(const OverviewFileBytes &) = delete;

    // A missing or empty file gives no bytes and true; one that exists but cannot be read
    // warns "Unable to open overview file" and gives false.
    bool load(const QString &path);
    QByteArrayView bytes() const;

private:
    QFile file;
    uchar *mapped = nullptr;
    qint64 mappedSize = 0;
    QByteArray buffer;
};

// The line of the number in file bytes whose lines ascend by number, without its LF; empty
// when there is none (or the lines are out of order where the search went).
QByteArrayView overviewLineOf(QByteArrayView bytes, int number);
// Splits file bytes into lines at LF, dropping empty pieces.
QStringList splitOverviewText(const QByteArray &bytes);
// The bytes of a whole file holding these lines.
QByteArray overviewFileBytes(const QStringList &lines);
// The full rewrite through "~", fsync and rename.
bool writeOverviewFile(const QString &path, const QStringList &lines);

// What opening a group makes of its Overview lines. The line's record decides: a removed
// or missing one is passed over; a hidden one (deleted while the group hides those)
// counts for the index check but is not cached.
enum class OverviewLineRecord { Missing, Hidden, Shown };

struct OverviewScan
{
    // A number not above the one before: the file must be rebuilt.
    bool damaged = false;
    int firstNumber = 0;
    int lastNumber = 0;
    int count = 0;
    // Every line of the file, empty ones dropped, counted to the end even past damage.
    int lineCount = 0;
    // Views into the scanned bytes, without their LF.
    QList<QByteArrayView> shownLines;
};

// The lines of the file's bytes as splitOverviewText splits them, in order, up to the
// first one whose number does not ascend.
OverviewScan scanOverviewLines(QByteArrayView bytes,
                               const std::function<OverviewLineRecord(int number)> &recordOf);

// scanOverviewLines a number of lines at a time, for an open that scans a large group
// between turns of the event loop.
class OverviewScanner
{
public:
    OverviewScanner(QByteArrayView bytes, std::function<OverviewLineRecord(int number)> recordOf);

    // Scans up to maxLines more lines (the rest when negative); true at the end.
    bool step(qsizetype maxLines);
    OverviewScan takeScan() { return std::move(result); }

private:
    QByteArrayView bytes;
    std::function<OverviewLineRecord(int number)> recordOf;
    OverviewScan result;
    qsizetype start = 0;
    int previous = 0;
};
