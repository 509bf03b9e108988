#include "store/binfile.h"

#include "store/filesync.h"
#include "store/indexfile.h"
#include "store/messagecompression.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <array>

namespace {

void warnBinFile(const char *text)
{
    showMessage(MessageWarning, "%s",
                QCoreApplication::translate("BinFile", text).toUtf8().constData());
}

// zlib cannot expand data by more than about 1032 to 1; a length prefix beyond that is
// corruption, and believing it would allocate up to 2 GB before inflating fails.
bool plausibleExpansion(qint64 compressedSize, qint64 expandedSize)
{
    return expandedSize >= 0 && expandedSize <= compressedSize * 1040 + 1024;
}

// Damage the repair must see to: the group is marked, and told about once until then.
void reportDamage(BinOwner &owner, bool writeGroupsNow, bool quiet, const char *text)
{
    const bool known = owner.knownDamaged();
    owner.markNeedsRepair(writeGroupsNow);
    if (!quiet && !known)
        warnBinFile(text);
}

} // namespace

QString binFilePath(const QString &groupDirectory, int bin)
{
    return groupDirectory + QLatin1String("/Bin") + QString::number(bin);
}

bool shouldStoreCompressed(qint64 compressedSize, qint64 fullLength, int threshold)
{
    if (threshold <= 0 || compressedSize <= 0)
        return false;
    return compressedSize < fullLength * threshold / 100;
}

bool appendToBin(BinOwner &owner, QFile &file, const QByteArray &message, IndexRecord &record,
                 bool syncNow)
{
    const qint64 offset = file.pos();
    const int threshold = Config::getInt(ConfigKey::CompressionThreshold);

    QByteArray compressed;
    if (!owner.isImapGroup() && threshold > 0) {
        compressed = compressMessage(message);
        if (!shouldStoreCompressed(compressed.size(), message.size(), threshold))
            compressed.clear();
    }
    const QByteArray &body = compressed.isEmpty() ? message : compressed;

    if (offset + binEntryHeaderSize + body.size() > maxBinPosition) {
        warnBinFile("Failed to write to message bin file");
        return false;
    }

    record.offset = qint32(offset);
    record.fullLength = qint32(message.size());
    record.storedLength = qint32(body.size());
    if (compressed.isEmpty())
        record.flags &= ~IndexFlag::Compressed;
    else
        record.flags |= IndexFlag::Compressed;

    QByteArray entry;
    entry.reserve(binEntryHeaderSize + body.size());
    entry.append(binMagic, binMagicSize);
    entry.append(record.toBytes());
    entry.append(body);

    const bool written = file.write(entry) == entry.size() && file.flush()
                         && (!syncNow || syncToDisk(file));
    if (!written) {
        // Leave no half entry behind for the next append to follow.
        file.resize(offset);
        file.seek(offset);
        warnBinFile("Failed to write to message bin file");
        return false;
    }
    return true;
}

bool parseBinEntryHeader(const QByteArray &header, IndexRecord *record)
{
    if (header.size() < binEntryHeaderSize || !header.startsWith(binMagic))
        return false;
    *record = IndexRecord::deserialise(reinterpret_cast<const uchar *>(header.constData())
                                       + binMagicSize);
    return true;
}

QByteArray readFromBin(BinOwner &owner, QFile &file, qint64 offset, qint32 expectedNumber,
                       bool quiet, qint64 fileSize)
{
    const auto size = [&file, fileSize] { return fileSize >= 0 ? fileSize : file.size(); };
    // A record that points outside its bin is as damaged as one that finds a wrong header
    // there: only the repair can tell where the message went.
    if (offset < 0) {
        reportDamage(owner, false, quiet, "Unable to seek to message in bin file");
        return {};
    }
    if (!file.seek(offset)) {
        if (!quiet)
            warnBinFile("Unable to seek to message in bin file");
        return {};
    }
    const QByteArray header = file.read(binEntryHeaderSize);
    if (header.size() != binEntryHeaderSize) {
        if (offset + binEntryHeaderSize > size())
            reportDamage(owner, false, quiet, "Unable to read message from bin file");
        else if (!quiet)
            warnBinFile("Unable to read message from bin file");
        return {};
    }
    IndexRecord record;
    if (!parseBinEntryHeader(header, &record) || record.number != expectedNumber) {
        reportDamage(owner, false, quiet, "Message has invalid header in bin file");
        return {};
    }
    const qint64 available = size() - (offset + binEntryHeaderSize);
    if (record.storedLength < 0 || record.storedLength > available) {
        reportDamage(owner, false, quiet, "Unable to read message from bin file");
        return {};
    }
    // A compressed body carries zlib's check value: one that fails it is damaged bytes,
    // never served as the message, and only the repair can tell what is left of it.
    bool corrupt = false;
    QByteArray message = readBinBody(file, record, quiet, available, &corrupt);
    if (corrupt)
        reportDamage(owner, false, quiet, "Decompression failure when reading message");
    return message;
}

