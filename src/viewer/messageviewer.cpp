/*
 * Shows one message with its header, body and attachments, in a pane of the main window or in a
 * window of its own. A request records the wanted group and number and asks the group for the
 * message; the group's signal brings it back to showMessage, which parses it, draws the body,
 * marks it read and deals with receipts. While the body is being drawn, busy turns away requests
 * that would replace it. Next and previous ask the followed list for a neighbour, starting from
 * the origin message when the reader has jumped away from the list. The text pane turns keys and
 * image requests into calls on the viewer.
 */
#include "viewer/messageviewer.h"

#include "accounts/account.h"
#include "accounts/accountlookups.h"
#include "app/mainwindow.h"
#include "folders/historyviewer.h"
#include "folders/messagelist.h"
#include "message/addresses.h"
#include "message/messagefileports.h"
#include "message/mimestructure.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/messageidtable.h"
#include "accounts/accountfetchiddialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/texthelpers.h"
#include "toolkit/waitcursor.h"
#include "viewer/messagehighlighter.h"
#include "toolkit/hqaction.h"
#include "viewer/msgviewheader_p.h"
#include "viewer/viewerports.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <climits>

bool MessageViewer::closedAtListEnd = false;

QList<MessageViewer *> &MessageViewer::msgViewerList()
{
    // Created on first use, so it exists whenever the first viewer registers itself.
    static QList<MessageViewer *> list;
    return list;
}

MessageViewer *MessageViewer::firstStandaloneViewer()
{
    for (MessageViewer *viewer : msgViewerList())
        if (!viewer->isEmbedded())
            return viewer;
    return nullptr;
}

// Finds the window that already shows the given message, or null. Embedded panes are passed over,
// as their window is not devoted to one message.
MainWindow *MessageViewer::windowShowing(Group *group, int number)
{
    for (MessageViewer *viewer : msgViewerList())
        if (!viewer->isEmbedded() && viewer->window && viewer->shownGroup == group
            && viewer->number == number)
            return viewer->window;
    return nullptr;
}

void MessageViewer::applySettingsToAll()
{
    for (MessageViewer *viewer : msgViewerList())
        viewer->applySettings();
}

MessageViewer::MessageViewer(QWidget *parent, bool embedded, MainWindow *owner)
    : MsgViewer(parent, embedded, owner)
{
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header = new MsgViewHeader(this);
    header->hide();
    layout->addWidget(header);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setOpaqueResize(true);
    layout->addWidget(splitter, 1);
    browser = new MsgTextBrowser(this, splitter);
    browser->setAccessibleName(tr("Message body"));
    browser->setReadOnly(true);
    browser->setFont(Config::readFont());
    highlighter = new MessageHighlighter(browser);
    // The viewer's own highlighter does the colouring and follows "ReadUseColouring"; the
    // editor's would colour the same text a second time and ignore the setting (and, even
    // switched off, it would still walk every character).
    browser->highlighter->enabled = false;
    // Detaching also stops the editor's highlighter from being called for each change of the text.
    browser->highlighter->setDocument(nullptr);
    setFocusProxy(browser);
    connect(browser, &QTextEdit::selectionChanged, this, &MessageViewer::slotSelectionChanged);
    attachmentView = new MsgViewerAttachmentView(this, splitter);
    attachmentView->hide();
    connect(attachmentView, &QListWidget::itemSelectionChanged, this,
            &MessageViewer::slotSelectionChanged);
    connect(attachmentView, &QListWidget::itemDoubleClicked, this,
            &MessageViewer::slotRunAttachment);
    splitter->addWidget(browser);
    splitter->addWidget(attachmentView);
    // Gives practically all extra height to the text; the attachment list keeps its size when the
    // window grows.
    splitter->setStretchFactor(0, INT_MAX);
    splitter->setStretchFactor(1, 0);
    msgViewerList().append(this);
}

MessageViewer::~MessageViewer()
{
    msgViewerList().removeAll(this);
    // The children outlive this part of the object; the focus leaving them must not reach it.
    browser->viewer = nullptr;
    attachmentView->viewer = nullptr;
}

bool MessageViewer::hasMessage() const
{
    // An empty raw text is what marks the viewer as showing nothing; the other methods rely on
    // this test.
    return !message.rawData().isEmpty();
}

bool MessageViewer::hasFocusInside() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool MessageViewer::canCut() const
{
    return hasMessage() && editing && browser->hasFocus() && browser->textCursor().hasSelection();
}

