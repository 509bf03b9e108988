#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QRect>
#include <QStringList>

class QWidget;

// What a drag of attachment icons carries: the icons for the program's own icon views
// ("application/x-qiconlist", a private encoding) and the attachments as files
// ("text/uri-list": CR LF joined and ended, Latin-1, with a terminating zero byte that
// belongs to the payload). Payloads are built only when a drop target asks.
class AttachmentIconDrag : public QMimeData
{
    Q_OBJECT

public:
    struct Item
    {
        QString text;
        QByteArray data;
        QRect pixmapRect;
        QRect textRect;
    };

    AttachmentIconDrag(QWidget *dragSource, const QString &name);

    void append(const QString &text, const QByteArray &data, const QRect &pixmapRect,
                const QRect &textRect, const QString &uri);

    QStringList uris;
    QList<Item> items;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;
    // The format at index, or null past the last.
    static const char *format(int index);
    QByteArray encodedData(const QString &mimeType) const;
    // Runs the drag as a move whatever the drop target asks for; always true.
    bool drag();

    // The icons back from a "application/x-qiconlist" payload; empty on malformed input.
    static QList<Item> decodeIconList(const QByteArray &payload);

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QWidget *source;
};
