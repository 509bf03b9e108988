#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <span>
#include <vector>

struct IndexRecord;

// One message's place in the bins when its grams were taken. A message whose record no
// longer names that place (replaced by its body, moved by a compaction, renumbered by a
// repair, or a number given anew after the group was emptied) is not what the index read.
struct TextEntry
{
    qint32 number = 0;
    qint32 bin = 0;
    qint32 offset = 0;
    qint32 storedLength = 0;
    qint32 fullLength = 0;
    quint32 storedTime = 0;

    static TextEntry of(const IndexRecord &record);
    bool describes(const IndexRecord &record) const;
    friend bool operator==(const TextEntry &, const TextEntry &) = default;
};

// The entry of number among entries (ascending by number); null when there is none.
const TextEntry *findTextEntry(std::span<const TextEntry> entries, qint32 number);
inline const TextEntry *findTextEntry(const std::vector<TextEntry> &entries, qint32 number)
{
    return findTextEntry(std::span<const TextEntry>(entries), number);
}

// A set of message numbers, one bit each.
class MessageBits
{
public:
    MessageBits() = default;
    explicit MessageBits(int highestNumber);
    int limit() const { return bitCount; }
    void set(int number)
    {
        if (number >= 0 && number < bitCount)
            words[size_t(number) >> 6] |= quint64(1) << (number & 63);
    }
    bool test(int number) const
    {
        return number >= 0 && number < bitCount && (words[size_t(number) >> 6] >> (number & 63)) & 1;
    }
    void intersect(const MessageBits &other);
    void unite(const MessageBits &other);
    void clear();

private:
    int bitCount = 0;
    std::vector<quint64> words;
};

// A segment of a group's text index, the bytes of one file:
//   header (32 bytes, little-endian): "SVTI", format version, grams version, entry count,
//     key count, postings bytes, CRC-32 of the entries and keys, CRC-32 of the header before it
//   entries: 24 bytes each (number, bin, offset, stored length, full length, stored time),
//     ascending by number
//   keys: 16 bytes each (key, posting offset, posting length, CRC-32 of the posting),
//     ascending by key
//   postings: each a list of the numbers holding the key, ascending: either 0x00, a
//     varint count and varint gaps (the first from 0), or 0x01, a varint first number, a
//     varint bit count and the bits (least significant first) of first, first + 1, ...
// Every section is checked before its use, so that damage is never taken for an answer.
class TextSegment
{
public:
    // False when the bytes are not a whole segment of this version and grams version.
    bool open(QByteArrayView bytes);
    // The entries, ascending by number. The view reads them where the segment's bytes are
    // when their layout allows (a search opens a segment of 100,000 entries for a few of
    // them); the list is a copy, made at its first use.
    std::span<const TextEntry> entryView() const;
    const std::vector<TextEntry> &entries() const;
    qsizetype keyCount() const { return keys; }

    // The numbers whose grams hold every key, into out (sized by its own limit); false
    // when a posting read is damaged.
    bool holdingAll(const std::vector<quint32> &wanted, MessageBits &out) const;

    // For merging: the key at position i and its numbers; false when damaged.
    quint32 keyAt(qsizetype i) const;
    bool numbersAt(qsizetype i, std::vector<qint32> &numbers) const;

private:
    qsizetype findKey(quint32 key) const;
    QByteArrayView postingAt(qsizetype i, bool *sound) const;

    QByteArrayView data;
    qsizetype entryCount = 0;
    mutable std::vector<TextEntry> entryList;
    mutable bool entriesListed = false;
    qsizetype keys = 0;
    qsizetype keysStart = 0;
    qsizetype postingsStart = 0;
    qsizetype postingsSize = 0;
};

// The segment of entries (ascending numbers, distinct) whose messages hold keysOf[i]
// (each sorted and distinct).
QByteArray buildTextSegment(const std::vector<TextEntry> &entries,
                            const std::vector<std::vector<quint32>> &keysOf);

// One segment of several (oldest first): a number's entry is the newest segment's, with
// the grams that segment holds for it. With keep given, only numbers it holds stay; with
// moved given, numbers whose entry it lists take that entry and only those stay.
struct TextSegmentMerge
{
    const MessageBits *keep = nullptr;
    const std::vector<TextEntry> *moved = nullptr;
};
// Empty when an input turns out damaged.
QByteArray mergeTextSegments(const std::vector<const TextSegment *> &oldestFirst,
                             const TextSegmentMerge &how);
