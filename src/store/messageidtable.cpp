#include "store/messageidtable.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The table file's stream version is pinned so a later Qt cannot change its bytes.
constexpr QDataStream::Version tableStreamVersion = QDataStream::Qt_6_0;

constexpr qint64 quietSecondsBeforeSave = 10;

// Smallest encodings, to refuse a count that cannot fit in the bytes left before
// allocating for it: an identifier pair is a string length and a key, an entry its key,
// copy count, reserved word and reserved count.
constexpr qint64 minimumKeyPairBytes = 8;
constexpr qint64 minimumEntryBytes = 16;
constexpr qint64 copyBytes = 8;
constexpr qint64 reservedWordBytes = 4;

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

bool hasRoomFor(const QDataStream &stream, quint32 count, qint64 eachBytes)
{
    const QIODevice *device = stream.device();
    return qint64(count) * eachBytes <= device->bytesAvailable();
}

MessageIdGroupHooks defaultHooks()
{
    MessageIdGroupHooks hooks;
    hooks.groupExists = [](qint32 groupId) { return groupId > 0; };
    hooks.isNewsgroup = [](qint32) { return false; };
    hooks.lowestNumber = [](qint32) { return 0; };
    hooks.copyState = [](qint32, qint32) { return MessageIdGroupHooks::CopyState::Live; };
    hooks.isHeaderOnly = [](qint32, qint32) { return false; };
    hooks.log = [](const QString &) {};
    hooks.progress = [](const QString &, qint64, qint64) {};
    return hooks;
}

} // namespace

QString messageIdKey(const QString &messageId)
{
    qsizetype end = 0;
    while (end < messageId.size() && !isCutCharacter(messageId.at(end)))
        ++end;
    return stripAngleBrackets(messageId.left(end));
}

MessageIdTable::MessageIdTable(const QString &directory)
    : hooks(defaultHooks()),
      tableFile(directory.isEmpty() ? QString() : directory + QStringLiteral("/MsgIDIndex")),
      log(directory.isEmpty() ? QString() : directory + QStringLiteral("/MsgIDs"))
{
}

void MessageIdTable::setHooks(const MessageIdGroupHooks &newHooks)
{
    const MessageIdGroupHooks fallback = defaultHooks();
    hooks = newHooks;
    if (!hooks.groupExists)
        hooks.groupExists = fallback.groupExists;
    if (!hooks.isNewsgroup)
        hooks.isNewsgroup = fallback.isNewsgroup;
    if (!hooks.lowestNumber)
        hooks.lowestNumber = fallback.lowestNumber;
    if (!hooks.copyState)
        hooks.copyState = fallback.copyState;
    if (!hooks.isHeaderOnly)
        hooks.isHeaderOnly = fallback.isHeaderOnly;
    if (!hooks.log)
        hooks.log = fallback.log;
    if (!hooks.progress)
        hooks.progress = fallback.progress;
}

void MessageIdTable::deferLoad(std::function<bool()> loader)
{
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
    if (!loaded) {
        loadFailed = true;
        writeLog(QStringLiteral("Unable to read ID hash table"));
        showMessage(MessageWarning, "Unable to read ID hash table");
    }
    return loaded;
}

