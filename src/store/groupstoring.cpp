// The one path every message takes into a group: its bin entry, its Overview line, its
// index record and its Message-ID, then the counts and the windows.
#include "store/group.h"

#include "store/binfile.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "store/keptconnection.h"
#include "store/messageidtable.h"
#include "store/overview.h"
#include "store/overviewfile.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "store/storewatcher.h"
#include "store/storing.h"
#include "store/textindex.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Files opened for writing stay open this long between stores before a periodic save
// closes them.
constexpr qint64 filesIdleSeconds = 6;

void warnGroupStoring(const char *text)
{
    showMessage(MessageWarning, "%s",
                QCoreApplication::translate("Group", text).toUtf8().constData());
}

quint32 recordFlags(const Message &message)
{
    quint32 flags = IndexFlag::Stored;
    if (message.junk)
        flags |= IndexFlag::Junk;
    if (message.composed)
        flags |= IndexFlag::NoSentCopy;
    if (message.headerOnly)
        flags |= IndexFlag::HeaderOnly;
    if (message.read)
        flags |= IndexFlag::Read;
    if (message.replied)
        flags |= IndexFlag::Replied;
    if (message.flagged)
        flags |= IndexFlag::Flagged;
    if (message.isHighImportance())
        flags |= IndexFlag::HighImportance;
    else if (message.isLowImportance())
        flags |= IndexFlag::LowImportance;
    if (hasAttachments(message.contentType(), message.rawData()))
        flags |= IndexFlag::Attachments;
    return flags;
}

std::function<void(StoreStep, int)> &storeStepHook()
{
    static std::function<void(StoreStep, int)> hook;
    return hook;
}

void reachedStep(StoreStep step, int number)
{
    if (storeStepHook())
        storeStepHook()(step, number);
}

// Whether the newsgroup already holds the article: a live copy in this group, header-only
// copies counting only against a header-only article. Copies in other newsgroups do not
// count, or a cross-posted article could only ever be filed into the first of its groups.
bool holdsArticle(Group *group, const QString &messageId, bool headerOnly)
{
    const StoredCopyList copies = messageIdTable().findMessagesById(messageId);
    for (const StoredCopy &copy : copies) {
        if (copy.groupId != group->id || !indexRecord(group, copy.number, false))
            continue;
        if (!headerOnly && indexIsHeaderOnly(group, copy.number))
            continue;
        return true;
    }
    return false;
}

// The index flush puts the bin entries, Overview lines and Message-ID log lines of its new
// records on the disk before the records that name them.
bool flushReportingFailure(Group *group, bool force)
{
    const bool flushed = flushIndex(group, force);
    // A full disk fails every periodic save until space returns: one report, not one a tick.
    if (!flushed && !group->flushFailureReported) {
        showMessage(MessageWarning, "Unable to save group '%s'",
                    group->name(true, false).toUtf8().constData());
    }
    group->flushFailureReported = !flushed;
    return flushed;
}

} // namespace

void setStoreStepHookForTesting(std::function<void(StoreStep step, int number)> hook)
{
    storeStepHook() = std::move(hook);
}

int Group::storeMessage(Message &message, int number)
{
    const QString messageId = message.messageId();
    // An article without a Message-ID cannot be a duplicate; the table counts the empty
    // identifier as stored, which would drop every such article unseen.
    if (type == GroupType::Newsgroup && !messageId.isEmpty()
        && holdsArticle(this, messageId, message.headerOnly))
        return -1;

    // The groups file on disk may be older than the Index (it is written by the periodic
    // save, the Index by every flush): the index must be loaded before a number is given
    // out, or a store after a crash hands out a number an Index record already has.
    if (!indexFor(this))
        return 0;
    if (unlisted) {
        groupStore().setDirty(true);
        if (!writeGroupsFile())
            return 0;
    }
    if (number == 0)
        number = highestNumber + 1;
    if (number > highestNumber)
        highestNumber = number;

    const qint64 now = currentTimeSeconds();
    IndexRecord record;
    record.number = number;
    record.flags = recordFlags(message);
    record.bin = binForStoringAt(now);
    record.storedTime = recordTime(now);
    const qint64 sent = message.date();
    record.sentDate = recordTime(sent);
    record.receivedDate = recordTime(message.receivedDate(sent));
    record.accountId = accountIdOf(message.account);
    record.serverId = message.serverId;
    record.score = message.score;
    record.colour = message.colour;
    record.deadline = deadlineOffset != 0 ? recordTime(now + deadlineOffset) : 0;

    // A store that fails part way takes back what it wrote, so that neither the repair nor
    // a retry of the same message finds a second copy. Each failure has been reported where
    // it happened. Its number is not given out again all the same.
    if (!openBin(record.bin, true))
        return 0;
    if (StoreWatcher *watcher = storeWatcher();
        watcher && !watcher->aboutToStore(this, record, openBinFile->pos()))
        return 0;
    if (!writeMessageToBin(message.rawData(), record))
        return 0;
    reachedStep(StoreStep::BinEntryWritten, number);

    const QString line = message.overviewLine(number);
    if (!appendOverviewLine(record, line)) {
        cutBinEntry(record);
        return 0;
    }
    reachedStep(StoreStep::OverviewLineWritten, number);

    if (!messageIdTable().addMessageId(messageId, id, number, true)) {
        indexDropAppended(this, number);
        if (overviewFile)
            overviewFile->undoLastAppend();
        cutBinEntry(record);
        return 0;
    }

    textIndexMessageStored(this, number, message.rawData());

    ++messageCount;
    if (!message.read)
        ++unreadCount;
    if (message.flagged)
        ++flaggedCount;

    groupStore().setDirty(true);
    storeStatus(QCoreApplication::translate("Group", "Stored %1:%2")
                    .arg(name(true, false), QString::number(messageCount)));

    if (openCount > 0)
        addOverview(line, true);
    else if (!message.read || message.flagged)
        setNewArrivals(true);

    notifyUpdated(0);
    emit messageAdded(this, number);

    if (!message.read && hasFlag(GroupFlag::Notify))
        emit storeEvents().messageArrived(this, number, message.from(), message.subject());
    return number;
}

