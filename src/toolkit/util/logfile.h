#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// What a log echoes its lines into while a window shows it live (the log viewer).
class LogEcho
{
public:
    virtual ~LogEcho() = default;
    // The line exactly as written to the file, its LF included.
    virtual void append(const QString &line) = 0;
};

// A plain-text log: one time-stamped physical line per entry, appended as UTF-8. A file
// that grows beyond maxBytes (0: no limit) becomes the ".old" generation and a new file
// starts, so the line that crossed the limit ends the older generation.
//
// Lines written without flushing wait in memory and reach the file together: when a
// second has passed, when many have gathered, and whenever the log is flushed or closed.
// A crash may lose the last second of them; a transfer's every line costs no system call
// of its own.
class LogFile
{
public:
    LogFile(const QString &path, quint32 maxBytes);
    ~LogFile();

    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens for appending, creating the file; true when open afterwards.
    bool open();
    // Owners close the log before they show, delete or replace the file; the next
    // write reopens it. Lines waiting are written first.
    void close();
    bool isOpen() const { return file.isOpen(); }
    void rotate();

    // A line that cannot be written (the file does not open) is dropped. The "FlushLogs"
    // setting forces flushing whatever flush says.
    void write(const QString &text, bool flush);
    // For lines that carry a password or other secret: every occurrence of secret is
    // written, and echoed, as asterisks, so the secret never reaches the file.
    void writeMasked(const QString &text, const QString &secret, bool flush);
    // The line prefix followed by bytes read as Latin-1 (a protocol line), exactly as
    // write(prefix + QString::fromLatin1(bytes)) writes it, without making that text.
    void writeLatin1(QByteArrayView prefix, QByteArrayView bytes, bool flush);
    // Each LF-ended line of lines, less its CRs and its LF, as writeLatin1 writes it: the
    // lines of a literal that arrived together, taken apart in one pass.
    void writeLatin1Lines(QByteArrayView prefix, QByteArrayView lines, bool flush);
    // The lines waiting reach the file.
    void flush();

    QString path() const { return logPath; }

    // The window showing this log live, or null; not owned. The owner sets it when it
    // opens a viewer and clears it when the viewer reports that it closed.
    LogEcho *viewer = nullptr;

private:
    // What follows every line, the one pending holds from start on.
    void lineAdded(qsizetype start, bool flushNow);

    QFile file;
    QString logPath;
    quint32 limit;
    // Lines not yet in the file, and the file's size with them.
    QByteArray pending;
    qint64 size = 0;
    // The timer will write the lines waiting.
    bool queued = false;
};

// Writes the lines waiting in every log: at quit and before a report the user reads.
void flushAllLogs();
