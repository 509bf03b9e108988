#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QWidget;

// A document or in-memory part that goes out with a message. The content is read from
// filePath each time it is encoded unless it was given in memory.
class SendAttachment
{
public:
    // An empty name becomes "Untitled"; a name without an extension gets the one of its
    // content type. The data, when given, is copied.
    SendAttachment(const QString &name, const QString &mimeType, const QString &filePath,
                   const QByteArray *data);
    ~SendAttachment();
    SendAttachment(const SendAttachment &) = delete;
    SendAttachment &operator=(const SendAttachment &) = delete;

    QString name() const { return attachmentName; }
    QString filePath() const { return path; }
    // "application/octet-stream" when no type was given.
    QString mimeType() const;
    // The content in memory; null when it lives in the file.
    const QByteArray *data() const { return content.get(); }

    // Each gives the transfer-encoded content, or a null array when the file cannot be
    // read (the user has then been told, with parent as the box's parent).
    QByteArray encode8bit(QWidget *parent) const;
    QByteArray encodeBase64(QWidget *parent) const;
    QByteArray encodeQuotedPrintable(QWidget *parent) const;
    QByteArray encodeUU(QWidget *parent) const;
    QByteArray encodeYEnc(QWidget *parent) const;

private:
    QString attachmentName;
    QString path;
    QString type;
    std::unique_ptr<QByteArray> content;
};