void MessageIdTable::writeLog(const QString &line)
{
    hooks.log(line);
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
    quint32 key = keys.value(identifier, 0);
    if (key == 0) {
        key = ++counter;
        keys.insert(identifier, key);
    }
    const bool newKey = !entries.contains(key);
    entries[key].copies.append(StoredCopy{groupId, number});
    changed = true;
    if (!appendToLog)
        return true;
    lastActivity = currentTimeSeconds();
    if (log.append(identifier, groupId, number))
        return true;
    // A copy the log lacks would be gone after the next rebuild; the store that asked for
    // it fails and undoes its own part, so the table must not keep it either.
    Entry &entry = entries[key];
    entry.copies.removeLast();
    if (newKey && entry.copies.isEmpty()) {
        entries.remove(key);
        keys.remove(identifier);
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
    const auto key = keys.constFind(stripAngleBrackets(messageId));
    if (key == keys.constEnd())
        return false;
    const auto entry = entries.constFind(key.value());
    if (entry != entries.constEnd())
        copies = entry->copies;
    return true;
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
        if (copy.groupId == 0 || !hooks.groupExists(copy.groupId))
            continue;
        const auto state = hooks.copyState(copy.groupId, copy.number);
        if (state == MessageIdGroupHooks::CopyState::Removed
            || state == MessageIdGroupHooks::CopyState::Missing)
            continue;
        if (newsgroupsOnly && !hooks.isNewsgroup(copy.groupId))
            continue;
        if (!countHeaderOnly && hooks.isHeaderOnly(copy.groupId, copy.number))
            continue;
        return true;
    }
    return false;
}

QList<MessageIdTable::KeyMap::const_iterator> MessageIdTable::keysInOrder(const KeyMap &map)
{
    QList<KeyMap::const_iterator> order;
    order.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        order.append(it);
    std::sort(order.begin(), order.end(),
              [](const KeyMap::const_iterator &a, const KeyMap::const_iterator &b) {
                  return a.key() < b.key();
              });
    return order;
}

QByteArray MessageIdTable::tableBytes() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(tableStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << counter << quint32(keys.size());
    // Descending order, as the file has always been written; readers take any order.
    const QList<KeyMap::const_iterator> keyOrder = keysInOrder(keys);
    for (auto it = keyOrder.crbegin(); it != keyOrder.crend(); ++it)
        stream << it->key() << it->value();
    QList<quint32> entryOrder = entries.keys();
    std::sort(entryOrder.begin(), entryOrder.end(), std::greater<quint32>());
    stream << quint32(entryOrder.size());
    for (const quint32 key : std::as_const(entryOrder)) {
        stream << key;
        writeStoredCopies(stream, entries.constFind(key)->copies);
        stream << quint32(0) << quint32(0);
    }
    return bytes;
}

