#include "store/overviewfile.h"

#include "store/filesync.h"
#include "store/overview.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFileInfo>

OverviewFile::OverviewFile(const QString &path) : filePath(path), file(path) {}

OverviewFile::~OverviewFile()
{
    close();
}

bool OverviewFile::append(const QString &line)
{
    QByteArray bytes;
    if (!file.isOpen()) {
        // A process killed halfway through an append leaves a last line without its LF;
        // the next line must not be glued onto that fragment.
        QFile reader(filePath);
        endOfFile = 0;
        if (reader.open(QIODevice::ReadOnly) && reader.size() > 0) {
            endOfFile = reader.size();
            char last = 0;
            if (!reader.seek(reader.size() - 1) || reader.read(&last, 1) != 1)
                return false;
            if (last != '\n')
                bytes.append('\n');
        }
        // Unbuffered: a refused write leaves no bytes behind for a later flush to add.
        if (!openPrivateFile(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
    }
    bytes.append(line.toUtf8());
    bytes.append('\n');
    // The end is known from the open on: no size asked of the file for every line.
    const qint64 before = endOfFile;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        // A part of the line that got out would be glued to the next one.
        QFile::resize(filePath, before);
        lastAppendStart = -1;
        return false;
    }
    lastAppendStart = before;
    endOfFile = before + bytes.size();
    return true;
}

bool OverviewFile::undoLastAppend()
{
    if (lastAppendStart < 0)
        return false;
    close();
    const bool cut = QFile::resize(filePath, lastAppendStart);
    lastAppendStart = -1;
    return cut;
}

bool OverviewFile::sync()
{
    if (!file.isOpen())
        return true;
    return syncToDisk(file);
}

void OverviewFile::close()
{
    if (file.isOpen())
        file.close();
}

bool OverviewFile::readLines(QStringList *lines)
{
    lines->clear();
    QByteArray bytes;
    if (!readBytes(&bytes))
        return false;
    *lines = splitOverviewText(bytes);
    return true;
}

bool OverviewFile::readBytes(QByteArray *bytes)
{
    close();
    bytes->clear();
    const QFileInfo info(filePath);
    if (!info.exists() || info.size() == 0)
        return true;
    QFile reader(filePath);
    if (!reader.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to open overview file");
        return false;
    }
    // One read into a buffer of the file's size: readAll grows its buffer step by step,
    // copying a large group's Overview several times over.
    const qint64 size = reader.size();
    bytes->resize(size);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = reader.read(bytes->data() + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    bytes->truncate(done);
    // A file that grew since its size was taken keeps its tail.
    if (!reader.atEnd())
        bytes->append(reader.readAll());
    return true;
}

QString OverviewFile::lastLine()
{
    if (file.isOpen() && !file.flush())
        return QString();
    QFile reader(filePath);
    if (!reader.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = reader.size();
    // Read backwards in blocks until the LF before the last line is in view.
    constexpr qint64 block = 4096;
    QByteArray tail;
    qint64 start = size;
    for (;;) {
        const qint64 from = qMax<qint64>(0, start - block);
        if (!reader.seek(from))
            return QString();
        tail.prepend(reader.read(start - from));
        start = from;
        QByteArray trimmed = tail;
        while (trimmed.endsWith('\n'))
            trimmed.chop(1);
        const qsizetype lf = trimmed.lastIndexOf('\n');
        if (lf >= 0)
            return QString::fromUtf8(trimmed.mid(lf + 1));
        if (start == 0)
            return QString::fromUtf8(trimmed);
    }
}

OverviewFileBytes::~OverviewFileBytes()
{
    if (mapped)
        file.unmap(mapped);
}

bool OverviewFileBytes::load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return true;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to open overview file");
        return false;
    }
    mappedSize = file.size();
    mapped = mappedSize > 0 ? file.map(0, mappedSize) : nullptr;
    if (mapped)
        return true;
    mappedSize = 0;
    buffer = file.readAll();
    return true;
}

QByteArrayView OverviewFileBytes::bytes() const
{
    if (mapped)
        return QByteArrayView(reinterpret_cast<const char *>(mapped), mappedSize);
    return buffer;
}

namespace {

// The number a line starts with, up to its tab; -1 when it starts otherwise.
qint64 leadingNumber(QByteArrayView line)
{
    qint64 number = 0;
    qsizetype i = 0;
    for (; i < line.size() && i < 11 && line.at(i) >= '0' && line.at(i) <= '9'; ++i)
        number = number * 10 + (line.at(i) - '0');
    return i > 0 && i < line.size() && line.at(i) == '\t' ? number : -1;
}

} // namespace

// Each probe reads the line around a byte offset, so the search costs a few lines' bytes
// whatever the file's size.
QByteArrayView overviewLineOf(QByteArrayView bytes, int number)
{
    qsizetype low = 0;
    qsizetype high = bytes.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        qsizetype start = middle;
        while (start > low && bytes.at(start - 1) != '\n')
            --start;
        qsizetype end = bytes.indexOf('\n', middle);
        if (end < 0 || end > high)
            end = high;
        const QByteArrayView line = bytes.sliced(start, end - start);
        const qint64 found = leadingNumber(line);
        if (found < 0)
            return {};
        if (found == number)
            return line;
        if (found < number)
            low = end + 1;
        else
            high = start;
    }
    return {};
}

QStringList splitOverviewText(const QByteArray &bytes)
{
    // Line by line from the bytes: decoding the whole file first and then splitting it held
    // two UTF-16 copies of a large group's Overview at once. An LF byte never occurs inside
    // a UTF-8 sequence, so the lines are the same.
    QStringList lines;
    lines.reserve(bytes.count('\n') + 1);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (end > start)
            lines.append(QString::fromUtf8(bytes.constData() + start, end - start));
        start = end + 1;
    }
    return lines;
}

QByteArray overviewFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes.append(line.toUtf8());
        bytes.append('\n');
    }
    return bytes;
}

bool writeOverviewFile(const QString &path, const QStringList &lines)
{
    return writeFileSafely(path, overviewFileBytes(lines), privateFileMode);
}

OverviewScanner::OverviewScanner(QByteArrayView fileBytes,
                                 std::function<OverviewLineRecord(int number)> recordOfLine)
    : bytes(fileBytes), recordOf(std::move(recordOfLine))
{
}

bool OverviewScanner::step(qsizetype maxLines)
{
    qsizetype taken = 0;
    while (start < bytes.size() && (maxLines < 0 || taken < maxLines)) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        ++taken;
        ++result.lineCount;
        if (result.damaged)
            continue;
        const int number = overviewLineNumber(line);
        if (number <= previous) {
            result.damaged = true;
            continue;
        }
        const OverviewLineRecord record = recordOf(number);
        if (record == OverviewLineRecord::Missing)
            continue;
        previous = number;
        if (result.count == 0)
            result.firstNumber = number;
        result.lastNumber = number;
        ++result.count;
        if (record == OverviewLineRecord::Shown)
            result.shownLines.append(line);
    }
    return start >= bytes.size();
}

OverviewScan scanOverviewLines(QByteArrayView bytes,
                               const std::function<OverviewLineRecord(int number)> &recordOf)
{
    OverviewScanner scanner(bytes, recordOf);
    scanner.step(-1);
    return scanner.takeScan();
}
