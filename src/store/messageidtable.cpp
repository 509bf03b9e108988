#include "store/messageidtable.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace {

constexpr qint64 quietSecondsBeforeSave = 10;

// The table file's bytes, appended big-endian as a QDataStream would write them.
class TableBytesWriter
{
public:
    explicit TableBytesWriter(qsizetype expected) { bytes.reserve(expected); }

    void word(quint32 value)
    {
        char raw[4];
        qToBigEndian(value, raw);
        bytes.append(raw, 4);
    }
    void text(QStringView identifier, bool isNull)
    {
        if (isNull && identifier.isEmpty()) {
            word(0xFFFFFFFFu);
            return;
        }
        word(quint32(identifier.size() * 2));
        const qsizetype at = bytes.size();
        bytes.resize(at + identifier.size() * 2);
        char *out = bytes.data() + at;
        const char16_t *units = identifier.utf16();
        for (qsizetype i = 0; i < identifier.size(); ++i) {
            qToBigEndian(quint16(units[i]), out);
            out += 2;
        }
    }
    QByteArray take() { return std::move(bytes); }

private:
    QByteArray bytes;
};

QString stripAngleBrackets(const QString &messageId)
{
    if (messageId.size() >= 2 && messageId.startsWith(QLatin1Char('<'))
        && messageId.endsWith(QLatin1Char('>')))
        return messageId.mid(1, messageId.size() - 2);
    return messageId;
}

bool isCutCharacter(QChar c)
{
    return c == QLatin1Char(' ') || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

} // namespace

// The table file read for a load, on a worker thread or in the load itself.
struct MessageIdTable::FileRead
{
    enum class Outcome { NoTable, Suspect, Failed, OpenFailed, Read };

    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    // Where the worker reports that it is done; cleared (under the lock) when it goes.
    std::mutex notifyLock;
    QObject *notify = nullptr;

    Outcome outcome = Outcome::NoTable;
    QDateTime tableModified;
    bool parsed = false;
    MessageIdMap map;
    quint32 counter = 0;
    QSet<qint32> groups;
    MessageIdTableShape shape;

    void run(const QString &tableFile, const QString &crashPath);
};

void MessageIdTable::FileRead::run(const QString &tableFile, const QString &crashPath)
{
    if (QFileInfo::exists(crashPath)) {
        // The last start died reading the table file: whatever it holds is suspect.
        outcome = QFile::remove(crashPath) ? Outcome::Suspect : Outcome::Failed;
        return;
    }
    const QFileInfo table(tableFile);
    tableModified = table.lastModified();
    if (!table.exists() || table.size() == 0)
        return;
    // Under another name while it is read: a start that dies reading it leaves that name.
    if (!QFile::rename(tableFile, crashPath)) {
        outcome = Outcome::Failed;
        return;
    }
    QFile file(crashPath);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome = Outcome::OpenFailed;
        return;
    }
    const qint64 size = file.size();
    if (const uchar *mapped = file.map(0, size)) {
        parsed = parseMessageIdTable(reinterpret_cast<const char *>(mapped), size, map, counter,
                                     groups, &cancel, &shape);
        file.unmap(const_cast<uchar *>(mapped));
    } else {
        const QByteArray bytes = file.readAll();
        parsed = parseMessageIdTable(bytes.constData(), bytes.size(), map, counter, groups,
                                     &cancel, &shape);
    }
    file.close();
    outcome = QFile::rename(crashPath, tableFile) ? Outcome::Read : Outcome::Failed;
}

QString messageIdKey(const QString &messageId)
{
    qsizetype end = 0;
    while (end < messageId.size() && !isCutCharacter(messageId.at(end)))
        ++end;
    return stripAngleBrackets(messageId.left(end));
}

MessageIdTable::MessageIdTable(const QString &directory)
    : groupsAsked(&groupsNotYetLoaded()),
      tableFile(directory.isEmpty() ? QString() : directory + QStringLiteral("/MsgIDIndex")),
      log(directory.isEmpty() ? QString() : directory + QStringLiteral("/MsgIDs"))
{
}

MessageIdTable::~MessageIdTable()
{
    if (backgroundRead)
        backgroundRead->cancel = true;
    finishBackgroundRead();
}