bool MessageIdTable::readTableBytes(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(tableStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);

    quint32 readCounter = 0;
    quint32 keyCount = 0;
    stream >> readCounter >> keyCount;
    if (stream.status() != QDataStream::Ok || !hasRoomFor(stream, keyCount, minimumKeyPairBytes))
        return false;
    KeyMap readKeys;
    readKeys.reserve(keyCount);
    quint32 highestKey = 0;
    for (quint32 i = 0; i < keyCount; ++i) {
        QString identifier;
        quint32 key = 0;
        stream >> identifier >> key;
        if (stream.status() != QDataStream::Ok)
            return false;
        readKeys.insert(identifier, key);
        highestKey = qMax(highestKey, key);
    }

    quint32 entryCount = 0;
    stream >> entryCount;
    if (stream.status() != QDataStream::Ok || !hasRoomFor(stream, entryCount, minimumEntryBytes))
        return false;
    EntryMap readEntries;
    readEntries.reserve(entryCount);
    for (quint32 i = 0; i < entryCount; ++i) {
        quint32 key = 0;
        quint32 copyCount = 0;
        stream >> key >> copyCount;
        if (stream.status() != QDataStream::Ok || !hasRoomFor(stream, copyCount, copyBytes))
            return false;
        Entry entry;
        entry.copies.reserve(copyCount);
        for (quint32 c = 0; c < copyCount; ++c) {
            StoredCopy copy;
            stream >> copy.groupId >> copy.number;
            if (copy.groupId != 0 && !hooks.groupExists(copy.groupId))
                copy.groupId = 0;
            entry.copies.append(copy);
        }
        quint32 reserved = 0;
        quint32 reservedCount = 0;
        stream >> reserved >> reservedCount;
        if (stream.status() != QDataStream::Ok
            || !hasRoomFor(stream, reservedCount, reservedWordBytes))
            return false;
        stream.skipRawData(int(reservedCount) * int(reservedWordBytes));
        if (stream.status() != QDataStream::Ok)
            return false;
        readEntries.insert(key, std::move(entry));
        highestKey = qMax(highestKey, key);
    }

    // A counter below a key in use would hand that key to a second identifier, which would
    // then find the first one's copies.
    counter = qMax(readCounter, highestKey);
    keys = readKeys;
    entries = readEntries;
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
    if (!writeFileSafely(tableFile, tableBytes())) {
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
    keys.clear();
    entries.clear();
    changed = false;
    return true;
}

bool MessageIdTable::loadIdIndex()
{
    // A load asked for directly replaces one put off.
    pendingLoad = nullptr;
    loadFailed = false;
    lastActivity = currentTimeSeconds();
    bool suspect = false;
    if (QFileInfo::exists(crashPath())) {
        // The last start died reading the table file: whatever it holds is suspect.
        if (!QFile::remove(crashPath()))
            return false;
        suspect = true;
    }

    keys.clear();
    entries.clear();
    const QFileInfo table(tableFile);
    const QFileInfo logInfo(log.path());
    bool haveTable = false;
    if (!suspect && table.exists() && table.size() > 0) {
        if (!QFile::rename(tableFile, crashPath()))
            return false;
        QFile file(crashPath());
        if (!file.open(QIODevice::ReadOnly)) {
            showMessage(MessageWarning, "Unable to read ID hash table");
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (!QFile::rename(crashPath(), tableFile))
            return false;
        // A damaged table file counts as missing: the log has every copy.
        haveTable = readTableBytes(bytes);
    }

    // Copies appended after the last save are in the log only. The log being newer is only
    // a hint: file times come from a kernel clock that moves in steps of a few
    // milliseconds, so a line appended just after the save can carry the table's time or
    // an earlier one. So a table that lacks the copy of the log's last line is rebuilt
    // too: the lines are appended in the order the copies were added, and the table is a
    // picture of every copy added before it was saved. The rebuild compares what the log
    // gives with the table read here, which tells a damaged log.
    const bool logNewer = logInfo.exists() && logInfo.lastModified() > table.lastModified();
    if (haveTable && !logNewer && holdsLastLogLine()) {
        changed = false;
        return true;
    }
    return rebuildIfLogExists();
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
    if (copy.groupId != 0 && !hooks.groupExists(copy.groupId))
        copy.groupId = 0;
    const auto key = keys.constFind(match.captured(1));
    if (key == keys.constEnd())
        return false;
    const auto entry = entries.constFind(key.value());
    return entry != entries.constEnd() && entry->copies.contains(copy);
}

bool MessageIdTable::rebuildIdIndex()
{
    ensureLoaded();
    writeLog(QStringLiteral("Rebuilding ID hash table..."));
    // The maps held so far (the table file just read, or the running table) are kept to
    // tell a log that lost lines.
    const KeyMap oldKeys = keys;
    const EntryMap oldEntries = entries;
    keys.clear();
    entries.clear();
    bool damaged = false;
    if (!readLog(damaged))
        return false;
    if (damaged || lostLiveCopies(oldKeys, oldEntries))
        rebuildFromGroups(oldKeys, oldEntries);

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
            if (!groupOk || !numberOk || number == 0 || !hooks.groupExists(groupId))
                continue;
            if (hooks.copyState(groupId, number) != MessageIdGroupHooks::CopyState::Live)
                continue;
            addMessageId(identifier, groupId, number, false);
        }
        if (!anyPair)
            damaged = true;
    }
    log.close();
    return true;
}

