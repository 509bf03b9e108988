#include "store/textindex.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/storedmessagereader.h"
#include "store/textgrams.h"

#include "message/message.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

const QString segmentPrefix = QStringLiteral("TextIndex.");
// A slice of the background pass on the store's thread stays this short, and the next one
// waits a while after it: the pass takes at most about half of a busy thread.
constexpr qint64 sliceNanoseconds = 4'000'000;
constexpr int sliceGapMilliseconds = 5;
// Messages whose bytes wait in memory for their segment, and their bytes; more are handed to
// the worker as a segment to make. The bytes hold what is not text as well (attachments,
// headers), hence more of them than the texts' units would be.
constexpr size_t batchMessages = 2500;
constexpr qsizetype batchBytes = 16 * 1024 * 1024;
// Each segment costs a file and a directory sync, and a fetch hands messages over a few at
// a time: the staged messages wait until the batch is full, the first of them has waited this
// long, or no message was stored in the group for the quiet time (a transfer's end). A
// crash loses them; their messages are then not known and the search reads them itself.
constexpr qint64 stagedMillisecondsLimit = 5000;
constexpr qint64 quietMilliseconds = 1000;
// Bytes of stored messages kept for the pass, which otherwise reads them back from the bins.
constexpr qint64 keptBytesLimit = 32 * 1024 * 1024;
// Larger messages are left to the matcher: their texts would hold the worker, and their
// bytes the memory, for little a search gains.
constexpr qint32 largestIndexed = 1024 * 1024;
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool indexingOn = true;

struct TextSegmentFile
{
    int sequence = 0;
    QString path;
    qint64 size = 0;
};

// The group's segment files, oldest (lowest sequence) first.
std::vector<TextSegmentFile> textSegmentFiles(const QString &directory)
{
    static const QRegularExpression name(QStringLiteral("^TextIndex\\.([0-9]{1,9})$"));
    std::vector<TextSegmentFile> files;
    // Asked while a fetch stores, on the window's thread: a name filter would compile a
    // pattern on every call, and every entry's details would be read, not the segments' alone.
    QDirIterator found(directory, QDir::Files);
    while (found.hasNext()) {
        found.next();
        const QString fileName = found.fileName();
        if (!fileName.startsWith(segmentPrefix))
            continue;
        const QRegularExpressionMatch match = name.match(fileName);
        if (match.hasMatch())
            files.push_back({match.captured(1).toInt(), found.filePath(), found.fileInfo().size()});
    }
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.sequence < b.sequence; });
    return files;
}

QString textSegmentPath(const QString &directory, int sequence)
{
    return directory + QLatin1Char('/') + segmentPrefix + QString::number(sequence);
}

bool holdsText(const IndexRecord *record)
{
    // A link's message lives in another group; the link itself holds no text.
    return record && !record->has(IndexFlag::Removed) && !record->has(IndexFlag::Link);
}

// The newest entry of every number of the segments (oldest first, more than one), ascending.
std::vector<TextEntry> newestTextEntries(const std::vector<const TextSegment *> &segments)
{
    std::vector<std::pair<TextEntry, size_t>> all;
    for (size_t i = 0; i < segments.size(); ++i) {
        for (const TextEntry &entry : segments[i]->entryView())
            all.push_back({entry, i});
    }
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        return a.first.number < b.first.number || (a.first.number == b.first.number && a.second > b.second);
    });
    std::vector<TextEntry> newest;
    newest.reserve(all.size());
    for (const auto &[entry, segment] : all) {
        if (newest.empty() || newest.back().number != entry.number)
            newest.push_back(entry);
    }
    return newest;
}

// --- The worker: segment files made, merged and relocated off the store's thread. ---

struct TextIndexJob
{
    enum class Kind { Build, Merge };
    Kind kind = Kind::Build;
    int groupId = 0;
    quint32 epoch = 0;
    // The file the result is to become; the worker writes it under "~" and syncs it.
    QString target;
    // Build: the messages and their stored bytes, ascending by number. A message without
    // its bytes is read here from its entry in the bin file named beside it.
    std::vector<TextEntry> entries;
    std::vector<QByteArray> raws;
    std::vector<QString> binPaths;
    // Merge: the segments, oldest first, and what stays of them.
    QStringList inputs;
    bool keepGiven = false;
    MessageBits keep;
    bool movedGiven = false;
    std::vector<TextEntry> moved;
};

