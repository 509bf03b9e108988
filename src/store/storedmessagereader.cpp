#include "store/storedmessagereader.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"

#include "toolkit/util/showmessage.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

Group *messageHolder(Group *group, int number)
{
    // A link record's offset means nothing in this group's bins, where it could land on
    // another message of the same number.
    const IndexRecord *own = indexRawRecord(group, number);
    if (own && own->has(IndexFlag::Link) && !own->has(IndexFlag::Removed)) {
        Group *target = findGroupById(own->accountId);
        if (target && target != group)
            return target;
    }
    return group;
}

StoredMessageReader::StoredMessageReader() = default;

StoredMessageReader::~StoredMessageReader() = default;

void StoredMessageReader::closeFiles()
{
    bins.clear();
}

void StoredMessageReader::refreshFiles()
{
    std::erase_if(bins, [](OpenBin &open) {
        struct stat info{};
        if (!open.holder || ::stat(QFile::encodeName(open.file->fileName()).constData(), &info) != 0
            || quint64(info.st_dev) != open.device || quint64(info.st_ino) != open.inode
            || open.inode == 0)
            return true;
        open.size = qint64(info.st_size);
        return false;
    });
}

QString StoredMessageReader::directoryOf(Group *holder)
{
    for (const KnownDirectory &known : std::as_const(directories)) {
        if (known.holder == holder)
            return known.path;
    }
    const QString path = holder->directory();
    directories.append({holder, path});
    return path;
}

StoredMessageReader::Entry StoredMessageReader::findEntry(Group *group, int number, bool quiet, bool &failed)
{
    failed = true;
    const IndexRecord *found = indexRecord(group, number, true);
    if (!found) {
        if (!quiet)
            showMessage(MessageInformation, "Message does not exist");
        return {};
    }
    const IndexRecord record = *found;
    Group *holder = messageHolder(group, number);
    OpenBin *open = nullptr;
    for (OpenBin &candidate : bins) {
        if (candidate.holder == holder && candidate.bin == record.bin) {
            open = &candidate;
            break;
        }
    }
    if (!open) {
        // A reading handle of its own: the group's kept handle stays open for appending.
        // Unbuffered, so that a header rewritten in place between two reads is read as it
        // now is.
        auto file = std::make_unique<QFile>(binFilePath(directoryOf(holder), record.bin));
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            // A record into a bin that is gone: only the repair can tell what is left.
            if (!file->exists())
                holder->markNeedsRepair(false);
            if (!quiet)
                showMessage(MessageWarning, "Unable to open message bin file");
            return {};
        }
        struct stat info{};
        const bool known = ::fstat(file->handle(), &info) == 0;
        const qint64 size = known ? qint64(info.st_size) : file->size();
        // Unknown, the file counts as another at the next refresh.
        bins.push_back({holder, record.bin, std::move(file), size, known ? quint64(info.st_dev) : 0,
                        known ? quint64(info.st_ino) : 0});
        open = &bins.back();
    }
    failed = false;
    // The bin may have grown since it was opened: its size as it is now tells a record
    // past its end from one stored since.
    if (qint64(record.offset) + binEntryHeaderSize + qMax(record.storedLength, 0) > open->size)
        open->size = open->file->size();
    lastHolder = holder;
    lastFile = open->file.get();
    lastSize = open->size;
    lastOffset = record.offset;
    lastNumber = record.number;
    // The header and body can be read in one read at the entry's offset; anything unusual
    // is read again the careful way, which also tells what is wrong.
    if (record.storedLength >= 0 && record.offset >= 0
        && qint64(record.offset) + binEntryHeaderSize + record.storedLength <= open->size)
        return {open->file->handle(), record.offset, record.number, record.storedLength};
    return {};
}

QByteArray StoredMessageReader::Entry::message() const
{
    if (handle < 0)
        return {};
    QByteArray entry(binEntryHeaderSize + qsizetype(storedLength), Qt::Uninitialized);
    if (::pread(handle, entry.data(), size_t(entry.size()), off_t(offset)) != entry.size())
        return {};
    return messageFromEntryBytes(entry, number, storedLength);
}

QByteArray StoredMessageReader::read(Group *group, int number, bool quiet)
{
    bool failed = false;
    const Entry entry = findEntry(group, number, quiet, failed);
    if (failed)
        return {};
    QByteArray message = entry.message();
    if (!message.isEmpty())
        return message;
    return readFromBin(*lastHolder, *lastFile, lastOffset, lastNumber, quiet, lastSize);
}

std::vector<StoredMessageReader::AheadMessage>
StoredMessageReader::readAhead(Group *group, const QList<int> &numbers,
                               const std::function<bool(const QByteArray &)> &test)
{
    std::vector<AheadMessage> out(size_t(numbers.size()));
    for (size_t i = 0; i < out.size(); ++i) {
        bool failed = false;
        const Entry entry = findEntry(group, numbers.at(qsizetype(i)), true, failed);
        QByteArray message = entry.message();
        if (message.isEmpty())
            continue;
        out[i].read = true;
        if (test && test(message))
            out[i].ruledOut = true;
        else
            out[i].message = std::move(message);
    }
    return out;
}
