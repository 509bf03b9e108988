/*
 * Handles the edit commands and the actions that use the shown message as raw material: replies
 * from a template, junk training, deadlines, filters and contacts. Edit commands go to the text
 * pane or the attachment list, depending on focus. The others check that a message is shown, or
 * stored where the group is needed, and then pass it to the service that does the work, usually
 * with this viewer as the parent.
 */
#include "viewer/messageviewer.h"

#include "accounts/accountfetchiddialog.h"
#include "filters/junkfilter.h"
#include "folders/folderports.h"
#include "message/addresses.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexrecord.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"
#include "viewer/attachmenticondrag.h"
#include "viewer/viewerports.h"

#include <QApplication>
#include <QClipboard>

namespace {

constexpr int templateReplyMode = 5;

} // namespace

// --- Edit commands -----------------------------------------------------------------------------

void MessageViewer::selectAll(bool select)
{
    if (select) {
        // The pane may still be taking in its text; finishing that first makes the selection cover
        // the whole message.
        browser->finishImport();
        browser->selectAll();
    } else {
        // textCursor() returns a copy, so the cleared selection takes effect only once the cursor
        // is set back.
        QTextCursor cursor = browser->textCursor();
        cursor.clearSelection();
        browser->setTextCursor(cursor);
    }
}

// Cutting, like pasting below, needs edit mode; while the message is only being read the command
// does nothing.
void MessageViewer::cut()
{
    if (hasMessage() && editing)
        browser->cut();
}

// Focus decides what is copied: selected text from the pane, or the selected attachments as files.
// With neither, the clipboard keeps what it had.
void MessageViewer::copy()
{
    if (!hasMessage())
        return;
    if (browser->hasFocus() && browser->textCursor().hasSelection()) {
        browser->copy();
    } else if (attachmentView->hasFocus() && attachmentView->selectedCount() > 0) {
        // The clipboard owns the drag object, and with it the temporary files it names.
        QApplication::clipboard()->setMimeData(attachmentView->dragObject());
    }
}

void MessageViewer::paste()
{
    if (hasMessage() && editing)
        browser->paste();
}

// --- Commands on the stored message ------------------------------------------------------------

void MessageViewer::setDeadline()
{
    const QDateTime chosen = listCommandDialogs()->chooseDeadline(this, currentDateTime());
    // Tested after the dialog has closed, since the deadline goes to whatever message is shown
    // then. An invalid date, as from a dismissed dialog, changes nothing. The time is stored as
    // unsigned 32-bit seconds since 1970, which reaches into the year 2106.
    if (chosen.isValid() && hasStoredMessage())
        shownGroup->setDeadline(number, quint32(chosen.toSecsSinceEpoch()));
}

void MessageViewer::fetchBody()
{
    if (!hasStoredMessage())
        return;
    const IndexRecord *record = indexRecord(shownGroup, number);
    // Only a message stored with nothing but its headers needs fetching. The request goes by
    // Message-ID, not by the number in the group.
    if (record && record->has(IndexFlag::HeaderOnly))
        requestMessageFetch(message.messageId(), this);
}

void MessageViewer::respondWithTemplate(const QString &name)
{
    Message expanded;
    // The order matters: the template is expanded only if a message is shown, and expanded is used
    // only when that succeeded. The reply is then composed from the expanded message, not from the
    // one on screen.
    if (!hasMessage() || !listTemplates()->expandTemplate(name, message, &expanded))
        return;
    composeWindows()->composeFromMessage(expanded, templateReplyMode, QString(), this);
}

// Where the message lies decides what it teaches: in the junk group it is an example of junk, in
// any other local mail group an example of wanted mail. With learn false the same reasoning picks
// which lesson is taken back, so unlearn before moving the message. IMAP groups and newsgroups are
// left out.
void MessageViewer::trainJunk(bool learn)
{
    if (!hasStoredMessage() || shownGroup->isImap() || shownGroup->isNewsgroup())
        return;
    const bool junk = shownGroup == groupStore().junk();
    if (learn)
        junkLearn(message, junk);
    else
        junkUnlearn(message, junk);
}

void MessageViewer::showJunkProbability()
{
    if (!hasStoredMessage())
        return;
    // What the adaptive test compares with its threshold.
    const int probability = junkScore(message);
    // The score is held between 0 and 100 before the unsigned conversion, so -5 shows as 0% and
    // 130 as 100%. Without the lower bound a negative score would print as a huge number.
    showMessageTo(this, MessageInformation, "This message has a junk probability of %u%%",
                  unsigned(qBound(0, probability, 100)));
}

// --- Filters and contacts derived from the message ---------------------------------------------

void MessageViewer::deriveList()
{
    if (hasMessage())
        filterCommands()->deriveMailingList(message, this);
}

void MessageViewer::deriveSender()
{
    if (hasMessage())
        filterCommands()->whitelistSender(message, this);
}

void MessageViewer::deriveContact()
{
    if (hasMessage())
        listContacts()->deriveContact(message, this);
}

void MessageViewer::deriveContactsFrom(const QString &headerName)
{
    if (hasMessage())
        addressBook()->deriveContactsFromHeader(message, headerName, this);
}

void MessageViewer::kill(const QString &field, bool byAddress)
{
    if (hasMessage())
        filterCommands()->createKillFilter(message, field, byAddress, this);
}

void MessageViewer::killDescendants()
{
    if (hasMessage())
        filterCommands()->createKillDescendantsFilter(message, this);
}
