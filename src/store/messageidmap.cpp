/*
 * Maps message identifiers to keys and keys to lists of stored copies, and reads both tables back
 * from their big-endian byte form. Two hash tables with linear probing do the work: identifier
 * slots point at UTF-16 text in one shared arena, and entry slots hold a single copy themselves or
 * the index of a list in spilled. The key is the only link between them, so a lookup probes the
 * first table and then the second, and removing from one leaves the other untouched. Parsing fills
 * a map of its own and hands it over only on success.
 */
#include "store/messageidmap.h"

#include <QHashFunctions>
#include <QtEndian>

#include <algorithm>

namespace {

// A power of two, as every capacity must be: probing wraps round with capacity - 1 as its mask.
constexpr size_t smallestIdCapacity = 16;

// Identifier slots are probed linearly; at most half of them are in use.
bool idTableFull(qsizetype used, size_t capacity)
{
    return size_t(used + 1) * 2 > capacity;
}

// The smallest capacity that holds count items and still takes one more without growing: 7 items
// give 16, as (7 + 1) * 2 is not above 16, while 8 give 32.
size_t capacityFor(qsizetype count)
{
    size_t capacity = smallestIdCapacity;
    while (idTableFull(count, capacity))
        capacity *= 2;
    return capacity;
}

int log2Of(size_t powerOfTwo)
{
    int bits = 0;
    while ((size_t(1) << bits) < powerOfTwo)
        ++bits;
    return bits;
}

} // namespace

// Identifier places depend on the seed, which can differ from one run to the next, so a slot index
// means nothing outside this process.
MessageIdMap::MessageIdMap() : seed(QHashSeed::globalSeed())
{
    clear();
}

void MessageIdMap::clear()
{
    idSlots.assign(smallestIdCapacity, IdSlot());
    // Filler units at the front keep every text off offset 0, because a slot whose text is 0
    // counts as free.
    arena.assign(firstText, 0);
    identifiers = 0;
    deadUnits = 0;
    entrySlots.assign(smallestIdCapacity, EntrySlot());
    // A 64-bit value shifted right by this keeps just the bits of a slot index: 60 for 16 slots
    // leaves 4 bits, 0 to 15. It has to change together with the capacity.
    entryShift = 64 - log2Of(smallestIdCapacity);
    entries = 0;
    spilled.clear();
    freeSpills.clear();
}

// Counts are totals for the tables, which never shrink here, while textUnits is room on top of the
// text already in the arena.
void MessageIdMap::reserve(qsizetype identifierCount, qsizetype entryCount, qsizetype textUnits)
{
    if (capacityFor(identifierCount) > idSlots.size())
        growIdentifiers(capacityFor(identifierCount));
    if (capacityFor(entryCount) > entrySlots.size())
        growEntries(capacityFor(entryCount));
    arena.reserve(arena.size() + size_t(textUnits));
}

size_t MessageIdMap::hashOf(QStringView identifier) const
{
    return qHash(identifier, seed);
}

// Returns the slot index or noSlot. The loop needs no other end, since a table at most half full
// has a free slot to stop at. The tag, the hash's upper 32 bits, and the length rule out nearly
// all other identifiers before any text is read.
quint32 MessageIdMap::findIdentifier(QStringView identifier, size_t hash) const
{
    const size_t mask = idSlots.size() - 1;
    const quint32 tag = quint32(quint64(hash) >> 32);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const IdSlot &slot = idSlots[at];
        if (slot.text == 0)
            return noSlot;
        if (slot.tag == tag && lengthOf(slot) == identifier.size()
            && std::equal(identifier.utf16(), identifier.utf16() + identifier.size(),
                          arena.data() + slot.text))
            return quint32(at);
    }
}

bool MessageIdMap::findKey(QStringView identifier, quint32 *key) const
{
    const quint32 at = findIdentifier(identifier, hashOf(identifier));
    if (at == noSlot)
        return false;
    *key = idSlots[at].key;
    return true;
}

