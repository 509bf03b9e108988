// Feeds arbitrary bytes to the main window's reading of a toolbar layout text from the
// settings. Build with -fsanitize=fuzzer against sorvelle_app. What comes out must be a
// toolbar a user could have made: only placeable codes, each plain action once, and
// separators only between two items, never two in a row.
#include "app/toolbarplan_p.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray placeable("MNcSPVCsDLGTO<>pnRrFfbUgueEtdAB");
    const QByteArray buttons("MRTt");
    QList<char> seen;
    const QList<ToolbarLayoutEntry> plan = toolbarPlan(text, [&](char code) {
        if (!placeable.contains(code))
            return false;
        if (buttons.contains(code))
            return true;
        if (seen.contains(code))
            return false;
        seen.append(code);
        return true;
    });
    QList<char> plain;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        const ToolbarLayoutEntry &entry = plan.at(i);
        if (entry.separator) {
            if (i == 0 || i == plan.size() - 1 || plan.at(i - 1).separator)
                std::abort();
            continue;
        }
        if (!placeable.contains(entry.code))
            std::abort();
        if (!buttons.contains(entry.code)) {
            if (plain.contains(entry.code))
                std::abort();
            plain.append(entry.code);
        }
    }
    return 0;
}
