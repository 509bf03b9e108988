/*
 * Carries out the commands that change, move, save or answer the shown message. Most act on the
 * pair shownGroup and number and do nothing unless the message is stored in a group; bounce,
 * supersede, cancel and save work from the message itself. Flags are changed through the group,
 * and the toggles read the present state from its index first. Superseding and cancelling both
 * require a news posting that belongs to one of the user's identities.
 */
#include "viewer/messageviewer.h"

#include "accounts/account.h"
#include "accounts/accountlookups.h"
#include "accounts/disableconfirmation.h"
#include "message/addresses.h"
#include "message/messagefileports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexrecord.h"
#include "toolkit/msgbox.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"
#include "viewer/bouncewindow_p.h"
#include "viewer/attachmentsafety_p.h"
#include "viewer/msgviewheader_p.h"
#include "viewer/viewerports.h"

namespace {

constexpr int supersedeMode = 22;

// The identity behind the message's From or Approved addresses, null when none is ours.
Identity *ownIdentityOf(const Message &message)
{
    // Both headers are looked up as one comma-separated list, so a moderator who approved a
    // posting counts as its owner even when someone else wrote it.
    QString addresses = message.from();
    const QString approved = message.header(QStringLiteral("Approved"), true);
    if (!approved.isEmpty())
        addresses += QLatin1Char(',') + approved;
    return messageIdentities()->identityForAddresses(addresses);
}

} // namespace

void MessageViewer::setRead(bool read)
{
    if (hasStoredMessage())
        shownGroup->setRead(number, read, false);
}

void MessageViewer::setFlagged(bool flagged)
{
    if (hasStoredMessage())
        shownGroup->setFlagged(number, flagged, false);
}

void MessageViewer::setJunk(bool junk)
{
    if (hasStoredMessage())
        shownGroup->setJunk(number, junk, false);
}

void MessageViewer::setReplied(bool replied)
{
    if (hasStoredMessage())
        shownGroup->setReplied(number, replied, false);
}

void MessageViewer::setLocked(bool locked)
{
    if (hasStoredMessage())
        shownGroup->setLocked(number, locked);
}

void MessageViewer::lockUnread()
{
    if (hasStoredMessage())
        shownGroup->lockUnread(number);
}

// Unlike the setters above, this writes to the index directly, so it has to announce the change
// itself.
void MessageViewer::setDealtWith(bool dealtWith)
{
    if (!hasStoredMessage())
        return;
    const IndexRecord *record = indexRecord(shownGroup, number);
    // The old state is copied out before the write, so that the comparison below does not depend
    // on a record the write may alter. Without a record it counts as not set.
    const bool before = record && (record->flags & IndexFlag::DealtWith);
    // Setting a flag that is already set sends no notification.
    if (indexSetDealtWith(shownGroup, number, dealtWith) && before != dealtWith)
        shownGroup->notifyUpdated(number);
}

// Copies or moves a stored message through its group, and appends one that is only open in the
// viewer. In the second case move has no effect, as there is no stored original to take away.
void MessageViewer::copyMessage(Group *target, bool move)
{
    if (!hasMessage() || !target)
        return;
    if (hasStoredMessage()) {
        // Only a move is held back by a lock, since a plain copy leaves the original in place.
        if (move && !shownGroup->checkUnlocked(number, this))
            return;
        shownGroup->copyMessage(number, target, move);
        return;
    }
    Message copy = message;
    target->appendMessage(copy);
}

void MessageViewer::toggleRead()
{
    if (!hasStoredMessage())
        return;
    // The index, not the view, says what the present state is. With no record there is nothing to
    // invert, so nothing is written. toggleFlagged works the same way.
    const IndexRecord *record = indexRecord(shownGroup, number);
    if (record)
        shownGroup->setRead(number, !(record->flags & IndexFlag::Read), false);
}

void MessageViewer::toggleFlagged()
{
    if (!hasStoredMessage())
        return;
    const IndexRecord *record = indexRecord(shownGroup, number);
    if (record)
        shownGroup->setFlagged(number, !(record->flags & IndexFlag::Flagged), false);
}

void MessageViewer::bounce()
{
    if (!hasMessage())
        return;
    auto *window = new BounceWindow(message, this);
    window->show();
}

// The tests run in this order so that a mail message gets the remark about news postings and not
// the one about ownership.
void MessageViewer::supersede()
{
    if (message.newsgroups().isEmpty()) {
        showInformation(tr("You may only supersede news postings"), this);
        return;
    }
    if (!ownIdentityOf(message)) {
        showInformation(tr("You may only supersede your own messages"), this);
        return;
    }
    composeWindows()->composeFromMessage(message, supersedeMode, QString(), this);
}

