// libFuzzer target: arbitrary bytes split at the first NUL into a template and the message
// it answers. Whatever the message holds, the template's header lines come out as that
// many lines without CR or NUL (values in them are kept to one line), in the same order,
// and every template line gives at least one line.
#include "compose/identityhooks.h"
#include "compose/templateexpansion_p.h"
#include "message/messagefileports.h"
#include "message/message.h"
#include "toolkit/settings/config.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

// The lines before the first empty line (a CR alone counts as empty), and whether any of
// them holds a placeholder that goes in whole.
qsizetype headerLineCount(const QList<QByteArray> &lines, bool *holdsWholeBlock)
{
    qsizetype count = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || line == "\r")
            break;
        const QByteArray lower = line.toLower();
        if (lower.contains("%body") || lower.contains("%header"))
            *holdsWholeBlock = true;
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        Config::resetToDefaults();
        // A program with no identities loaded: the sender's placeholders come out empty.
        messageIdentities().install(identitiesForMessages());
        return true;
    }();
    (void)ready;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QByteArray templateText = cut < 0 ? input : input.left(cut);
    const QByteArray source = cut < 0 ? QByteArray() : input.mid(cut + 1);
    const QByteArray expanded = expandTemplateBytes(templateText, Message(source));
    if (!expanded.endsWith('\n'))
        abort();
    const QList<QByteArray> templateLines = templateText.split('\n');
    QList<QByteArray> lines = expanded.split('\n');
    lines.removeLast();
    if (lines.size() < templateLines.size())
        abort();
    bool wholeBlock = false;
    const qsizetype headerLines = headerLineCount(templateLines, &wholeBlock);
    if (wholeBlock)
        return 0;
    for (qsizetype i = 0; i < headerLines; ++i) {
        const QByteArray &line = lines.at(i);
        const QByteArray &own = templateLines.at(i);
        if ((line.contains('\r') && !own.contains('\r')) || (line.contains('\0') && !own.contains('\0')))
            abort();
    }
    // Header values add no line: the body starts where the template's does.
    if (headerLines < templateLines.size() && lines.size() > headerLines && templateLines.at(headerLines).isEmpty()
        && !lines.at(headerLines).isEmpty())
        abort();
    return 0;
}
