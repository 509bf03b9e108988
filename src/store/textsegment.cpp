/*
 * Writes, reads and merges text index segments: one byte array holding a header, the entries of
 * the indexed messages, a table of keys, and for each key a posting of the message numbers that
 * hold it. TextSegmentWriter lays the bytes out, fed by buildTextSegment from freshly taken keys
 * or by mergeTextSegments from opened segments. TextSegment::open checks the header, entries and
 * key table and must succeed before the other reads; each posting has its own checksum, tested
 * when it is read. Numbers and keys ascend throughout, and the binary searches, gap coding and
 * merging all depend on that order.
 */
#include "store/textsegment.h"

#include "store/indexrecord.h"
#include "store/textgrams.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

constexpr char segmentMagic[4] = {'S', 'V', 'T', 'I'};
// TextSegment::open refuses any other value, so a change to the layout below has to come with a
// new one here, or older files would be read wrongly.
constexpr quint32 segmentFormatVersion = 1;
constexpr qsizetype segmentHeaderSize = 32;
constexpr qsizetype segmentEntrySize = 24;
// Four 32-bit values: the key, its posting's offset from the start of the postings, the posting's
// size, and the posting's checksum.
constexpr qsizetype segmentKeySize = 16;
// The first byte of a posting tells which of the two forms follows.
constexpr uchar varintPosting = 0x00;
constexpr uchar bitmapPosting = 0x01;

quint32 segmentCrc(const char *data, qsizetype size)
{
    return quint32(libdeflate_crc32(0, data, size_t(size)));
}

quint32 segmentU32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