bool MessageIdMap::lookup(QStringView identifier, StoredCopyList &copies) const
{
    const quint32 at = findIdentifier(identifier, hashOf(identifier));
    if (at == noSlot)
        return false;
    copiesOf(idSlots[at].key, copies);
    return true;
}

// Adds the identifier or gives a known one a new key; a known one keeps its text and the null mark
// it was first stored with.
void MessageIdMap::setKey(QStringView identifier, quint32 key, bool isNull)
{
    const size_t hash = hashOf(identifier);
    const quint32 found = findIdentifier(identifier, hash);
    if (found != noSlot) {
        idSlots[found].key = key;
        return;
    }
    // Growing comes before the search for a free slot, as it moves every slot and changes the
    // mask.
    if (idTableFull(identifiers, idSlots.size()))
        growIdentifiers(idSlots.size() * 2);
    const size_t mask = idSlots.size() - 1;
    size_t at = hash & mask;
    while (idSlots[at].text != 0)
        at = (at + 1) & mask;
    IdSlot &slot = idSlots[at];
    slot.tag = quint32(quint64(hash) >> 32);
    slot.text = quint32(arena.size());
    slot.key = key;
    slot.length = quint32(identifier.size()) | (isNull ? nullFlag : 0);
    arena.insert(arena.end(), identifier.utf16(), identifier.utf16() + identifier.size());
    ++identifiers;
}

// Places every slot anew by its hash, as the mask takes in more bits. Only slots move: their arena
// offsets stay valid. Slot indexes found earlier do not.
void MessageIdMap::growIdentifiers(size_t capacity)
{
    std::vector<IdSlot> old(capacity);
    old.swap(idSlots);
    const size_t mask = capacity - 1;
    for (const IdSlot &slot : old) {
        if (slot.text == 0)
            continue;
        size_t at = hashOf(textOf(slot)) & mask;
        while (idSlots[at].text != 0)
            at = (at + 1) & mask;
        idSlots[at] = slot;
    }
}

void MessageIdMap::eraseIdentifierSlot(quint32 slot)
{
    // Backward-shift deletion: a later slot of the same run moves into the hole when its
    // home lies at or before the hole, so probing never meets a gap inside a run.
    const size_t mask = idSlots.size() - 1;
    // Counted before the loop, which may overwrite this slot. The text itself stays in the arena
    // until a compaction.
    deadUnits += lengthOf(idSlots[slot]);
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; idSlots[next].text != 0; next = (next + 1) & mask) {
        const size_t home = hashOf(textOf(idSlots[next])) & mask;
        // The second case is a run that wraps past the table's end. With hole 3 and next 5, home 2
        // moves but home 4 stays, as a probe from 4 never passes 3. With 16 slots, hole 15 and
        // next 1, home 14 moves but home 0 stays.
        const bool movable = next > hole ? (home <= hole || home > next)
                                         : (home <= hole && home > next);
        if (movable) {
            idSlots[hole] = idSlots[next];
            hole = next;
        }
    }
    idSlots[hole] = IdSlot();
    --identifiers;
    compactArenaIfSparse();
}

// Rewrites the arena without dead text once that is at least 4096 units and half of the whole, so
// the copying is spread over many removals. With 5000 dead units an arena of 9000 is compacted,
// one of 12000 is not. Slots keep their places and only their offsets change.
void MessageIdMap::compactArenaIfSparse()
{
    if (deadUnits < 4096 || deadUnits * 2 < qsizetype(arena.size()))
        return;
    std::vector<char16_t> fresh;
    fresh.reserve(arena.size() - size_t(deadUnits));
    fresh.assign(firstText, 0);
    for (IdSlot &slot : idSlots) {
        if (slot.text == 0)
            continue;
        const quint32 at = quint32(fresh.size());
        fresh.insert(fresh.end(), arena.begin() + slot.text,
                     arena.begin() + slot.text + lengthOf(slot));
        slot.text = at;
    }
    arena.swap(fresh);
    deadUnits = 0;
}

