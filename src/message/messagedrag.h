#pragma once

#include "message/messageref.h"

#include <QMimeData>
#include <QPixmap>

class QWidget;

// Stored messages leaving a message list by drag and drop or the clipboard. Inside the
// program the receiver takes the references ("x-orvane/message-list"); other programs
// take message files ("text/uri-list"), the message text ("message/rfc822",
// "message/news") or plain text. Nothing is read or written until a format is asked for,
// and message files are written anew for every request.
class MessageDrag : public QMimeData
{
    Q_OBJECT
public:
    MessageDrag(const MessageRefList &messages, QWidget *dragSource = nullptr,
                const char *name = nullptr);
    ~MessageDrag() override;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;
    // The data of a format; empty for any other name.
    QByteArray encodedData(const QString &format) const;

    // The picture the message list shows while dragging.
    void setPixmap(const QPixmap &picture) { dragPixmap = picture; }
    QPixmap pixmap() const { return dragPixmap; }

    const MessageRefList messages;
    bool singleMail = false;
    bool singleNews = false;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray listData() const;
    QByteArray uriListData() const;
    QByteArray plainTextData() const;
    QByteArray singleMessageData() const;

    QPixmap dragPixmap;
};
