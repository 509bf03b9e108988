#pragma once

#include "compose/bodyscan.h"
#include "compose/composeattachments.h"
#include "compose/composedrafts.h"
#include "compose/composeheaders.h"
#include "compose/composemode.h"
#include "compose/composeoptions.h"
#include "compose/composerecipients.h"
#include "compose/presendchecks.h"
#include "compose/sendwindowactions.h"
#include "compose/sendwindowattachmentview.h"
#include "compose/sendwindowheaderfields.h"
#include "toolkit/hqaction.h"
#include "toolkit/hqmainwindow.h"
#include "toolkit/shortcuteditor.h"
#include "toolkit/toolbardialog.h"
#include "viewer/messageedit.h"

#include <QByteArray>
#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QListWidget>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>

class Account;
class AddressEdit;
class AttachmentIconDrag;
class Group;
class GroupEdit;
class Identity;
class MailingList;
class Message;
class MessageHighlighter;
class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPixmap;
class QPrinter;
class QPushButton;
class QGridLayout;
class QSplitter;
class QTimer;
class QToolBar;
class SendAttachment;
class SendWindow;
class hQAction;

// The body editor of the compose window: files dropped on the text become attachments.
class SendWindowTextEdit : public MessageEdit
{
    Q_OBJECT

public:
    SendWindowTextEdit(SendWindow *window, QWidget *parent);

    SendWindow *window = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// What the Message-IDs of one send are made of, all 0 outside a send: its time, a clock
// tick, and a serial that tells the send's copies apart.
struct MessageIdSeed
{
    qint64 time = 0;
    int ticks = 0;
    int serial = 0;
};

// The window in which one outgoing mail or news message is written.
class SendWindow : public hQMainWindow
{
    Q_OBJECT

public:
    SendWindow(ComposeMode mode, const Message *source, Group *group, int number, const QString &mailto,
               bool sendAtOnce, const QList<Group *> *groups, const QString &quoted,
               const QString &to);
    ~SendWindow() override;

    // Every open compose window, in the order they were made.
    static const QList<SendWindow *> &openWindows();
    // The shortcut overrides shared by every compose window, as last loaded or set.
    static QMap<QString, QKeySequence> &sharedShortcuts();

    ComposeMode mode() const { return composeMode; }
    // The message the window answers, forwards or re-edits, or the group of a new post.
    Group *sourceGroup() const;
    int sourceNumber() const { return origin.number; }
    void setSourceGroup(Group *group);
    // The sender chosen in the From field; none once that identity is deleted.
    Identity *identity() const { return chosenIdentity; }
    bool editsTemplate() const { return editTemplate; }
    // The template file edited or last saved.
    const QString &templatePath() const { return templateFile; }
    void setTemplatePath(const QString &path) { templateFile = path; }
    // The body the editor was made with.
    const QString &initialBody() const { return openingBody; }
    bool sourceWasHtml() const { return originWasHtml; }
    bool advancedShown() const { return advancedRowsShown; }
    // A header text needs encoding, as the last header analysis found.
    bool headersNeedEncoding() const { return headerEncodingNeeded; }
    MessageIdSeed &messageIdSeed() { return idSeed; }

    SendWindowTextEdit *bodyEditor() const { return bodyEdit; }
    // Null unless the headers are edited as text.
    MessageEdit *headerEditor() const { return headerEdit; }
    QToolBar *standardToolBar() const { return standardBar; }
    QToolBar *formattingToolBar() const { return formattingBar; }
    QFontComboBox *fontFamilyBox() const { return fontFamilyCombo; }
    QComboBox *fontSizeBox() const { return fontSizeCombo; }
    QLabel *charsetLabel() const { return charsetStatus; }

    // Mode classes.
    bool isMail() const;
    bool isNews() const;
    bool isReply() const;
    bool reusesSource() const;
    bool isPostedAndMailed() const;
    const ComposeOptions &options() const { return sendOptions; }
    ComposeOptions &options() { return sendOptions; }
    const ComposeHeaders &headers() const { return headerTexts; }
    ComposeHeaders &headers() { return headerTexts; }
    const ComposeRecipients &recipients() const { return recipientFields; }
    ComposeRecipients &recipients() { return recipientFields; }
    // The preselected groups that still exist.
    QList<Group *> targetGroupList() const;
    // The identity's sent folder for this mode, else the configured sent group when keeping sent
    // mail or news is on.
    Group *defaultSentGroup(Identity *forIdentity) const;

    // Frame.
    void createEditors(bool show);
    void updateCaption();
    void setModified(bool value);
    bool hasUnsavedChanges() const;
    void createStatusBar();
    bool eventFilter(QObject *object, QEvent *event) override;
    void saveWindowState();
    void restoreWindowState();
    void applySettings();
    static void applySettingsToAll();
    void saveHeaderFields();
    void loadHeaderFields();
    void removeAdvancedRows();
    void parseHeaderText(const QByteArray &headers);
    void forgetHeaderWidgets(bool keepEditors);
    void setSignature(Identity *identity, const QString &signature, bool withTagline);
    static bool anyGroupForbidsArchiving(Group *group, const QList<Group *> *groups);
    static bool isMailingListAddress(const QString &addresses);
    static QFont sendFont();
    static void disableWarning(quint32 bit);