// Drops the identifier alone. The entry under its key stays until removeEntry is called for that
// key.
void MessageIdMap::removeIdentifier(QStringView identifier)
{
    const quint32 at = findIdentifier(identifier, hashOf(identifier));
    if (at != noSlot)
        eraseIdentifierSlot(at);
}

// A free slot is told by count being emptyEntry, not 0: an entry with no copies is still an entry,
// and probing must go on past it.
quint32 MessageIdMap::findEntry(quint32 key) const
{
    const size_t mask = entrySlots.size() - 1;
    for (size_t at = homeOfEntry(key);; at = (at + 1) & mask) {
        const EntrySlot &slot = entrySlots[at];
        if (slot.count == emptyEntry)
            return noSlot;
        if (slot.key == key)
            return quint32(at);
    }
}

// Finds the key's entry or adds one without copies. Adding can grow the table, so references and
// indexes into entrySlots taken before the call may no longer hold.
quint32 MessageIdMap::entrySlotFor(quint32 key)
{
    const quint32 found = findEntry(key);
    if (found != noSlot)
        return found;
    if (idTableFull(entries, entrySlots.size()))
        growEntries(entrySlots.size() * 2);
    const size_t mask = entrySlots.size() - 1;
    size_t at = homeOfEntry(key);
    while (entrySlots[at].count != emptyEntry)
        at = (at + 1) & mask;
    EntrySlot &slot = entrySlots[at];
    slot.key = key;
    slot.count = 0;
    slot.groupId = 0;
    slot.number = 0;
    ++entries;
    return quint32(at);
}

void MessageIdMap::growEntries(size_t capacity)
{
    std::vector<EntrySlot> old(capacity);
    old.swap(entrySlots);
    // Set before any entry is placed, since homeOfEntry has to give places for the new capacity.
    entryShift = 64 - log2Of(capacity);
    const size_t mask = capacity - 1;
    for (const EntrySlot &slot : old) {
        if (slot.count == emptyEntry)
            continue;
        size_t at = homeOfEntry(slot.key);
        while (entrySlots[at].count != emptyEntry)
            at = (at + 1) & mask;
        entrySlots[at] = slot;
    }
}

StoredCopyList MessageIdMap::copiesAt(const EntrySlot &slot) const
{
    if (slot.count == 0)
        return {};
    if (slot.count == 1)
        return {StoredCopy{slot.groupId, slot.number}};
    // From two copies on, groupId is no group but the index of the list in spilled.
    return spilled[size_t(slot.groupId)];
}

// Empties the slot's list and offers its index for reuse. The slot still names that index
// afterwards, so the caller must overwrite or free the slot at once; a second release would hand
// one list to two entries.
void MessageIdMap::releaseSpill(EntrySlot &slot)
{
    if (slot.count < 2)
        return;
    spilled[size_t(slot.groupId)] = StoredCopyList();
    freeSpills.push_back(quint32(slot.groupId));
}

void MessageIdMap::storeCopies(EntrySlot &slot, const StoredCopyList &copies)
{
    if (copies.size() >= 2 && slot.count >= 2) {
        spilled[size_t(slot.groupId)] = copies;
        return;
    }
    // Must run before count and groupId are overwritten, as it reads the old ones to find the list
    // to give back.
    releaseSpill(slot);
    slot.count = quint32(copies.size());
    if (copies.size() == 1) {
        slot.groupId = copies.first().groupId;
        slot.number = copies.first().number;
    } else if (copies.size() >= 2) {
        quint32 index = 0;
        // Indexes given back are used first, so spilled grows only when no list is free. Lists
        // never move, as slots refer to them by index.
        if (!freeSpills.empty()) {
            index = freeSpills.back();
            freeSpills.pop_back();
            spilled[index] = copies;
        } else {
            index = quint32(spilled.size());
            spilled.push_back(copies);
        }
        slot.groupId = qint32(index);
        slot.number = 0;
    }
}

// False means the key has no entry; true with an empty list means an entry without copies. When
// false, copies is left as it was.
bool MessageIdMap::copiesOf(quint32 key, StoredCopyList &copies) const
{
    const quint32 at = findEntry(key);
    if (at == noSlot)
        return false;
    copies = copiesAt(entrySlots[at]);
    return true;
}

