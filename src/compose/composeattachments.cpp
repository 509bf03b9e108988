/*
 * Keeps a compose window's attachments in two stages: a pending list while there are no editors,
 * then items of an icon view inside the editors' splitter. setEditors must come before anything
 * that makes the view, because ensureView puts it into that splitter. keepForRebuild must run
 * before forgetEditors, since it copies from the view whose pointer forgetEditors drops. Each new
 * icon goes through noteHeight, which raises the common height, and fitView then moves splitter
 * space from the body to the view.
 */
#include "compose/composeattachments.h"

#include "compose/sendattachment_p.h"
#include "compose/sendwindow.h"
#include "compose/sendwindowattachmentview.h"
#include "toolkit/platform/filetypeicons.h"

#include <QPixmap>
#include <QSplitter>

namespace {

QPixmap attachmentIcon(const SendAttachment &attachment)
{
    // An attachment without a file path gets its icon by its name.
    return fileTypePixmap(attachment.filePath().isEmpty() ? attachment.name() : attachment.filePath());
}

} // namespace

ComposeAttachments::ComposeAttachments(SendWindow &window) : window(window) {}

ComposeAttachments::~ComposeAttachments()
{
    // Only attachments that never got an icon are still listed here, since showPending empties the
    // list.
    qDeleteAll(pending);
}

void ComposeAttachments::setEditors(QSplitter *editorSplitter, QWidget *bodyEditor)
{
    splitter = editorSplitter;
    body = bodyEditor;
}

void ComposeAttachments::forgetEditors()
{
    // Only the pointers are dropped, nothing is deleted. With iconView null, count gives 0 and the
    // next ensureView makes a fresh view.
    splitter = nullptr;
    body = nullptr;
    iconView = nullptr;
}

SendWindowAttachmentView *ComposeAttachments::ensureView()
{
    if (iconView)
        return iconView;
    iconView = new SendWindowAttachmentView(&window, splitter);
    iconView->hide();
    splitter->addWidget(iconView);
    splitter->setStretchFactor(splitter->indexOf(iconView), 0);
    QObject::connect(iconView, &QWidget::customContextMenuRequested, &window, [this](const QPoint &at) {
        // A click beside the icons passes a null item.
        window.slotShowAttachmentsMenu(iconView->itemAt(at));
    });
    QObject::connect(iconView, &SendWindowAttachmentView::deletePressed, &window,
                     &SendWindow::removeAttachments);
    return iconView;
}

void ComposeAttachments::showView()
{
    ensureView();
    if (iconView->isVisible())
        return;
    iconView->show();
    fitView();
}

int ComposeAttachments::count() const
{
    return iconView ? iconView->count() : 0;
}

QList<SendAttachmentItem *> ComposeAttachments::items() const
{
    // The result is a separate list, so removeSelected can delete items while walking it.
    QList<SendAttachmentItem *> found;
    for (int row = 0; row < count(); ++row)
        if (auto *item = dynamic_cast<SendAttachmentItem *>(iconView->item(row)))
            found.append(item);
    return found;
}

// The icons take their limited height from the body editor, never leaving a gap.
void ComposeAttachments::fitView()
{
    QList<int> sizes = splitter->sizes();
    const int viewIndex = splitter->indexOf(iconView);
    const int bodyIndex = splitter->indexOf(body);
    // indexOf gives -1 for a widget that is not in the splitter, and sizes must not be indexed
    // with that.
    if (viewIndex < 0 || bodyIndex < 0 || sizes.size() <= qMax(viewIndex, bodyIndex))
        return;
    const int wanted = qMin(iconView->maximumHeight(), iconHeight + 16);
    // Only these two panes trade space. With 400 for the body, 0 for the view and 70 wanted, the
    // view gets 70 and the body 330.
    const int shared = sizes.at(bodyIndex) + sizes.at(viewIndex);
    if (shared <= wanted)
        return;
    sizes[viewIndex] = wanted;
    sizes[bodyIndex] = shared - wanted;
    splitter->setSizes(sizes);
}

void ComposeAttachments::noteHeight(SendAttachmentItem *item)
{
    // The icon size plus one text line and 8 pixels is the least height, used when the item's
    // rectangle is smaller or empty.
    const int height = qMax(iconView->visualItemRect(item).height(),
                            iconView->iconSize().height() + iconView->fontMetrics().height() + 8);
    iconHeight = qMax(iconHeight, height);
    iconView->setMaximumHeight(iconHeight + 16);
    if (iconView->isVisible())
        fitView();
}

void ComposeAttachments::add(const QString &name, const QString &mimeType, const QString &filePath,
                             const QByteArray *data)
{
    showView();
    auto *attachment = new SendAttachment(name, mimeType, filePath, data);
    const QPixmap icon = attachmentIcon(*attachment);
    noteHeight(new SendAttachmentItem(iconView, attachment, &icon));
}

void ComposeAttachments::removeSelected()
{
    if (!iconView)
        return;
    // noteHeight only raises the height, so it starts again from 0 and the remaining items are
    // measured anew; otherwise removing the tallest icon would not shrink the view.
    iconHeight = 0;
    for (SendAttachmentItem *item : items()) {
        if (item->isSelected()) {
            delete item;
            window.setModified(true);
        }
    }
    for (SendAttachmentItem *item : items())
        noteHeight(item);
    if (iconView->count() == 0)
        iconView->hide();
    else
        iconView->setMaximumHeight(iconHeight + 16);
}

void ComposeAttachments::addPending(SendAttachment *attachment)
{
    pending.append(attachment);
}

void ComposeAttachments::showPending()
{
    for (SendAttachment *attachment : std::as_const(pending)) {
        ensureView();
        const QPixmap icon = attachmentIcon(*attachment);
        noteHeight(new SendAttachmentItem(iconView, attachment, &icon));
    }
    // Cleared without deleting: the icons use these objects now, and the destructor must not
    // delete them.
    pending.clear();
    if (count() == 0)
        return;
    iconView->show();
    // The icons' height is known once the splitter has its first sizes.
    QMetaObject::invokeMethod(&window, [this] {
        // The view may have been dropped by forgetEditors before this queued call runs.
        if (iconView)
            fitView();
    }, Qt::QueuedConnection);
}

void ComposeAttachments::keepForRebuild()
{
    for (SendAttachmentItem *item : items()) {
        const SendAttachment *old = item->attachment;
        // New objects are needed because the old ones stay with the icons of the view that is
        // going away.
        pending.append(new SendAttachment(old->name(), old->mimeType(), old->filePath(), old->data()));
    }
}