bool MessageViewer::canCopy() const
{
    if (!hasMessage())
        return false;
    if ((browser->hasFocus() || hasFocus()) && browser->textCursor().hasSelection())
        return true;
    return attachmentView->hasFocus() && attachmentView->selectedCount() > 0;
}

bool MessageViewer::canPaste() const
{
    return hasMessage() && editing && browser->hasFocus() && browser->canPaste();
}

bool MessageViewer::hasStoredMessage() const
{
    return hasMessage() && shownGroup && number;
}

MessageList *MessageViewer::followedList() const
{
    // Null when no list is followed and also when the followed viewer is of another kind, so
    // callers need one check for both.
    return qobject_cast<MessageList *>(groupViewer.data());
}

bool MessageViewer::canNavigateMessages() const
{
    if (!groupViewer)
        return false;
    const MessageList *list = followedList();
    // Search results and new mail lists are accepted whatever group the message is in. Another
    // list has to show the group of the current message or of the message the reader jumped from.
    if ((list && list->isSearchResults()) || groupViewer->isNewMailList())
        return true;
    Group *listed = groupViewer->group();
    return listed && (listed == shownGroup || listed == originGroup);
}

bool MessageViewer::canNavigateThreads() const
{
    const MessageList *list = followedList();
    return list && list->isThreaded();
}

bool MessageViewer::messageIsNews() const
{
    return message.isNews();
}

bool MessageViewer::messageIsSigned() const
{
    return message.pgpSeen;
}

void MessageViewer::updateOwnerActions()
{
    if (window)
        window->updateActions();
}

void MessageViewer::slotSelectionChanged()
{
    updateOwnerActions();
}

// Makes newGroup the one whose signals are heard. The early return for the same group matters:
// connecting again would deliver each signal twice.
void MessageViewer::watchGroup(Group *newGroup)
{
    if (newGroup == shownGroup)
        return;
    if (shownGroup)
        disconnect(shownGroup, nullptr, this, nullptr);
    shownGroup = newGroup;
    if (!newGroup)
        return;
    connect(newGroup, &Group::messageFetched, this, &MessageViewer::slotMessageFetched);
    connect(newGroup, &Group::messagePreDeleted, this, &MessageViewer::slotMessagePreDeleted);
    connect(newGroup, &Group::messageDeleted, this, &MessageViewer::slotMessageDeleted);
    connect(newGroup, &Group::groupDeleted, this, &MessageViewer::slotGroupDeleted);
}

// Switches to the list that next and previous walk through. Its signals make the viewer let go of
// it when it is destroyed or turns to another group; a viewer that is not a MessageList is
// remembered without connections.
void MessageViewer::follow(GroupViewer *list)
{
    if (list == groupViewer.data())
        return;
    if (MessageList *old = followedList())
        disconnect(old, nullptr, this, nullptr);
    groupViewer = list;
    if (auto *followed = qobject_cast<MessageList *>(list)) {
        connect(followed, &MessageList::groupViewerDestroyed, this,
                &MessageViewer::slotGroupViewerDestroyed);
        connect(followed, &MessageList::groupViewerChangedGroup, this,
                &MessageViewer::slotGroupViewerChangedGroup);
        connect(followed, &MessageList::statusUpdated, this,
                &MessageViewer::slotGroupViewerStatusUpdated);
    }
}

void MessageViewer::slotGroupViewerDestroyed(GroupViewer *viewer)
{
    if (viewer == groupViewer.data())
        groupViewer = nullptr;
}

void MessageViewer::slotGroupViewerChangedGroup(GroupViewer *viewer, Group *)
{
    if (viewer == groupViewer.data())
        groupViewer = nullptr;
}

void MessageViewer::slotGroupViewerStatusUpdated()
{
    header->showGroupCounts();
}

// Shows an empty message, which clears the body. showMessage returns before it touches the header
// and the attachments in that case, so they are hidden here.
void MessageViewer::showEmpty()
{
    showMessage(Message(), false, nullptr);
    header->hide();
    attachmentView->hide();
}

// Group and number are set before the fetch because slotMessageFetched compares the arriving
// message with them. With no group or number there is nothing to fetch, which counts as success.
bool MessageViewer::fetchStored(Group *target, int n)
{
    watchGroup(target);
    number = n;
    if (target && n)
        return target->fetchMessage(n);
    return true;
}

