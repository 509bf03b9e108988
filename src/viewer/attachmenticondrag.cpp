/*
 * Carries attachment icons through a drag in two formats: a private binary list with text, data
 * and rectangles, and a URI list that other programs can read. append fills both lists in step,
 * drag hands the object to Qt, and the bytes are built in encodedData only when retrieveData asks
 * for a format. decodeIconList is the reading side, so its field order and stream version must
 * match what encodedData writes.
 */
#include "viewer/attachmenticondrag.h"

#include <QDataStream>
#include <QDrag>
#include <QIODevice>
#include <QWidget>

namespace {

const char *const iconListFormat = "application/x-qiconlist";
const char *const uriListFormat = "text/uri-list";
constexpr quint32 iconListMagic = 0x4f49434c; // private: only this program reads it
constexpr int maximumDecodedIcons = 100000;

} // namespace

AttachmentIconDrag::AttachmentIconDrag(QWidget *dragSource, const QString &name)
    : source(dragSource)
{
    setObjectName(name);
}

void AttachmentIconDrag::append(const QString &text, const QByteArray &data,
                                const QRect &pixmapRect, const QRect &textRect,
                                const QString &uri)
{
    items.append(Item{text, data, pixmapRect, textRect});
    uris.append(uri);
}

// Counts up from 0 for a caller that walks the formats: 0 and 1 name one each, and null ends the
// walk.
const char *AttachmentIconDrag::format(int index)
{
    if (index == 0)
        return iconListFormat;
    if (index == 1)
        return uriListFormat;
    return nullptr;
}

QStringList AttachmentIconDrag::formats() const
{
    return {QLatin1String(iconListFormat), QLatin1String(uriListFormat)};
}

bool AttachmentIconDrag::hasFormat(const QString &mimeType) const
{
    return mimeType == QLatin1String(iconListFormat) || mimeType == QLatin1String(uriListFormat);
}

QByteArray AttachmentIconDrag::encodedData(const QString &mimeType) const
{
    if (mimeType == QLatin1String(uriListFormat)) {
        if (uris.isEmpty())
            return QByteArray();
        // Every URI ends in CR LF and one zero byte closes the data: "a" and "b" become a, CR, LF,
        // b, CR, LF, NUL, 7 bytes.
        QByteArray bytes = (uris.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
        bytes.append('\0');
        return bytes;
    }
    if (mimeType == QLatin1String(iconListFormat)) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_4);
        // An empty list still gives this 8-byte header, which decodes to no icons.
        stream << iconListMagic << quint32(items.size());
        for (const Item &item : items)
            stream << item.text << item.data << item.pixmapRect << item.textRect;
        return bytes;
    }
    return QByteArray();
}

QList<AttachmentIconDrag::Item> AttachmentIconDrag::decodeIconList(const QByteArray &payload)
{
    QDataStream stream(payload);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 count = 0;
    stream >> magic >> count;
    // A payload shorter than the header fails the status test; the limit on count is checked
    // before the loop trusts it.
    if (stream.status() != QDataStream::Ok || magic != iconListMagic
        || count > quint32(maximumDecodedIcons))
        return {};
    QList<Item> decoded;
    for (quint32 i = 0; i < count; ++i) {
        Item item;
        stream >> item.text >> item.data >> item.pixmapRect >> item.textRect;
        // All or nothing: if count says 3 and the data ends within the third item, the two already
        // read are dropped too.
        if (stream.status() != QDataStream::Ok)
            return {};
        decoded.append(item);
    }
    return decoded;
}

QVariant AttachmentIconDrag::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    return encodedData(mimeType);
}

bool AttachmentIconDrag::drag()
{
    auto *drag = new QDrag(source);
    // The QDrag takes ownership, so this object must come from new and the caller must not delete
    // it afterwards.
    drag->setMimeData(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // True even when the drag was cancelled, since the action exec returns is not looked at.
    return true;
}