struct TextIndexJobResult
{
    TextIndexJob::Kind kind = TextIndexJob::Kind::Build;
    int groupId = 0;
    quint32 epoch = 0;
    QString target;
    QStringList inputs;
    bool written = false;
    // A merge found an input damaged.
    bool damaged = false;
    // Build: the messages whose bin entries could not be read in one go, to be read the
    // careful way (which also tells the repair what is wrong) on the store's thread.
    std::vector<TextEntry> unread{};
};

// A bin entry's message as StoredMessageReader reads a usual one, off the store's thread:
// header and body in one read, the header naming the message and its length. Anything
// else is empty, left to the careful read.
class BinEntryReader
{
public:
    QByteArray read(const QString &path, const TextEntry &entry)
    {
        if (entry.offset < 0 || entry.storedLength < 0)
            return {};
        QFile *file = nullptr;
        for (const auto &[openPath, open] : files) {
            if (openPath == path)
                file = open.get();
        }
        if (!file) {
            files.emplace_back(path, std::make_unique<QFile>(path));
            file = files.back().second.get();
            file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        if (!file->isOpen())
            return {};
        QByteArray bytes(binEntryHeaderSize + qsizetype(entry.storedLength), Qt::Uninitialized);
        if (::pread(file->handle(), bytes.data(), size_t(bytes.size()), off_t(entry.offset)) != bytes.size())
            return {};
        return messageFromEntryBytes(bytes, entry.number, entry.storedLength);
    }

private:
    // A batch's messages lie in a few bins.
    std::vector<std::pair<QString, std::unique_ptr<QFile>>> files;
};

// Whether the group's directory is still there, asked without making it afresh the way
// Group::directory() does: a group being deleted has lost it, and its staged and waiting
// texts must go with it rather than bring the directory back as a lost group.
bool groupDirectoryStands(const Group *group)
{
    QString path = QStringLiteral("Groups/%1").arg(group->id);
    return configPath(path, false) && QFileInfo(path).isDir();
}

bool writeStagedSegment(const QString &staged, const QByteArray &bytes)
{
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.setPermissions(privateFile);
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.close();
        QFile::remove(staged);
        return false;
    }
    return true;
}

TextIndexJobResult runTextIndexJob(TextIndexJob &job)
{
    TextIndexJobResult result{job.kind, job.groupId, job.epoch, job.target, job.inputs};
    QByteArray bytes;
    if (job.kind == TextIndexJob::Kind::Build) {
        // The texts are decoded and their grams taken here, off the store's thread. A message
        // whose texts cannot be had stays out of the segment, left to the matcher.
        std::vector<TextEntry> entries;
        std::vector<std::vector<quint32>> keys;
        entries.reserve(job.entries.size());
        keys.reserve(job.entries.size());
        MessageTexts texts;
        BinEntryReader bins;
        for (size_t i = 0; i < job.entries.size(); ++i) {
            QByteArray raw = std::exchange(job.raws[i], QByteArray());
            if (raw.isEmpty()) {
                raw = bins.read(job.binPaths[i], job.entries[i]);
                if (raw.isEmpty()) {
                    result.unread.push_back(job.entries[i]);
                    continue;
                }
            }
            Message message(std::move(raw));
            if (!messageTexts(message, texts))
                continue;
            entries.push_back(job.entries[i]);
            keys.emplace_back();
            textGrams(texts, keys.back());
        }
        job.raws.clear();
        job.binPaths.clear();
        // Nothing could be read: no file that knows nothing.
        if (entries.empty())
            return result;
        bytes = buildTextSegment(entries, keys);
    } else {
        // Reserved: the segments view these bytes.
        std::vector<QByteArray> contents;
        contents.reserve(size_t(job.inputs.size()));
        std::vector<TextSegment> segments(size_t(job.inputs.size()));
        std::vector<const TextSegment *> oldestFirst;
        for (qsizetype i = 0; i < job.inputs.size(); ++i) {
            QFile file(job.inputs.at(i));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            contents.push_back(file.readAll());
            if (!segments[size_t(i)].open(contents.back())) {
                result.damaged = true;
                return result;
            }
            oldestFirst.push_back(&segments[size_t(i)]);
        }
        TextSegmentMerge how;
        how.keep = job.keepGiven ? &job.keep : nullptr;
        how.moved = job.movedGiven ? &job.moved : nullptr;
        bytes = mergeTextSegments(oldestFirst, how);
        if (bytes.isEmpty()) {
            result.damaged = true;
            return result;
        }
    }
    result.written = writeStagedSegment(job.target + QLatin1Char('~'), bytes);
    return result;
}