// Opens a message from outside the viewer's own navigation. The result tells whether the request
// was accepted by the group; the display itself follows from slotMessageFetched.
bool MessageViewer::openMessage(Group *target, int n, bool reload, GroupViewer *list,
                                bool keepOrigin, bool setCurrent, bool userAction)
{
    if (busy)
        return false;
    // The message on screen is not loaded again unless reload asks for it, as save does after it
    // has changed the stored text.
    if (!reload && target == shownGroup && n == number && (target || n))
        return true;
    WaitCursor wait;
    if (keepOrigin) {
        // Only the first jump records the origin. Going from A to B and on to C keeps A, so next
        // and previous continue from A's place in the list.
        if (!originGroup && !originNumber) {
            originGroup = shownGroup;
            originNumber = number;
        }
    } else {
        originGroup = nullptr;
        originNumber = 0;
    }
    if (setCurrent) {
        // The message the viewer was opened on; nextMessage compares with it to notice that the
        // list has come round. goTo leaves it alone.
        lastOpenedGroup = target;
        lastOpenedNumber = n;
    }
    follow(list);
    if (!target && n == 0)
        showEmpty();
    // Set ahead of the fetch, because showMessage reads and clears it when the message arrives.
    if (userAction)
        userNavigated = true;
    return fetchStored(target, n);
}

void MessageViewer::slotMessageFetched(Group *fetchedGroup, int n, Message fetched)
{
    // A message that arrives after the reader has moved on no longer matches and is dropped.
    if (busy || fetchedGroup != shownGroup || n != number)
        return;
    // The action update is suppressed inside, so that it runs once, after all is shown.
    showMessage(fetched, true, groupViewer.data());
    updateOwnerActions();
}

void MessageViewer::showMessage(const Message &shown)
{
    showMessage(shown, false, nullptr);
}

// Puts a message on screen. A message without a group is shown just the same, but nothing is
// marked read in a store and no receipt is considered.
void MessageViewer::showMessage(const Message &shown, bool noActionUpdate, GroupViewer *list)
{
    if (busy)
        return;
    WaitCursor wait;
    watchGroup(shown.group);
    message = shown;
    number = shown.number;
    groupViewer = list;
    // Parsed before the body is drawn, because displayBody asks the message for its parts.
    if (hasMessage())
        message.parseMIME(false, true);
    // Also called for an empty message, to clear away the previous text before the return below.
    displayBody(0, false);
    if (!hasMessage())
        return;
    // Marks this viewer's own copy; the stored one is changed through the group.
    message.read = true;
    if (shownGroup) {
        shownGroup->setRead(number, true, false);
        HistoryViewer::addMessage(shownGroup, number);
    }
    header->show();
    header->fill(message);
    fillAttachments();
    markCrossPostsRead();
    if (shownGroup)
        sendReadReceipt();
    if (!noActionUpdate)
        updateOwnerActions();
    // Focus is taken only when the user asked for this message; the flag is used up, so a later
    // automatic display leaves the focus where it is.
    if (userNavigated) {
        setFocus();
        userNavigated = false;
        if (window)
            window->raise();
    }
}

void MessageViewer::markCrossPostsRead()
{
    // The header comes with the message; only the line the store itself wrote into a news
    // article names the user's own copies. Any other one (a mail's, a server's) would let a
    // sender mark the user's articles read.
    if (!shownGroup || !shownGroup->isNewsgroup())
        return;
    const QString xref = message.xref();
    if (xref.isEmpty())
        return;
    // The first group is greedy, so an entry is split at its last colon: "a.b:12" gives group
    // "a.b" and number 12.
    static const QRegularExpression item(QStringLiteral("^(.+):(.+)$"));
    const QStringList items = xref.split(u' ', Qt::SkipEmptyParts);
    if (items.isEmpty() || items.first() != QLatin1String("orvane"))
        return;
    // Item 0 is the name checked above; the entries start at 1.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QRegularExpressionMatch match = item.match(items.at(i));
        if (!match.hasMatch())
            continue;
        Group *crossPosted = findOrCreateGroup(match.captured(1), GroupType::Newsgroup, nullptr, false);
        bool ok = false;
        const int n = match.captured(2).toInt(&ok);
        if (crossPosted && ok)
            crossPosted->setRead(n, true, false);
    }
}

