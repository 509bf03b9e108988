/*
 * Builds and runs the compose window: the constructor works out mode, source, options and stored
 * texts, then makes the widgets and fills them from those texts. The stored fields are the link
 * between the different sets of widgets. Switching to header text, or between mail and news, saves
 * the widgets into the fields, deletes them and builds new ones from the fields. Before a deletion
 * the window cuts its connections to the old widgets, so that they cannot report to it while they
 * go. Open windows are kept in one shared list, joined at the end of construction and left in the
 * destructor.
 */
#include "compose/sendwindow.h"

#include "compose/identity.h"
#include "compose/identitynotifier.h"
#include "compose/sendattachment_p.h"
#include "message/charsets.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/platform/filetypeicons.h"
#include "toolkit/addressedit.h"
#include "compose/sendwindowgroupfields_p.h"
#include "toolkit/settings/config.h"
#include "viewer/messagehighlighter.h"

#include <QApplication>
#include <QClipboard>
#include <QSplitter>
#include <QStringConverter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Every open compose window, in the order they were made.
QList<SendWindow *> &openWindowList()
{
    // Made on first use, so there is no dependence on the order in which static objects of
    // different files are set up.
    static QList<SendWindow *> windows;
    return windows;
}

// The character set of the system locale, when the table knows one; else 0. Qt names its
// system converter "Locale", which on Unix always reads and writes UTF-8.
int localeCharsetMib()
{
#ifdef Q_OS_UNIX
    return charsetMib(QStringLiteral("utf-8"));
#else
    const auto name = QStringConverter::nameForEncoding(QStringConverter::System);
    // The name can be null when Qt has none for the encoding; 0 then tells the caller to look
    // further.
    return name ? charsetMib(QString::fromLatin1(name)) : 0;
#endif
}

} // namespace

// The order matters: the options are settled before buildWindow reads them, and the window joins
// the open list when its widgets are complete.
SendWindow::SendWindow(ComposeMode mode, const Message *source, Group *group, int number,
                       const QString &mailto, bool sendAtOnce, const QList<Group *> *groups,
                       const QString &quoted, const QString &to)
    : hQMainWindow(nullptr), composeMode(mode), sendAtOnce(sendAtOnce)
{
    // The window deletes itself on closing, so it must be made with new, and a pointer to it must
    // not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The targets are kept as ids and not as pointers, so targetGroupList can leave out a group
    // that has gone in the meantime. Null entries are skipped.
    if (groups)
        for (Group *target : *groups)
            if (target)
                targetGroups.append(target->id);

    // A template is edited as an ordinary mail. The mode is replaced before the first isMail()
    // below, and editTemplate keeps the fact that it is a template.
    if (mode == ComposeMode::NewTemplate || mode == ComposeMode::EditTemplate) {
        composeMode = mode == ComposeMode::NewTemplate ? ComposeMode::NewMail : ComposeMode::ResendMail;
        editTemplate = true;
    }
    // A source message wins over the group and number passed in, which count just when there is no
    // source.
    if (source) {
        origin.group = source->group;
        origin.number = source->number;
    } else {
        origin.group = group;
        origin.number = number;
    }
    forgetHeaderWidgets(false);

    sendOptions.requestReceipt = Config::getBool(ConfigKey::ReceiptsByDefault);
    sendOptions.allowArchiving = !anyGroupForbidsArchiving(group, groups);
    sendOptions.wrapEnabled = Config::getBool(ConfigKey::SendWrapText);
    sendOptions.wrapWidth = Config::getInt(ConfigKey::SendWrapWidth);
    sendOptions.richText =
        Config::getBool(isMail() ? ConfigKey::SendRichTextMail : ConfigKey::SendRichTextNews);

    initFromMessage(source, mailto, groups, quoted, to);
    settleSendOptions(groups);

    // An identity may be deleted while the window is open; the window then has none.
    connect(&identityNotifier(), &IdentityNotifier::removed, this, [this](Identity *gone) {
        if (chosenIdentity == gone)
            chosenIdentity = nullptr;
    });

    buildWindow();
    focusFirstField();
    draftStore.startAutoSave();

    openWindowList().append(this);

    // Last, as sending works on the finished window with its fields filled.
    if (sendAtOnce)
        slotSend();
}

