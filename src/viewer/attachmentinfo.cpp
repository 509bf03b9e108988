/*
 * Shows the properties of one attachment as labelled rows in a window of its own. Both
 * constructors copy their source into a member and hand plain values to build(), which lays out
 * the rows and ends by showing the window. A new instance therefore needs no further call.
 */
#include "viewer/attachmentinfo_p.h"

#include "toolkit/util/texthelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AttachmentInfo::AttachmentInfo(const MIMEPart &part, QWidget *parent)
    : QDialog(parent), mimePart(part), isMIMEPart(true)
{
    build(part.name, part.description, part.contentType.type, part.charset, part.bodyLength);
}

// Passes on just the name and length of the block, so the other three rows stay blank; isMIMEPart
// keeps its default of false.
AttachmentInfo::AttachmentInfo(const MIMEBlock &block, QWidget *parent)
    : QDialog(parent), block(block)
{
    build(block.name, QString(), QString(), QString(), block.length);
}

void AttachmentInfo::build(const QString &name, const QString &description,
                           const QString &contentType, const QString &charset, int size)
{
    // Closing or accepting the window deletes it, so an instance must be made with new and a plain
    // pointer to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Attachment Properties"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *details = new QGroupBox(tr("Attachment Details"), this);
    auto *grid = new QGridLayout(details);
    grid->setSpacing(6);
    const auto row = [&](int at, const QString &title, const QString &value) {
        grid->addWidget(new QLabel(title, details), at, 0);
        auto *label = new QLabel(value, details);
        // The values come from the message: never read as markup.
        label->setTextFormat(Qt::PlainText);
        grid->addWidget(label, at, 1);
        return label;
    };
    nameLabel = row(0, tr("Name:"), name);
    descriptionLabel = row(1, tr("Description:"), description);
    contentTypeLabel = row(2, tr("Content Type:"), contentType);
    charsetLabel = row(3, tr("Character Set:"), charset);
    // A negative size counts as 0: the cast to quint32 would otherwise turn -1 into 4294967295.
    sizeLabel = row(4, tr("Size:"), formatSize(quint32(qMax(0, size))));
    layout->addWidget(details);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
    show();
}