void MessageIdTable::readInBackground()
{
    if (!pendingLoad || loading || backgroundRead || tableFile.isEmpty())
        return;
    auto read = std::make_shared<FileRead>();
    backgroundRead = read;
    if (QCoreApplication *application = QCoreApplication::instance()) {
        auto *notify = new QObject(application);
        read->notify = notify;
        QObject::connect(notify, &QObject::destroyed, [read] {
            const std::lock_guard<std::mutex> guard(read->notifyLock);
            read->notify = nullptr;
        });
    }
    const std::weak_ptr<FileRead> weak = read;
    reader = std::thread([this, read, weak, table = tableFile, crash = crashPath()] {
        read->run(table, crash);
        read->done = true;
        const std::lock_guard<std::mutex> guard(read->notifyLock);
        if (!read->notify)
            return;
        // Runs on the notifier's thread, which is the table's; the table is there while
        // the notifier is (it deletes the notifier when it goes).
        QMetaObject::invokeMethod(
            read->notify,
            [this, weak] {
                const std::shared_ptr<FileRead> current = weak.lock();
                if (current && current == backgroundRead)
                    ensureLoaded();
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<MessageIdTable::FileRead> MessageIdTable::finishBackgroundRead()
{
    std::shared_ptr<FileRead> read = std::move(backgroundRead);
    backgroundRead.reset();
    if (!read)
        return read;
    QObject *notify = nullptr;
    {
        const std::lock_guard<std::mutex> guard(read->notifyLock);
        notify = read->notify;
        read->notify = nullptr;
    }
    delete notify;
    if (reader.joinable())
        reader.join();
    return read;
}

void MessageIdTable::deferLoad(std::function<bool()> loader)
{
    // A read begun for an earlier load may be of a file that has changed since.
    if (backgroundRead)
        backgroundRead->cancel = true;
    finishBackgroundRead();
    pendingLoad = std::move(loader);
    loadFailed = false;
}

bool MessageIdTable::ensureLoaded()
{
    // Inside the load its own steps use the table as it is being filled.
    if (loading || !pendingLoad)
        return !loadFailed;
    const std::function<bool()> loader = std::move(pendingLoad);
    pendingLoad = nullptr;
    loading = true;
    const bool loaded = loader();
    loading = false;
    // A loader that did not read the table file leaves a background read unused.
    finishBackgroundRead();
    if (!loaded) {
        loadFailed = true;
        writeLog(QStringLiteral("Unable to read ID hash table"));
        showMessage(MessageWarning, "Unable to read ID hash table");
    }
    return loaded;
}

void MessageIdTable::writeLog(const QString &line)
{
    groupsAsked->log(line);
}

bool MessageIdTable::addMessageId(const QString &messageId, qint32 groupId, qint32 number,
                                  bool appendToLog)
{
    if (messageId.isEmpty())
        return true;
    ensureLoaded();
    const QString identifier = messageIdKey(messageId);
    // Nothing could find such a copy again, and its log line would have no identifier.
    if (identifier.isEmpty())
        return true;
    quint32 key = 0;
    ids.findKey(identifier, &key);
    if (key == 0) {
        key = ++counter;
        ids.setKey(identifier, key);
    }
    const bool newKey = !ids.hasEntry(key);
    ids.appendCopy(key, StoredCopy{groupId, number});
    changed = true;
    if (!appendToLog)
        return true;
    lastActivity = currentTimeSeconds();
    if (log.append(identifier, groupId, number))
        return true;
    // A copy the log lacks would be gone after the next rebuild; the store that asked for
    // it fails and undoes its own part, so the table must not keep it either.
    StoredCopyList copies = ids.copies(key);
    copies.removeLast();
    ids.setCopies(key, copies);
    if (newKey && copies.isEmpty()) {
        ids.removeEntry(key);
        ids.removeIdentifier(identifier);
    }
    return false;
}

bool MessageIdTable::lookupMessageId(const QString &messageId, StoredCopyList &copies)
{
    if (messageId.isEmpty())
        return true;
    ensureLoaded();
    writeLog(QStringLiteral("Looking up ID %1...").arg(messageId));
    lastActivity = currentTimeSeconds();
    return ids.lookup(stripAngleBrackets(messageId), copies);
}

StoredCopyList MessageIdTable::findMessagesById(const QString &messageId)
{
    StoredCopyList copies;
    lookupMessageId(messageId, copies);
    return copies;
}

bool MessageIdTable::isIdStored(const QString &messageId, bool countHeaderOnly,
                                bool newsgroupsOnly)
{
    if (messageId.isEmpty())
        return true;
    StoredCopyList copies;
    if (!lookupMessageId(messageIdKey(messageId), copies))
        return false;
    for (const StoredCopy &copy : copies) {
        if (copy.groupId == 0 || !groupsAsked->groupExists(copy.groupId))
            continue;
        const auto state = groupsAsked->copyState(copy.groupId, copy.number);
        if (state == MessageIdGroups::CopyState::Removed || state == MessageIdGroups::CopyState::Missing)
            continue;
        if (newsgroupsOnly && !groupsAsked->isNewsgroup(copy.groupId))
            continue;
        if (!countHeaderOnly && groupsAsked->isHeaderOnly(copy.groupId, copy.number))
            continue;
        return true;
    }
    return false;
}

QByteArray MessageIdTable::tableBytes() const
{
    const std::vector<quint32> order = ids.identifiersInOrder();
    qsizetype expected = 12;
    for (const quint32 slot : order)
        expected += 8 + ids.identifierAt(slot).size() * 2;
    std::vector<quint32> entryOrder;
    entryOrder.reserve(size_t(ids.entryCount()));
    ids.forEachEntry([&](quint32 key, const StoredCopyList &copies) {
        entryOrder.push_back(key);
        expected += 16 + copies.size() * 8;
    });
    // Descending order, as the file has always been written; readers take any order.
    std::sort(entryOrder.begin(), entryOrder.end(), std::greater<quint32>());

    TableBytesWriter out(expected);
    out.word(counter);
    out.word(quint32(order.size()));
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        out.text(ids.identifierAt(*it), ids.isNullAt(*it));
        out.word(ids.keyAt(*it));
    }
    out.word(quint32(entryOrder.size()));
    StoredCopyList copies;
    for (const quint32 key : entryOrder) {
        ids.copiesOf(key, copies);
        out.word(key);
        out.word(quint32(copies.size()));
        for (const StoredCopy &copy : std::as_const(copies)) {
            out.word(quint32(copy.groupId));
            out.word(quint32(copy.number));
        }
        out.word(0);
        out.word(0);
    }
    return out.take();
}

void MessageIdTable::adoptTable(MessageIdMap &read, quint32 readCounter,
                                const QSet<qint32> &groups)
{
    // Copies in groups that are gone are kept under group 0.
    QSet<qint32> gone;
    for (const qint32 groupId : groups) {
        if (!groupsAsked->groupExists(groupId))
            gone.insert(groupId);
    }
    read.clearGroups(gone);
    ids = std::move(read);
    counter = readCounter;
}

bool MessageIdTable::readTableBytes(const QByteArray &bytes)
{
    MessageIdMap read;
    quint32 readCounter = 0;
    QSet<qint32> groups;
    if (!parseMessageIdTable(bytes.constData(), bytes.size(), read, readCounter, groups))
        return false;
    adoptTable(read, readCounter, groups);
    return true;
}

bool MessageIdTable::saveIdIndex(bool force)
{
    if (!changed || pendingLoad || loading || loadFailed)
        return true;
    const qint64 now = currentTimeSeconds();
    if (!force && now - lastActivity < quietSecondsBeforeSave)
        return true;
    lastActivity = now;
    return writeTable(false);
}

bool MessageIdTable::writeTable(bool quiet)
{
    // Written beside the old table and renamed over it, so a failure keeps the old one.
    if (!writeFileSafely(tableFile, tableBytes(), privateFileMode)) {
        writeLog(QStringLiteral("Unable to write ID hash table"));
        if (!quiet && !tableFailureReported)
            showMessage(MessageWarning, "Unable to write ID hash table");
        if (!quiet)
            tableFailureReported = true;
        return false;
    }
    tableFailureReported = false;
    changed = false;
    return true;
}

bool MessageIdTable::rebuildIfLogExists()
{
    if (log.exists())
        return rebuildIdIndex();
    ids.clear();
    changed = false;
    return true;
}

bool MessageIdTable::rebuildWhenBothFilesEmpty()
{
    const QFileInfo table(tableFile);
    const QFileInfo logInfo(log.path());
    if ((table.exists() && table.size() > 0) || (logInfo.exists() && logInfo.size() > 0)
        || QFileInfo::exists(crashPath()))
        return true;
    // A new store, or one whose files were lost: in the second case every look-up would
    // fail for good, while the groups still know their messages.
    QList<MessageIdGroups::NamedCopy> copies;
    if (!groupsAsked->liveCopies(copies) || copies.isEmpty())
        return true;
    writeLog(QStringLiteral("The ID files are missing or empty: rebuilding them from the groups"));
    ids.clear();
    reserveForStoredMessages();
    for (const MessageIdGroups::NamedCopy &copy : std::as_const(copies))
        addMessageId(copy.messageId, copy.groupId, copy.number, false);
    writeLogFromTable();
    changed = true;
    const bool written = writeTable(true);
    reportDamage("The Message-ID files were missing and have been rebuilt from the groups");
    return written;
}

void MessageIdTable::reportDamage(const char *text)
{
    if (damageReported)
        return;
    damageReported = true;
    showMessage(MessageWarning, "%s", text);
}

bool MessageIdTable::loadIdIndex()
{
    // A read already begun in the background is of this very file, which nothing writes
    // while the load is pending.
    std::shared_ptr<FileRead> read = finishBackgroundRead();
    // A load asked for directly replaces one put off.
    pendingLoad = nullptr;
    loadFailed = false;
    lastActivity = currentTimeSeconds();
    if (!read) {
        read = std::make_shared<FileRead>();
        read->run(tableFile, crashPath());
    }

    ids.clear();
    if (read->outcome == FileRead::Outcome::Failed)
        return false;
    if (read->outcome == FileRead::Outcome::OpenFailed) {
        showMessage(MessageWarning, "Unable to read ID hash table");
        return false;
    }
    // A damaged table file counts as missing: the log has every copy. One that reads but
    // is not what a save writes, or names groups and numbers the store does not have, is
    // damaged as well: a flipped bit there hides copies from their look-ups for good.
    const bool readWhole = read->outcome == FileRead::Outcome::Read && read->parsed;
    const bool haveTable = readWhole && agreesWithGroups(read->shape);
    if (haveTable)
        adoptTable(read->map, read->counter, read->groups);
    const QFileInfo logInfo(log.path());
    if (readWhole && !haveTable) {
        writeLog(QStringLiteral("The ID hash table is damaged: rebuilding it"));
        counter = qMax(counter, read->counter);
        bool rebuilt = true;
        if (log.exists()) {
            rebuilt = rebuildIdIndex();
        } else {
            rebuildFromGroups(MessageIdMap());
            changed = true;
            writeTable(true);
        }
        reportDamage("The Message-ID table was damaged and has been rebuilt");
        return rebuilt;
    }

    // Copies appended after the last save are in the log only. The log being newer is only
    // a hint: file times come from a kernel clock that moves in steps of a few
    // milliseconds, so a line appended just after the save can carry the table's time or
    // an earlier one. So a table that lacks the copy of the log's last line is rebuilt
    // too: the lines are appended in the order the copies were added, and the table is a
    // picture of every copy added before it was saved. The rebuild compares what the log
    // gives with the table read here, which tells a damaged log.
    const bool logNewer = logInfo.exists() && logInfo.lastModified() > read->tableModified;
    if (haveTable && !logNewer && holdsLastLogLine()) {
        changed = false;
        return true;
    }
    return rebuildIfLogExists();
}

bool MessageIdTable::agreesWithGroups(const MessageIdTableShape &shape) const
{
    if (!shape.sound())
        return false;
    for (auto it = shape.highestNumbers.cbegin(); it != shape.highestNumbers.cend(); ++it) {
        const bool fits = groupsAsked->groupExists(it.key())
                              ? it.value() <= groupsAsked->highestNumber(it.key())
                              : groupsAsked->groupIdGivenOut(it.key());
        if (!fits)
            return false;
    }
    return true;
}

bool MessageIdTable::holdsLastLogLine() const
{
    const QByteArray line = log.lastLine();
    if (line.isEmpty())
        return true;
    // The log's own form: identifier, blank, "(group,number)"; the last pair is the one
    // written last. A line that does not parse (torn by a power cut) proves nothing
    // either way, so it asks for the rebuild.
    static const QRegularExpression linePattern(QStringLiteral("^(\\S+) .*\\((\\d+),(\\d+)\\)"));
    const QRegularExpressionMatch match = linePattern.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return false;
    bool groupOk = false;
    bool numberOk = false;
    StoredCopy copy{match.captured(2).toInt(&groupOk), match.captured(3).toInt(&numberOk)};
    if (!groupOk || !numberOk)
        return false;
    // Reading the table turned the refs into groups that are gone into group 0.
    if (copy.groupId != 0 && !groupsAsked->groupExists(copy.groupId))
        copy.groupId = 0;
    StoredCopyList copies;
    return ids.lookup(match.captured(1), copies) && copies.contains(copy);
}

void MessageIdTable::reserveForStoredMessages()
{
    const qsizetype messages = groupsAsked->storedMessages();
    // An identifier runs to a few dozen characters.
    constexpr qsizetype unitsPerIdentifier = 32;
    if (messages > 0)
        ids.reserve(messages, messages, messages * unitsPerIdentifier);
}

bool MessageIdTable::rebuildIdIndex()
{
    ensureLoaded();
    writeLog(QStringLiteral("Rebuilding ID hash table..."));
    // The maps held so far (the table file just read, or the running table) are kept to
    // tell a log that lost lines.
    const MessageIdMap old = std::exchange(ids, MessageIdMap());
    reserveForStoredMessages();
    bool damaged = false;
    if (!readLog(damaged))
        return false;
    if (damaged || lostLiveCopies(old))
        rebuildFromGroups(old);

    // A table that cannot be written now (a full disk) is kept in memory and written by a
    // later save; the old table file stays until then.
    changed = true;
    if (!writeTable(true)) {
        writeLog(QStringLiteral("The ID hash table will be written at the next save"));
        return true;
    }
    writeLog(QStringLiteral("ID hash table rebuild complete"));
    return true;
}

bool MessageIdTable::readLog(bool &damaged)
{
    if (!log.openForReading())
        return false;
    static const QRegularExpression pairPattern(QStringLiteral("\\((\\d+),(\\d+)\\)"));
    QByteArray rawLine;
    while (log.readLine(rawLine)) {
        if (rawLine.isEmpty())
            continue;
        // The log is written by us alone: a line of another form (zeroed blocks, a torn or
        // overwritten line) means the file is damaged and may have lost copies.
        if (rawLine.contains('\0')) {
            damaged = true;
            continue;
        }
        const QString line = QString::fromUtf8(rawLine);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank <= 0) {
            damaged = true;
            continue;
        }
        const QString identifier = line.left(blank);
        const QStringList pieces = line.mid(blank + 1).split(QLatin1Char(' '));
        bool anyPair = false;
        for (const QString &piece : pieces) {
            const QRegularExpressionMatch match = pairPattern.match(piece);
            if (!match.hasMatch())
                continue;
            anyPair = true;
            bool groupOk = false;
            bool numberOk = false;
            const qint32 groupId = match.captured(1).toInt(&groupOk);
            const qint32 number = match.captured(2).toInt(&numberOk);
            if (!groupOk || !numberOk || number == 0 || !groupsAsked->groupExists(groupId))
                continue;
            if (groupsAsked->copyState(groupId, number) != MessageIdGroups::CopyState::Live)
                continue;
            addMessageId(identifier, groupId, number, false);
        }
        if (!anyPair)
            damaged = true;
    }
    log.close();
    return true;
}

bool MessageIdTable::lostLiveCopies(const MessageIdMap &old) const
{
    bool lost = false;
    StoredCopyList held;
    StoredCopyList now;
    old.forEachIdentifier([&](QStringView identifier, quint32 key, bool) {
        if (lost || !old.copiesOf(key, held))
            return;
        now.clear();
        const bool present = ids.lookup(identifier, now);
        for (const StoredCopy &copy : std::as_const(held)) {
            if (copy.groupId == 0 || copy.number == 0 || !groupsAsked->groupExists(copy.groupId))
                continue;
            if (present && now.contains(copy))
                continue;
            if (groupsAsked->copyState(copy.groupId, copy.number) == MessageIdGroups::CopyState::Live) {
                lost = true;
                return;
            }
        }
    });
    return lost;
}

void MessageIdTable::rebuildFromGroups(const MessageIdMap &old)
{
    QList<MessageIdGroups::NamedCopy> copies;
    if (groupsAsked->liveCopies(copies)) {
        writeLog(QStringLiteral("The ID file is damaged: rebuilding it from the groups"));
        ids.clear();
        reserveForStoredMessages();
        for (const MessageIdGroups::NamedCopy &copy : std::as_const(copies))
            addMessageId(copy.messageId, copy.groupId, copy.number, false);
    } else {
        // Nothing to ask: the log's readable lines and the live copies held before.
        writeLog(QStringLiteral("The ID file is damaged: keeping what it and the table hold"));
        // In identifier order: new keys are handed out in the order copies are added.
        StoredCopyList held;
        for (const quint32 slot : old.identifiersInOrder()) {
            if (!old.copiesOf(old.keyAt(slot), held))
                continue;
            const QString identifier = old.identifierAt(slot).toString();
            for (const StoredCopy &copy : std::as_const(held)) {
                if (copy.groupId == 0 || copy.number == 0 || !groupsAsked->groupExists(copy.groupId)
                    || groupsAsked->copyState(copy.groupId, copy.number)
                           != MessageIdGroups::CopyState::Live)
                    continue;
                quint32 key = 0;
                if (ids.findKey(identifier, &key) && key != 0 && ids.copies(key).contains(copy))
                    continue;
                addMessageId(identifier, copy.groupId, copy.number, false);
            }
        }
    }

    writeLogFromTable();
    reportDamage("The Message-ID file was damaged and has been rebuilt");
}

void MessageIdTable::writeLogFromTable()
{
    QByteArray text;
    StoredCopyList held;
    for (const quint32 slot : ids.identifiersInOrder()) {
        if (!ids.copiesOf(ids.keyAt(slot), held))
            continue;
        const QByteArray identifier = ids.identifierAt(slot).toUtf8();
        for (const StoredCopy &copy : std::as_const(held)) {
            text += identifier + " (" + QByteArray::number(copy.groupId) + ','
                    + QByteArray::number(copy.number) + ")\n";
        }
    }
    log.close();
    if (!writeFileSafely(log.path(), text, privateFileMode))
        writeLog(QStringLiteral("Unable to write new MsgIDs file"));
}

bool MessageIdTable::restartIdLog()
{
    ensureLoaded();
    log.close();
    QFile::remove(log.path());
    // The full rebuild adds every live copy again; refs kept from before would double.
    ids.clear();
    reserveForStoredMessages();
    changed = true;
    return !log.exists();
}

bool MessageIdTable::expireIds(bool checkDeleted)
{
    ensureLoaded();
    log.close();
    const QFileInfo info(log.path());
    if (!info.exists() || info.size() == 0)
        return true;
    if (!log.openForReading())
        return false;

    static const QRegularExpression linePattern(QStringLiteral(".+ \\((\\d+),(\\d+)\\)"));
    const QString status = QStringLiteral("Expiring IDs...");
    const qint64 total = log.size();
    groupsAsked->progress(status, 0, total);
    QByteArray kept;
    QByteArray rawLine;
    while (log.readLine(rawLine)) {
        const QRegularExpressionMatch match = linePattern.match(QString::fromUtf8(rawLine));
        groupsAsked->progress(status, log.position(), total);
        if (!match.hasMatch())
            continue;
        bool groupOk = false;
        bool numberOk = false;
        const qint32 groupId = match.captured(1).toInt(&groupOk);
        const qint32 number = match.captured(2).toInt(&numberOk);
        if (!groupOk || !numberOk || !groupsAsked->groupExists(groupId)
            || number < groupsAsked->lowestNumber(groupId))
            continue;
        if (checkDeleted && groupsAsked->copyState(groupId, number) != MessageIdGroups::CopyState::Live)
            continue;
        kept += rawLine;
        kept += '\n';
    }
    groupsAsked->progress(QString(), 0, 0);
    log.close();

    if (!writeFileSafely(log.path(), kept, privateFileMode)) {
        showMessage(MessageWarning, "Unable to write new MsgIDs file");
        return false;
    }
    return rebuildIdIndex();
}

MessageIdTable &messageIdTable()
{
    static std::unique_ptr<MessageIdTable> table;
    if (!table) {
        QString name = QStringLiteral("MsgIDs");
        const QString directory =
            configPath(name, false) ? QFileInfo(name).absolutePath() : QString();
        table = std::make_unique<MessageIdTable>(directory);
    }
    return *table;
}