class TextIndexWorker
{
public:
    TextIndexWorker()
    {
        std::thread([this] { loop(); }).detach();
    }

    void post(TextIndexJob job)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }

    std::vector<TextIndexJobResult> takeResults()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(results, {});
    }

    // Drops the group's jobs not yet started and waits for its running one to end.
    void forget(int groupId)
    {
        std::unique_lock<std::mutex> lock(mutex);
        jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [groupId](const TextIndexJob &job) { return job.groupId == groupId; }),
                   jobs.end());
        changed.wait(lock, [this, groupId] { return runningGroup != groupId; });
    }

    // Waits until the group has no job waiting or running.
    void waitFor(int groupId)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this, groupId] {
            return runningGroup != groupId && std::none_of(jobs.begin(), jobs.end(), [groupId](const TextIndexJob &job) {
                       return job.groupId == groupId;
                   });
        });
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return jobs.empty() && runningGroup == 0; });
    }

private:
    void loop()
    {
        for (;;) {
            TextIndexJob job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
                runningGroup = job.groupId;
            }
            TextIndexJobResult result = runTextIndexJob(job);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                results.push_back(std::move(result));
                runningGroup = 0;
            }
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable changed;
    std::deque<TextIndexJob> jobs;
    std::vector<TextIndexJobResult> results;
    int runningGroup = 0;
};

// --- The background pass on the store's thread. ---

struct WaitingMessage
{
    int number = 0;
    // The message's place when it was handed over, and its bytes when the store kept them.
    TextEntry entry;
    QByteArray raw;
    // The worker could not read its entry: this thread reads it the careful way.
    bool careful = false;
};

struct GroupTextWork
{
    QPointer<Group> group;
    std::deque<WaitingMessage> queue;
    QSet<int> queued;
    std::vector<TextEntry> batchEntries;
    // Empty for a message the worker is to read from its bin.
    std::vector<QByteArray> batchRaws;
    qsizetype batchSize = 0;
    // The entries the batch holds, so that a catch-up does not take them again.
    QHash<int, TextEntry> staged;
    // On the indexer's clock: when the batch's first message was taken, and when the store
    // last handed over a message of the group.
    qint64 stagedAt = 0;
    qint64 lastStoredAt = -quietMilliseconds;
    // Bumped when the group's numbers or places change under its jobs; their results are
    // then thrown away.
    quint32 epoch = 0;
    int jobsInFlight = 0;
    bool catchUpWanted = false;

    bool batchFull() const { return batchEntries.size() >= batchMessages || batchSize >= batchBytes; }
    void clearBatch()
    {
        batchEntries.clear();
        batchRaws.clear();
        batchSize = 0;
        staged.clear();
    }
    // When the staged batch is to be written, on the indexer's clock.
    qint64 batchDueAt() const
    {
        return qMin(stagedAt + stagedMillisecondsLimit, lastStoredAt + quietMilliseconds);
    }
};

class TextIndexer
{
public:
    static TextIndexer &instance()
    {
        // Never destroyed: its worker thread lives as long as the process.
        static TextIndexer *indexer = made = new TextIndexer;
        return *indexer;
    }
    // The indexer when one was made: a group going at exit makes none.
    static TextIndexer *existing() { return made; }

    GroupTextWork &workFor(Group *group)
    {
        GroupTextWork &work = groups[group->id];
        if (work.group != group) {
            dropQueue(work);
            work = GroupTextWork();
            work.group = group;
        }
        return work;
    }

    void enqueue(GroupTextWork &work, int number, const TextEntry &entry, const QByteArray &raw,
                 bool careful = false)
    {
        if (work.queued.contains(number))
            return;
        if (const auto found = work.staged.constFind(number); found != work.staged.cend() && *found == entry)
            return;
        WaitingMessage waiting{number, entry, QByteArray(), careful};
        if (keptBytes + raw.size() <= keptBytesLimit) {
            waiting.raw = raw;
            keptBytes += raw.size();
        }
        work.queue.push_back(std::move(waiting));
        work.queued.insert(number);
        schedule(0);
    }

