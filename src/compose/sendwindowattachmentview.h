#pragma once

#include <QByteArray>
#include <QListWidget>
#include <QString>

class AttachmentIconDrag;
class QPixmap;
class SendAttachment;
class SendWindow;

// The drag format of messages taken from a message list; the view and the window accept it.
inline constexpr char messageListDragFormat[] = "x-orvane/message-list";

// One attachment icon; it owns its attachment.
class SendAttachmentItem : public QListWidgetItem
{
public:
    SendAttachmentItem(QListWidget *view, SendAttachment *attachment, const QPixmap *icon);
    ~SendAttachmentItem() override;

    SendAttachment *attachment = nullptr;

    QString name() const;
    QString filePath() const;
    QString mimeType() const;
    QByteArray encode8bit() const;
    QByteArray encodeBase64() const;
    QByteArray encodeQuotedPrintable() const;
    QByteArray encodeUU() const;
    QByteArray encodeYEnc() const;
};

// The attachment icons below the body; drops on it count as drops on the window.
class SendWindowAttachmentView : public QListWidget
{
    Q_OBJECT

public:
    SendWindowAttachmentView(SendWindow *window, QWidget *parent);

    // The drag for the selected icons: in-memory attachments are written to private
    // temporary files first.
    AttachmentIconDrag *dragObject();

signals:
    void deletePressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    QStringList mimeTypes() const override;

private:
    SendWindow *window = nullptr;
};
