#include "store/textarena.h"

#include "toolkit/platform/hugepages.h"

#include <QHashFunctions>

#include <cstring>

namespace {

// A length in front of its text, seven bits a byte, the high bit set on all but the last.
int lengthBytes(qsizetype length)
{
    int bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

char *putLength(char *at, qsizetype length)
{
    while (length >= 0x80) {
        *at++ = char(0x80 | (length & 0x7f));
        length >>= 7;
    }
    *at++ = char(length);
    return at;
}

// Looked up this often without a text found again often enough, a kind of text goes
// straight into the arena.
constexpr qint64 poolTrialLookups = 65536;
constexpr qint64 poolLeastHitsInEight = 2;

} // namespace

TextArena::TextArena()
{
    clear();
}

TextArena::~TextArena() = default;

void TextArena::clear()
{
    blocks.clear();
    blockSizes.clear();
    ownBlocks.clear();
    room.reset();
    roomStart = nullptr;
    roomBlocks = 0;
    roomBlocksUsed = 0;
    used = 0;
    // Place 0 of block 0 is the empty text.
    startBlock(blockSize);
    blocks.front()[0] = 0;
    used = 1;
}

char *TextArena::startBlock(qsizetype size)
{
    if (size == blockSize && roomBlocksUsed < roomBlocks) {
        blocks.push_back(roomStart + roomBlocksUsed++ * blockSize);
    } else {
        ownBlocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        blocks.push_back(ownBlocks.back().get());
    }
    blockSizes.push_back(size);
    used = 0;
    return blocks.back();
}

void TextArena::reserve(qsizetype bytes)
{
    // On a virtual machine the first touch of each 4 KB page of fresh memory is a costly
    // fault; a million summaries' texts are tens of megabytes of them.
    constexpr qsizetype hugePage = qsizetype(2) << 20;
    if (room || bytes < 2 * hugePage)
        return;
    const qsizetype count = qMin((bytes + blockSize - 1) / blockSize, mostBlocks);
    // A huge page covers an aligned 2 MB: the room starts at such a boundary.
    const qsizetype total = count * blockSize + hugePage;
    room = std::make_unique_for_overwrite<char[]>(size_t(total));
    const auto at = reinterpret_cast<quintptr>(room.get());
    roomStart = room.get() + ((quintptr(hugePage) - at % quintptr(hugePage)) % quintptr(hugePage));
    roomBlocks = count;
    roomBlocksUsed = 0;
    preferHugePages(room.get(), total);
}

TextRef TextArena::add(QByteArrayView text, bool *ok)
{
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return 0;
    const qsizetype need = lengthBytes(text.size()) + text.size();
    if (need > blockSizes.back() - used) {
        if (qsizetype(blocks.size()) >= mostBlocks) {
            if (ok)
                *ok = false;
            return 0;
        }
        // A text longer than a block has a block of its own, at its place 0.
        startBlock(need > blockSize ? need : blockSize);
    }
    char *at = blocks.back() + used;
    const TextRef ref = TextRef((quint64(blocks.size() - 1) << placeBits) | quint64(used));
    at = putLength(at, text.size());
    std::memcpy(at, text.data(), size_t(text.size()));
    used += need;
    return ref;
}

QByteArrayView TextArena::view(TextRef ref) const
{
    const char *at = blocks[ref >> placeBits] + (ref & (blockSize - 1));
    qsizetype length = 0;
    int shift = 0;
    for (;;) {
        const uchar byte = uchar(*at++);
        length |= qsizetype(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
        shift += 7;
    }
    return QByteArrayView(at, length);
}

qint64 TextArena::heldBytes() const
{
    qint64 total = 0;
    for (qsizetype size : blockSizes)
        total += size;
    return total;
}

TextPool::TextPool(TextArena *textArena) : arena(textArena)
{
    clear();
}

void TextPool::clear()
{
    buckets.assign(16, Slot());
    count = 0;
    for (Tally &tally : tallies)
        tally = Tally();
}

void TextPool::reserve(qsizetype distinct)
{
    size_t capacity = buckets.size();
    while (size_t(distinct) * 2 > capacity)
        capacity *= 2;
    if (capacity == buckets.size())
        return;
    std::vector<Slot> grown;
    reserveWithHugePages(grown, capacity);
    grown.resize(capacity);
    std::vector<Slot> old = std::exchange(buckets, std::move(grown));
    const size_t mask = capacity - 1;
    for (const Slot &slot : old) {
        if (slot.ref == 0)
            continue;
        size_t at = hashOf(arena->view(slot.ref)) & mask;
        while (buckets[at].ref != 0)
            at = (at + 1) & mask;
        buckets[at] = slot;
    }
}

void TextPool::grow()
{
    reserve(qsizetype(buckets.size()));
}

size_t TextPool::hashOf(QByteArrayView text)
{
    return qHashBits(text.data(), size_t(text.size()), QHashSeed::globalSeed());
}

TextRef TextPool::add(QByteArrayView text, Kind kind, bool *ok)
{
    if (text.isEmpty()) {
        if (ok)
            *ok = true;
        return 0;
    }
    return add(text, hashOf(text), kind, ok);
}

TextRef TextPool::add(QByteArrayView text, size_t hash, Kind kind, bool *ok)
{
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return 0;
    Tally &tally = tallies[kind];
    if (tally.given)
        return arena->add(text, ok);
    if (size_t(count + 1) * 2 > buckets.size())
        grow();
    const size_t mask = buckets.size() - 1;
    const quint32 tag = quint32(hash >> 32) | 1;
    size_t at = hash & mask;
    ++tally.looked;
    for (; buckets[at].ref != 0; at = (at + 1) & mask) {
        if (buckets[at].tag == tag && arena->view(buckets[at].ref) == text) {
            ++tally.found;
            return buckets[at].ref;
        }
    }
    const TextRef ref = arena->add(text, ok);
    if (ref == 0)
        return 0;
    buckets[at] = Slot{tag, ref};
    ++count;
    if (tally.looked == poolTrialLookups && tally.found * 8 < tally.looked * poolLeastHitsInEight)
        tally.given = true;
    return ref;
}
