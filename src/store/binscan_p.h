#pragma once

#include "store/indexrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

class QIODevice;

// Finds bin entries by their magic instead of trusting an index: the repair rebuilds the
// index this way and the compaction copies what it finds. Bytes that are no entry (a torn
// write, stray garbage) are passed over.
struct BinEntryFound
{
    qint64 position = 0;
    IndexRecord record;
    // False when the file ends inside the 84 header bytes.
    bool headerComplete = false;
};

class BinScanner
{
public:
    explicit BinScanner(QIODevice &device);

    // The first "MSGD" at or after from and before limit (-1: the end of the file).
    std::optional<BinEntryFound> find(qint64 from, qint64 limit = -1);

    // Whether the body the entry's header describes lies wholly inside the file without
    // covering another entry. A body cut off by a crash, then followed by later appends,
    // would otherwise swallow the entries behind it: a scan that skipped the body would
    // never see them. The check only looks inside when the body does not end at the end
    // of the file or at the next magic, as every sound entry does.
    bool bodyIsWhole(const BinEntryFound &entry);

    // Whether another magic starts inside the entry's 84 header bytes: a header torn by a
    // crash and followed by a later append. Its "record" is partly the next entry's header,
    // which must not be written over as if it were this one's.
    bool headerOverlapsEntry(const BinEntryFound &entry);

    // Where a sound entry's body ends.
    static qint64 bodyEnd(const BinEntryFound &entry);

    // The stored body of a sound entry (as the file holds it, compressed or not); empty
    // when it cannot be read in full.
    QByteArray body(const BinEntryFound &entry);

    // Forgets what was read: the caller has written to the file.
    void forget();

private:
    bool magicAt(qint64 position);
    // Up to length bytes at position (fewer at the end of the file), served from one
    // window that moves forward with the scan: a pass over the file reads each byte of it
    // once, however often the checks above look at the same entry.
    QByteArrayView bytesAt(qint64 position, qint64 length);

    QIODevice &device;
    qint64 windowStart = 0;
    QByteArray window;
};
