// libFuzzer target: arbitrary bytes read as a "Bayes" file; a state read in full, written
// and read again must be the same state.
#include "filters/junkfilter.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The entry count is the file's own: a huge count in a short input must end with the
    // stream, not allocate.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    JunkState state;
    if (!parseBayesBytes(bytes, state)) {
        if (!state.tokens.isEmpty())
            abort();
        return 0;
    }
    JunkState again;
    if (!parseBayesBytes(bayesFileBytes(state), again))
        abort();
    if (again.tokens.size() != state.tokens.size() || again.goodLearned != state.goodLearned
        || again.junkByBasic != state.junkByBasic)
        abort();
    for (auto it = state.tokens.constBegin(); it != state.tokens.constEnd(); ++it) {
        const JunkToken other = again.tokens.value(it.key());
        if (other.good != it->good || other.junk != it->junk || (state.version > 1 && other.day != it->day))
            abort();
    }
    return 0;
}