    void dropQueue(GroupTextWork &work)
    {
        for (const WaitingMessage &waiting : work.queue)
            keptBytes -= waiting.raw.size();
        work.queue.clear();
        work.queued.clear();
    }

    void wantCatchUp(Group *group)
    {
        if (!indexingOn || !group)
            return;
        workFor(group).catchUpWanted = true;
        schedule(0);
    }

    void forget(Group *group)
    {
        GroupTextWork &work = workFor(group);
        dropQueue(work);
        work.clearBatch();
        ++work.epoch;
        work.catchUpWanted = false;
        worker.forget(group->id);
        for (const TextSegmentFile &file : textSegmentFiles(group->directory())) {
            QFile::remove(file.path);
            QFile::remove(file.path + QLatin1Char('~'));
        }
    }

    void gone(Group *group)
    {
        const auto found = groups.find(group->id);
        if (found == groups.end() || found->group != group)
            return;
        GroupTextWork &work = found.value();
        dropQueue(work);
        // What is staged is written (its bytes are in memory already); work not yet started is
        // left to a later catch-up.
        worker.forget(group->id);
        work.jobsInFlight = 0;
        takeResults();
        writeStagedHere(work);
        groups.erase(groups.find(group->id));
    }

    void startCompaction(Group *group)
    {
        GroupTextWork &work = workFor(group);
        // The staged entries name the places before the compaction: written first, their
        // messages are among those the compaction carries over.
        worker.waitFor(group->id);
        takeResults();
        writeStagedHere(work);
        ++work.epoch;
        work.clearBatch();
    }

    // At quit: every staged batch written now; nothing else is started.
    void writeAllStaged()
    {
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            if (it->group && !it->batchEntries.empty())
                worker.waitFor(it.key());
        }
        takeResults();
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            if (it->group)
                writeStagedHere(it.value());
        }
    }

    // What a kill leaves: staged and waiting messages forgotten, running jobs' results
    // thrown away.
    void abandon()
    {
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            dropQueue(it.value());
            it->clearBatch();
            it->catchUpWanted = false;
            ++it->epoch;
        }
    }

    void noteStored(GroupTextWork &work) { work.lastStoredAt = sinceMade.elapsed(); }

    void relocate(Group *group, std::vector<TextEntry> moved)
    {
        GroupTextWork &work = workFor(group);
        const std::vector<TextSegmentFile> files = textSegmentFiles(group->directory());
        work.catchUpWanted = true;
        if (files.empty()) {
            schedule(0);
            return;
        }
        TextIndexJob job;
        job.kind = TextIndexJob::Kind::Merge;
        job.groupId = group->id;
        job.epoch = work.epoch;
        job.target = files.back().path;
        for (const TextSegmentFile &file : files)
            job.inputs << file.path;
        job.movedGiven = true;
        job.moved = std::move(moved);
        post(work, std::move(job));
    }

    void settle()
    {
        for (;;) {
            takeResults();
            bool busy = false;
            for (auto it = groups.begin(); it != groups.end(); ++it) {
                GroupTextWork &work = it.value();
                if (!work.group)
                    continue;
                {
                    StoredMessageReader reader;
                    while (!work.queue.empty() && !work.batchFull())
                        takeOne(work, reader);
                }
                decide(work, true);
                busy = busy || work.jobsInFlight > 0 || !work.queue.empty();
            }
            if (!busy)
                return;
            worker.waitIdle();
        }
    }

