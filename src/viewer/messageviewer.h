#pragma once

#include "app/panes.h"
#include "message/message.h"
#include "message/mimestructure.h"
#include "viewer/messageedit.h"

#include <QListWidget>
#include <QPointer>

class MessageHighlighter;
class MessageList;
class MessageViewer;
class MsgViewHeader;
class QPrinter;

// The viewer's text pane: a read-only editor that reports to its viewer's window, supplies
// embedded images from the message's parts, and turns Space, Left and Right into
// navigation.
class MsgTextBrowser : public MessageEdit
{
    Q_OBJECT

public:
    MsgTextBrowser(MessageViewer *viewer, QWidget *parent);

    MessageViewer *viewer = nullptr;
    QString contextUrl;

public slots:
    void setStatus(const QString &text, bool temporary);
    void requestImage(const QUrl &url);
    void slotURLSendMail();
    void slotURLDeriveContact();
    void slotURLViewMessage();
    void slotURLViewMessageGoogle();
    void slotURLViewMessageGoogleDefer();
    void slotURLWhitelist();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The icons of the shown message's attachments.
class MsgViewerAttachmentView : public QListWidget
{
    Q_OBJECT

public:
    MsgViewerAttachmentView(MessageViewer *viewer, QWidget *parent);

    MessageViewer *viewer = nullptr;
    bool hintShown = false;

    // The item data role that holds an icon's part number.
    static constexpr int partRole = Qt::UserRole + 1;

