#pragma once

#include "store/messageref.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <atomic>
#include <vector>

// The Message-ID table in memory: identifier → key and key → stored copies, as two flat
// open-addressing tables, so a look-up touches the same few places however many
// identifiers are stored. The identifiers' texts (UTF-16, as compared and written) sit one
// after another in one arena; an identifier's slot holds a hash tag, its length, its key
// and where its text is, so its key's entry can be fetched while the text is compared. An
// entry holds one copy inline, more in a list of their own.
//
// Several identifiers may share a key, and a key may have an entry with no identifier (or
// none): both can come from a table file, and both are kept as read.
class MessageIdMap
{
public:
    MessageIdMap();

    void clear();
    void reserve(qsizetype identifierCount, qsizetype entryCount, qsizetype textUnits = 0);

    qsizetype identifierCount() const { return identifiers; }
    qsizetype entryCount() const { return entries; }

    // The key filed under the identifier; false when it has none.
    bool findKey(QStringView identifier, quint32 *key) const;
    // Files the identifier under key, replacing the key it had. isNull marks an identifier
    // a table file wrote as a null string (it compares equal to the empty one); the first
    // form filed stays.
    void setKey(QStringView identifier, quint32 key, bool isNull = false);
    void removeIdentifier(QStringView identifier);
    // Forgets every identifier for which drop(identifier, key) is true.
    template<typename Drop>
    void removeIdentifiersIf(Drop drop);

    bool hasEntry(quint32 key) const { return findEntry(key) != noSlot; }
    // The copies of key's entry; false (copies untouched) when key has no entry.
    bool copiesOf(quint32 key, StoredCopyList &copies) const;
    StoredCopyList copies(quint32 key) const;
    // Creates the entry when key has none.
    void setCopies(quint32 key, const StoredCopyList &copies);
    void appendCopy(quint32 key, StoredCopy copy);
    void removeEntry(quint32 key);

    // The look-up by identifier: false when it is not filed; copies set when its key has an
    // entry.
    bool lookup(QStringView identifier, StoredCopyList &copies) const;

    // f(QStringView identifier, quint32 key, bool isNull) in no particular order.
    template<typename F>
    void forEachIdentifier(F f) const;
    // f(quint32 key, const StoredCopyList &copies) in no particular order.
    template<typename F>
    void forEachEntry(F f) const;

    // Where the identifiers are, ascending in UTF-16 order (QString's order), for walking
    // them in the order the files are written in.
    std::vector<quint32> identifiersInOrder() const;
    QStringView identifierAt(quint32 slot) const { return textOf(idSlots[slot]); }
    quint32 keyAt(quint32 slot) const { return idSlots[slot].key; }
    bool isNullAt(quint32 slot) const { return idSlots[slot].length & nullFlag; }

    // Sets the group of every copy in one of groups to 0.
    void clearGroups(const QSet<qint32> &groups);

private:
    static constexpr quint32 noSlot = 0xFFFFFFFFu;
    static constexpr quint32 emptyEntry = 0xFFFFFFFFu;
    // The arena starts with a gap, so that text offset 0 marks a free slot.
    static constexpr size_t firstText = 2;
    // In an identifier slot's length word, above the length in code units.
    static constexpr quint32 nullFlag = 0x80000000u;

    struct IdSlot
    {
        quint32 tag = 0;
        quint32 text = 0; // arena offset of the text; 0: a free slot
        quint32 key = 0;
        quint32 length = 0;
    };
    static qsizetype lengthOf(const IdSlot &slot) { return qsizetype(slot.length & ~nullFlag); }
    struct EntrySlot
    {
        quint32 key = 0;
        quint32 count = emptyEntry; // copies; emptyEntry: a free slot
        // One copy: the copy. More: index of their list in spilled.
        qint32 groupId = 0;
        qint32 number = 0;
    };