private:
    TextIndexer()
    {
        sinceMade.start();
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { slice(); });
    }

    void schedule(int milliseconds)
    {
        if (!timer.isActive() || timer.remainingTime() > milliseconds)
            timer.start(milliseconds);
    }

    void post(GroupTextWork &work, TextIndexJob job)
    {
        ++work.jobsInFlight;
        worker.post(std::move(job));
        schedule(10);
    }

    // The first waiting message's bytes into the group's batch; the worker decodes them.
    void takeOne(GroupTextWork &work, StoredMessageReader &reader)
    {
        WaitingMessage waiting = std::move(work.queue.front());
        work.queue.pop_front();
        work.queued.remove(waiting.number);
        keptBytes -= waiting.raw.size();
        Group *group = work.group;
        const IndexRecord *record = indexRawRecord(group, waiting.number);
        if (!holdsText(record) || record->bin < 0 || record->bin >= binCount
            || record->fullLength > largestIndexed)
            return;
        const TextEntry entry = TextEntry::of(*record);
        QByteArray raw = entry == waiting.entry ? waiting.raw : QByteArray();
        if (raw.isEmpty() && waiting.careful) {
            // A bin that is gone is the repair's to find, not this pass's.
            if (!QFile::exists(group->binPath(record->bin)))
                return;
            raw = reader.read(group, waiting.number, true);
            if (raw.isEmpty())
                return;
        }
        // Without its bytes the message is read and expanded by the worker: on this thread
        // that was most of a catch-up's time, and the window's.
        if (work.batchEntries.empty())
            work.stagedAt = sinceMade.elapsed();
        work.batchSize += raw.isEmpty() ? qsizetype(entry.fullLength) : raw.size();
        work.batchEntries.push_back(entry);
        work.batchRaws.push_back(std::move(raw));
        work.staged.insert(waiting.number, entry);
    }

    void buildBatch(GroupTextWork &work) { post(work, batchJob(work)); }

    // The staged batch made into its segment on this thread and put in place.
    void writeStagedHere(GroupTextWork &work)
    {
        if (!work.group || work.batchEntries.empty())
            return;
        if (!groupDirectoryStands(work.group)) {
            work.clearBatch();
            return;
        }
        TextIndexJob job = batchJob(work);
        ++work.jobsInFlight;
        const TextIndexJobResult result = runTextIndexJob(job);
        place(result);
    }

    // The staged batch as the job that makes its segment; the batch is emptied.
    TextIndexJob batchJob(GroupTextWork &work)
    {
        Group *group = work.group;
        // The batch in ascending numbers, a number taken twice counting once (the later).
        std::vector<size_t> order(work.batchEntries.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&work](size_t a, size_t b) {
            return work.batchEntries[a].number < work.batchEntries[b].number;
        });
        TextIndexJob job;
        job.kind = TextIndexJob::Kind::Build;
        job.groupId = group->id;
        job.epoch = work.epoch;
        const QString directory = group->directory();
        std::array<QString, binCount> binPaths;
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t i = order[k];
            if (k + 1 < order.size() && work.batchEntries[order[k + 1]].number == work.batchEntries[i].number)
                continue;
            const TextEntry &entry = work.batchEntries[i];
            job.entries.push_back(entry);
            job.raws.push_back(std::move(work.batchRaws[i]));
            QString path;
            if (job.raws.back().isEmpty() && entry.bin >= 0 && entry.bin < binCount) {
                if (binPaths[size_t(entry.bin)].isEmpty())
                    binPaths[size_t(entry.bin)] = binFilePath(directory, entry.bin);
                path = binPaths[size_t(entry.bin)];
            }
            job.binPaths.push_back(std::move(path));
        }
        work.clearBatch();
        const std::vector<TextSegmentFile> files = textSegmentFiles(directory);
        job.target = textSegmentPath(directory, files.empty() ? 1 : files.back().sequence + 1);
        return job;
    }

    // Segments merge when the newest has grown to half the one before it, so that a group
    // keeps a few segments of falling sizes and each message is rewritten a few times.
    bool mergeIfDue(GroupTextWork &work)
    {
        Group *group = work.group;
        const std::vector<TextSegmentFile> files = textSegmentFiles(group->directory());
        // A search reads a few segments as cheaply as one: merging waits until there are
        // more, and then takes the newest that together have grown to half the one before
        // them (all of them when there are many).
        if (files.size() <= 4)
            return false;
        size_t from = files.size() > 12 ? 0 : files.size() - 1;
        qint64 tail = files.back().size;
        while (from > 0 && tail * 2 >= files[from - 1].size) {
            --from;
            tail += files[from].size;
        }
        if (from == files.size() - 1)
            return false;
        TextIndexJob job;
        job.kind = TextIndexJob::Kind::Merge;
        job.groupId = group->id;
        job.epoch = work.epoch;
        job.target = files.back().path;
        for (size_t i = from; i < files.size(); ++i)
            job.inputs << files[i].path;
        // Deleted messages leave the index with the merge.
        if (GroupIndex *slot = indexFor(group)) {
            job.keepGiven = true;
            job.keep = MessageBits(group->highestNumber);
            for (const IndexRecord &record : std::as_const(slot->records)) {
                if (holdsText(&record))
                    job.keep.set(record.number);
            }
        }
        post(work, std::move(job));
        return true;
    }

    void catchUp(GroupTextWork &work)
    {
        work.catchUpWanted = false;
        Group *group = work.group;
        const std::unique_ptr<TextIndexSnapshot> snapshot = openTextIndex(group, false);
        GroupIndex *slot = indexFor(group);
        if (!slot)
            return;
        // Copied: the look-ups below may move the slot's records.
        const QList<IndexRecord> records = slot->records;
        for (const IndexRecord &record : records) {
            if (holdsText(&record) && record.fullLength <= largestIndexed
                && !(snapshot && snapshot->knows(group, record.number)))
                enqueue(work, record.number, TextEntry::of(record), QByteArray());
        }
    }


    // What the group does next once its waiting messages are taken.
    // With writeNow, a staged batch is written whether or not it is due.
    void decide(GroupTextWork &work, bool writeNow = false)
    {
        if (!work.group || work.jobsInFlight > 0)
            return;
        if (!work.batchEntries.empty()
            && (work.batchFull() || (work.queue.empty() && (writeNow || sinceMade.elapsed() >= work.batchDueAt())))) {
            buildBatch(work);
            return;
        }
        if (!work.queue.empty())
            return;
        if (work.catchUpWanted) {
            catchUp(work);
            if (!work.queue.empty())
                return;
        }
        mergeIfDue(work);
    }

    void takeResults()
    {
        for (const TextIndexJobResult &result : worker.takeResults())
            place(result);
    }

    // A job's file put in place, or thrown away when its group or its epoch is gone.
    void place(const TextIndexJobResult &result)
    {
        const QString staged = result.target + QLatin1Char('~');
        const auto found = groups.find(result.groupId);
        GroupTextWork *work = found == groups.end() ? nullptr : &found.value();
        if (work)
            work->jobsInFlight = qMax(0, work->jobsInFlight - 1);
        if (work && work->group && work->epoch == result.epoch) {
            for (const TextEntry &entry : result.unread)
                enqueue(*work, entry.number, entry, QByteArray(), true);
        }
        if (!work || !work->group || work->epoch != result.epoch || !result.written) {
            QFile::remove(staged);
            if (work && result.damaged) {
                for (const QString &input : result.inputs)
                    QFile::remove(input);
                work->catchUpWanted = true;
            }
            return;
        }
        if (!replaceFile(staged, result.target)) {
            QFile::remove(staged);
            return;
        }
        for (const QString &input : result.inputs) {
            if (input != result.target)
                QFile::remove(input);
        }
    }

    void slice()
    {
        takeResults();
        QElapsedTimer clock;
        clock.start();
        bool queueLeft = false;
        bool jobsLeft = false;
        // The earliest a staged batch not yet due is to be written.
        qint64 stagedDue = -1;
        for (auto it = groups.begin(); it != groups.end();) {
            GroupTextWork &work = it.value();
            if (!work.group || !groupDirectoryStands(work.group)) {
                dropQueue(work);
                it = groups.erase(it);
                continue;
            }
            if (clock.nsecsElapsed() < sliceNanoseconds) {
                // The bins the reader opens are good for this slice only.
                StoredMessageReader reader;
                while (!work.queue.empty() && clock.nsecsElapsed() < sliceNanoseconds
                       && !work.batchFull())
                    takeOne(work, reader);
            }
            if (clock.nsecsElapsed() < sliceNanoseconds)
                decide(work);
            // Work this thread can do now; a full batch waits for the worker's job.
            queueLeft = queueLeft || (!work.queue.empty() && !work.batchFull())
                        || (work.jobsInFlight == 0 && work.catchUpWanted);
            if (work.jobsInFlight == 0 && !work.batchEntries.empty()) {
                const qint64 due = work.queue.empty() ? work.batchDueAt() : sinceMade.elapsed();
                stagedDue = stagedDue < 0 ? due : qMin(stagedDue, due);
            }
            jobsLeft = jobsLeft || work.jobsInFlight > 0;
            ++it;
        }
        if (queueLeft)
            schedule(sliceGapMilliseconds);
        else if (jobsLeft)
            schedule(10);
        if (stagedDue >= 0) {
            const qint64 wait = stagedDue - sinceMade.elapsed() + 1;
            schedule(int(qBound(qint64(sliceGapMilliseconds), wait, stagedMillisecondsLimit)));
        }
    }

    static inline TextIndexer *made = nullptr;
    QHash<int, GroupTextWork> groups;
    QTimer timer;
    // Milliseconds since the indexer was made: when batches were staged and messages stored.
    QElapsedTimer sinceMade;
    qint64 keptBytes = 0;
    TextIndexWorker worker;
};

} // namespace

