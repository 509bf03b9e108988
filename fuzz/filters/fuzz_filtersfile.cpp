// libFuzzer target: arbitrary bytes read as a Filters file; every block written back and
// read again must give the same fields.
#include "filters/filtersfile_p.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    const FiltersFileContents contents = parseFiltersText(text);
    // The text is rebuilt in reading order: the counter on a line of its own, one block per entry,
    // then the end line.
    QString written = QString::number(contents.nextId) + QLatin1Char('\n');
    for (const FilterFileEntry &entry : contents.entries)
        written += filterBlockText(entry);
    // Written even when the input had no end line, since the second reading must report endSeen.
    written += QStringLiteral("end\n");
    const FiltersFileContents again = parseFiltersText(written);
    // Equal sizes are settled first, so the loop can index both lists with one i.
    if (!again.endSeen || again.entries.size() != contents.entries.size() || again.nextId != contents.nextId)
        abort();
    for (qsizetype i = 0; i < again.entries.size(); ++i) {
        const FilterFileEntry &a = contents.entries.at(i);
        const FilterFileEntry &b = again.entries.at(i);
        // lastUsed is compared modulo 2^32, so -1 and 4294967295 count as equal. Matching action
        // counts keep at(k) in range below.
        if (a.id != b.id || a.flags != b.flags || a.ordering != b.ordering || a.age != b.age
            || quint32(a.lastUsed) != quint32(b.lastUsed) || a.actions.size() != b.actions.size())
            abort();
        for (qsizetype k = 0; k < a.actions.size(); ++k) {
            if (a.actions.at(k).arguments != b.actions.at(k).arguments)
                abort();
        }
    }
    return 0;
}
