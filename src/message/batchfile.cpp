#include "message/batchfile.h"

#include "message/messageevents.h"
#include "message/messagefileports.h"
#include "toolkit/util/passevents.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cstring>
#include <limits>

namespace {

constexpr qint64 progressIntervalMs = 50;
// Lines handled between two looks at the clock, besides the look after every message.
constexpr int linesPerClockCheck = 256;

bool batchLineStarts(const char *line, qsizetype length, const char *prefix, qsizetype prefixLength)
{
    return length >= prefixLength && std::memcmp(line, prefix, size_t(prefixLength)) == 0;
}

BatchForm separatorOf(const char *line, qsizetype length)
{
    if (batchLineStarts(line, length, "From ", 5))
        return BatchForm::Mbox;
    if (batchLineStarts(line, length, "#! rmail", 8))
        return BatchForm::Rmail;
    if (batchLineStarts(line, length, "#! rnews", 8))
        return BatchForm::Rnews;
    if (length > 0 && line[0] == '\x01')
        return BatchForm::CtrlA;
    return BatchForm::Unknown;
}

// The decimal count after "#! rmail " or "#! rnews "; 0 when there is none. A count too
// large to hold is as good as endless: the block runs to the end of the file.
qint64 blockCount(const char *line, qsizetype length)
{
    qsizetype at = 8;
    if (length <= at || line[at] != ' ')
        return 0;
    ++at;
    qsizetype end = at;
    qint64 count = 0;
    bool overflow = false;
    while (end < length && line[end] >= '0' && line[end] <= '9') {
        const int digit = line[end] - '0';
        if (count > (std::numeric_limits<qint64>::max() - digit) / 10)
            overflow = true;
        else
            count = count * 10 + digit;
        ++end;
    }
    if (end == at)
        return 0;
    return overflow ? std::numeric_limits<qint64>::max() : count;
}

QString batchFileText(const char *text)
{
    return QCoreApplication::translate("Message", text);
}

} // namespace

// Keeps the bytes from pos on, reads the next block behind them. False on a read error.
bool BatchReader::refill()
{
    flushRun();
    if (pos > 0) {
        const qsizetype kept = filled - pos;
        if (kept > 0)
            std::memmove(buffer.data(), buffer.constData() + pos, size_t(kept));
        bufferOffset += pos;
        scan -= pos;
        filled = kept;
        pos = 0;
        runStart = runEnd = 0;
    }
    // A line longer than a block makes the buffer grow, by doubling, so a long line is
    // moved a bounded number of times.
    // A device of known size is not given a buffer larger than what is left in it (plus
    // one byte, so the read that meets the end is seen), which keeps small batches small.
    qint64 want = blockSize;
    if (!device.isSequential()) {
        const qint64 left = device.size() - device.pos();
        if (left >= 0 && left < want)
            want = left + 1;
    }
    const qsizetype needed = filled + qsizetype(want);
    if (buffer.size() < needed)
        buffer.resize(qMax(needed, 2 * buffer.size()));
    const qint64 got = device.read(buffer.data() + filled, want);
    if (got < 0)
        return false;
    if (got == 0)
        atEof = true;
    filled += qsizetype(got);
    return true;
}

void BatchReader::extendRun(qsizetype to)
{
    if (runStart == runEnd)
        runStart = pos;
    runEnd = to;
    pos = to;
}

void BatchReader::flushRun()
{
    if (runEnd > runStart)
        collected.append(buffer.constData() + runStart, runEnd - runStart);
    runStart = runEnd = pos;
}

void BatchReader::reportProgress(bool force)
{
    linesSinceCheck = 0;
    if (*progressTo && (force || sinceProgress.elapsed() >= progressIntervalMs)) {
        (*progressTo)(bufferOffset + pos);
        sinceProgress.restart();
    }
}

// In an mbox the empty line before a "From " line separates the entries; it is not the
// message's, so a message written out and read back keeps its bytes.
bool BatchReader::finishMessage()
{
    const bool chopLast = separator == BatchForm::Mbox && lastLineEmpty;
    lastLineEmpty = false;
    qsizetype runLength = runEnd - runStart;
    if (chopLast) {
        if (runLength > 0)
            --runLength;
        else
            collected.chop(1);
    }
    QByteArray message;
    if (collected.isEmpty()) {
        message = QByteArray(buffer.constData() + runStart, runLength);
    } else {
        collected.append(buffer.constData() + runStart, runLength);
        message = std::move(collected);
        collected = QByteArray();
    }
    runStart = runEnd = pos;
    if (message.isEmpty())
        return true;
    const bool stored = (*deliverTo)(message);
    reportProgress(false);
    return stored;
}

// The bytes of a counted block that the buffer holds, up to a NUL that ends what it keeps.
void BatchReader::takeBlockBytes()
{
    const qsizetype take = qsizetype(qMin<qint64>(blockLeft, filled - pos));
    qsizetype keep = blockCut ? 0 : take;
    if (!blockCut) {
        if (const void *nul = std::memchr(buffer.constData() + pos, '\0', size_t(take))) {
            keep = static_cast<const char *>(nul) - (buffer.constData() + pos);
            blockCut = true;
        }
        extendRun(pos + keep);
    }
    if (take > keep) {
        flushRun();
        pos += take - keep;
        runStart = runEnd = pos;
    }
    blockLeft -= take;
    scan = pos;
}