// Returns the size of the raw message in bytes, or 0 when there is nothing to save, the prompt is
// cancelled or writing fails. The size is that of the raw message even if only one part was
// written as text.
int MessageViewer::saveMessageAs()
{
    // Remembered for all viewers while the program runs, separately from the directory used for
    // attachments.
    static QString directory;
    if (directory.isEmpty())
        directory = defaultDirectory();
    if (message.rawData().isEmpty())
        return 0;
    const QString name = safeAttachmentName(message.subject());
    // Without a subject the prompt starts in the directory with no file name suggested.
    const QString start = message.subject().isEmpty() ? directory : directory + QLatin1Char('/') + name;
    const QString textFilter = tr("Text Files (*.txt)");
    const QString filters = message.isNews()
        ? tr("News Files (*.nws);;Text Files (*.txt);;All files (*)")
        : tr("Mail Files (*.eml);;Text Files (*.txt);;All files (*)");
    QString chosenFilter;
    const QString file = askSaveFileName(start, filters, this, tr("Save Message"), &chosenFilter);
    if (file.isEmpty())
        return 0;
    directory = dirName(file);
    // Picking the text filter passes on the part now shown; any other filter passes 0. The
    // comparison works because textFilter is spelled exactly as its entry in both filter lists, in
    // translations too.
    if (!message.saveAsText(file, true, chosenFilter == textFilter ? shownPart : 0)) {
        showMessageTo(this, MessageWarning, "%s",
                      tr("Unable to save message").toUtf8().constData());
        return 0;
    }
    return int(message.rawData().size());
}

void MessageViewer::rewrap()
{
    browser->rewrapParagraph(Config::getInt(ConfigKey::ReadWrapWidth));
}

// Checks in turn that this is a posting, that it is the user's own, that the user agrees, and that
// an outbox and a sending account exist. Only then is the cancel message built and put in the
// outbox; the original is not touched here.
void MessageViewer::cancelMessage()
{
    const QString newsgroups = message.newsgroups();
    if (newsgroups.isEmpty()) {
        showMessageTo(this, MessageInformation, "%s",
                      tr("You may only cancel news postings").toUtf8().constData());
        return;
    }
    Identity *identity = ownIdentityOf(message);
    if (!identity) {
        showMessageTo(this, MessageInformation, "%s",
                      tr("You may only cancel your own messages").toUtf8().constData());
        return;
    }
    if (!isConfirmationSilenced(SilencedConfirmation::CancelArticle)) {
        bool ticked = false;
        const bool cancel = MsgBox::confirmWithCheck(
            this, tr("Please confirm that you wish to cancel this message"), tr("&Cancel Message"),
            tr("&Don't Cancel"), tr("Don't ask me this again"), &ticked, 2);
        if (ticked)
            disableConfirmation(SilencedConfirmation::CancelArticle);
        if (!cancel)
            return;
    }
    Account *account = postingAccount(newsgroups, identity, true);
    if (!groupStore().outbox()) {
        showMessageTo(this, MessageWarning, "%s", tr("Unable to find outbox").toUtf8().constData());
        return;
    }
    if (!account) {
        showMessageTo(this, MessageWarning, "%s",
                      tr("There is no suitable account set up for sending the cancel message")
                          .toUtf8()
                          .constData());
        return;
    }
    const QByteArray data = message.createCancel();
    if (data.isEmpty())
        return;
    // The transfer starts only if the outbox took the message and automatic sending is on.
    // Otherwise a stored cancel message waits in the outbox.
    if (groupStore().outbox()->storeMessageData(data, false, account, 0, 0, false, false, false, 0, 0,
                                                false)
            > 0
        && Config::getBool(ConfigKey::AutoSend))
        account->transfer(true, true);
}

// Deletes the message, or undoes a deletion when del is false. A locked message is left alone in
// both directions.
void MessageViewer::deleteMessage(bool del, bool useWasteBasket)
{
    if (!hasStoredMessage() || !shownGroup->checkUnlocked(number, this))
        return;
    // Kept in locals so that every call below names the same message, even if one of them changes
    // what the viewer shows.
    Group *group = shownGroup;
    const int n = number;
    // Undeleting inside the waste basket means moving the message back to the group it came from.
    // If that group is not known, only the deleted mark is cleared, as in any other group.
    if (!del && group == groupStore().wasteBasket()) {
        if (Group *original = indexOriginalGroup(group, n)) {
            group->copyMessage(n, original, true);
            return;
        }
    }
    if (!group->setDeleted(n, del, false))
        return;
    // Outside IMAP the message is expunged at once. For an IMAP group it only stays marked, so the
    // viewer moves on to the next message itself, as it does after an undelete.
    if (del && !group->isImap())
        group->expunge(useWasteBasket);
    else
        nextMessage(false, false, true);
}

void MessageViewer::verifySignature()
{
    if (!hasMessage())
        return;
    message.verifySignature(this);
    // A good verdict may bring the text gpg vouched for in place of what was shown.
    displayBody(0, false);
    // Comes after the check so that the header is filled from the message as verification left it.
    header->fill(message);
}