// What the source left open: the character set, the File-in folder, the encodings, rich
// text for an HTML source, signing and encryption, and whether the advanced rows show.
void SendWindow::settleSendOptions(const QList<Group *> *groups)
{
    // A charset that is 0 or has no name in the table is replaced in steps: first by the
    // configured one, then by that of the locale if the setting is 0 or 4, and by 4 if the result
    // still has no name.
    if (sendOptions.charsetMib == 0 || charsetName(sendOptions.charsetMib).isEmpty()) {
        sendOptions.charsetMib = Config::getInt(ConfigKey::CharacterSet);
        if (sendOptions.charsetMib == 0 || sendOptions.charsetMib == 4) {
            const int localeMib = localeCharsetMib();
            if (localeMib != 0)
                sendOptions.charsetMib = localeMib;
        }
        if (charsetName(sendOptions.charsetMib).isEmpty())
            sendOptions.charsetMib = 4;
    }

    // A folder set earlier is kept. With the matching setting off, the field stays null.
    if (!recipientFields.fileInGroup) {
        if (isMail() && Config::getBool(ConfigKey::KeepSentMail))
            recipientFields.fileInGroup = groupStore().sentMail();
        else if (isNews() && Config::getBool(ConfigKey::KeepSentNews))
            recipientFields.fileInGroup = groupStore().sentNews();
    }

    encodingGuard = false;
    sendOptions.useMime = Config::getBool(isMail() ? ConfigKey::UseMIMEForMail : ConfigKey::UseMIMEForNews);
    // yEnc needs a news message with MIME off, so useMime and useYEnc are not both true here.
    sendOptions.useYEnc = !sendOptions.useMime && isNews() && Config::getBool(ConfigKey::UseYEncForNews);

    if (originWasHtml)
        sendOptions.richText = true;
    if (!reusesSource()) {
        // The list is a local, so the pointer to it is good just for this call. Null tells that no
        // groups were given, which differs from a list that came out empty.
        const QList<Group *> targets = targetGroupList();
        initialiseSecurityOptions(groups ? &targets : nullptr);
    }
    advancedRowsShown = recipientFields.fillsAdvancedFields();
}

// The actions, menus, toolbars, status bar and editors, filled from the stored texts.
void SendWindow::buildWindow()
{
    createActions();
    createFileMenu();
    createEditMenu();
    createViewMenu();
    createInsertMenu();
    createFormatMenu();
    createMessageMenu();
    createToolsMenu();
    createHelpMenu();
    createStatusBar();
    buildToolBars();
    setShortcuts();
    // Makes bodyEdit, so whatever connects to it or changes its format has to come after this
    // line.
    createEditors(false);
    slotRichText(sendOptions.richText);
    connect(bodyEdit, &QTextEdit::currentCharFormatChanged, this, &SendWindow::updateFormatButtons);
    connect(bodyEdit, &QTextEdit::cursorPositionChanged, this, &SendWindow::updateFormatButtons);
    connect(bodyEdit, &QTextEdit::textChanged, this, &SendWindow::updateFormatButtons);
    updateFormatButtons();
    // Fills the new header widgets from the stored fields; before this they hold nothing worth
    // saving.
    loadHeaderFields();
    slotRecipientsChanged();

    if (Config::getBool(ConfigKey::EditHeaders))
        actionSet.editHeaders->setChecked(true);

    setAcceptDrops(true);
    // Filling the fields and the body may count as edits, so the flags are cleared after that, and
    // the window opens as unmodified.
    modified = false;
    everModified = false;
    restoreWindowState();

    if (formattingBar)
        formattingBar->setVisible(sendOptions.richText);

    // The clipboard belongs to the application and outlives the window; with this as receiver, the
    // connection ends when the window is destroyed.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &SendWindow::slotClipboardChanged);
    connect(bodyEdit, &QTextEdit::selectionChanged, this, &SendWindow::slotSelectionChanged);
    updateEditActions(false);
}

