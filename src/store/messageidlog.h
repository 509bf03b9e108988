#pragma once

#include <QFile>
#include <QString>

// The text log "MsgIDs": one line per stored copy, the durable record the table is rebuilt
// from. The file stays open between operations in the mode last used.
class MessageIdLog
{
public:
    explicit MessageIdLog(const QString &path);

    QString path() const { return logPath; }
    bool exists() const;

    // Opens the log for appending (creating it) or for reading from its start, reusing the
    // open file when the mode matches. Failure: a warning, false.
    bool openForAppend();
    bool openForReading();
    void close();

    // Appends "identifier (group,number)" as one line. The line reaches the OS in one
    // write before this returns, so a killed process leaves whole lines behind. A failed
    // write is reported and cut back off the file.
    bool append(const QString &identifier, qint32 groupId, qint32 number);
    // Waits until the lines appended since the last sync are on the disk; true when there
    // are none. A flush of stored mail calls it before the store counts as done.
    bool sync();

    // The file's last line without its LF, read from the end through a handle of its own;
    // empty when the file is missing or empty.
    QByteArray lastLine() const;

    // The next line without its LF; false at the end. Only in read mode.
    bool readLine(QByteArray &line);
    qint64 position() const { return file.pos(); }
    qint64 size() const { return file.size(); }

private:
    enum class Mode { Closed, Append, Read };

    QString logPath;
    QFile file;
    Mode mode = Mode::Closed;
    bool unsynced = false;
    // The file's size while it is open for appending.
    qint64 endOfFile = 0;
};