void appendSegmentU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Seven bits a byte, lowest first, with the top bit set on every byte but the last. 300 becomes
// 0xAC 0x02: its low seven bits 0x2C with the top bit, then 300 >> 7 = 2.
void appendVarint(QByteArray &out, quint32 value)
{
    while (value >= 0x80) {
        out.append(char(value | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// A varint at pos; false past the end or beyond 32 bits.
bool readVarint(QByteArrayView bytes, qsizetype &pos, quint32 &value)
{
    value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos >= bytes.size())
            return false;
        const uchar byte = uchar(bytes[pos++]);
        // Four bytes have given 28 bits, so the fifth may add only four more. A continuation bit
        // here also exceeds 0x0F, so no sixth byte is ever read.
        if (shift == 28 && byte > 0x0F)
            return false;
        value |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Expects numbers non-empty, positive and strictly ascending: front() and back() are read
// unchecked, and decodePosting refuses a gap of zero. The first gap is counted from 0, so it is
// the first number itself.
void encodePosting(QByteArray &out, const std::vector<qint32> &numbers)
{
    QByteArray list;
    list.append(char(varintPosting));
    appendVarint(list, quint32(numbers.size()));
    qint32 previous = 0;
    for (const qint32 number : numbers) {
        appendVarint(list, quint32(number - previous));
        previous = number;
    }
    // A key most messages hold costs less as one bit a number.
    const qint64 span = qint64(numbers.back()) - numbers.front() + 1;
    // 11 is the most the bitmap's head can take: the form byte and two varints of up to five
    // bytes. Numbers 1 to 100 take 102 bytes as a list against 11 + 13 = 24, so the bitmap is
    // written; 5 and 900 take 5 bytes against 11 + 112 = 123, so the list stays.
    const qint64 bitmapBytes = 11 + (span + 7) / 8;
    if (bitmapBytes >= list.size()) {
        out.append(list);
        return;
    }
    out.append(char(bitmapPosting));
    appendVarint(out, quint32(numbers.front()));
    appendVarint(out, quint32(span));
    const qsizetype start = out.size();
    out.append(QByteArray((span + 7) / 8, '\0'));
    char *bits = out.data() + start;
    for (const qint32 number : numbers) {
        // Bits count from the first number, not from 0, so a dense run of high numbers costs no
        // more than one of low numbers.
        const qint64 bit = qint64(number) - numbers.front();
        bits[bit >> 3] = char(uchar(bits[bit >> 3]) | (1u << (bit & 7)));
    }
}

// Calls visit(number) for each number of a posting, ascending; false when it is not well
// formed.
template <typename Visit>
bool decodePosting(QByteArrayView posting, Visit visit)
{
    if (posting.isEmpty())
        return false;
    qsizetype pos = 1;
    if (uchar(posting[0]) == varintPosting) {
        quint32 count = 0;
        if (!readVarint(posting, pos, count))
            return false;
        qint64 number = 0;
        for (quint32 i = 0; i < count; ++i) {
            quint32 gap = 0;
            // A gap of zero would mean number 0 at the start or a repeated number later; refusing
            // it is what makes the visited numbers positive and strictly ascending.
            if (!readVarint(posting, pos, gap) || gap == 0)
                return false;
            number += gap;
            if (number > 0x7FFFFFFF)
                return false;
            visit(qint32(number));
        }
        // Bytes left over after the last number make the posting malformed too.
        return pos == posting.size();
    }
    if (uchar(posting[0]) != bitmapPosting)
        return false;
    quint32 first = 0;
    quint32 span = 0;
    // The sum is taken in 64 bits, so a large first and span cannot wrap past the check that the
    // last number fits a qint32. The bytes left must be exactly those the span needs.
    if (!readVarint(posting, pos, first) || !readVarint(posting, pos, span) || first == 0
        || qint64(first) + span - 1 > 0x7FFFFFFF || posting.size() - pos != (qint64(span) + 7) / 8)
        return false;
    const uchar *bits = reinterpret_cast<const uchar *>(posting.data() + pos);
    for (quint32 byte = 0; byte < (span + 7) / 8; ++byte) {
        uchar b = bits[byte];
        while (b) {
            const int bit = __builtin_ctz(b);
            // Clears the lowest set bit, so the loop runs once per number held rather than eight
            // times a byte.
            b &= uchar(b - 1);
            const quint32 offset = byte * 8 + quint32(bit);
            // The last byte can have spare bits beyond the span; with a span of 100, bits 100 to
            // 103 of the 13 bytes must be zero.
            if (offset >= span)
                return false;
            visit(qint32(first + offset));
        }
    }
    return true;
}

// The field order and widths must match those of TextEntry in memory, since entryView may hand out
// these bytes as entries without decoding them.
void appendTextEntry(QByteArray &out, const TextEntry &entry)
{
    appendSegmentU32(out, quint32(entry.number));
    appendSegmentU32(out, quint32(entry.bin));
    appendSegmentU32(out, quint32(entry.offset));
    appendSegmentU32(out, quint32(entry.storedLength));
    appendSegmentU32(out, quint32(entry.fullLength));
    appendSegmentU32(out, entry.storedTime);
}

// A segment of entries, and per key (ascending) its numbers (ascending, distinct).
class TextSegmentWriter
{
public:
    // The entries must come in strictly ascending numbers, or open refuses the result. A message
    // without any key still gets its entry here, which is how a reader can tell it was indexed and
    // holds nothing.
    explicit TextSegmentWriter(const std::vector<TextEntry> &entries) : entryCount(entries.size())
    {
        entryBytes.reserve(qsizetype(entries.size()) * segmentEntrySize);
        for (const TextEntry &entry : entries)
            appendTextEntry(entryBytes, entry);
    }
    // Calls must come in strictly ascending keys, as findKey searches the table by halves. A key
    // without numbers is left out, so a merge can pass one whose messages were all dropped.
    void addKey(quint32 key, const std::vector<qint32> &numbers)
    {
        if (numbers.empty())
            return;
        const qsizetype start = postings.size();
        encodePosting(postings, numbers);
        appendSegmentU32(keyBytes, key);
        appendSegmentU32(keyBytes, quint32(start));
        appendSegmentU32(keyBytes, quint32(postings.size() - start));
        appendSegmentU32(keyBytes, segmentCrc(postings.constData() + start, postings.size() - start));
        ++keyCount;
    }
    QByteArray finish() const
    {
        QByteArray out;
        out.reserve(segmentHeaderSize + entryBytes.size() + keyBytes.size() + postings.size());
        out.append(segmentMagic, 4);
        appendSegmentU32(out, segmentFormatVersion);
        appendSegmentU32(out, textGramsVersion);
        appendSegmentU32(out, quint32(entryCount));
        appendSegmentU32(out, quint32(keyCount));
        appendSegmentU32(out, quint32(postings.size()));
        // One checksum covers entries and key table together. The postings stay out of it, as each
        // has its own in the key table, so opening a segment need not read them all.
        const QByteArray sections = entryBytes + keyBytes;
        appendSegmentU32(out, segmentCrc(sections.constData(), sections.size()));
        // Must stay the last header field: it covers the 28 bytes appended so far, the sections'
        // checksum among them.
        appendSegmentU32(out, segmentCrc(out.constData(), out.size()));
        out.append(sections);
        out.append(postings);
        return out;
    }

private:
    size_t entryCount = 0;
    size_t keyCount = 0;
    QByteArray entryBytes;
    QByteArray keyBytes;
    QByteArray postings;
};

} // namespace

// A binary search, so entries must ascend by number. The pointer leads into the caller's entries
// and lasts only as long as they do; null when the number is not listed.
const TextEntry *findTextEntry(std::span<const TextEntry> entries, qint32 number)
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), number,
                                        [](const TextEntry &e, qint32 n) { return e.number < n; });
    return found != entries.end() && found->number == number ? &*found : nullptr;
}