// A line of a message; next is where the line after it starts.
void BatchReader::addBodyLine(const char *line, qsizetype length, bool lineFeed, bool bareLineFeed,
                              qsizetype next)
{
    // A line ending in a bare LF goes in as it stands; any other gets its LF.
    if (lineFeed && bareLineFeed) {
        extendRun(next);
    } else {
        flushRun();
        collected.append(line, length);
        collected.append('\n');
        pos = next;
        runStart = runEnd = pos;
    }
    lastLineEmpty = length == 0;
}

BatchReader::Result BatchReader::read(const std::function<bool(const QByteArray &)> &deliver,
                                      const std::function<void(qint64)> &progress)
{
    buffer.clear();
    collected.clear();
    filled = pos = scan = runStart = runEnd = 0;
    bufferOffset = device.pos();
    atEof = false;
    deliverTo = &deliver;
    progressTo = &progress;
    lastLineEmpty = false;
    blockLeft = 0;
    blockCut = false;
    sinceProgress.start();
    linesSinceCheck = 0;

    reportProgress(true);
    for (;;) {
        if (pos == filled) {
            if (atEof)
                break;
            reportProgress(false);
            if (!refill())
                return ReadError;
            continue;
        }

        if (blockLeft > 0) {
            takeBlockBytes();
            continue;
        }

        if (scan < pos)
            scan = pos;
        const char *data = buffer.constData();
        const void *lf = std::memchr(data + scan, '\n', size_t(filled - scan));
        if (!lf && !atEof) {
            scan = filled;
            reportProgress(false);
            if (!refill())
                return ReadError;
            continue;
        }
        const qsizetype lineEnd = lf ? static_cast<const char *>(lf) - data : filled;
        const qsizetype next = lf ? lineEnd + 1 : filled;
        qsizetype contentEnd = lineEnd;
        if (contentEnd > pos && data[contentEnd - 1] == '\r')
            --contentEnd;
        const char *line = data + pos;
        const qsizetype length = contentEnd - pos;

        if (separator == BatchForm::Unknown)
            separator = separatorOf(line, length);
        if (separator == BatchForm::Unknown || separatorOf(line, length) != separator) {
            addBodyLine(line, length, lf != nullptr, contentEnd == lineEnd, next);
        } else {
            if (!finishMessage())
                return Refused;
            if (separator == BatchForm::Rmail || separator == BatchForm::Rnews) {
                blockLeft = blockCount(line, length);
                blockCut = false;
            }
            pos = next;
            runStart = runEnd = pos;
        }
        scan = pos;
        if (++linesSinceCheck >= linesPerClockCheck)
            reportProgress(false);
    }
    if (!finishMessage())
        return Refused;
    return Finished;
}

bool importBatch(QIODevice &device, Group *target, bool applyMailFilters, bool applyNewsFilters,
                 Account *account, const std::function<bool()> &stopRequested)
{
    emit messageEvents().progressStarted(device.size());
    qint64 stored = 0;
    bool stopped = false;
    auto store = [&](const QByteArray &message) {
        // Between two messages: what was stored stays.
        if (stopRequested && stopRequested()) {
            stopped = true;
            return false;
        }
        const bool ok = target
            ? messageFiling()->storeFetchedMessage(target, message, account, applyMailFilters,
                                                   applyNewsFilters)
            : messageFiling()->storeNewsArticle(message, account, applyMailFilters,
                                                applyNewsFilters);
        if (ok)
            ++stored;
        return ok;
    };
    // The window stays usable during a long import; events are served between lines,
    // but not for every line, which would cost more than the import itself.
    auto progress = [&](qint64 position) {
        emit messageEvents().progressMade(position);
        servePassEvents();
    };

    BatchReader reader(device);
    const BatchReader::Result result = reader.read(store, progress);
    emit messageEvents().progressEnded();
    if (result == BatchReader::ReadError) {
        showMessage(MessageWarning, "%s",
                    batchFileText("An error occurred while reading the batch file").toUtf8().constData());
        return false;
    }
    if (stopped) {
        messageFiling()->saveGroups(true);
        showMessage(MessageInformation, "%s",
                    batchFileText("The import was stopped: the %1 messages imported before are kept")
                        .arg(stored)
                        .toUtf8()
                        .constData());
        return false;
    }
    // The store has reported why it refused.
    if (result == BatchReader::Refused)
        return false;
    messageFiling()->saveGroups(true);
    return true;
}

bool importBatchFile(const QString &fileName, Group *target, bool applyMailFilters,
                     bool applyNewsFilters, Account *account,
                     const std::function<bool()> &stopRequested)
{
    // The busy cursor needs a GUI application; the batch-file account may run without one.
    WaitCursor busy(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "%s", batchFileText("Unable to open batch file").toUtf8().constData());
        return false;
    }
    return importBatch(file, target, applyMailFilters, applyNewsFilters, account, stopRequested);
}