TextIndexSnapshot::~TextIndexSnapshot() = default;

std::unique_ptr<TextIndexSnapshot> openTextIndex(Group *group, bool askForMissing)
{
    if (!group)
        return nullptr;
    std::unique_ptr<TextIndexSnapshot> snapshot(new TextIndexSnapshot);
    snapshot->highest = group->highestNumber;
    snapshot->owner = group;
    bool damaged = false;
    for (const TextSegmentFile &segment : textSegmentFiles(group->directory())) {
        auto file = std::make_unique<QFile>(segment.path);
        if (!file->open(QIODevice::ReadOnly))
            continue;
        const uchar *bytes = file->size() > 0 ? file->map(0, file->size()) : nullptr;
        auto parsed = std::make_unique<TextSegment>();
        if (!bytes || !parsed->open(QByteArrayView(reinterpret_cast<const char *>(bytes), file->size()))) {
            // A damaged segment is no answer: its messages go to the matcher until the
            // background pass has indexed them again.
            file.reset();
            QFile::remove(segment.path);
            damaged = true;
            continue;
        }
        snapshot->files.push_back(std::move(file));
        snapshot->segments.push_back(std::move(parsed));
    }
    if (snapshot->segments.empty()) {
        if (askForMissing)
            TextIndexer::instance().wantCatchUp(group);
        return nullptr;
    }
    // Most groups have one segment once their merges are done: its entries are read where
    // the file is mapped.
    if (snapshot->segments.size() == 1) {
        snapshot->newest = snapshot->segments.front()->entryView();
    } else {
        std::vector<const TextSegment *> segments;
        for (const auto &segment : snapshot->segments)
            segments.push_back(segment.get());
        snapshot->ownNewest = newestTextEntries(segments);
        snapshot->newest = snapshot->ownNewest;
    }
    // Every number an entry names has its bit in the snapshot's sets.
    if (!snapshot->newest.empty())
        snapshot->highest = qMax(snapshot->highest, int(snapshot->newest.back().number));
    if (askForMissing && (damaged || snapshot->unknownMessages(group)))
        TextIndexer::instance().wantCatchUp(group);
    return snapshot;
}