TextEntry TextEntry::of(const IndexRecord &record)
{
    return {record.number, record.bin, record.offset, record.storedLength, record.fullLength, record.storedTime};
}

// A single differing field is enough to make the entry out of date, so a message that was moved or
// replaced no longer matches the grams taken of it.
bool TextEntry::describes(const IndexRecord &record) const
{
    return number == record.number && bin == record.bin && offset == record.offset
           && storedLength == record.storedLength && fullLength == record.fullLength
           && storedTime == record.storedTime;
}

// Bit 0 is counted too, so a highest number of 63 needs one word and 64 needs two; a negative one
// is taken as 0. The word count is computed from bitCount, which therefore has to stay declared
// before words.
MessageBits::MessageBits(int highestNumber)
    : bitCount(qMax(0, highestNumber) + 1), words((size_t(bitCount) + 63) / 64, 0)
{
}

// Words the other set does not have count as empty, so numbers beyond its end are cleared here.
void MessageBits::intersect(const MessageBits &other)
{
    for (size_t i = 0; i < words.size(); ++i)
        words[i] &= i < other.words.size() ? other.words[i] : 0;
}

// This set does not grow: words of the other beyond its end are ignored.
void MessageBits::unite(const MessageBits &other)
{
    for (size_t i = 0; i < words.size() && i < other.words.size(); ++i)
        words[i] |= other.words[i];
}

void MessageBits::clear()
{
    std::fill(words.begin(), words.end(), 0);
}

