#include "accounts/fetchjournal.h"

#include "accounts/account.h"
#include "store/filesync.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/unsavedstores.h"

#include <QFileInfo>
#include <QMap>

#include <memory>

namespace {

// An S line, or an H line (no group, no store).
struct MessageLine
{
    quint32 serial = 0;
    qint32 groupId = 0;
    UnsavedStore store;
    qint32 serverId = 0;
    QByteArray key;
    qsizetype position = 0;
    bool stored = true;
};

struct GroupLine
{
    qint32 groupId = 0;
    int highest = 0;
    quint32 context = 0;
};

// One run's lines: a commit covers the lines of its client before it in the same run.
struct RunLines
{
    QList<MessageLine> messages;
    QHash<quint32, qsizetype> lastCommit;
    QSet<QPair<quint32, QByteArray>> cancelled;

    bool committed(quint32 serial, qsizetype position) const
    {
        const auto found = lastCommit.constFind(serial);
        return found != lastCommit.constEnd() && found.value() > position;
    }
};

struct JournalLines
{
    QList<RunLines> runs;
    QList<GroupLine> groups;
};

// A key as a journal field: blanks, line ends and '%' written as %XX, so that a field never
// holds a blank whatever the server named the message.
QByteArray escapedKey(const QByteArray &key)
{
    QByteArray field;
    field.reserve(key.size());
    for (const char c : key) {
        if (c == '%' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            field += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        else
            field += c;
    }
    return field;
}

// The number as QByteArray::number writes it.
void appendDecimal(QByteArray &to, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *at = end;
    // Through the unsigned magnitude, so that the lowest value has one too.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = '-';
    to.append(at, end - at);
}

JournalLines parseJournal(const QByteArray &bytes)
{
    JournalLines journal;
    journal.runs.append(RunLines());
    qsizetype position = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        ++position;
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray &kind = fields.first();
        RunLines &run = journal.runs.last();
        if (kind == "R" && fields.size() == 1) {
            journal.runs.append(RunLines());
        } else if (kind == "G" && fields.size() == 4) {
            journal.groups.append({fields[1].toInt(), fields[2].toInt(), fields[3].toUInt()});
        } else if (kind == "S" && fields.size() == 8) {
            MessageLine store;
            store.serial = fields[1].toUInt();
            store.groupId = fields[2].toInt();
            store.store = {fields[3].toInt(), fields[4].toInt(), fields[5].toLongLong()};
            store.serverId = fields[6].toInt();
            store.key = QByteArray::fromPercentEncoding(fields[7]);
            store.position = position;
            run.messages.append(store);
        } else if (kind == "H" && fields.size() == 3) {
            MessageLine handled;
            handled.serial = fields[1].toUInt();
            handled.key = QByteArray::fromPercentEncoding(fields[2]);
            handled.position = position;
            handled.stored = false;
            run.messages.append(handled);
        } else if (kind == "X" && fields.size() == 3) {
            run.cancelled.insert({fields[1].toUInt(), QByteArray::fromPercentEncoding(fields[2])});
        } else if (kind == "C" && fields.size() == 2) {
            run.lastCommit.insert(fields[1].toUInt(), position);
        }
        // Anything else is a line a kill cut short, the last one written: it was not saved.
    }
    return journal;
}

} // namespace

FetchJournal::FetchJournal(Account *account)
    : account(account)
{
    filePath = account->fetchJournalPath();
    file.setFileName(filePath);
}

FetchJournal::~FetchJournal() = default;

