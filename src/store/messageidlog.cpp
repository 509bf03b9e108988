#include "store/messageidlog.h"

#include "store/filesync.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFileInfo>

MessageIdLog::MessageIdLog(const QString &path) : logPath(path), file(path) {}

bool MessageIdLog::exists() const
{
    return QFileInfo::exists(logPath);
}

bool MessageIdLog::openForAppend()
{
    if (mode == Mode::Append && file.isOpen())
        return true;
    close();
    // Unbuffered: a refused write leaves no bytes behind for a later flush to add.
    if (!openPrivateFile(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        showMessage(MessageWarning, "Unable to open ID file");
        return false;
    }
    mode = Mode::Append;
    // A power cut can leave a torn last line; without an LF here the next line would be
    // read as the tail of that one and give its copy to the wrong identifier.
    const qint64 length = file.size();
    endOfFile = length;
    if (length > 0) {
        QFile reader(logPath);
        if (reader.open(QIODevice::ReadOnly) && reader.seek(length - 1)) {
            char last = '\n';
            if (reader.getChar(&last) && last != '\n' && file.write("\n", 1) == 1)
                ++endOfFile;
        }
    }
    return true;
}

bool MessageIdLog::openForReading()
{
    if (mode == Mode::Read && file.isOpen())
        return file.seek(0);
    close();
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to open ID file");
        return false;
    }
    mode = Mode::Read;
    return true;
}

void MessageIdLog::close()
{
    if (file.isOpen()) {
        // Closing gives up the handle a later sync would need; the lines written through
        // it must not stay behind in the cache unnoticed.
        if (mode == Mode::Append && unsynced)
            syncToDisk(file);
        file.close();
    }
    unsynced = false;
    mode = Mode::Closed;
}

bool MessageIdLog::sync()
{
    if (!unsynced)
        return true;
    if (!file.isOpen() || mode != Mode::Append || !syncToDisk(file))
        return false;
    unsynced = false;
    return true;
}

QByteArray MessageIdLog::lastLine() const
{
    QFile reader(logPath);
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 block = 4096;
    QByteArray tail;
    qint64 start = reader.size();
    for (;;) {
        const qint64 from = qMax<qint64>(0, start - block);
        if (!reader.seek(from))
            return {};
        tail.prepend(reader.read(start - from));
        start = from;
        QByteArray trimmed = tail;
        while (trimmed.endsWith('\n'))
            trimmed.chop(1);
        const qsizetype lf = trimmed.lastIndexOf('\n');
        if (lf >= 0)
            return trimmed.mid(lf + 1);
        if (start == 0)
            return trimmed;
    }
}

bool MessageIdLog::append(const QString &identifier, qint32 groupId, qint32 number)
{
    if (!openForAppend())
        return false;
    const QByteArray line = identifier.toUtf8() + " (" + QByteArray::number(groupId) + ','
                            + QByteArray::number(number) + ")\n";
    // The end is known from the open on: no size asked of the file for every line.
    const qint64 before = endOfFile;
    if (file.write(line) != line.size() || !file.flush()) {
        // Half a line would glue the next one onto it; what did get out is cut off again.
        close();
        QFile::resize(logPath, before);
        showMessage(MessageWarning, "Unable to write to ID file");
        return false;
    }
    unsynced = true;
    endOfFile = before + line.size();
    return true;
}

bool MessageIdLog::readLine(QByteArray &line)
{
    if (mode != Mode::Read || file.atEnd())
        return false;
    line = file.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    return true;
}