// Everything is reset first and data and the counts are set only after the last check, so a
// refused segment reads as one without entries or keys. The bytes are viewed, not copied, and must
// outlive the segment's use.
bool TextSegment::open(QByteArrayView bytes)
{
    data = QByteArrayView();
    entryList.clear();
    entriesListed = false;
    entryCount = 0;
    keys = 0;
    if (bytes.size() < segmentHeaderSize || std::memcmp(bytes.data(), segmentMagic, 4) != 0)
        return false;
    const char *raw = bytes.data();
    // The header's own checksum is tested before any count in it is used. Grams taken under
    // another textGramsVersion would not match the keys a search asks for, so such a segment is
    // refused as a whole.
    if (segmentU32(raw + 28) != segmentCrc(raw, 28) || segmentU32(raw + 4) != segmentFormatVersion
        || segmentU32(raw + 8) != textGramsVersion)
        return false;
    const qint64 entryCount = segmentU32(raw + 12);
    const qint64 keyCount = segmentU32(raw + 16);
    const qint64 postingBytes = segmentU32(raw + 20);
    const qint64 sections = entryCount * segmentEntrySize + keyCount * segmentKeySize;
    // The sizes must add up exactly, in 64 bits so that large counts cannot wrap. Two entries,
    // three keys and 20 posting bytes make 32 + 48 + 48 + 20 = 148. The reads below rely on this
    // for their bounds.
    if (segmentHeaderSize + sections + postingBytes != bytes.size())
        return false;
    if (segmentU32(raw + 24) != segmentCrc(raw + segmentHeaderSize, qsizetype(sections)))
        return false;
    qint32 previous = 0;
    for (qint64 i = 0; i < entryCount; ++i) {
        const qint32 number = qint32(segmentU32(raw + segmentHeaderSize + i * segmentEntrySize));
        // Starting from 0, this also refuses zero and negative numbers.
        if (number <= previous)
            return false;
        previous = number;
    }
    keysStart = segmentHeaderSize + qsizetype(entryCount) * segmentEntrySize;
    postingsStart = keysStart + qsizetype(keyCount) * segmentKeySize;
    postingsSize = qsizetype(postingBytes);
    quint32 previousKey = 0;
    for (qint64 i = 0; i < keyCount; ++i) {
        const char *at = raw + keysStart + i * segmentKeySize;
        const quint32 key = segmentU32(at);
        // The first key may be 0, hence the test of i. Checking each posting's range here is what
        // lets postingAt slice without a check of its own.
        if ((i > 0 && key <= previousKey) || qint64(segmentU32(at + 4)) + segmentU32(at + 8) > postingBytes)
            return false;
        previousKey = key;
    }
    data = bytes;
    this->entryCount = qsizetype(entryCount);
    keys = qsizetype(keyCount);
    return true;
}

// Avoids decoding when the stored bytes already have the layout of TextEntry in memory: on a
// little-endian machine, at an aligned address. Otherwise, or once the list has been made, it
// views the decoded list. Either way the span ends with the bytes or with the next open.
std::span<const TextEntry> TextSegment::entryView() const
{
    static_assert(std::is_standard_layout_v<TextEntry> && sizeof(TextEntry) == segmentEntrySize
                  && offsetof(TextEntry, storedTime) == 20);
    const char *first = data.data() + segmentHeaderSize;
    if constexpr (std::endian::native == std::endian::little) {
        if (!entriesListed && data.size() >= segmentHeaderSize
            && reinterpret_cast<quintptr>(first) % alignof(TextEntry) == 0)
            return {reinterpret_cast<const TextEntry *>(first), size_t(entryCount)};
    }
    return entries();
}

// Decoded on the first call and kept until the next open, so repeated look-ups, as in a merge, pay
// for it once.
const std::vector<TextEntry> &TextSegment::entries() const
{
    if (!entriesListed) {
        entryList.clear();
        entryList.reserve(size_t(entryCount));
        for (qsizetype i = 0; i < entryCount; ++i) {
            const char *at = data.data() + segmentHeaderSize + i * segmentEntrySize;
            entryList.push_back({qint32(segmentU32(at)), qint32(segmentU32(at + 4)), qint32(segmentU32(at + 8)),
                                 qint32(segmentU32(at + 12)), qint32(segmentU32(at + 16)), segmentU32(at + 20)});
        }
        entriesListed = true;
    }
    return entryList;
}

quint32 TextSegment::keyAt(qsizetype i) const
{
    return segmentU32(data.data() + keysStart + i * segmentKeySize);
}