FetchJournal::Settled FetchJournal::settle()
{
    Settled settled;
    QFile reader(filePath);
    if (!reader.exists() || reader.size() == 0 || !reader.open(QIODevice::ReadOnly))
        return settled;
    const JournalLines journal = parseJournal(reader.readAll());
    reader.close();

    const qint32 accountId = account->id();
    // The Index of every group named, as it stood before anything was taken back.
    QHash<qint32, std::shared_ptr<SavedRecords>> indexes;
    const auto savedIn = [&indexes](qint32 groupId) -> SavedRecords * {
        Group *group = findGroupById(groupId);
        if (!group)
            return nullptr;
        auto &records = indexes[groupId];
        if (!records)
            records = std::make_shared<SavedRecords>(group);
        return records.get();
    };

    QMap<qint32, QList<UnsavedStore>> unsaved;
    for (const RunLines &run : journal.runs) {
        for (const MessageLine &line : run.messages) {
            if (run.cancelled.contains({line.serial, line.key}))
                continue;
            const bool committed = run.committed(line.serial, line.position);
            if (!line.stored) {
                if (committed)
                    settled.fetched.append({line.key, 0});
                continue;
            }
            const SavedRecords *records = savedIn(line.groupId);
            const IndexRecord *record = records ? records->live(line.store.number) : nullptr;
            const bool inIndex = record && record->accountId == accountId
                                 && record->serverId == line.serverId;
            if (committed || inIndex)
                settled.fetched.append({line.key, line.serverId});
            else
                unsaved[line.groupId].append(line.store);
        }
    }
    for (const GroupLine &line : journal.groups) {
        const SavedRecords *records = savedIn(line.groupId);
        if (!records)
            continue;
        for (const IndexRecord &record : records->liveAbove(line.highest)) {
            if (record.accountId == accountId)
                settled.derived.append({line.context, record.serverId});
        }
    }
    indexes.clear();
    for (auto it = unsaved.cbegin(); it != unsaved.cend(); ++it)
        settled.takenBack += takeBackUnsavedStores(findGroupById(it.key()), accountId, it.value());
    return settled;
}

bool FetchJournal::clear()
{
    groupsStarted.clear();
    unsynced = false;
    if (file.isOpen())
        return file.resize(0);
    return !QFileInfo::exists(filePath) || QFile::resize(filePath, 0);
}

void FetchJournal::begin(quint32 serial)
{
    clients.insert(serial);
}

bool FetchJournal::end(quint32 serial, bool stateSaved)
{
    clients.remove(serial);
    if (currentSerial == serial)
        currentKey.clear();
    return !clients.isEmpty() || !stateSaved || clear();
}

void FetchJournal::setKey(quint32 serial, const QByteArray &key, quint32 context)
{
    currentSerial = serial;
    currentKey = escapedKey(key);
    currentContext = context;
}

bool FetchJournal::aboutToStore(Group *group, const IndexRecord &record, qint64 binOffset)
{
    if (currentKey.isEmpty())
        return true;
    // The group's line must be on the disk before anything of the message: after a power
    // cut it alone tells where to look for what the transfer stored.
    if (!groupsStarted.contains(group->id)) {
        const QByteArray line = "G " + QByteArray::number(group->id) + ' '
                                + QByteArray::number(record.number - 1) + ' '
                                + QByteArray::number(currentContext);
        if (!append(line, true))
            return false;
        groupsStarted.insert(group->id);
    }
    // Every stored message writes this line: built in one buffer, its numbers in place.
    QByteArray line;
    line.reserve(80 + currentKey.size());
    line += "S ";
    for (const qint64 field : {qint64(currentSerial), qint64(group->id), qint64(record.number),
                               qint64(record.bin), binOffset, qint64(record.serverId)}) {
        appendDecimal(line, field);
        line += ' ';
    }
    line += currentKey;
    return append(line, false);
}

bool FetchJournal::handled(quint32 serial, const QByteArray &key)
{
    return append("H " + QByteArray::number(serial) + ' ' + escapedKey(key), false);
}

bool FetchJournal::cancelled(quint32 serial, const QByteArray &key)
{
    return append("X " + QByteArray::number(serial) + ' ' + escapedKey(key), false);
}

bool FetchJournal::sync()
{
    if (!unsynced)
        return true;
    if (!file.isOpen() || !syncToDisk(file))
        return false;
    unsynced = false;
    return true;
}

bool FetchJournal::committed(quint32 serial)
{
    return append("C " + QByteArray::number(serial), false);
}

bool FetchJournal::openForAppend()
{
    if (file.isOpen())
        return true;
    const bool created = !file.exists();
    // Unbuffered: each line reaches the OS whole as it is written, so a killed run leaves
    // every line it wrote.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    if (created) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        syncDirectory(QFileInfo(filePath).absolutePath());
    }
    return true;
}

bool FetchJournal::append(const QByteArray &text, bool syncNow)
{
    if (!openForAppend())
        return false;
    QByteArray line;
    // Lines left by an earlier run that this one could not settle stay theirs: no commit
    // of this run's clients covers them.
    if (!runMarked && file.size() > 0)
        line = "R\n";
    runMarked = true;
    line += text + '\n';
    if (file.write(line) != line.size())
        return false;
    unsynced = true;
    return !syncNow || sync();
}
