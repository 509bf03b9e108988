#pragma once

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

#include <functional>

class HookMembers;

class Account;
class AddressEdit;
class AttachmentIconDrag;
class Group;
class GroupEdit;
class Identity;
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

    SendWindow *window = nullptr;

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
};

// The window in which one outgoing mail or news message is written.
class SendWindow : public hQMainWindow
{
    Q_OBJECT

public:
    SendWindow(int mode, const Message *source, Group *group, int number, const QString &mailto,
               bool sendAtOnce, const QList<Group *> *groups, const QString &quoted,
               const QString &to);
    ~SendWindow() override;

    int mode = 1;
    // Guarded: a group deleted while the window is open reads as none.
    QPointer<Group> sourceGroup;
    int sourceNumber = 0;
    QString from;
    QString subject;
    QString to;
    QString cc;
    QString bcc;
    QPointer<Group> fileInGroup;
    QString replyTo;
    QString followupTo;
    QString newsgroups;
    QString inReplyTo;
    QString references;
    QString supersedes;
    QString distribution;
    bool editTemplate = false;
    int charsetMib = 0;
    QString initialBody;
    bool keepDraft = false;
    bool editingHeaders = false;
    QByteArray extraHeaders;
    MessageHighlighter *bodyHighlighter = nullptr;
    MessageHighlighter *headerHighlighter = nullptr;
    MessageEdit *headerEdit = nullptr;
    Identity *identity = nullptr;
    bool encodingGuard = false;
    bool useMime = true;
    bool useYEnc = false;
    bool requestReceipt = false;
    bool sign = false;
    bool encrypt = false;
    bool sendAtOnce = false;
    bool receiptSetByUser = false;
    bool signSetByUser = false;
    bool encryptSetByUser = false;
    // What the body analysis found in the text about to be sent.
    int newLineCount = 0;
    int signatureLineCount = 0;
    int quotedLineCount = 0;
    bool replyAboveQuote = false;
    bool hasLongLines = false;
    bool hasOverlongLines = false;
    bool hasTabs = false;
    bool hasControlChars = false;
    bool hasEightBitText = false;
    bool headersNeedEncoding = false;
    bool allowArchiving = true;
    bool highImportance = false;
    bool lowImportance = false;
    bool wrapEnabled = true;
    int wrapWidth = 76;
    bool richText = false;
    bool sourceWasHtml = false;
    bool advancedShown = false;
    int attachmentIconHeight = 0;
    QString templatePath;
    qint64 messageIdTime = 0;
    int messageIdSerial = 0;
    int messageIdTicks = 0;

    QWidget *centralBox = nullptr;
    SendWindowAttachmentView *attachmentView = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *headerArea = nullptr;
    QWidget *headerBox = nullptr;
    QGridLayout *headerGrid = nullptr;
    SendWindowTextEdit *bodyEdit = nullptr;

    QMenu *charsetMenu = nullptr;
    QMenu *signatureMenu = nullptr;
    QMenu *insertTextMenu = nullptr;
    QMenu *macroMenu = nullptr;
    QToolBar *standardToolBar = nullptr;
    QToolBar *formatToolBar = nullptr;

    hQAction *sendAction = nullptr;
    hQAction *cutAction = nullptr;
    hQAction *copyAction = nullptr;
    hQAction *pasteAction = nullptr;
    hQAction *selectAllAction = nullptr;
    hQAction *clearSelectionAction = nullptr;
    hQAction *swapCaseAction = nullptr;
    hQAction *transposeAction = nullptr;
    hQAction *saveDraftAction = nullptr;
    hQAction *saveTemplateAction = nullptr;
    hQAction *printAction = nullptr;
    hQAction *printPreviewAction = nullptr;
    hQAction *undoAction = nullptr;
    hQAction *redoAction = nullptr;
    hQAction *snipAction = nullptr;
    hQAction *editHeadersAction = nullptr;
    hQAction *attachFileAction = nullptr;
    hQAction *signAction = nullptr;
    hQAction *encryptAction = nullptr;
    hQAction *standardToolbarAction = nullptr;
    hQAction *formattingToolbarAction = nullptr;
    hQAction *highImportanceAction = nullptr;
    hQAction *lowImportanceAction = nullptr;
    hQAction *requestReceiptAction = nullptr;
    hQAction *allowArchivingAction = nullptr;
    hQAction *showAdvancedAction = nullptr;
    hQAction *toggleMailNewsAction = nullptr;
    hQAction *chooseSigAction = nullptr;
    hQAction *boldAction = nullptr;
    hQAction *underlineAction = nullptr;
    hQAction *italicAction = nullptr;
    hQAction *colourAction = nullptr;
    hQAction *leftJustifyAction = nullptr;
    hQAction *centreJustifyAction = nullptr;
    hQAction *rightJustifyAction = nullptr;
    hQAction *justifiedAction = nullptr;
    hQAction *bulletListAction = nullptr;
    hQAction *numberListAction = nullptr;
    hQAction *rewrapParagraphAction = nullptr;
    hQAction *useMimeAction = nullptr;
    hQAction *useUUAction = nullptr;
    hQAction *useYEncAction = nullptr;
    hQAction *spellCheckAction = nullptr;
    QFontComboBox *fontFamilyBox = nullptr;
    QComboBox *fontSizeBox = nullptr;