// For callers that need not tell a missing entry from one without copies: both give an empty list.
StoredCopyList MessageIdMap::copies(quint32 key) const
{
    StoredCopyList result;
    copiesOf(key, result);
    return result;
}

void MessageIdMap::setCopies(quint32 key, const StoredCopyList &copies)
{
    storeCopies(entrySlots[entrySlotFor(key)], copies);
}

void MessageIdMap::appendCopy(quint32 key, StoredCopy copy)
{
    EntrySlot &slot = entrySlots[entrySlotFor(key)];
    // A spilled list is extended in place; only the steps from none to one and from one to two
    // change the form and go through storeCopies.
    if (slot.count >= 2) {
        spilled[size_t(slot.groupId)].append(copy);
        ++slot.count;
        return;
    }
    StoredCopyList copies = copiesAt(slot);
    copies.append(copy);
    storeCopies(slot, copies);
}

void MessageIdMap::removeEntry(quint32 key)
{
    const quint32 found = findEntry(key);
    if (found == noSlot)
        return;
    // Done first, while the slot still holds its list's index; the shifting below may overwrite
    // it. Entries that shift take their index along, so their lists stay put.
    releaseSpill(entrySlots[found]);
    const size_t mask = entrySlots.size() - 1;
    size_t hole = found;
    for (size_t next = (hole + 1) & mask; entrySlots[next].count != emptyEntry;
         next = (next + 1) & mask) {
        const size_t home = homeOfEntry(entrySlots[next].key);
        const bool movable = next > hole ? (home <= hole || home > next)
                                         : (home <= hole && home > next);
        if (movable) {
            entrySlots[hole] = entrySlots[next];
            hole = next;
        }
    }
    entrySlots[hole] = EntrySlot();
    --entries;
}

// Slot indexes in ascending order of UTF-16 code units. They hold only until an identifier is
// added or removed, as either can move slots.
std::vector<quint32> MessageIdMap::identifiersInOrder() const
{
    // The first four code units as one number sort most pairs without reading the texts.
    struct Item
    {
        quint64 prefix;
        quint32 slot;
    };
    std::vector<Item> items;
    items.reserve(size_t(identifiers));
    for (size_t at = 0; at < idSlots.size(); ++at) {
        const IdSlot &slot = idSlots[at];
        if (slot.text == 0)
            continue;
        quint64 prefix = 0;
        const qsizetype length = lengthOf(slot);
        // The first unit lands in the top 16 bits and short texts are filled up with zeros: "ab"
        // gives 0x0061006200000000. Equal prefixes are settled by the full texts.
        for (qsizetype i = 0; i < 4; ++i)
            prefix = (prefix << 16) | (i < length ? arena[slot.text + size_t(i)] : 0);
        items.push_back(Item{prefix, quint32(at)});
    }
    std::sort(items.begin(), items.end(), [this](const Item &a, const Item &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const QStringView left = textOf(idSlots[a.slot]);
        const QStringView right = textOf(idSlots[b.slot]);
        return std::lexicographical_compare(left.utf16(), left.utf16() + left.size(),
                                            right.utf16(), right.utf16() + right.size());
    });
    std::vector<quint32> order;
    order.reserve(items.size());
    for (const Item &item : items)
        order.push_back(item.slot);
    return order;
}

// Sets the group of each copy in these groups to 0 but keeps the copy in its list, so the other
// copies keep their positions.
void MessageIdMap::clearGroups(const QSet<qint32> &groups)
{
    if (groups.isEmpty())
        return;
    for (EntrySlot &slot : entrySlots) {
        // Only a single copy's groupId may be looked up in groups. With more copies it is a list
        // index, and list 7 has nothing to do with group 7.
        if (slot.count == 1 && groups.contains(slot.groupId)) {
            slot.groupId = 0;
        } else if (slot.count != emptyEntry && slot.count >= 2) {
            for (StoredCopy &copy : spilled[size_t(slot.groupId)]) {
                if (groups.contains(copy.groupId))
                    copy.groupId = 0;
            }
        }
    }
}

