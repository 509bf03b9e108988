#include "message/batchfile.h"

#include "message/messagefilehooks.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <limits>

namespace {

constexpr qint64 progressIntervalMs = 50;
constexpr qint64 blockChunk = 64 * 1024;

BatchForm separatorOf(const QByteArray &line)
{
    if (line.startsWith("From "))
        return BatchForm::Mbox;
    if (line.startsWith("#! rmail"))
        return BatchForm::Rmail;
    if (line.startsWith("#! rnews"))
        return BatchForm::Rnews;
    if (line.startsWith('\x01'))
        return BatchForm::CtrlA;
    return BatchForm::Unknown;
}

bool startsWithSeparator(const QByteArray &line, BatchForm form)
{
    return form != BatchForm::Unknown && separatorOf(line) == form;
}

// The decimal count after "#! rmail " or "#! rnews "; 0 when there is none. A count too
// large to hold is as good as endless: the block runs to the end of the file.
qint64 blockCount(const QByteArray &line)
{
    qsizetype at = 8;
    if (line.size() <= at || line.at(at) != ' ')
        return 0;
    ++at;
    qsizetype end = at;
    while (end < line.size() && line.at(end) >= '0' && line.at(end) <= '9')
        ++end;
    if (end == at)
        return 0;
    bool ok = false;
    const qint64 count = line.mid(at, end - at).toLongLong(&ok);
    return ok ? count : std::numeric_limits<qint64>::max();
}

void chopLineEnd(QByteArray &line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
}

QString batchFileText(const char *text)
{
    return QCoreApplication::translate("Message", text);
}

} // namespace

bool BatchReader::readBlock(qint64 count, QByteArray &block)
{
    // Read in pieces: the count comes from the file and may promise far more than it holds.
    block.clear();
    while (block.size() < count) {
        const qint64 want = qMin(blockChunk, count - block.size());
        const qsizetype before = block.size();
        block.resize(before + want);
        const qint64 got = device.read(block.data() + before, want);
        if (got < 0) {
            block.clear();
            return false;
        }
        block.resize(before + got);
        if (got == 0)
            break;
    }
    const qsizetype nul = block.indexOf('\0');
    if (nul >= 0)
        block.truncate(nul);
    return true;
}

BatchReader::Result BatchReader::read(const std::function<bool(const QByteArray &)> &deliver,
                                      const std::function<void(qint64)> &progress)
{
    QByteArray collected;
    bool lastLineEmpty = false;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    bool firstProgress = true;

    // In an mbox the empty line before a "From " line separates the entries; it is not
    // the message's, so a message written out and read back keeps its bytes.
    auto finish = [&]() {
        if (separator == BatchForm::Mbox && lastLineEmpty)
            collected.chop(1);
        lastLineEmpty = false;
        if (collected.isEmpty())
            return true;
        const bool stored = deliver(collected);
        collected.clear();
        return stored;
    };

    while (!device.atEnd()) {
        if (progress && (firstProgress || sinceProgress.elapsed() >= progressIntervalMs)) {
            progress(device.pos());
            sinceProgress.restart();
            firstProgress = false;
        }
        QByteArray line = device.readLine();
        if (line.isEmpty())
            return ReadError;
        chopLineEnd(line);

        if (separator == BatchForm::Unknown)
            separator = separatorOf(line);
        if (!startsWithSeparator(line, separator)) {
            collected += line;
            collected += '\n';
            lastLineEmpty = line.isEmpty();
            continue;
        }
        if (!finish())
            return Refused;
        if (separator == BatchForm::Rmail || separator == BatchForm::Rnews) {
            const qint64 count = blockCount(line);
            if (count > 0 && !readBlock(count, collected))
                return ReadError;
        }
    }
    if (!finish())
        return Refused;
    return Finished;
}

bool importBatch(QIODevice &device, Group *target, bool applyMailFilters, bool applyNewsFilters,
                 Account *account)
{
    const MessageFileHooks &hooks = messageFileHooks();
    if (hooks.setProgressTotal)
        hooks.setProgressTotal(device.size());
    auto store = [&](const QByteArray &message) {
        if (target)
            return hooks.storeFetchedMessage
                && hooks.storeFetchedMessage(target, message, account, applyMailFilters,
                                             applyNewsFilters);
        return hooks.storeNewsArticle
            && hooks.storeNewsArticle(message, account, applyMailFilters, applyNewsFilters);
    };
    // The window stays usable during a long import; events are served between lines,
    // but not for every line, which would cost more than the import itself.
    auto progress = [&](qint64 position) {
        if (hooks.setProgress)
            hooks.setProgress(position);
        QCoreApplication::processEvents();
    };

    BatchReader reader(device);
    const BatchReader::Result result = reader.read(store, progress);
    if (hooks.resetProgress)
        hooks.resetProgress();
    if (result == BatchReader::ReadError) {
        showMessage(MessageWarning, "%s",
                    batchFileText("An error occurred while reading the batch file").toUtf8().constData());
        return false;
    }
    // The store has reported why it refused.
    if (result == BatchReader::Refused)
        return false;
    if (hooks.saveGroups)
        hooks.saveGroups(true);
    return true;
}

bool importBatchFile(const QString &fileName, Group *target, bool applyMailFilters,
                     bool applyNewsFilters, Account *account)
{
    // The busy cursor needs a GUI application; the batch-file account may run without one.
    WaitCursor busy(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "%s", batchFileText("Unable to open batch file").toUtf8().constData());
        return false;
    }
    return importBatch(file, target, applyMailFilters, applyNewsFilters, account);
}