    size_t hashOf(QStringView identifier) const;
    QStringView textOf(const IdSlot &slot) const
    {
        return QStringView(arena.data() + slot.text, lengthOf(slot));
    }
    quint32 findIdentifier(QStringView identifier, size_t hash) const;
    void growIdentifiers(size_t capacity);
    void eraseIdentifierSlot(quint32 slot);
    quint32 homeOfEntry(quint32 key) const
    {
        return quint32((quint64(key) * 0x9E3779B97F4A7C15ull) >> entryShift);
    }
    quint32 findEntry(quint32 key) const;
    quint32 entrySlotFor(quint32 key);
    void growEntries(size_t capacity);
    StoredCopyList copiesAt(const EntrySlot &slot) const;
    void storeCopies(EntrySlot &slot, const StoredCopyList &copies);
    void releaseSpill(EntrySlot &slot);
    void compactArenaIfSparse();

    size_t seed = 0;
    std::vector<IdSlot> idSlots;
    std::vector<char16_t> arena;
    qsizetype identifiers = 0;
    qsizetype deadUnits = 0;
    std::vector<EntrySlot> entrySlots;
    int entryShift = 64;
    qsizetype entries = 0;
    std::vector<StoredCopyList> spilled;
    std::vector<quint32> freeSpills;
};

template<typename Drop>
void MessageIdMap::removeIdentifiersIf(Drop drop)
{
    std::vector<IdSlot> kept;
    kept.reserve(size_t(identifiers));
    for (const IdSlot &slot : idSlots) {
        if (slot.text != 0 && !drop(textOf(slot), slot.key))
            kept.push_back(slot);
    }
    if (qsizetype(kept.size()) == identifiers)
        return;
    const std::vector<char16_t> oldArena = std::move(arena);
    idSlots.assign(idSlots.size(), IdSlot());
    arena.assign(firstText, 0);
    identifiers = 0;
    deadUnits = 0;
    for (const IdSlot &slot : kept) {
        const QStringView text(oldArena.data() + slot.text, lengthOf(slot));
        setKey(text, slot.key, slot.length & nullFlag);
    }
}

template<typename F>
void MessageIdMap::forEachIdentifier(F f) const
{
    for (const IdSlot &slot : idSlots) {
        if (slot.text != 0)
            f(textOf(slot), slot.key, bool(slot.length & nullFlag));
    }
}

template<typename F>
void MessageIdMap::forEachEntry(F f) const
{
    for (const EntrySlot &slot : entrySlots) {
        if (slot.count != emptyEntry)
            f(slot.key, copiesAt(slot));
    }
}

// The table file "MsgIDIndex" read from its bytes straight into a map: big-endian counter
// and identifier count, each identifier as a UTF-16 string (byte length, 0xFFFFFFFF for
// null) and its key, then the entry count and each entry's key, copies (count, then group
// and number each) and reserved words. groups gets every group id the copies name but 0.
// False, with map and counter untouched, when the bytes are damaged or cut short; cancel,
// when set, stops the read (false) once it turns true.
//
// shape, when given, tells whether the bytes are a table this program (or any writer of
// the format) would have written: the reader takes more than that, but a table that is not
// is damaged however well it reads.
struct MessageIdTableShape
{
    // Identifiers strictly descending in UTF-16 order and entries strictly descending by
    // key, as the format writes them.
    bool ordered = true;
    // Every identifier has a key of its own and that key an entry; every entry belongs to
    // an identifier.
    bool paired = true;
    // Nothing follows the last entry.
    bool whole = true;
    // The highest message number the copies name in each group.
    QHash<qint32, qint32> highestNumbers;

    bool sound() const { return ordered && paired && whole; }
};

bool parseMessageIdTable(const char *data, qsizetype size, MessageIdMap &map, quint32 &counter,
                         QSet<qint32> &groups, const std::atomic<bool> *cancel = nullptr,
                         MessageIdTableShape *shape = nullptr);