    // Menus and commands.
    const SendWindowActions &menuActions() const { return actionSet; }
    void createFileMenu();
    void createEditMenu();
    void createViewMenu();
    void createInsertMenu();
    void createFormatMenu();
    void createMessageMenu();
    void createToolsMenu();
    void createHelpMenu();
    void setDefaultShortcuts() override;
    void setShortcut(const QString &name, const QKeySequence &key) override;
    void updateEditActions(bool checkClipboard);

    // Header fields.
    const SendWindowHeaderFields &headerFields() const { return fieldWidgets; }
    void buildHeaderGrid();
    void buildAdvancedRows(bool show);
    QString chooseSignature(Identity *identity, Group *source, const QList<Group *> *targets,
                            bool *addTagline);
    void initialiseSecurityOptions(const QList<Group *> *targets);
    static bool hasNoArchiveTarget(const QString &addresses, const QString &newsgroups);

    // Checks before sending: true to send, false to go on editing.
    void analyseHeaders();
    bool checkBeforeSending();
    PreSendFacts preSendFacts() const;
    // The body statistics of the text about to be built.
    void scanBody(const QString &body);
    const BodyScan &bodyScan() const { return bodyStats; }
    BodyScan &bodyScan() { return bodyStats; }

    // The outgoing message: the header block, one copy's bytes, and the copy that
    // everything but the outbox stores (empty: abandoned, store nothing).
    QString bodyText() const;
    QByteArray writeHeaders(bool mail, bool news) const;
    QByteArray buildMessage(QString &body, bool postedAndMailed, QString recipients,
                            bool queueCopy, bool quiet, bool draft);
    QByteArray composeMessage(bool quiet, bool draft);

    // Drafts: the window's one copy in the Drafts group.
    ComposeDrafts &drafts() { return draftStore; }
    void saveDraft(bool autosave);

    // Attachments.
    ComposeAttachments &attachments() { return attachmentList; }
    void showAttachmentView();
    void addAttachment(const QString &name, const QString &mimeType, const QString &filePath,
                       const QByteArray *data, bool markModified);
    void attachFile(const QString &path);
    void attachDroppedMessages(const QMimeData *data);
    QList<SendAttachmentItem *> attachmentItems() const;

    // Toolbars.
    void buildToolBars();
    void fillToolBar(QToolBar *toolBar, const QString &layout);

    // Assembly of one copy of the outgoing message.
    QByteArray buildTextPart(const QByteArray &body, const QByteArray &plainAlternative,
                             bool quotedPrintable, const QString &charsetName,
                             bool newsVersion);
    QByteArray buildMimeBody(const QByteArray &textEntity, const QString &charsetName);
    // stored, when given, receives the group and number the copy went to (no group when
    // a filter disposed of it).
    bool storeOutgoing(const QByteArray &message, Group *target, Account *account,
                       QPair<Group *, int> *stored = nullptr);
    QByteArray wrapPgp(const QByteArray &entity, const QString &recipients);

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

public slots:
    void removeAttachments();
    void slotSend();
    void slotDefer();
    void slotAttach();
    void slotInsertFile();
    void slotStatusBarToggled(bool on);
    void slotStandardToolbarToggled(bool on);
    void slotFormattingToolbarToggled(bool on);
    void slotSelectAll();
    void slotClearSelection();
    void slotToggleAdvanced(bool on);
    void slotFindText();
    void slotFindAgain();
    void slotPrint();
    void slotPrintPreview();
    void printMessage(QPrinter *printer);
    void slotSaveToFile();
    void slotSaveTemplate();
    void slotSaveToFolder();
    static void slotSendMail();
    static void slotPostNews();
    void slotSpellCheck();
    void slotSpellCheckCursor();
    void slotSelectReplyToAddresses();
    void slotReplyToAddressesChanged(const QString &text);
    void slotHighImportance();
    void slotLowImportance();
    void slotToggleMailNews();
    void slotIdentityChanged(const QString &fromLine);
    void slotChooseSig();
    void slotShowAttachmentsMenu(QListWidgetItem *item);
    void slotMIME(bool on);
    void slotUUEnc(bool on);
    void slotYEnc(bool on);
    void slotEncrypt(bool on);
    void slotSign(bool on);
    void slotReceipt(bool on);
    void slotArchive(bool on);
    void slotUndo();
    void slotRedo();
    void slotCut();
    void slotCopy();
    void slotPaste();
    void slotForgetPassPhrase();
    void slotTextBold();
    void slotTextUnderline();
    void slotTextItalic();
    void slotTextFamily(const QString &family);
    void slotTextSize(const QString &size);
    void slotTextColour();
    void slotTextAlign(QAction *action);
    void slotNumberedList();
    void slotBulletedList();
    void updateFormatButtons();
    void slotSigSelected(int id);
    void slotAboutToShowMessageMenu();
    void slotAboutToShowCharacterSetMenu();
    void slotCharacterSetSelected(int mib);
    void slotWordWrap(bool on);
    void slotWrapText();
    void slotRichText(bool on);
    void slotHeaderEditing(bool on);
    void slotSwapCase();
    void slotTranspose();
    void slotSnip();
    void slotClipboardChanged();
    void slotSelectionChanged();
    void slotReplace();
    void slotAboutToShowToolBarMenu();
    void slotTimeout();
    void slotMacroSelected(QAction *action);
    void slotRecipientsChanged();
    void slotCustomize();
    void slotToolbarsChanged(const QMap<QString, QString> &layouts);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void settleSendOptions(const QList<Group *> *groups);
    void buildWindow();
    void focusFirstField();
    // Initialisation from what the window was opened with (sendwindowinit*.cpp).
    void initFromMessage(const Message *source, const QString &mailto,
                         const QList<Group *> *groups, const QString &quoted, const QString &to);
    Identity *initReply(const Message &source, const QString &quoted);
    MailingList *settleReplyMode(const Message &source);
    void quoteReply(const Message &source, const QString &quoted);
    void addressReply(const Message &source, const QString &listAddress);
    Identity *initForward(const Message &source, const QString &quoted);
    Identity *initAsItIs(const Message &source);
    void initNewPost();
    Identity *initPreselected(const QList<Group *> &groups);
    void initTail(Identity *chosen, const QList<Group *> *groups, const QString &toText);
    // Sending (sendwindowsend.cpp).
    bool queueAllCopies(const QByteArray &checkingCopy, const QString &body, Account *mailAccount,
                        Account *newsAccount);
    void rememberSentAddresses();
    void updateSource();
    void removeQueuedOriginal();
    void finishSend();
    void createActions();
    void createSendActions();
    void createCommandActions();
    void setInitialActionStates();
    void connectActions();
    static QIcon colourSwatch(const QColor &colour);
    void switchEncodingAction();
    void setSendActionTexts();
    hQAction *makeAction(const char *name, char code, const char *icon, const QString &text,
                         const QString &tip, bool checkable = false);
    MessageEdit *focusedEditor() const;
    hQAction *toolbarAction(char code) const;
    void detachFromWidgets(QWidget *root);
    // Puts one warning to the user: true to go on.
    bool answerWarning(SendWarning warning);

