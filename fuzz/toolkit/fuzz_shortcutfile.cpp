// Feeds arbitrary bytes to the shortcut-file and toolbar-layout readers. Build with
// -fsanitize=fuzzer against sorvelle_toolkit. A written layout text must read back to
// itself; shortcut files are only read and written (names may hold a TAB or LF, which the
// format cannot carry, so no round trip is demanded there).
#include "toolkit/shortcutfile.h"
#include "toolkit/toolbarlayout.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The replay driver brings its own application object; libFuzzer does not.
    static int argc = 1;
    static char name[] = "fuzz_shortcutfile";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QMap<QString, QKeySequence> shortcuts = parseShortcutText(text);
    (void)shortcutFileText(shortcuts);

    const QList<ToolbarLayoutEntry> entries = parseToolbarLayout(text, "MNLtsAd");
    const QString layout = toolbarLayoutText(entries);
    if (toolbarLayoutText(parseToolbarLayout(layout, "MNLtsAd")) != layout)
        std::abort();
    return 0;
}
