// libFuzzer target: a text index segment of arbitrary bytes opened, every key's numbers read,
// looked up by the keys it names and by some it does not, and merged with itself: damage is
// reported, never read as an answer, and a segment that opens merges into one that opens.
#include "store/textsegment.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TextSegment segment;
    if (!segment.open(bytes))
        return 0;
    std::vector<qint32> numbers;
    std::vector<quint32> keys;
    for (qsizetype i = 0; i < segment.keyCount(); ++i) {
        keys.push_back(segment.keyAt(i));
        segment.numbersAt(i, numbers);
    }
    const int highest = segment.entries().empty() ? 0 : segment.entries().back().number;
    MessageBits found(highest);
    segment.holdingAll(keys, found);
    segment.holdingAll({0u, 1u, 0xFFFFFFFFu}, found);
    const QByteArray merged = mergeTextSegments({&segment, &segment}, TextSegmentMerge());
    if (!merged.isEmpty()) {
        TextSegment again;
        if (!again.open(merged))
            std::abort();
    }
    return 0;
}
