/*
 * Builds the context menus of the text pane and the attachment list and carries out what is chosen
 * from them, along with replying, opening a typed link and correcting a junk verdict. The text
 * pane stores the link under the pointer in contextUrl before its menu opens, and the link slots
 * read it from there. Both menus run to completion and then act on the returned action, so their
 * objects need to live only until the function ends.
 */
#include "viewer/messageviewer.h"

#include "app/mainwindow.h"
#include "app/urllaunch.h"
#include "app/urls.h"
#include "filters/knownsenders.h"
#include "folders/folderports.h"
#include "message/addresses.h"
#include "message/shownnames.h"
#include "message/mimestructure.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/overview.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/html.h"
#include "viewer/attachmentinfo_p.h"
#include "viewer/viewerports.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>

#include <memory>

namespace {

// Both prefixes are 7 characters long, so one constant strips either: "mailto:ann" becomes "ann".
// A prefix of another length would need its own count.
constexpr int linkSchemeLength = 7; // "mailto:" and "orvane:"

// The subject and sender of the stored message with that Message-ID, for the menu's view
// item; false when no stored copy has one.
bool storedSummaryText(const QString &messageId, QString *text)
{
    // Several groups may hold a copy. Entries whose group or message has gone are passed over, and
    // the first copy with an overview supplies the text, such as "Lunch (Ann)".
    for (const StoredCopy &copy : messageIdTable().findMessagesById(messageId)) {
        Group *holder = findGroupById(copy.groupId);
        if (!holder || !holder->hasMessage(copy.number))
            continue;
        Overview *cached = holder->overviewById(messageId);
        // Owns an overview made just for this call and must outlive the use of cached below. One
        // found by overviewById belongs to the group and is not deleted here.
        std::unique_ptr<Overview> standalone;
        if (!cached) {
            standalone.reset(holder->overview(copy.number, false));
            cached = standalone.get();
        }
        if (!cached)
            continue;
        *text = cached->subject + QLatin1String(" (") + shownName(cached->from)
            + u')';
        return true;
    }
    return false;
}

// The menu's modes that make a reply, for closing a message window after it.
bool isReplyMode(int mode)
{
    // Both ends of each range count: 7, 10, 19 and 21 are replies, 11 and 18 are not.
    return (mode >= 7 && mode <= 10) || (mode >= 19 && mode <= 21);
}

} // namespace

// --- Text pane menu ------------------------------------------------------------------------

void MsgTextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    // The standard Copy and Select All act on the whole text.
    finishImport();
    // Qt leaves the deletion of this menu to the caller.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    contextUrl = linkAt(event->pos());
    // The chosen action is acted on here: the standard items trigger themselves.
    QHash<QAction *, void (MsgTextBrowser::*)()> commands;
    // Adds an entry and notes its slot; the slot runs only after the menu has closed.
    const auto add = [&](const QString &text, void (MsgTextBrowser::*slot)()) {
        commands.insert(menu->addAction(text), slot);
    };
    if (!contextUrl.isEmpty()) {
        menu->addSeparator();
        const bool ownScheme = contextUrl.startsWith(QLatin1String("orvane:"));
        if (!ownScheme && !contextUrl.startsWith(QLatin1String("mailto:"))) {
            add(tr("Browse to '%1'").arg(contextUrl), &MsgTextBrowser::slotURLSendMail);
        } else {
            // What follows "orvane:" can be a mail address or a Message-ID, as both look like x@y.
            // It is tried as a known contact first, then as a stored message. If neither fits, the
            // entries for an address are offered, followed by those for looking up a message.
            const QString rest = contextUrl.mid(linkSchemeLength);
            const QString contact = listContacts()->contactNameForAddress(rest);
            if (!contact.isEmpty()) {
                add(tr("Send mail to %1").arg(contact), &MsgTextBrowser::slotURLSendMail);
            } else {
                QString summary;
                // Looked up only when no contact matched, and the summary is filled in only if a
                // copy was found.
                const bool stored = storedSummaryText(rest, &summary);
                if (!stored) {
                    add(tr("Send mail to '%1'").arg(rest), &MsgTextBrowser::slotURLSendMail);
                    add(tr("Add '%1' to address book").arg(rest),
                        &MsgTextBrowser::slotURLDeriveContact);
                    if (!isKnownSender(rest))
                        add(tr("Add '%1' to approved sender list").arg(rest),
                            &MsgTextBrowser::slotURLWhitelist);
                }
                if (ownScheme && stored) {
                    add(tr("View message '%1'").arg(summary), &MsgTextBrowser::slotURLViewMessage);
                } else if (ownScheme) {
                    menu->addSeparator();
                    add(tr("View message <%1> using Google").arg(rest),
                        &MsgTextBrowser::slotURLViewMessageGoogle);
                    add(tr("View message <%1> using Google (Defer)").arg(rest),
                        &MsgTextBrowser::slotURLViewMessageGoogleDefer);
                }
            }
        }
    }
    QAction *chosen = execPopupMenu(menu.get(), event->globalPos());
    // A standard entry, or a menu closed without a choice, has no slot in the table and gives
    // null, so nothing more is done.
    if (const auto slot = commands.value(chosen, nullptr))
        (this->*slot)();
    event->accept();
}