    // The modes 2, 3 and 16 are rewritten as the window opens, and a reply or a new post
    // may turn into its mailing-list form.
    ComposeMode composeMode = ComposeMode::NewMail;
    // Guarded: a group deleted while the window is open reads as none.
    struct
    {
        QPointer<Group> group;
        int number = 0;
    } origin;
    bool editTemplate = false;
    bool sendAtOnce = false;
    Identity *chosenIdentity = nullptr;
    QString openingBody;
    bool originWasHtml = false;
    bool editingHeaders = false;
    bool advancedRowsShown = false;
    bool headerEncodingNeeded = false;
    // Set while the three encoding slots switch each other's actions.
    bool encodingGuard = false;
    QString templateFile;
    MessageIdSeed idSeed;
    // Preselected groups by id, so a group deleted meanwhile is simply not found.
    QList<int> targetGroups;
    // A message re-edited from the Outbox, which the send replaces: its number and a digest
    // of its bytes, so that only that very message goes, not one that took the number since.
    int queuedNumber = 0;
    QByteArray queuedDigest;
    bool modified = false;
    // The message was changed at some time since the window opened.
    bool everModified = false;

    QWidget *centralBox = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *headerArea = nullptr;
    QWidget *headerBox = nullptr;
    QGridLayout *headerGrid = nullptr;
    SendWindowTextEdit *bodyEdit = nullptr;
    MessageEdit *headerEdit = nullptr;
    MessageHighlighter *bodyHighlighter = nullptr;
    MessageHighlighter *headerHighlighter = nullptr;
    QMenu *charsetMenu = nullptr;
    QMenu *signatureMenu = nullptr;
    QMenu *macroMenu = nullptr;
    QMenu *messageMenu = nullptr;
    QToolBar *standardBar = nullptr;
    QToolBar *formattingBar = nullptr;
    QFontComboBox *fontFamilyCombo = nullptr;
    QComboBox *fontSizeCombo = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *charsetStatus = nullptr;

    SendWindowActions actionSet;
    SendWindowHeaderFields fieldWidgets;
    ComposeRecipients recipientFields;
    ComposeHeaders headerTexts;
    ComposeOptions sendOptions;
    // What the body analysis found in the text about to be sent.
    BodyScan bodyStats;
    ComposeAttachments attachmentList{*this};
    ComposeDrafts draftStore{*this};
    // A send runs: the autosave keeps out of its way.
    bool sending = false;
};


// The attachment name of a forwarded message: its subject on one line, at most 80
// characters ("Untitled" when empty), then ".nws" or ".eml".
QString forwardedMessageName(const QString &subject, bool news);

// The character set a window on a source message starts with: that of the text part, or 0
// (the window's default) when the part names none or US-ASCII, which any set can carry.
int sourceCharsetMib(const Message &source, int part);