MessageBits TextIndexSnapshot::holdingAll(const std::vector<quint32> &keys) const
{
    MessageBits all(highest);
    MessageBits one(highest);
    for (size_t i = 0; i < segments.size(); ++i) {
        const TextSegment &segment = *segments[i];
        if (!segment.holdingAll(keys, one)) {
            // A damaged list answers nothing: every message of its segment is a candidate,
            // and the segment goes, to be made again.
            one.clear();
            for (const TextEntry &entry : segment.entryView())
                one.set(entry.number);
            QFile::remove(files[i]->fileName());
            TextIndexer::instance().wantCatchUp(owner);
        }
        all.unite(one);
    }
    return all;
}

bool TextIndexSnapshot::unknownMessages(Group *group) const
{
    // Both ascend by number: one walk side by side.
    auto entry = newest.begin();
    for (const IndexRecord &record : indexRecordsNow(group)) {
        if (!holdsText(&record) || record.fullLength > largestIndexed)
            continue;
        while (entry != newest.end() && entry->number < record.number)
            ++entry;
        if (entry == newest.end() || !entry->describes(record))
            return true;
    }
    return false;
}

bool TextIndexSnapshot::knows(Group *group, int number) const
{
    const IndexRecord *record = indexRawRecord(group, number);
    return holdsText(record) && knowsRecord(*record);
}