// A reply starts in its body; anything else in the header text, else in its first
// address or group field.
void SendWindow::focusFirstField()
{
    // The order of the tests matters: headerEdit exists while the headers are edited as text, and
    // the address fields are then gone, so it is tried before them.
    if (isReply())
        bodyEdit->setFocus();
    else if (headerEdit)
        headerEdit->setFocus();
    else if (isMail() && fieldWidgets.toEdit)
        fieldWidgets.toEdit->setFocus();
    else if (isNews() && fieldWidgets.newsgroupsEdit)
        groupFieldWidget(fieldWidgets.newsgroupsEdit)->setFocus();
}

SendWindow::~SendWindow()
{
    // Leaves the list first, so openWindows() does not offer a window that is being taken down.
    openWindowList().removeAll(this);
    // Fields that lose the focus while they are taken down report to the window; by then it
    // must no longer listen.
    detachFromWidgets(centralWidget());
}

// Cuts the connections from root and from its descendants at any depth to this window, and leaves
// those between other objects alone. It must run before the widgets are deleted. Null is accepted,
// for a window without such a widget.
void SendWindow::detachFromWidgets(QWidget *root)
{
    if (!root)
        return;
    disconnect(root, nullptr, this, nullptr);
    for (QObject *child : root->findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

const QList<SendWindow *> &SendWindow::openWindows()
{
    return openWindowList();
}

// Gives a reference to one map for all windows, so a change made through it is there for each of
// them.
QMap<QString, QKeySequence> &SendWindow::sharedShortcuts()
{
    static QMap<QString, QKeySequence> shortcuts;
    return shortcuts;
}

Group *SendWindow::sourceGroup() const
{
    return origin.group;
}

void SendWindow::setSourceGroup(Group *group)
{
    origin.group = group;
}

// Looks up the stored ids again at each call and leaves out those without a group, so the result
// may be shorter than targetGroups.
QList<Group *> SendWindow::targetGroupList() const
{
    QList<Group *> groups;
    for (int id : targetGroups)
        if (Group *group = findGroupById(id))
            groups.append(group);
    return groups;
}

bool SendWindow::isMail() const
{
    return isMailMode(composeMode);
}

bool SendWindow::isNews() const
{
    return isNewsMode(composeMode);
}

bool SendWindow::isReply() const
{
    return isReplyMode(composeMode);
}

bool SendWindow::reusesSource() const
{
    return reusesSourceMode(composeMode);
}

// Reads the stored Cc text and not the widget, so text typed since the fields were last saved is
// not seen.
bool SendWindow::isPostedAndMailed() const
{
    return isNews() && !recipientFields.cc.isEmpty();
}

// Makes the central widget with header area above and body below. show is false during
// construction, when the children appear together with the window; it is true for a rebuild,
// because Qt keeps children added to a visible parent hidden until they are shown.
void SendWindow::createEditors(bool show)
{
    centralBox = new QWidget;
    auto *layout = new QVBoxLayout(centralBox);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(centralBox);
    splitter = new QSplitter(Qt::Vertical, centralBox);
    splitter->setOpaqueResize(true);
    layout->addWidget(splitter);
    headerArea = new QWidget(splitter);
    auto *headerLayout = new QVBoxLayout(headerArea);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    buildHeaderGrid();

    bodyEdit = new SendWindowTextEdit(this, splitter);
    attachmentList.setEditors(splitter, bodyEdit);
    splitter->setStretchFactor(0, 0);
    // The header area has stretch 0 and the body the largest int, so extra height goes to the body
    // when the window grows.
    splitter->setStretchFactor(1, 2147483647);

    // The editor's own highlighter: a second one on the same text would colour it twice and
    // keep colouring when the window switches its highlighter off.
    bodyHighlighter = bodyEdit->highlighter;
    bodyEdit->setFont(sendFont());
    slotWordWrap(sendOptions.wrapEnabled);
    bodyEdit->setAcceptRichText(sendOptions.richText);
    // openingBody must be in the form that richText names, HTML or plain. slotToggleMailNews saves
    // it by the same test before it rebuilds.
    if (sendOptions.richText)
        bodyEdit->setHtml(openingBody);
    else
        bodyEdit->setPlainText(openingBody);
    // Setting the text is not an edit by the user, so the document's flag is cleared again.
    bodyEdit->document()->setModified(false);
    updateCaption();

    if (show) {
        centralBox->show();
        splitter->show();
        headerArea->show();
        bodyEdit->show();
    }

    // Comes after setEditors, which hands over the splitter and body that the attachments are
    // shown with.
    attachmentList.showPending();

    applySettings();
}

// Swaps the header fields for one editor of raw header text, or back. The first half takes down
// what is there and stores its content; the second builds the other form from what was stored.
// editingHeaders holds the old state until the first half is done.
void SendWindow::slotHeaderEditing(bool on)
{
    if (editingHeaders) {
        if (headerEdit) {
            parseHeaderText(headerEdit->toPlainText().toLatin1());
            delete headerEdit;
            headerEdit = nullptr;
            headerHighlighter = nullptr;
        }
    } else {
        // Saved before the widgets go, as their texts would be lost with them. The detach then
        // keeps a field that loses the focus while being deleted from calling back into the
        // window.
        saveHeaderFields();
        detachFromWidgets(headerBox);
        delete headerBox;
        headerBox = nullptr;
        headerGrid = nullptr;
        forgetHeaderWidgets(true);
    }
    advancedRowsShown = recipientFields.fillsAdvancedFields();
    // These actions are off while the headers are edited as text and come back with the fields.
    // The null test covers actions that were not made.
    for (hQAction *action : {actionSet.showAdvanced, actionSet.requestReceipt, actionSet.allowArchiving,
                             actionSet.lowImportance, actionSet.highImportance, actionSet.toggleMailNews,
                             actionSet.chooseSig})
        if (action)
            action->setEnabled(!on);
    editingHeaders = on;

    if (on) {
        headerEdit = new MessageEdit(headerArea);
        headerHighlighter = headerEdit->highlighter;
        headerEdit->setFont(sendFont());
        headerEdit->setAcceptRichText(false);
        // Latin-1 pairs each byte with the character of the same number, so the header bytes keep
        // their values on the way into the editor and back through toLatin1().
        headerEdit->setPlainText(QString::fromLatin1(writeHeaders(isMail(), isNews())));
        headerEdit->document()->setModified(false);
        headerArea->layout()->addWidget(headerEdit);
        applySettings();
        headerEdit->show();
        // Connected each time, because each switch makes a new editor and the old connection ended
        // with the old one.
        connect(headerEdit, &QTextEdit::selectionChanged, this, &SendWindow::slotSelectionChanged);
    } else {
        buildHeaderGrid();
        loadHeaderFields();
        if (headerBox)
            headerBox->show();
    }
}

// Turns a mail into a post or back by rebuilding the whole central widget. All that the widgets
// hold is saved first: header fields or header text, body and attachments. The mode changes in
// between, so the old widgets are read under the old mode and the new ones built under the new.
void SendWindow::slotToggleMailNews()
{
    // Asked before anything is taken down, since the rebuild clears the flags it depends on.
    const bool wasChanged = hasUnsavedChanges();
    if (!editingHeaders)
        saveHeaderFields();
    const QString body = sendOptions.richText ? bodyEdit->toHtml() : bodyEdit->toPlainText();
    // Must come before the central widget is deleted; createEditors brings the attachments back
    // with showPending.
    attachmentList.keepForRebuild();
    if (editingHeaders && headerEdit)
        parseHeaderText(headerEdit->toPlainText().toLatin1());

    detachFromWidgets(centralWidget());
    // takeCentralWidget gives the ownership to the caller, so the widget has to be deleted here.
    // Its children go with it, which leaves the pointers reset below dangling until then.
    delete takeCentralWidget();
    forgetHeaderWidgets(false);
    editingHeaders = false;
    headerHighlighter = nullptr;
    bodyHighlighter = nullptr;

    composeMode = toggledMailNewsMode(composeMode);

    // The chosen folder survives the switch if there is one and the setting asks for the same
    // folder; otherwise the identity's default takes its place.
    if (!(recipientFields.fileInGroup && Config::getBool(ConfigKey::FileInSameFolder)))
        recipientFields.fileInGroup = defaultSentGroup(chosenIdentity);

    openingBody = body;
    if (actionSet.editHeaders && actionSet.editHeaders->isChecked()) {
        // The new window part starts with fields, so the tick is cleared to match. Its signals are
        // blocked, as editingHeaders is already false and there is no header text left to read.
        const QSignalBlocker blocker(actionSet.editHeaders);
        actionSet.editHeaders->setChecked(false);
    }
    createEditors(true);
    loadHeaderFields();
    // The new bodyEdit has none of the connections that buildWindow made to the old one.
    connect(bodyEdit, &QTextEdit::currentCharFormatChanged, this, &SendWindow::updateFormatButtons);
    connect(bodyEdit, &QTextEdit::cursorPositionChanged, this, &SendWindow::updateFormatButtons);
    connect(bodyEdit, &QTextEdit::selectionChanged, this, &SendWindow::slotSelectionChanged);

    setSendActionTexts();
    switchEncodingAction();
    if (actionSet.useYEnc)
        actionSet.useYEnc->setEnabled(isNews());
    modified = false;
    // Puts back the answer taken at the start, so that switching neither hides unsaved work nor
    // invents it.
    setModified(wasChanged);
}

void SendWindow::setSendActionTexts()
{
    if (!actionSet.send)
        return;
    if (isNews()) {
        actionSet.send->setIcon(getIcon(QStringLiteral("dopost")));
        actionSet.send->setText(tr("Post News Message"));
        actionSet.send->setStatusTip(tr("Post this message now, by news, and close the window"));
    } else {
        actionSet.send->setIcon(getIcon(QStringLiteral("dosend")));
        actionSet.send->setText(tr("Send Mail Message"));
        actionSet.send->setStatusTip(tr("Send this message now, by mail, and close the window"));
    }
}

// Ticks the encoding that the settings name for the current mode. UU is the fallback: a mail
// without MIME gets it, and so does a post with both MIME and yEnc off. MIME wins if both are on.
void SendWindow::switchEncodingAction()
{
    hQAction *chosen = actionSet.useUU;
    if (isMail()) {
        if (Config::getBool(ConfigKey::UseMIMEForMail))
            chosen = actionSet.useMime;
    } else if (Config::getBool(ConfigKey::UseMIMEForNews)) {
        chosen = actionSet.useMime;
    } else if (Config::getBool(ConfigKey::UseYEncForNews)) {
        chosen = actionSet.useYEnc;
    }
    if (!chosen)
        return;
    // setChecked(true) on a ticked action changes nothing and emits no signal. Clearing it first
    // makes the tick a real change, so whatever is connected runs for the new mode as well.
    if (chosen->isChecked())
        chosen->setChecked(false);
    chosen->setChecked(true);
}

void SendWindow::slotSendMail()
{
    // The pointer is not kept: the window deletes itself when it is closed.
    auto *window = new SendWindow(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(),
                                  QString());
    window->show();
}

void SendWindow::slotPostNews()
{
    auto *window = new SendWindow(ComposeMode::NewPost, nullptr, nullptr, 0, QString(), false, nullptr, QString(),
                                  QString());
    window->show();
}

// The parent is the splitter, so the window is passed on its own. Inside this class the member
// window hides QWidget::window().
SendWindowTextEdit::SendWindowTextEdit(SendWindow *window, QWidget *parent)
    : MessageEdit(parent), window(window)
{
    setAcceptDrops(true);
}