// Finds the first key not below the wanted one; -1 when that is another key or the end of the
// table.
qsizetype TextSegment::findKey(quint32 key) const
{
    qsizetype low = 0;
    qsizetype high = keys;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (keyAt(middle) < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < keys && keyAt(low) == key ? low : -1;
}

// The view is returned even when the checksum fails, so the caller must look at sound before
// decoding it.
QByteArrayView TextSegment::postingAt(qsizetype i, bool *sound) const
{
    const char *at = data.data() + keysStart + i * segmentKeySize;
    const QByteArrayView posting = data.sliced(postingsStart + segmentU32(at + 4), segmentU32(at + 8));
    *sound = segmentCrc(posting.data(), posting.size()) == segmentU32(at + 12);
    return posting;
}

bool TextSegment::numbersAt(qsizetype i, std::vector<qint32> &numbers) const
{
    numbers.clear();
    bool sound = false;
    const QByteArrayView posting = postingAt(i, &sound);
    return sound && decodePosting(posting, [&numbers](qint32 number) { numbers.push_back(number); });
}

// False means a damaged posting, and out is then not to be used; true with an empty out is a real
// answer. With nothing wanted, out is left empty rather than full.
bool TextSegment::holdingAll(const std::vector<quint32> &wanted, MessageBits &out) const
{
    out.clear();
    MessageBits one(out.limit() - 1);
    bool first = true;
    for (const quint32 key : wanted) {
        const qsizetype i = findKey(key);
        if (i < 0) {
            // No message of this segment holds the key.
            out.clear();
            return true;
        }
        bool sound = false;
        const QByteArrayView posting = postingAt(i, &sound);
        // The first key's numbers go straight into out; starting from the cleared set and
        // intersecting would always give nothing.
        MessageBits &into = first ? out : one;
        into.clear();
        if (!sound || !decodePosting(posting, [&into](qint32 number) { into.set(number); }))
            return false;
        if (!first)
            out.intersect(one);
        first = false;
    }
    return true;
}

namespace {

// Sorts (key << 32 | number) pairs by key, keeping the order of equal keys: two passes of a
// counting sort, 16 bits of the key each, where a comparison sort of the millions of pairs
// of a large batch took most of the segment's making.
void sortByKey(std::vector<quint64> &pairs)
{
    std::vector<quint64> other(pairs.size());
    std::vector<size_t> counts(65536 + 1);
    // The low half of the key goes first and the high half last. As each pass keeps the order of
    // equals, 0x00020001 and 0x00010002 keep their places in the first pass and change them in the
    // second, where the high half decides.
    for (const int shift : {32, 48}) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const quint64 pair : pairs)
            ++counts[((pair >> shift) & 0xFFFF) + 1];
        for (size_t i = 1; i < counts.size(); ++i)
            counts[i] += counts[i - 1];
        for (const quint64 pair : pairs)
            other[counts[(pair >> shift) & 0xFFFF]++] = pair;
        pairs.swap(other);
    }
}

} // namespace

// The entries must ascend by number and keysOf[i] belongs to entries[i]. The keys of one message
// may come in any order but must be distinct: a repeated one would put the same number twice in a
// posting, which decodePosting refuses.
QByteArray buildTextSegment(const std::vector<TextEntry> &entries, const std::vector<std::vector<quint32>> &keysOf)
{
    // Every (key, number) pair, in ascending numbers (the entries' order) and then by key:
    // the postings in order.
    std::vector<quint64> pairs;
    size_t total = 0;
    for (const auto &keys : keysOf)
        total += keys.size();
    pairs.reserve(total);
    for (size_t i = 0; i < entries.size() && i < keysOf.size(); ++i) {
        for (const quint32 key : keysOf[i])
            pairs.push_back((quint64(key) << 32) | quint32(entries[i].number));
    }
    sortByKey(pairs);
    TextSegmentWriter writer(entries);
    std::vector<qint32> numbers;
    for (size_t i = 0; i < pairs.size();) {
        const quint32 key = quint32(pairs[i] >> 32);
        numbers.clear();
        for (; i < pairs.size() && quint32(pairs[i] >> 32) == key; ++i)
            numbers.push_back(qint32(quint32(pairs[i])));
        writer.addKey(key, numbers);
    }
    return writer.finish();
}