// Decides whether the sender gets a read receipt, asks if needed, and queues it. It needs
// shownGroup, which the caller checks. The message is recorded as handled at the end, so that
// opening it again does not ask again.
void MessageViewer::sendReadReceipt()
{
    Account *account = defaultSendAccount();
    if (!account || !groupStore().outbox() || shownGroup->isMailingList(false)
        || shownGroup->isNewsgroup() || indexReceiptHandled(shownGroup, number))
        return;
    const QString receiptTo = message.receiptAddress();
    if (receiptTo.isEmpty())
        return;
    // A receipt to one of the user's own identities is pointless.
    if (messageIdentities()->identityByAddress(extractAddress(receiptTo)))
        return;

    bool send = false;
    bool askLater = false;
    bool ticked = false;
    // Mode 0 declines without asking. Mode 2 sends without asking, but only for a message
    // addressed to the user; otherwise it asks, as do the other modes.
    const int mode = Config::getInt(ConfigKey::SendReadReceipts);
    if (mode == 0) {
        send = false;
    } else if (mode == 2 && message.isAddressedToMe(false)) {
        send = true;
    } else {
        const int answer = MsgBox::choose(
            this,
            tr("The sender of this message has requested a receipt to\nindicate that you have "
               "read it.\n\nPlease confirm that you wish to send this receipt to\n")
                + QString::fromLatin1(message.rawHeader(QStringLiteral("Disposition-Notification-To")).isEmpty()
                                          ? message.rawHeader(QStringLiteral("Return-Receipt-To"))
                                          : message.rawHeader(QStringLiteral("Disposition-Notification-To"))),
            tr("&Send Receipt"), tr("&Don't Send Receipt"), tr("&Ask Me Later"),
            tr("Don't ask me this again"), &ticked, 3);
        send = answer == 1;
        askLater = answer == 3;
    }
    // "Don't ask again" turns the answer into the setting, 2 for send and 0 for decline. Together
    // with "Ask Me Later" it is ignored, as there is no decision to keep.
    if (ticked && !askLater)
        Config::setInt(ConfigKey::SendReadReceipts, send ? 2 : 0, true);
    if (!send) {
        // Declining settles the matter; after "Ask Me Later" the message stays unhandled and the
        // question returns the next time it is shown.
        indexSetReceiptHandled(shownGroup, number, !askLater);
        return;
    }
    const QByteArray receipt = message.createReadReceipt();
    if (receipt.isEmpty())
        return;
    Group *sentGroup = nullptr;
    if (Config::getBool(ConfigKey::KeepSentMail)) {
        const Identity *identity = message.identity(false);
        if (identity)
            sentGroup = sentMailGroups()->identitySentMailGroup(identity);
        // Without an identity, or when it has no sent mail group of its own, the general one takes
        // the copy.
        if (!sentGroup)
            sentGroup = groupStore().sentMail();
    }
    Message queued(receipt);
    queued.account = account;
    queued.composed = true;
    queued.read = Config::getBool(ConfigKey::MarkReadOnSend);
    queued.group = groupStore().outbox();
    // The outbox first: a sent-mail copy of a receipt that never left would be a lie.
    if (!groupStore().outbox()->storeMessage(queued, 0))
        return;
    if (sentGroup) {
        Message copy(receipt);
        copy.account = account;
        copy.composed = true;
        copy.read = Config::getBool(ConfigKey::MarkReadOnSendFile);
        copy.group = sentGroup;
        sentGroup->storeMessage(copy, 0);
    }
    if (Config::getBool(ConfigKey::AutoSend))
        account->transfer(true, true);
    indexSetReceiptHandled(shownGroup, number, true);
}

