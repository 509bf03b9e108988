// libFuzzer target: arbitrary bytes read as a dropped icon list. Whatever decodes must
// encode back to the same icons.
#include "viewer/attachmenticondrag.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<AttachmentIconDrag::Item> icons = AttachmentIconDrag::decodeIconList(payload);
    // Bytes that decode to no icons leave no round trip to compare, so only a non-empty list goes
    // on.
    if (icons.isEmpty())
        return 0;
    AttachmentIconDrag drag(nullptr, QStringLiteral("fuzz"));
    for (const AttachmentIconDrag::Item &icon : icons)
        drag.append(icon.text, icon.data, icon.pixmapRect, icon.textRect, QString());
    // Decoding the encoded form again gives both sides the same shape, so the check compares icons
    // and not raw bytes.
    const QList<AttachmentIconDrag::Item> again =
        AttachmentIconDrag::decodeIconList(drag.encodedData(QStringLiteral("application/x-qiconlist")));
    // Equal counts must be settled first, since the loop below reads again.at(i) with indexes
    // taken from icons.
    if (again.size() != icons.size())
        abort();
    for (qsizetype i = 0; i < icons.size(); ++i) {
        const AttachmentIconDrag::Item &a = icons.at(i);
        const AttachmentIconDrag::Item &b = again.at(i);
        if (a.text != b.text || a.data != b.data || a.pixmapRect != b.pixmapRect
            || a.textRect != b.textRect)
            abort();
    }
    return 0;
}
