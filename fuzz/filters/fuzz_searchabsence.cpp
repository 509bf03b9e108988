// libFuzzer target: a body value (the input's first line) and a message (the rest). Where
// the search's test of the stored bytes or of the parsed parts says the value's words are
// absent, the filter's full matching of the body must not find the value.
#include "filters/collapsedtext_p.h"
#include "filters/filter.h"
#include "filters/searchabsence.h"
#include "message/message.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    if (lineEnd < 0 || lineEnd > 64)
        return 0;
    const QString value = QString::fromUtf8(input.left(lineEnd));
    const QByteArray raw = input.mid(lineEnd + 1);

    SearchForm form;
    form.body = value;
    Filter filter(form);
    BodyWordAbsence absence;
    for (const QString &word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        absence.addWord(CollapsedTextFinder(word).requiredWord());
    Message parts(raw, nullptr, 0);
    const bool ruledOut = absence.absentFromBytes(raw) || absence.absentFromParts(parts);
    Message whole(raw, nullptr, 0);
    if (ruledOut && filter.consider(whole, nullptr))
        abort();
    return 0;
}