namespace {

// Walks over bytes it does not own, which must outlive it. word checks its own bounds; take does
// not, so its callers check the length first.
class TableBytesReader
{
public:
    TableBytesReader(const char *data, qsizetype size)
        : at(reinterpret_cast<const uchar *>(data)), end(at + size)
    {
    }

    qsizetype left() const { return end - at; }
    bool word(quint32 &value)
    {
        if (left() < 4)
            return false;
        value = qFromBigEndian<quint32>(at);
        at += 4;
        return true;
    }
    // Room for count items of eachBytes, as a count is checked before it is trusted.
    bool hasRoomFor(quint32 count, qint64 eachBytes) const
    {
        // Multiplied in 64 bits: even the largest 32-bit count times 16 cannot wrap round to a
        // small number and pass.
        return qint64(count) * eachBytes <= left();
    }
    const uchar *take(qsizetype bytes)
    {
        const uchar *start = at;
        at += bytes;
        return start;
    }

private:
    const uchar *at;
    const uchar *end;
};

// The smallest encodings: an identifier is a length and a key, an entry its key, copy
// count, reserved word and reserved count; a copy two words, a reserved one word.
constexpr qint64 identifierPairBytes = 8;
constexpr qint64 entryBytes = 16;
constexpr qint64 storedCopyBytes = 8;
constexpr qint64 reservedBytes = 4;
constexpr quint32 nullStringLength = 0xFFFFFFFFu;
// How many identifiers or entries between looks at the cancel flag.
constexpr quint32 cancelCheckEvery = 4096;

// Looks at the flag on the first item too, so a parse cancelled beforehand stops early. Relaxed
// order is enough, as the flag guards no other data. Without a flag nothing is cancelled.
bool cancelled(const std::atomic<bool> *cancel, quint32 i)
{
    return cancel && i % cancelCheckEvery == 0 && cancel->load(std::memory_order_relaxed);
}

} // namespace

