#include "compose/sendwindow.h"

#include "compose/sendattachment.h"

#include <QIcon>
#include <QPixmap>

SendAttachmentItem::SendAttachmentItem(QListWidget *view, SendAttachment *attachment,
                                       const QPixmap *icon)
    : QListWidgetItem(view), attachment(attachment)
{
    setText(attachment->name());
    if (icon && !icon->isNull())
        setIcon(QIcon(*icon));
    setFlags(flags() | Qt::ItemIsDragEnabled);
}

SendAttachmentItem::~SendAttachmentItem()
{
    delete attachment;
}

QString SendAttachmentItem::name() const { return attachment->name(); }
QString SendAttachmentItem::filePath() const { return attachment->filePath(); }
QString SendAttachmentItem::mimeType() const { return attachment->mimeType(); }
QByteArray SendAttachmentItem::encode8bit() const { return attachment->encode8bit(listWidget()); }
QByteArray SendAttachmentItem::encodeBase64() const { return attachment->encodeBase64(listWidget()); }
QByteArray SendAttachmentItem::encodeQuotedPrintable() const { return attachment->encodeQuotedPrintable(listWidget()); }
QByteArray SendAttachmentItem::encodeUU() const { return attachment->encodeUU(listWidget()); }
QByteArray SendAttachmentItem::encodeYEnc() const { return attachment->encodeYEnc(listWidget()); }

QList<SendAttachmentItem *> SendWindow::attachmentItems() const
{
    QList<SendAttachmentItem *> items;
    if (!attachmentView)
        return items;
    for (int row = 0; row < attachmentView->count(); ++row)
        if (auto *item = dynamic_cast<SendAttachmentItem *>(attachmentView->item(row)))
            items.append(item);
    return items;
}