// Also serves "Browse to": the whole link is launched with its scheme, and the scheme settles
// whether it is mail or a page.
void MsgTextBrowser::slotURLSendMail()
{
    launchURL(contextUrl, this, nullptr, nullptr);
}

void MsgTextBrowser::slotURLDeriveContact()
{
    addressBook()->newContactForAddress(contextUrl.mid(linkSchemeLength), this);
}

void MsgTextBrowser::slotURLViewMessage()
{
    // The pane may have no viewer, and then there is nowhere to show the message.
    if (viewer)
        viewer->viewMessageById(contextUrl.mid(linkSchemeLength));
}

void MsgTextBrowser::slotURLViewMessageGoogle()
{
    launchURL(googleMessageURL(contextUrl.mid(linkSchemeLength)), this, nullptr, nullptr);
}

void MsgTextBrowser::slotURLViewMessageGoogleDefer()
{
    deferURL(googleMessageURL(contextUrl.mid(linkSchemeLength)), this);
}

void MsgTextBrowser::slotURLWhitelist()
{
    senderApproval()->whitelistAddress(contextUrl.mid(linkSchemeLength), nullptr);
}

// --- Commands of the text pane ---------------------------------------------------------------

void MessageViewer::launchURL()
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    // Removing all white space joins a link that was broken over several lines in the text.
    const QString preset = stripHtml(browser->selectedPlainText()).remove(blanks);
    const QString url = promptText(this, tr("Launch URL"), tr("URL"), preset);
    if (!url.isEmpty())
        ::launchURL(url, this, this, nullptr);
}

// Opens a compose window for the given mode, quoting the selected text if there is any.
void MessageViewer::respond(int mode)
{
    if (!hasMessage())
        return;
    // A rich-text pane gives its selection as plain text only while it is in plain format.
    const bool rich = browser->acceptRichText();
    if (rich)
        browser->setAcceptRichText(false);
    const QString quoted = browser->selectedPlainText();
    // The pane's format is put back before composing, so the switch lasts only as long as it takes
    // to read the selection.
    if (rich)
        browser->setAcceptRichText(true);
    composeWindows()->composeFromMessage(message, mode, quoted, this);
    // Only replies close the message, only if the setting asks for it, and only when the viewer
    // has a window of its own. Embedded in another window, closing would take that one away too.
    // deleteLater waits for the event loop, as this function is still running inside the window.
    if (isReplyMode(mode) && Config::getBool(ConfigKey::CloseMessageOnReply) && window
        && !isEmbedded())
        window->deleteLater();
}