    QListWidgetItem *firstSelected() const;
    int selectedCount() const;
    QList<QListWidgetItem *> selectedItemsInOrder() const;
    // The selected attachments written to private temporary files, as a drag object.
    class AttachmentIconDrag *dragObject();
    // One row of icons: the text pane takes the rest of the height.
    QSize sizeHint() const override { return QSize(200, 90); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

// One message shown with its header strip, text and attachments, in a group window's pane
// or a message window of its own.
class MessageViewer : public MsgViewer
{
    Q_OBJECT

public:
    MessageViewer(QWidget *parent, bool embedded, MainWindow *owner);
    ~MessageViewer() override;

    static QList<MessageViewer *> &msgViewerList();
    static MessageViewer *firstStandaloneViewer();
    static MainWindow *windowShowing(Group *group, int number);
    static void applySettingsToAll();

    // The pane interface the main window uses.
    bool hasMessage() const override;
    Group *group() const override { return shownGroup; }
    int messageNumber() const override { return number; }
    bool openMessage(Group *group, int number, bool reload, GroupViewer *follow, bool keepOrigin,
                     bool setCurrent, bool userAction) override;
    void showMessage(const Message &message) override;
    bool hasFocusInside() const override;
    bool canCut() const override;
    bool canCopy() const override;
    bool canPaste() const override;
    bool hasStoredMessage() const override;
    bool isEditing() const override { return editing; }
    bool canNavigateMessages() const override;
    bool canNavigateThreads() const override;
    bool messageIsNews() const override;
    bool messageIsSigned() const override;

    void showMessage(const Message &message, bool noActionUpdate, GroupViewer *follow);
    void displayBody(int part, bool editSource);
    void viewSource(bool forceOn) override;
    void editMessage() override;
    bool save() override;
    void previousThread() override;
    void nextThread(bool skip) override;
    void previousMessage() override;
    void nextMessage(bool goNextGroup, bool unreadOnly, bool userAction);
    // The Go menu's step: on to the next group with unread messages only when asked for them.
    void nextMessage(bool unreadOnly) override { nextMessage(unreadOnly, unreadOnly, true); }
    bool viewMessageById(const QString &messageId);
    void watchGroup(Group *group);
    void applySettings();
    void viewImages() override;
    void rot13() override;
    void openInOwnWindow();

    // Attachments.
    QString attachmentFileName(int part, bool numberUntitled) const;
    void fillAttachments();
    bool openAttachment(int part, bool allowInline);
    bool confirmOpenAttachment(const QString &name, const QString &contentType,
                               const QByteArray &data = QByteArray());
    bool removeAttachments();
    bool saveAttachments();
    // The selected attachments in a new compose window; their details in dialogs.
    void forwardAttachments();
    void showAttachmentProperties();
    // The parts behind the selected icons, in icon order (icons whose part is gone left out).
    struct SelectedAttachment
    {
        MIMEPart part;
        MIMEBlock block;
        bool isMimePart = false;
    };
    QList<SelectedAttachment> selectedAttachments() const;

    // Commands on the shown message.
    void setRead(bool read) override;
    void setFlagged(bool flagged) override;
    void setJunk(bool junk) override;
    void setReplied(bool replied) override;
    void setLocked(bool locked) override;
    void lockUnread();
    void setDealtWith(bool dealtWith);
    void copyMessage(Group *target, bool move) override;
    void find(bool again) override { browser->find(again); }
    void replace() override { browser->replace(); }
    void toggleRead() override;
    void toggleFlagged() override;
    void bounce() override;
    void supersede();
    void supersedeMessage() override { supersede(); }
    int saveMessageAs();
    void respond(int mode) override;
    void rewrap();
    void rewrapParagraph() override { rewrap(); }
    void cancelMessage() override;
    void deleteMessage(bool del, bool useWasteBasket) override;
    void verifySignature() override;
    void selectAll(bool select) override;
    void cut() override;
    void copy() override;
    void paste() override;
    void setDeadline();
    void fetchBody() override;
    void respondWithTemplate(const QString &name) override;
    void trainJunk(bool learn) override;
    void showJunkProbability() override;
    void deriveList() override;
    void deriveSender() override;
    void deriveContact() override;
    void deriveContactFromTo() { deriveContactsFrom(QStringLiteral("To")); }
    void deriveContactFromCC() { deriveContactsFrom(QStringLiteral("CC")); }
    void deriveContactFromReplyTo() { deriveContactsFrom(QStringLiteral("Reply-To")); }
    // A kill filter on the header's value: its bare address, or its text.
    void kill(const QString &field, bool byAddress);
    void killSender() override { kill(QStringLiteral("From"), true); }
    void killSubject() override { kill(QStringLiteral("Subject"), false); }
    void killTo() { kill(QStringLiteral("To"), true); }
    void killCC() { kill(QStringLiteral("CC"), true); }
    void killReplyTo() { kill(QStringLiteral("Reply-To"), true); }
    void killNewsgroups() { kill(QStringLiteral("Newsgroups"), false); }
    void killFollowupTo() { kill(QStringLiteral("Followup-To"), false); }
    void killDescendants() override;
    // Asks for a URL, preset from the selection, and launches it.
    void launchURL() override;
    void correctJunk() override;
    void deriveFilter() override;

    // Printing.
    void printMessage(QPrinter *printer);
    void printPreview() override;
    void print() override;

    MainWindow *ownerWindow() const { return window; }
    // The header strip in the highlight colours while the pane has the focus (panes only).
    void highlightHeader(bool focused);
    void updateOwnerActions();

    Group *shownGroup = nullptr;
    int number = 0;
    Group *originGroup = nullptr;
    int originNumber = 0;
    Group *lastOpenedGroup = nullptr;
    int lastOpenedNumber = 0;
    QPointer<GroupViewer> groupViewer;
    MsgViewHeader *header = nullptr;
    MsgTextBrowser *browser = nullptr;
    MsgViewerAttachmentView *attachmentView = nullptr;
    Message message;
    bool sourceView = false;
    int shownPart = 0;
    bool editing = false;
    bool busy = false;
    bool userNavigated = false;
    MessageHighlighter *highlighter = nullptr;

    static bool closedAtListEnd;

public slots:
    void slotMessageFetched(Group *group, int number, Message message);
    void slotMessagePreDeleted(Group *group, int number);
    void slotMessageDeleted(Group *group, int number);
    void slotGroupDeleted(Group *group);
    void slotGroupViewerDestroyed(GroupViewer *viewer);
    void slotGroupViewerChangedGroup(GroupViewer *viewer, Group *group);
    void slotGroupViewerStatusUpdated();
    void slotThreadMenuClicked();
    void slotPartsMenuClicked();
    void slotRunAttachment(QListWidgetItem *item);
    // The attachment menu for the icon under the mouse (or none), at that screen position.
    void slotOpenAttachmentMenu(QListWidgetItem *item, const QPoint &globalPos);
    void slotSelectionChanged();

private:
    // The owner's "ViewSource" and "EditMessage" actions checked as the two flags are.
    void checkOwnerToggles();
    void applyReadingColours();
    void deriveContactsFrom(const QString &headerName);
    void follow(GroupViewer *list);
    void goTo(Group *group, int number);
    void showEmpty();
    void sendReadReceipt();
    void markCrossPostsRead();
    MessageList *followedList() const;
    bool fetchStored(Group *group, int number);
};