// Draws the given part, or the preferred one for part 0, or the raw source when sourceView is set.
// The order matters: old text and highlighter go first, then the part is chosen, then wrapping and
// colouring are set up before the new text goes in.
void MessageViewer::displayBody(int part, bool editSource)
{
    // Keeps the viewer from opening, saving or moving to another message until the text is in.
    busy = true;
    WaitCursor wait;
    // Redrawing ends an edit in progress: the pane is read-only again and leaves the source view,
    // even if editing was asked for.
    if (editing) {
        browser->setReadOnly(true);
        editing = false;
        sourceView = false;
        editSource = false;
    }
    browser->clear();
    highlighter->enabled = false;
    highlighter->rehighlight();
    // Switched off, an attached highlighter would still walk every block of an HTML body.
    highlighter->setDocument(nullptr);

    bool plain = Config::getBool(ConfigKey::DisplayPlainText);
    QString text;
    bool raw = false;
    if (hasMessage()) {
        if (sourceView) {
            shownPart = 0;
            // Latin-1 maps each byte to one character, so any byte sequence can be shown; save
            // converts back the same way.
            text = QString::fromLatin1(message.rawData());
            header->setHtmlIndicator(false);
            raw = true;
        } else {
            if (part == 0)
                part = message.displayPart(plain);
            shownPart = part;
            if (part != 0 && message.isImagePart(part)) {
                // A made-up content id holding the part number, e.g. "cid:_3" for part 3;
                // requestImage understands the same form.
                const QString url = QStringLiteral("cid:_%1").arg(part);
                text = QStringLiteral("<img src=\"%1\">").arg(url);
                // Supplied before the HTML that refers to it is set.
                browser->addImage(QUrl(url), message.partData(part));
                plain = false;
                header->setHtmlIndicator(false);
            } else if (part != 0) {
                text = message.partText(part, true, false);
                plain = !message.isHtmlPart(part);
                header->setHtmlIndicator(!plain);
            }
        }
    }
    applyReadingColours();

    const bool fixedWrap = Config::getBool(ConfigKey::ReadWrapText);
    if (raw || plain) {
        if (fixedWrap) {
            browser->setLineWrapMode(QTextEdit::FixedColumnWidth);
            browser->setLineWrapColumnOrWidth(Config::getInt(ConfigKey::ReadWrapWidth));
        } else {
            browser->setLineWrapMode(QTextEdit::WidgetWidth);
        }
        // Raw source may hold very long runs without blanks, such as encoded attachments, so it
        // may break anywhere.
        browser->setWordWrapMode(raw ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
        if (raw && Config::getBool(ConfigKey::ASCIIRawDisplay))
            text = filterSourceText(text);
        // Switched on before the text goes in: highlighting while the text is inserted lays
        // the document out once, a rehighlight afterwards once per paragraph.
        highlighter->enabled = raw || Config::getBool(ConfigKey::ReadUseColouring);
        highlighter->setDocument(browser->document());
        browser->setPlainText(text);
        if (raw && editSource) {
            // The source is edited whole: typing must not meet pieces still arriving.
            browser->finishImport();
            editing = true;
            browser->setReadOnly(false);
        }
    } else {
        browser->setLineWrapMode(QTextEdit::WidgetWidth);
        browser->setWordWrapMode(QTextOption::WordWrap);
        browser->setHtml(text);
    }
    // The icon speaks for what is on screen: a part the signature does not cover is not good.
    if (hasMessage())
        header->showPgpState(message.pgpStatusOfPart(shownPart), message.signedPartLabel());
    // Released before the toggles are updated, when the new text is in place.
    busy = false;
    checkOwnerToggles();
}

// Brings the window's checkable actions in line with the real state, since a click on one flips
// its mark even if the viewer does not change.
void MessageViewer::checkOwnerToggles()
{
    if (!window)
        return;
    if (QAction *source = window->action(QStringLiteral("ViewSource")))
        source->setChecked(sourceView);
    if (QAction *edit = window->action(QStringLiteral("EditMessage")))
        edit->setChecked(editing);
}

void MessageViewer::viewSource(bool forceOn)
{
    if (!hasMessage())
        return;
    // Forced on for editing, otherwise toggled. displayBody gets the same flag, which makes the
    // source editable only in the forced case.
    sourceView = forceOn ? true : !sourceView;
    displayBody(0, forceOn);
}

// Starts editing, or ends it. Without an edit the source is opened for editing; an unmodified edit
// just ends, with the source still shown; a modified one asks whether to drop, save or go on.
void MessageViewer::editMessage()
{
    if (busy || !hasMessage())
        return;
    if (!editing) {
        viewSource(true);
    } else if (!browser->document()->isModified()) {
        editing = false;
    } else {
        const int answer = runButtonPrompt(
            PromptKind::MsgBox, this, QMessageBox::Information,
            tr("This message has unsaved changes.  Do you wish to finish the edit\nlosing all "
               "changes, save the changes or continue editing?"),
            tr("&Lose changes"), tr("&Save changes"), tr("&Continue edit"), QString(), nullptr, 1);
        if (answer == 1) {
            openMessage(shownGroup, number, true, nullptr, false, true, false);
        } else if (answer == 2) {
            save();
        } else {
            // The edit goes on, so the action the user just clicked must get its check mark back.
            checkOwnerToggles();
        }
        return;
    }
    browser->setReadOnly(!editing);
    checkOwnerToggles();
    updateOwnerActions();
}

bool MessageViewer::save()
{
    if (busy)
        return false;
    if (!editing || !shownGroup || !number)
        return false;
    // The whole source has to be in the pane, or the stored message would be cut short.
    browser->finishImport();
    QString text = browser->toPlainText();
    if (Config::getBool(ConfigKey::ASCIIRawDisplay)) {
        // The pane shows filtered source; saving that would lose the filtered characters,
        // so the edit is checked against the stored text it was made from.
        for (QChar c : text) {
            if (c.unicode() > 0xff) {
                showMessageTo(this, MessageWarning, "%s",
                              tr("The edited text contains characters that cannot be stored; "
                                 "they have been replaced.").toUtf8().constData());
                break;
            }
        }
    }
    const QByteArray bytes = text.toLatin1();
    if (!shownGroup->replaceMessage(number, bytes, true))
        return false;
    // Reloaded because the group and number are unchanged; redrawing the body also ends the edit.
    return openMessage(shownGroup, number, true, groupViewer.data(), false, true, false);
}

// Moves on within the followed list. Unlike openMessage it keeps that list and the message the
// viewer was opened on, but it drops the origin, since the new message is itself a place in the
// list.
void MessageViewer::goTo(Group *target, int n)
{
    if (busy || (target == shownGroup && n == number))
        return;
    WaitCursor wait;
    originGroup = nullptr;
    originNumber = 0;
    if (!target && n == 0)
        showEmpty();
    fetchStored(target, n);
}

void MessageViewer::previousThread()
{
    MessageList *list = followedList();
    if (busy || !list)
        return;
    userNavigated = true;
    // Starts from the origin if there is one, because a message reached by a jump need not be in
    // the list. The list replaces g and n with the neighbour it finds.
    Group *g = originGroup ? originGroup : shownGroup;
    int n = originGroup ? originNumber : number;
    if (list->previousThread(g, n))
        goTo(g, n);
}

void MessageViewer::previousMessage()
{
    MessageList *list = followedList();
    if (busy || !list)
        return;
    userNavigated = true;
    Group *g = originGroup ? originGroup : shownGroup;
    int n = originGroup ? originNumber : number;
    if (list->previousMessage(g, n))
        goTo(g, n);
}

void MessageViewer::nextThread(bool skip)
{
    MessageList *list = followedList();
    if (busy || !list)
        return;
    userNavigated = true;
    Group *g = originGroup ? originGroup : shownGroup;
    int n = originGroup ? originNumber : number;
    // A list in UnreadOrFlagged mode is asked in the same way as for a skip, though the last
    // argument still tells the two apart.
    if (list->nextThread(g, n, skip || list->mode() == ListDisplayMode::UnreadOrFlagged, skip))
        goTo(g, n);
    else if (!isEmbedded() && window)
        window->deleteLater();
}

// Moves to the next message in the list, then, if goNextGroup is set and the settings allow it, to
// the next group's list. When neither yields one, a window of its own closes.
void MessageViewer::nextMessage(bool goNextGroup, bool unreadOnly, bool userAction)
{
    MessageList *list = followedList();
    if (busy || !list)
        return;
    userNavigated = userAction;
    Group *g = originGroup ? originGroup : shownGroup;
    int n = originGroup ? originNumber : number;
    // In a window of its own, coming back to the message it was opened on counts as the end of the
    // list, or the reader would go round for ever.
    if (list->nextMessage(g, n, unreadOnly)
        && (isEmbedded() || g != lastOpenedGroup || n != lastOpenedNumber)) {
        goTo(g, n);
        return;
    }
    if (goNextGroup && !Config::getBool(ConfigKey::CloseAtGroupEnd)) {
        if (MessageList *next = list->nextGroup(unreadOnly, true)) {
            groupViewer = next;
            // Passes false for goNextGroup, so the search goes one group further at most.
            nextMessage(false, unreadOnly, true);
            return;
        }
    }
    if (!isEmbedded() && window) {
        closedAtListEnd = goNextGroup;
        window->deleteLater();
    }
}

bool MessageViewer::viewMessageById(const QString &messageId)
{
    if (busy)
        return false;
    // Takes the first copy whose group still exists and still holds the number. The origin is
    // kept, so next and previous go on from where the reader was.
    for (const StoredCopy &copy : messageIdTable().findMessagesById(messageId)) {
        Group *holder = findGroupById(copy.groupId);
        if (holder && holder->hasMessage(copy.number))
            return openMessage(holder, copy.number, false, groupViewer.data(), true, true, false);
    }
    // No copy is stored, so the message is requested; false says that nothing was opened now.
    requestMessageFetch(messageId, this);
    return false;
}

// Moves on before the message goes, while the list can still find its neighbour. The focus is
// taken only if it was already in this viewer, so a deletion elsewhere does not steal it.
void MessageViewer::slotMessagePreDeleted(Group *g, int n)
{
    if (g == shownGroup && n == number && groupViewer)
        nextMessage(false, false, hasFocusInside());
}

// Reached with a matching number only if the move before the deletion found no other message. A
// window of its own closes; a pane is emptied and forgets its list, origin and starting message.
void MessageViewer::slotMessageDeleted(Group *g, int n)
{
    if (busy || g != shownGroup || n != number)
        return;
    if (!isEmbedded() && window) {
        window->deleteLater();
        return;
    }
    if (!hasMessage())
        return;
    WaitCursor wait;
    originGroup = lastOpenedGroup = nullptr;
    originNumber = lastOpenedNumber = 0;
    follow(nullptr);
    showEmpty();
    watchGroup(nullptr);
    number = 0;
}

void MessageViewer::slotGroupDeleted(Group *g)
{
    // Passing the current number makes the loss of the group count as the deletion of the message
    // on screen.
    if (g == shownGroup)
        slotMessageDeleted(g, number);
}

// The pane draws the document in its own palette's text colour and the viewport fills the
// page with its base colour: both take the reading colours, so that HTML which sets no
// colours of its own follows them whatever the desktop's palette.
void MessageViewer::applyReadingColours()
{
    QPalette palette = browser->palette();
    // The setting holds red, green and blue; the top byte of a QRgb is alpha, so 0x0000ff becomes
    // 0xff0000ff, an opaque blue.
    palette.setColor(QPalette::Text, QColor(QRgb(0xff000000u | quint32(Config::getInt(ConfigKey::ReadColourFG)))));
    palette.setColor(QPalette::Base, QColor(QRgb(0xff000000u | quint32(Config::getInt(ConfigKey::ReadColourBG)))));
    browser->setPalette(palette);
    browser->viewport()->setPalette(palette);
}

void MessageViewer::applySettings()
{
    if (!hasMessage())
        return;
    browser->setFont(Config::readFont());
    displayBody(shownPart, false);
}

void MessageViewer::viewImages()
{
    if (hasMessage())
        displayBody(shownPart, false);
}

// Works on what the pane holds and leaves the message itself alone, so a second call turns the
// text back. HTML is passed with a flag that tells rot13Text about the markup.
void MessageViewer::rot13()
{
    // Pieces still waiting would be lost when the rotated text replaces the document.
    browser->finishImport();
    const bool plainFormat = !browser->isHtml;
    const QString text = plainFormat ? browser->toPlainText() : browser->toHtml();
    if (text.isEmpty())
        return;
    const QString rotated = rot13Text(text, !plainFormat);
    if (plainFormat)
        browser->setPlainText(rotated);
    else
        browser->setHtml(rotated);
}

void MessageViewer::openInOwnWindow()
{
    auto *standalone = new MainWindow(message);
    // Nothing here keeps a pointer to the window, so it has to delete itself on closing.
    standalone->setAttribute(Qt::WA_DeleteOnClose);
    standalone->show();
}

void MessageViewer::slotThreadMenuClicked()
{
    if (!hasStoredMessage() || !header->threadButton)
        return;
    Group *g = shownGroup;
    int n = number;
    const QPoint below = header->threadButton->mapToGlobal(QPoint(0, header->threadButton->height()));
    // The menu puts the chosen message into g and n; false leaves the display as it is.
    if (!shownGroup->showThreadMenu(g, n, message.referenceIds(), below, this))
        return;
    // Recorded before the fetch changes group and number, as openMessage does when it keeps the
    // origin.
    if (!originGroup && !originNumber) {
        originGroup = shownGroup;
        originNumber = number;
    }
    fetchStored(g, n);
    setFocus();
    if (MessageList *list = followedList())
        list->selectMessage(g, n);
}

// --- Text pane ---

MsgTextBrowser::MsgTextBrowser(MessageViewer *viewer, QWidget *parent)
    : MessageEdit(parent), viewer(viewer)
{
    setAcceptRichText(false);
    // Long bodies go in piece by piece, which is why methods that need the whole text call
    // finishImport first.
    importHtmlInPieces = true;
    connect(this, &MessageEdit::status, this, &MsgTextBrowser::setStatus);
    // Queued: the image is asked for from inside the document's layout, which must not
    // change the document under it.
    connect(this, &MessageEdit::needImage, this, &MsgTextBrowser::requestImage,
            Qt::QueuedConnection);
}

void MsgTextBrowser::setStatus(const QString &text, bool temporary)
{
    // The viewer's destructor clears this pointer while the pane lives on, hence the test here and
    // in the event handlers.
    if (viewer && viewer->ownerWindow())
        viewer->ownerWindow()->setStatus(text, temporary, false);
}

// Supplies an image that the message itself carries. A cid URL is looked up by content id, another
// one by its location; if no part matches, nothing is added.
void MsgTextBrowser::requestImage(const QUrl &url)
{
    // A request left over from the previous message has nothing to do with this one.
    if (!viewer || !requestedImages.contains(url))
        return;
    const Message &message = viewer->message;
    int part = 0;
    if (url.scheme().toLower() == QLatin1String("cid")) {
        const QString id = url.toString().mid(4).trimmed();
        static const QRegularExpression numbered(QStringLiteral("^_(\\d+)$"));
        const QRegularExpressionMatch match = numbered.match(id);
        // "cid:_3" names part 3 directly, the form displayBody uses; other ids are searched for in
        // the message.
        part = match.hasMatch() ? match.captured(1).toInt() : message.partForContentId(id);
    } else {
        part = message.partForLocation(url.toString().trimmed());
    }
    if (part <= 0 || message.partContentType(part).isEmpty())
        return;
    const QByteArray data = message.partData(part);
    if (!data.isEmpty())
        addImage(url, data);
}

void MsgTextBrowser::keyPressEvent(QKeyEvent *event)
{
    // While editing, space and arrows must do their normal work in the text.
    if (!viewer || viewer->editing) {
        MessageEdit::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Space: {
        const int before = verticalScrollBar()->value();
        QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        MessageEdit::keyPressEvent(&pageDown);
        // Space pages down first. If the view did not move, the end of the message is reached and
        // the next unread one is opened, in the next group if need be.
        if (verticalScrollBar()->value() == before)
            viewer->nextMessage(true, true, true);
        break;
    }
    case Qt::Key_Left:
        if (shift)
            viewer->previousThread();
        else
            viewer->previousMessage();
        break;
    case Qt::Key_Right:
        if (shift)
            viewer->nextThread(false);
        else
            viewer->nextMessage(false, false, true);
        break;
    default:
        MessageEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void MsgTextBrowser::mouseMoveEvent(QMouseEvent *event)
{
    // Looking up the link under the mouse would read a document that is just being replaced.
    if (viewer && viewer->busy)
        return;
    MessageEdit::mouseMoveEvent(event);
}

void MsgTextBrowser::focusInEvent(QFocusEvent *event)
{
    if (viewer) {
        viewer->updateOwnerActions();
        viewer->highlightHeader(true);
    }
    MessageEdit::focusInEvent(event);
}

void MsgTextBrowser::focusOutEvent(QFocusEvent *event)
{
    // While a menu is open the actions stay as they were for the viewer.
    if (viewer && !qobject_cast<QMenu *>(QApplication::focusWidget())
        && !qobject_cast<QMenuBar *>(QApplication::focusWidget()))
        viewer->updateOwnerActions();
    if (viewer)
        viewer->highlightHeader(false);
    MessageEdit::focusOutEvent(event);
}

// In a pane the strip shows which of the window's parts has the focus.
void MessageViewer::highlightHeader(bool focused)
{
    if (!isEmbedded() || !header)
        return;
    // Starts from the viewer's own palette each time, so repeated focus changes do not build on
    // each other.
    QPalette strip = palette();
    if (focused) {
        strip.setColor(QPalette::Active, QPalette::Window,
                       strip.color(QPalette::Active, QPalette::Highlight));
        strip.setColor(QPalette::Active, QPalette::WindowText,
                       strip.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        // The inactive colours are copied into the active group, so the strip looks unfocused
        // although its window is active.
        strip.setColor(QPalette::Active, QPalette::Window,
                       strip.color(QPalette::Inactive, QPalette::Window));
        strip.setColor(QPalette::Active, QPalette::WindowText,
                       strip.color(QPalette::Inactive, QPalette::WindowText));
    }
    header->setPalette(strip);
}
