#pragma once

#include <QList>
#include <QString>

class QByteArray;
class QSplitter;
class QWidget;
class SendAttachment;
class SendAttachmentItem;
class SendWindow;
class SendWindowAttachmentView;

// The attachments of one compose window. Those read from a source wait here until the
// window has its editors; from then on they are the icons of a view below the body, made
// with the first attachment, hidden while empty and as tall as its tallest icon.
class ComposeAttachments
{
public:
    explicit ComposeAttachments(SendWindow &window);
    ~ComposeAttachments();
    ComposeAttachments(const ComposeAttachments &) = delete;
    ComposeAttachments &operator=(const ComposeAttachments &) = delete;

    // The splitter the view goes into, below the body editor; both go with the editors.
    void setEditors(QSplitter *splitter, QWidget *body);
    void forgetEditors();

    // Null until an attachment is shown.
    SendWindowAttachmentView *view() const { return iconView; }
    // Made hidden when missing.
    SendWindowAttachmentView *ensureView();
    void showView();
    int count() const;
    QList<SendAttachmentItem *> items() const;

    void add(const QString &name, const QString &mimeType, const QString &filePath,
             const QByteArray *data);
    // Each removal marks the window modified.
    void removeSelected();

    // Owned here until showPending gives it an icon.
    void addPending(SendAttachment *attachment);
    void showPending();
    // Before the editors are rebuilt: a copy of every attachment waits for the new view.
    void keepForRebuild();

private:
    void noteHeight(SendAttachmentItem *item);
    void fitView();

    SendWindow &window;
    QSplitter *splitter = nullptr;
    QWidget *body = nullptr;
    SendWindowAttachmentView *iconView = nullptr;
    QList<SendAttachment *> pending;
    // The tallest icon shown so far.
    int iconHeight = 0;
};