// Reads a counter, the identifiers with their keys, then the entries with their copies. False
// means cut short, malformed or cancelled. Bytes left over after the entries are no failure and
// show only in shape->whole. The shape's ordered is only ever set to false here, so the caller has
// to start it as true.
bool parseMessageIdTable(const char *data, qsizetype size, MessageIdMap &map, quint32 &counter,
                         QSet<qint32> &groups, const std::atomic<bool> *cancel,
                         MessageIdTableShape *shape)
{
    TableBytesReader reader(data, size);
    quint32 readCounter = 0;
    quint32 keyCount = 0;
    if (!reader.word(readCounter) || !reader.word(keyCount)
        || !reader.hasRoomFor(keyCount, identifierPairBytes))
        return false;
    MessageIdMap read;
    // Every byte of the identifiers' part beyond their lengths and keys is text.
    read.reserve(keyCount, 0, (reader.left() - qsizetype(keyCount) * identifierPairBytes) / 2);
    quint32 highestKey = 0;
    std::vector<char16_t> text;
    std::vector<char16_t> previous;
    std::vector<quint32> identifierKeys;
    if (shape)
        identifierKeys.reserve(keyCount);
    for (quint32 i = 0; i < keyCount; ++i) {
        if (cancelled(cancel, i))
            return false;
        quint32 bytes = 0;
        if (!reader.word(bytes))
            return false;
        // This length stands for a null string, which has no text bytes; setKey keeps it apart
        // from an empty one by a flag.
        const bool isNull = bytes == nullStringLength;
        if (isNull)
            bytes = 0;
        // A UTF-16 string has an even length.
        if ((bytes & 1) != 0 || qint64(bytes) > reader.left())
            return false;
        const uchar *raw = reader.take(qsizetype(bytes));
        text.resize(bytes / 2);
        for (size_t unit = 0; unit < text.size(); ++unit)
            text[unit] = qFromBigEndian<quint16>(raw + 2 * unit);
        quint32 key = 0;
        if (!reader.word(key))
            return false;
        const QStringView identifier(text.data(), qsizetype(text.size()));
        if (shape) {
            // A flipped bit in an identifier, or a torn write, breaks the order; so do two
            // files' worth of identifiers run together.
            if (i > 0 && !(identifier < QStringView(previous.data(), qsizetype(previous.size()))))
                shape->ordered = false;
            identifierKeys.push_back(key);
        }
        // If an identifier comes twice, the later key wins.
        read.setKey(identifier, key, isNull);
        highestKey = qMax(highestKey, key);
        // Comes after the last use of identifier, which is a view into text. Swapping saves a
        // copy, and the next round resizes text anyway.
        if (shape)
            previous.swap(text);
    }

    quint32 entryCount = 0;
    if (!reader.word(entryCount) || !reader.hasRoomFor(entryCount, entryBytes))
        return false;
    read.reserve(0, entryCount);
    QSet<qint32> named;
    StoredCopyList copies;
    quint32 previousKey = 0;
    std::vector<quint32> entryKeys;
    if (shape)
        entryKeys.reserve(entryCount);
    for (quint32 i = 0; i < entryCount; ++i) {
        if (cancelled(cancel, i))
            return false;
        quint32 key = 0;
        quint32 copyCount = 0;
        if (!reader.word(key) || !reader.word(copyCount)
            || !reader.hasRoomFor(copyCount, storedCopyBytes))
            return false;
        copies.clear();
        copies.reserve(copyCount);
        const uchar *raw = reader.take(qsizetype(copyCount) * storedCopyBytes);
        qint32 lastGroup = 0;
        // Points at the highest number of lastGroup, so that a run of copies in one group costs a
        // single lookup. For copies (5,10), (0,3), (5,12) group 5 is looked up once, number 3 is
        // passed over as its group is 0, and the highest becomes 12.
        qint32 *highest = nullptr;
        for (quint32 c = 0; c < copyCount; ++c) {
            const StoredCopy copy{qFromBigEndian<qint32>(raw + 8 * c),
                                  qFromBigEndian<qint32>(raw + 8 * c + 4)};
            if (copy.groupId != 0 && copy.groupId != lastGroup) {
                named.insert(copy.groupId);
                lastGroup = copy.groupId;
                if (shape)
                    highest = &shape->highestNumbers[copy.groupId];
            }
            if (highest && copy.groupId != 0)
                *highest = qMax(*highest, copy.number);
            copies.append(copy);
        }
        quint32 reserved = 0;
        quint32 reservedCount = 0;
        if (!reader.word(reserved) || !reader.word(reservedCount)
            || !reader.hasRoomFor(reservedCount, reservedBytes))
            return false;
        // Reserved words are stepped over, not kept.
        reader.take(qsizetype(reservedCount) * reservedBytes);
        if (shape) {
            if (i > 0 && key >= previousKey)
                shape->ordered = false;
            previousKey = key;
            entryKeys.push_back(key);
        }
        read.setCopies(key, copies);
        highestKey = qMax(highestKey, key);
    }

    if (shape) {
        shape->whole = reader.left() == 0;
        // Entry keys descend strictly when ordered, so each is there once; the identifiers'
        // keys, sorted, must be the very same keys.
        std::sort(identifierKeys.begin(), identifierKeys.end(), std::greater<quint32>());
        // Identifier keys 3, 9, 7 sort to 9, 7, 3 and must equal the entries' keys one for one.
        // The last is the smallest, so testing it alone rules out key 0. Two empty lists count as
        // paired.
        shape->paired = shape->ordered && identifierKeys == entryKeys
                        && (identifierKeys.empty() || identifierKeys.back() != 0);
    }

    // A counter below a key in use would hand that key to a second identifier, which would
    // then find the first one's copies.
    counter = qMax(readCounter, highestKey);
    // The caller's counter, map and groups change only after the last check has passed, so a
    // failed or cancelled parse leaves them as they were. The shape is filled along the way and
    // may then hold partial findings.
    map = std::move(read);
    groups = std::move(named);
    return true;
}