// Reverses the verdict implied by where the message lies. Outside the junk group it is moved to
// junk; inside, it goes back to its original group, or to the inbox when that is not known.
void MessageViewer::correctJunk()
{
    if (!shownGroup || !number || shownGroup->isImap() || shownGroup->isNewsgroup())
        return;
    const bool toJunk = shownGroup != groupStore().junk();
    Group *target = toJunk ? groupStore().junk() : indexOriginalGroup(shownGroup, number);
    if (!toJunk && !target)
        target = groupStore().inbox();
    if (!target || target == shownGroup)
        return;
    // Training depends on the Bayes setting, but the move below happens either way.
    if (Config::getBool(ConfigKey::BayesEnabled))
        groupFilters()->junkCorrect(message, toJunk);
    // The lock is lifted first, so a locked message moves too, without the checkUnlocked test that
    // MessageViewer::copyMessage puts before a move.
    shownGroup->setLocked(number, false);
    shownGroup->copyMessage(number, target, true);
}

void MessageViewer::deriveFilter()
{
    if (message.rawData().isEmpty())
        return;
    filterCommands()->deriveFilter({{shownGroup, number}}, this);
}

// --- Attachment menu -------------------------------------------------------------------------

void MessageViewer::slotOpenAttachmentMenu(QListWidgetItem *item, const QPoint &globalPos)
{
    // No menu while the viewer is busy.
    if (busy)
        return;
    // The item under the pointer joins the selection before it is counted, so that commands
    // working on the selection include it.
    if (item && !item->isSelected())
        item->setSelected(true);
    const int count = attachmentView->selectedCount();
    QMenu menu(this);
    QAction *open = menu.addAction(tr("&Open"));
    // Open and Properties need an item under the pointer, while Save As, Forward and Remove need
    // only a selection. Properties then describes all the selected attachments, whereas Open takes
    // just the one clicked.
    open->setEnabled(item != nullptr);
    menu.addSeparator();
    QAction *saveAs = menu.addAction(tr("&Save As..."));
    saveAs->setEnabled(count > 0);
    QAction *forward = menu.addAction(tr("&Forward"));
    forward->setEnabled(count > 0);
    QAction *properties = menu.addAction(tr("&Properties"));
    properties->setEnabled(item != nullptr);
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("&Remove"));
    // Matches the test in removeAttachments, which refuses a single-part message.
    remove->setEnabled(count > 0 && !message.isSinglePart());
    menu.addSeparator();
    QAction *selectAll = menu.addAction(tr("Select &All"));

    QAction *chosen = execPopupMenu(&menu, globalPos);
    if (!chosen)
        return;
    if (chosen == open && item)
        openAttachment(item->data(MsgViewerAttachmentView::partRole).toInt(), false);
    else if (chosen == saveAs)
        saveAttachments();
    else if (chosen == forward)
        forwardAttachments();
    else if (chosen == properties)
        showAttachmentProperties();
    else if (chosen == remove)
        removeAttachments();
    else if (chosen == selectAll)
        attachmentView->selectAll();
}

// Collects names with types in one list and contents in another. Entries belong together by
// position, so an attachment must be added to both lists or to neither.
void MessageViewer::forwardAttachments()
{
    QList<QPair<QString, QString>> namesAndTypes;
    QList<QByteArray> data;
    for (QListWidgetItem *item : attachmentView->selectedItemsInOrder()) {
        const int part = item->data(MsgViewerAttachmentView::partRole).toInt();
        const QByteArray bytes = message.partData(part);
        // Tests for null, not empty: an attachment with no bytes in it is still forwarded if the
        // message returns an empty array for it.
        if (bytes.isNull())
            continue;
        namesAndTypes.append({message.partName(part), message.partContentType(part, false)});
        data.append(bytes);
    }
    composeWindows()->forwardAttachments(namesAndTypes, data, this);
}

void MessageViewer::showAttachmentProperties()
{
    // Opens one window per selected attachment. isMimePart must be tested first, as it tells which
    // of the two fields getPart filled.
    for (const SelectedAttachment &selected : selectedAttachments()) {
        if (selected.isMimePart)
            new AttachmentInfo(selected.part, this);
        else
            new AttachmentInfo(selected.block, this);
    }
}