bool TextIndexSnapshot::knowsRecord(const IndexRecord &record) const
{
    const int number = record.number;
    // A search asks in bin order, in which numbers mostly rise one entry at a time.
    const TextEntry *entry = nullptr;
    if (hint < newest.size() && newest[hint].number == number)
        entry = &newest[hint];
    else if (hint + 1 < newest.size() && newest[hint + 1].number == number)
        entry = &newest[++hint];
    else if ((entry = findTextEntry(newest, number)))
        hint = size_t(entry - newest.data());
    return entry && entry->describes(record);
}

qsizetype TextIndexSnapshot::knownRun(Group *group, const QList<int> &numbers, qsizetype from, qsizetype most,
                                      const MessageBits &leftIn) const
{
    // What indexRawRecord finds: the first record of the number (ascending numbers).
    const std::span<const IndexRecord> records = indexRecordsNow(group);
    const qsizetype recordCount = qsizetype(records.size());
    const auto recordOf = [&records, recordCount, this](int number) -> const IndexRecord * {
        if (recordHint + 1 < recordCount && records[size_t(recordHint) + 1].number == number
            && records[size_t(recordHint)].number < number) {
            return &records[size_t(++recordHint)];
        }
        const auto it = std::lower_bound(records.begin(), records.end(), number,
                                         [](const IndexRecord &r, int n) { return r.number < n; });
        if (it == records.end() || it->number != number)
            return nullptr;
        recordHint = it - records.begin();
        return &*it;
    };
    qsizetype count = 0;
    for (qsizetype i = from; i < numbers.size() && count < most; ++i) {
        const int number = numbers.at(i);
        if (leftIn.test(number))
            break;
        const IndexRecord *record = recordOf(number);
        if (!holdsText(record) || !knowsRecord(*record))
            break;
        ++count;
    }
    return count;
}

void textIndexMessageStored(Group *group, int number, const QByteArray &raw)
{
    if (!indexingOn || !group)
        return;
    const IndexRecord *record = indexRawRecord(group, number);
    if (!holdsText(record) || record->fullLength > largestIndexed)
        return;
    TextIndexer &indexer = TextIndexer::instance();
    GroupTextWork &work = indexer.workFor(group);
    indexer.noteStored(work);
    indexer.enqueue(work, number, TextEntry::of(*record), raw);
}

void textIndexGroupEmptied(Group *group)
{
    if (group)
        TextIndexer::instance().forget(group);
}

void textIndexGroupGone(Group *group)
{
    if (group && TextIndexer::existing())
        TextIndexer::existing()->gone(group);
}

void textIndexGroupRepaired(Group *group)
{
    TextIndexer::instance().wantCatchUp(group);
}

TextIndexCompaction::TextIndexCompaction(Group *group) : group(group)
{
    if (!indexingOn || !group)
        return;
    TextIndexer::instance().startCompaction(group);
    const std::unique_ptr<TextIndexSnapshot> snapshot = openTextIndex(group, false);
    GroupIndex *slot = snapshot ? indexFor(group) : nullptr;
    if (!slot)
        return;
    const QList<IndexRecord> records = slot->records;
    for (const IndexRecord &record : records) {
        if (snapshot->knows(group, record.number))
            known.push_back(record.number);
    }
}

TextIndexCompaction::~TextIndexCompaction()
{
    if (!indexingOn || !group)
        return;
    if (!ok || known.empty()) {
        TextIndexer::instance().wantCatchUp(group);
        return;
    }
    // The messages the index knew keep their grams; only their places changed.
    std::vector<TextEntry> moved;
    moved.reserve(known.size());
    for (const qint32 number : known) {
        const IndexRecord *record = indexRawRecord(group, number);
        if (holdsText(record))
            moved.push_back(TextEntry::of(*record));
    }
    TextIndexer::instance().relocate(group, std::move(moved));
}

QStringList textIndexFiles(const Group *group)
{
    QStringList paths;
    for (const TextSegmentFile &file : textSegmentFiles(group->directory()))
        paths << file.path;
    return paths;
}

void settleTextIndexing()
{
    TextIndexer::instance().settle();
}

void writeStagedTextIndex()
{
    if (TextIndexer::existing())
        TextIndexer::existing()->writeAllStaged();
}

void abandonTextIndexing()
{
    if (TextIndexer::existing())
        TextIndexer::existing()->abandon();
}

void setTextIndexingEnabled(bool enabled)
{
    indexingOn = enabled;
}

bool textIndexingEnabled()
{
    return indexingOn;
}