QByteArray readBinBody(QFile &file, const IndexRecord &record, bool quiet, qint64 available,
                       bool *corrupt)
{
    if (available < 0)
        available = file.size() - file.pos();
    const bool plain = record.storedLength == record.fullLength;
    const bool olderForm = !plain && !record.has(IndexFlag::Compressed);

    QByteArray stored;
    bool ok = record.storedLength >= 0 && record.storedLength <= available
              && (!olderForm || record.fullLength >= 0);
    if (ok) {
        // The older form lacks qCompress's length prefix; put it back in front.
        const int gap = olderForm ? 4 : 0;
        stored.resize(gap + record.storedLength);
        if (olderForm)
            qToBigEndian<quint32>(quint32(record.fullLength), stored.data());
        ok = file.read(stored.data() + gap, record.storedLength) == record.storedLength;
    }
    if (!ok) {
        if (!quiet)
            warnBinFile("Unable to read message from bin file");
        return {};
    }
    if (plain)
        return stored;

    QByteArray message;
    if (stored.size() >= 4) {
        const qint64 expanded = qFromBigEndian<quint32>(stored.constData());
        if (plausibleExpansion(stored.size() - 4, expanded))
            message = uncompressMessage(stored);
    }
    if (message.isEmpty() && corrupt)
        *corrupt = true;
    else if (message.isEmpty() && !quiet)
        warnBinFile("Decompression failure when reading message");
    return message;
}

QByteArray messageFromEntryBytes(const QByteArray &entry, qint32 expectedNumber, qint32 storedLength)
{
    if (storedLength < 0 || entry.size() != qsizetype(binEntryHeaderSize) + storedLength)
        return {};
    IndexRecord record;
    if (!parseBinEntryHeader(QByteArray::fromRawData(entry.constData(), binEntryHeaderSize), &record)
        || record.number != expectedNumber || record.storedLength != storedLength)
        return {};
    const char *body = entry.constData() + binEntryHeaderSize;
    if (record.storedLength == record.fullLength)
        return QByteArray(body, storedLength);
    if (!record.has(IndexFlag::Compressed) || storedLength < 4
        || !plausibleExpansion(storedLength - 4, qFromBigEndian<quint32>(body)))
        return {};
    return uncompressMessage(QByteArray::fromRawData(body, storedLength));
}

HeaderRewrite rewriteBinHeader(BinOwner &owner, QFile &file, const IndexRecord &record)
{
    // An offset past the bin's end is damage, not a failing disk: the other headers are
    // still written and the repair finds the message, if the bin holds it at all.
    if (record.offset < 0 || qint64(record.offset) + binEntryHeaderSize > file.size()) {
        reportDamage(owner, true, false, "Unable to seek to message in bin file");
        return HeaderRewrite::Invalid;
    }
    if (!file.seek(record.offset)) {
        warnBinFile("Unable to seek to message in bin file");
        return HeaderRewrite::Failed;
    }
    QByteArray header = file.read(binEntryHeaderSize);
    if (header.size() != binEntryHeaderSize) {
        warnBinFile("Unable to read header from bin file");
        return HeaderRewrite::Failed;
    }
    IndexRecord onDisk;
    // A header of another message at this offset would be overwritten with the wrong record.
    if (!parseBinEntryHeader(header, &onDisk) || onDisk.number != record.number) {
        reportDamage(owner, true, false, "Message has invalid header in bin file");
        return HeaderRewrite::Invalid;
    }
    record.serialise(reinterpret_cast<uchar *>(header.data()) + binMagicSize);
    if (!file.seek(record.offset) || file.write(header) != header.size() || !file.flush()) {
        warnBinFile("Unable to write header to bin file");
        return HeaderRewrite::Failed;
    }
    return HeaderRewrite::Written;
}

bool writeBackDirtyRecords(BinOwner &owner, const QString &groupDirectory,
                           QList<IndexRecord> &records, bool checkBins)
{
    std::array<QList<qsizetype>, binCount> dirtyByBin;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const IndexRecord &record = records[i];
        if (record.has(IndexFlag::Dirty) && record.bin >= 0 && record.bin < binCount)
            dirtyByBin[record.bin].append(i);
    }

    for (int bin = 0; bin < binCount; ++bin) {
        if (dirtyByBin[bin].isEmpty())
            continue;
        if (checkBins && indexBinBytes(records, bin, true) == 0)
            continue;
        QFile file(binFilePath(groupDirectory, bin));
        if (!file.exists()) {
            // Records of a bin that is gone point outside it: there is no header to write,
            // and only the repair can tell what is left of their messages. Failing here
            // would keep the index from being written, and the repair from starting.
            reportDamage(owner, true, false, "Unable to open message bin file");
            for (const qsizetype i : dirtyByBin[bin])
                records[i].flags &= ~IndexFlag::Dirty;
            continue;
        }
        // Unbuffered: each header is a small read and write at its own offset, and a
        // buffered file reads 16 KiB ahead for every one of them.
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
            warnBinFile("Unable to open message bin file");
            return false;
        }
        for (const qsizetype i : dirtyByBin[bin]) {
            IndexRecord written = records[i];
            written.flags &= ~IndexFlag::Dirty;
            if (rewriteBinHeader(owner, file, written) == HeaderRewrite::Failed)
                return false;
            records[i].flags &= ~IndexFlag::Dirty;
        }
    }
    return true;
}