    QComboBox *fromCombo = nullptr;
    QLineEdit *subjectEdit = nullptr;
    AddressEdit *ccEdit = nullptr;
    GroupEdit *fileInEdit = nullptr;
    QComboBox *replyToCombo = nullptr;
    QWidget *replyToBox = nullptr;
    AddressEdit *toEdit = nullptr;
    AddressEdit *bccEdit = nullptr;
    GroupEdit *newsgroupsEdit = nullptr;
    GroupEdit *followupToEdit = nullptr;
    QLabel *bccLabel = nullptr;
    QLabel *fileInLabel = nullptr;
    QLabel *followupToLabel = nullptr;
    QLabel *replyToLabel = nullptr;
    QPushButton *replyToButton = nullptr;

    QLabel *statusLabel = nullptr;
    QLabel *charsetLabel = nullptr;

    int draftNumber = 0;
    // A message re-edited from the Outbox, which the send replaces: its number and a digest
    // of its bytes, so that only that very message goes, not one that took the number since.
    int queuedNumber = 0;
    QByteArray queuedDigest;
    QTimer *autoSaveTimer = nullptr;
    // Attachments that have no icon yet; not owned here.
    QList<SendAttachment *> pendingAttachments;
    // Preselected groups by id, so a group deleted meanwhile is simply not found.
    QList<int> targetGroups;
    bool modified = false;
    bool everModified = false;

    // Mode classes.
    bool isMail() const;
    bool isNews() const;
    bool isReply() const;
    bool reusesSource() const;
    bool isPostedAndMailed() const;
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
    static void disableWarning(unsigned bit);

    // Menus and commands.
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
    void buildHeaderGrid();
    void buildAdvancedRows(bool show);
    QString chooseSignature(Identity *identity, Group *source, const QList<Group *> *targets,
                            bool *addTagline);
    void initialiseSecurityOptions(const QList<Group *> *targets);
    static bool hasNoArchiveTarget(const QString &addresses, const QString &newsgroups);

    // Checks before sending.
    void analyseHeaders();
    bool checkBeforeSending();
    // The body statistics of the text about to be built.
    void scanBody(const QString &body);

    // The outgoing message: the header block, one copy's bytes, and the copy that
    // everything but the outbox stores (empty: abandoned, store nothing).
    QString bodyText() const;
    QByteArray writeHeaders(bool mail, bool news) const;
    QByteArray buildMessage(QString &body, bool postedAndMailed, QString recipients,
                            bool queueCopy, bool quiet, bool draft);
    QByteArray composeMessage(bool quiet, bool draft);

    // Drafts: the window's one copy in the Drafts group.
    void saveDraft(bool autosave);

    // Attachments.
    void showAttachmentView();
    void ensureAttachmentView();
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

    // The shortcut overrides shared by every compose window.
    static QMap<QString, QKeySequence> sendShortcuts;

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
    // Initialisation from what the window was opened with (sendwindowinit*.cpp).
    void initFromMessage(const Message *source, const QString &mailto,
                         const QList<Group *> *groups, const QString &quoted, const QString &to);
    Identity *initReply(const Message &source, const QString &quoted);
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
    void switchEncodingAction();
    void setSendActionTexts();
    hQAction *makeAction(const char *name, char code, const char *icon, const QString &text,
                         const QString &tip, bool checkable = false);
    MessageEdit *focusedEditor() const;
    void noteAttachmentHeight(SendAttachmentItem *item);
    QList<Group *> headerTargetGroups() const;
    hQAction *toolbarAction(char code) const;
    void detachFromWidgets(QWidget *root);
    void fitAttachmentView();

    // A send runs: the autosave keeps out of its way.
    bool sending = false;

public:
    QMenu *messageMenu = nullptr;
};

// What a recipient's address-book entry asks of messages sent to it.
struct ContactSendOptions
{
    bool overrides = false;
    bool sign = false;
    bool encrypt = false;
    bool receipt = false;
    QString charset;
};

// Services of higher layers that the compose window uses when they are installed.
struct ComposeHooks
{
    // The send preferences of the contact with that bare address; none when not set.
    std::function<ContactSendOptions(const QString &address)> contactSendOptions;
    // A reply's recipient joins the address book: an automatic contact with that display
    // name and bare address, unless a contact has the address already.
    std::function<void(const QString &name, const QString &address)> addAutomaticContact;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

ComposeHooks &composeHooks();

// The attachment name of a forwarded message: its subject on one line, at most 80
// characters ("Untitled" when empty), then ".nws" or ".eml".
QString forwardedMessageName(const QString &subject, bool news);

// The character set a window on a source message starts with: that of the text part, or 0
// (the window's default) when the part names none or US-ASCII, which any set can carry.
int sourceCharsetMib(const Message &source, int part);

// Every open compose window, in the order they were made.
extern QList<SendWindow *> sendWindowList;