// A number's grams come only from the newest input listing it, so words of a replaced message do
// not linger. Returns an empty array when a posting is damaged; a finished segment has at least
// its header, so the two cannot be confused.
QByteArray mergeTextSegments(const std::vector<const TextSegment *> &oldestFirst, const TextSegmentMerge &how)
{
    // Which input owns each number: the newest that lists it.
    std::vector<TextEntry> entries;
    std::vector<std::pair<qint32, int>> owners;
    // Newest first, so that the stable sort leaves the newest input ahead for each number: 7 in
    // inputs 0 and 2 is pushed as (7, 2), then (7, 0), and input 2 owns it.
    for (int input = int(oldestFirst.size()) - 1; input >= 0; --input) {
        for (const TextEntry &entry : oldestFirst[size_t(input)]->entries())
            owners.push_back({entry.number, input});
    }
    std::stable_sort(owners.begin(), owners.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // First of each number is the newest input's.
    std::vector<std::pair<qint32, int>> kept;
    for (size_t i = 0; i < owners.size(); ++i) {
        // Compares with the previous owner, not the last one kept: when keep or moved drops the
        // newest copy, the older ones are dropped with it instead of taking its place.
        if (i > 0 && owners[i].first == owners[i - 1].first)
            continue;
        const qint32 number = owners[i].first;
        if (how.keep && !how.keep->test(number))
            continue;
        if (how.moved && !findTextEntry(*how.moved, number))
            continue;
        kept.push_back(owners[i]);
    }
    entries.reserve(kept.size());
    for (const auto &[number, input] : kept) {
        // With moved, the grams still come from the owning input while the entry, and so the
        // message's place, comes from moved. Both look-ups succeed, as the number was found there
        // before it was kept.
        entries.push_back(how.moved ? *findTextEntry(*how.moved, number)
                                    : *findTextEntry(oldestFirst[size_t(input)]->entries(), number));
    }
    qint32 highest = entries.empty() ? 0 : entries.back().number;
    std::vector<MessageBits> owned;
    owned.reserve(oldestFirst.size());
    for (size_t input = 0; input < oldestFirst.size(); ++input)
        owned.emplace_back(highest);
    for (const auto &[number, input] : kept)
        owned[size_t(input)].set(number);

    TextSegmentWriter writer(entries);
    // One cursor per input into its key table. Each round takes the smallest key under the cursors
    // and advances those standing on it, so keys reach the writer ascending and once each.
    std::vector<qsizetype> next(oldestFirst.size(), 0);
    std::vector<qint32> numbers;
    std::vector<qint32> merged;
    for (;;) {
        bool any = false;
        quint32 key = 0;
        for (size_t input = 0; input < oldestFirst.size(); ++input) {
            if (next[input] >= oldestFirst[input]->keyCount())
                continue;
            const quint32 candidate = oldestFirst[input]->keyAt(next[input]);
            if (!any || candidate < key)
                key = candidate;
            any = true;
        }
        if (!any)
            break;
        merged.clear();
        for (size_t input = 0; input < oldestFirst.size(); ++input) {
            const TextSegment &segment = *oldestFirst[input];
            if (next[input] >= segment.keyCount() || segment.keyAt(next[input]) != key)
                continue;
            // The whole merge is given up: leaving out one posting would list its messages as
            // indexed without this key, and a search would pass over them.
            if (!segment.numbersAt(next[input], numbers))
                return QByteArray();
            ++next[input];
            // Each input's numbers ascend: a merge of two runs keeps the whole in order.
            const auto middle = qsizetype(merged.size());
            for (const qint32 number : numbers) {
                // Each number is owned by one input, so merged gets no duplicates even when
                // several inputs list the number under this key.
                if (owned[input].test(number))
                    merged.push_back(number);
            }
            std::inplace_merge(merged.begin(), merged.begin() + middle, merged.end());
        }
        writer.addKey(key, merged);
    }
    return writer.finish();
}
