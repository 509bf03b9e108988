// libFuzzer target: a clause value (the input's first line) and an Overview line (the
// rest). Where the search's test of the line's bytes says a field cannot contain the value,
// the field's decoded text must not contain it, ignoring case.
#include "filters/summaryabsence_p.h"
#include "store/overview.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    if (lineEnd < 0 || lineEnd > 64)
        return 0;
    const QString value = QString::fromUtf8(input.left(lineEnd));
    QByteArray line = input.mid(lineEnd + 1);
    line.truncate(line.indexOf('\n') < 0 ? line.size() : line.indexOf('\n'));
    for (const int position : {2, 3, 4, 5, 7, 9}) {
        SummaryWordAbsence absence;
        absence.addWord(position, value);
        if (absence.absentFromLine(line) && overviewLineField(line, position).contains(value, Qt::CaseInsensitive))
            abort();
    }
    return 0;
}
