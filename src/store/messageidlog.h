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
    // write before this returns, so a killed process leaves whole lines behind.
    bool append(const QString &identifier, qint32 groupId, qint32 number);

    // The next line without its LF; false at the end. Only in read mode.
    bool readLine(QByteArray &line);
    qint64 position() const { return file.pos(); }
    qint64 size() const { return file.size(); }

private:
    enum class Mode { Closed, Append, Read };

    QString logPath;
    QFile file;
    Mode mode = Mode::Closed;
};