bool MessageIdTable::lostLiveCopies(const KeyMap &oldKeys, const EntryMap &oldEntries) const
{
    for (auto it = oldKeys.cbegin(); it != oldKeys.cend(); ++it) {
        const auto old = oldEntries.constFind(it.value());
        if (old == oldEntries.cend())
            continue;
        const auto key = keys.constFind(it.key());
        const auto now = key == keys.cend() ? entries.cend() : entries.constFind(key.value());
        for (const StoredCopy &copy : old->copies) {
            if (copy.groupId == 0 || copy.number == 0 || !hooks.groupExists(copy.groupId))
                continue;
            if (now != entries.cend() && now->copies.contains(copy))
                continue;
            if (hooks.copyState(copy.groupId, copy.number) == MessageIdGroupHooks::CopyState::Live)
                return true;
        }
    }
    return false;
}

void MessageIdTable::rebuildFromGroups(const KeyMap &oldKeys, const EntryMap &oldEntries)
{
    QList<MessageIdGroupHooks::NamedCopy> copies;
    if (hooks.liveCopies && hooks.liveCopies(copies)) {
        writeLog(QStringLiteral("The ID file is damaged: rebuilding it from the groups"));
        keys.clear();
        entries.clear();
        for (const MessageIdGroupHooks::NamedCopy &copy : std::as_const(copies))
            addMessageId(copy.messageId, copy.groupId, copy.number, false);
    } else {
        // Nothing to ask: the log's readable lines and the live copies held before.
        writeLog(QStringLiteral("The ID file is damaged: keeping what it and the table hold"));
        // In identifier order: new keys are handed out in the order copies are added.
        for (const KeyMap::const_iterator &it : keysInOrder(oldKeys)) {
            const auto old = oldEntries.constFind(it.value());
            if (old == oldEntries.cend())
                continue;
            for (const StoredCopy &copy : old->copies) {
                if (copy.groupId == 0 || copy.number == 0 || !hooks.groupExists(copy.groupId)
                    || hooks.copyState(copy.groupId, copy.number)
                           != MessageIdGroupHooks::CopyState::Live)
                    continue;
                const quint32 key = keys.value(it.key(), 0);
                if (key != 0 && entries.value(key).copies.contains(copy))
                    continue;
                addMessageId(it.key(), copy.groupId, copy.number, false);
            }
        }
    }

    // The log is written anew from the table, so that the next start finds it whole.
    QByteArray text;
    for (const KeyMap::const_iterator &it : keysInOrder(keys)) {
        const auto entry = entries.constFind(it.value());
        if (entry == entries.cend())
            continue;
        for (const StoredCopy &copy : entry->copies) {
            text += it.key().toUtf8() + " (" + QByteArray::number(copy.groupId) + ','
                    + QByteArray::number(copy.number) + ")\n";
        }
    }
    log.close();
    if (!writeFileSafely(log.path(), text))
        writeLog(QStringLiteral("Unable to write new MsgIDs file"));
}

bool MessageIdTable::restartIdLog()
{
    ensureLoaded();
    log.close();
    QFile::remove(log.path());
    // The full rebuild adds every live copy again; refs kept from before would double.
    keys.clear();
    entries.clear();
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
    hooks.progress(status, 0, total);
    QByteArray kept;
    QByteArray rawLine;
    while (log.readLine(rawLine)) {
        const QRegularExpressionMatch match = linePattern.match(QString::fromUtf8(rawLine));
        hooks.progress(status, log.position(), total);
        if (!match.hasMatch())
            continue;
        bool groupOk = false;
        bool numberOk = false;
        const qint32 groupId = match.captured(1).toInt(&groupOk);
        const qint32 number = match.captured(2).toInt(&numberOk);
        if (!groupOk || !numberOk || !hooks.groupExists(groupId)
            || number < hooks.lowestNumber(groupId))
            continue;
        if (checkDeleted
            && hooks.copyState(groupId, number) != MessageIdGroupHooks::CopyState::Live)
            continue;
        kept += rawLine;
        kept += '\n';
    }
    hooks.progress(QString(), 0, 0);
    log.close();

    if (!writeFileSafely(log.path(), kept)) {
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
