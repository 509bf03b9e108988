#pragma once

#include "message/mimestructure.h"

#include <QDialog>

class QLabel;

// The "Attachment Properties" window of one attachment: modeless, deleted when closed, shown
// at once.
class AttachmentInfo : public QDialog
{
    Q_OBJECT

public:
    AttachmentInfo(const MIMEPart &part, QWidget *parent);
    AttachmentInfo(const MIMEBlock &block, QWidget *parent);

    MIMEPart mimePart;
    MIMEBlock block;
    bool isMIMEPart = false;
    QLabel *nameLabel = nullptr;
    QLabel *descriptionLabel = nullptr;
    QLabel *contentTypeLabel = nullptr;
    QLabel *charsetLabel = nullptr;
    QLabel *sizeLabel = nullptr;

private:
    void build(const QString &name, const QString &description, const QString &contentType,
               const QString &charset, int size);
};