int Group::storeMessageData(const QByteArray &raw, bool headerOnly, Account *account,
                            int serverId, int number, bool read, bool replied, bool flagged,
                            int score, int colour, bool junk)
{
    Message message(raw);
    message.headerOnly = headerOnly;
    message.account = account;
    message.serverId = serverId;
    message.read = read;
    message.replied = replied;
    message.flagged = flagged;
    message.score = score;
    message.colour = colour;
    message.junk = junk;
    return storeMessage(message, number);
}

bool Group::appendMessage(Message &message)
{
    if (isImap())
        return appendMessageToServer(message);
    return storeMessage(message, 0) != 0;
}

bool Group::appendMessageToServer(Message &message)
{
    KeptConnection *connection = keptConnection(account(), this, KeptSession::Imap);
    return connection
        && connection->appendMessage(this, message.rawData(), message.read, message.replied,
                                     message.flagged, currentTimeSeconds(), nullptr, 0, false);
}

bool Group::openBin(int bin, bool write)
{
    if (openBinFile && openBinNumber == bin && openBinWritable == write)
        return true;
    openBinFile.reset();
    openBinNumber = -1;
    openBinWritable = false;

    auto file = std::make_unique<QFile>(binPath(bin));
    const bool created = write && !file->exists();
    // Appends go out unbuffered: a write the disk refuses leaves nothing in a buffer that
    // a later flush or close could still put behind the cut-back end.
    const QIODevice::OpenMode mode = write ? QIODevice::WriteOnly | QIODevice::Append
                                                 | QIODevice::Unbuffered
                                           : QIODevice::ReadOnly;
    if (!openPrivateFile(*file, mode)) {
        warnGroupStoring("Unable to open message bin file");
        return false;
    }
    openBinFile = std::move(file);
    openBinNumber = bin;
    openBinWritable = write;
    if (write)
        filesOpenedAt = currentTimeSeconds();
    if (created)
        filesCreated = true;
    return true;
}

bool Group::writeMessageToBin(const QByteArray &raw, IndexRecord &record)
{
    if (!openBinFile || !openBinWritable || openBinNumber != record.bin) {
        if (!openBin(record.bin, true))
            return false;
    }
    return appendToBin(*this, *openBinFile, raw, record);
}

bool Group::openOverviewFile()
{
    if (overviewFile && overviewFile->isOpenForAppending())
        return true;
    const QString path = filePath(QStringLiteral("Overview"));
    if (!overviewFile)
        overviewFile = std::make_unique<OverviewFile>(path);
    // The file itself is opened by its first append; find out now whether that can work,
    // so the failure is reported here, before anything of the message is counted.
    QFile probe(path);
    if (!probe.exists())
        filesCreated = true;
    if (!openPrivateFile(probe, QIODevice::WriteOnly | QIODevice::Append)) {
        warnGroupStoring("Unable to open overview file");
        return false;
    }
    filesOpenedAt = currentTimeSeconds();
    return true;
}

bool Group::appendOverviewLine(const IndexRecord &record, const QString &line)
{
    if (!openOverviewFile())
        return false;
    if (!overviewFile->append(line)) {
        warnGroupStoring("Unable to write to overview file");
        return false;
    }
    if (!indexAppend(this, record)) {
        warnGroupStoring("Unable to load group index");
        overviewFile->undoLastAppend();
        return false;
    }
    return true;
}

bool Group::cutBinEntry(const IndexRecord &record)
{
    if (openBinFile && openBinWritable && openBinNumber == record.bin) {
        const bool cut = openBinFile->resize(record.offset);
        openBinFile->seek(record.offset);
        return cut;
    }
    return QFile::resize(binPath(record.bin), record.offset);
}

bool Group::withdrawStoredMessage(int number)
{
    const IndexRecord *found = indexRawRecord(this, number);
    if (!found || found->has(IndexFlag::Removed))
        return false;
    const IndexRecord record = *found;
    messageRemoved(&record);
    if (!indexDropAppended(this, number))
        return indexRemove(this, number);
    // Its line and entry are the files' last bytes unless something followed them; then
    // they stay for the repair, which finds no record for them.
    if (overviewFile && overviewLineNumber(overviewFile->lastLine()) == number)
        overviewFile->undoLastAppend();
    const qint64 entryEnd = qint64(record.offset) + binEntryHeaderSize + record.storedLength;
    if (QFileInfo(binPath(record.bin)).size() == entryEnd)
        cutBinEntry(record);
    storeLog(QStringLiteral("Message %1 of group %2 taken back: it could not be saved")
                 .arg(number)
                 .arg(name(true, false)));
    return true;
}

bool Group::closeOverviewFile()
{
    if (overviewFile)
        overviewFile->close();
    return true;
}

bool Group::saveStored()
{
    return flushReportingFailure(this, true);
}

bool Group::flush(bool force)
{
    const bool flushed = flushReportingFailure(this, force);
    if (force || currentTimeSeconds() - filesOpenedAt >= filesIdleSeconds) {
        openBinFile.reset();
        openBinNumber = -1;
        openBinWritable = false;
        closeOverviewFile();
    }
    return flushed;
}
