/*
 * Runs a message list's commands on its rows: marking, deleting, expunging, copying, moving, the
 * clipboard, deadlines and export. Most commands start from commandTargets, which turns the
 * selected rows into distinct messages, and then call each message's group or write its index
 * entry. Delete and move check every target for a lock before touching one, then empty the
 * selection and take the current row off the rows that go, and hold a RemovalBatch while the
 * groups work. Marking, deleting and setting a deadline call refreshOnceFor before the first
 * change.
 */
#include "folders/messagelist.h"

#include "accounts/disableconfirmation.h"
#include "folders/folderports.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelistmodel.h"

#include "app/mainwindow.h"
#include "message/message.h"
#include "message/messagedrag.h"
#include "store/batchexport.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageref.h"
#include "store/storeports.h"
#include "toolkit/msgbox.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/textfiles.h"
#include "toolkit/waitcursor.h"

#include <QApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QSet>

namespace {

// The texts are looked up in the "GroupViewer" context, not under this class's name; with another
// context the lookup finds no translation and the English text shows.
QString commandText(const char *text)
{
    return QCoreApplication::translate("GroupViewer", text);
}

// Handed out by reference: exportMessages assigns to the result, and the next export starts from
// there for as long as the program runs.
QString &lastExportDirectory()
{
    static QString directory;
    if (directory.isEmpty())
        directory = defaultDirectory();
    return directory;
}

// Asks unless the question is silenced; a ticked box silences it whatever the answer.
bool confirmUnlessSilenced(QWidget *parent, SilencedConfirmation confirmation, const QString &text,
                           const QString &yes, const QString &no)
{
    // A silenced question counts as a yes, so the caller goes ahead without showing anything.
    if (isConfirmationSilenced(confirmation))
        return true;
    bool ticked = false;
    const bool yesChosen = MsgBox::confirmWithCheck(parent, text, yes, no,
                                                    commandText("Don't ask me this again"), &ticked, 1);
    if (ticked)
        disableConfirmation(confirmation);
    return yesChosen;
}

} // namespace

// Order is that of selectedMessages, each message at its first place: rows A1, B4, A1 give A1, B4.
// An entry without a group is not filtered out, so callers must allow for a null group.
MessageRefList MessageList::commandTargets() const
{
    // A message listed under several headers is selected once per row; a command acts on
    // it once.
    MessageRefList targets;
    QSet<QPair<Group *, int>> seen;
    for (const MessageRef &ref : selectedMessages(false)) {
        if (seen.contains({ref.group, ref.number}))
            continue;
        seen.insert({ref.group, ref.number});
        targets.append(ref);
    }
    return targets;
}

// Stops at the first message whose action returns false; those before it keep their change and
// those after it are left alone. An empty selection gives true, and an entry without a group is
// passed over without counting as a failure.
bool MessageList::forEachSelected(const std::function<bool(Group *, int)> &action)
{
    const MessageRefList targets = commandTargets();
    refreshOnceFor(targets.size());
    for (const MessageRef &ref : targets) {
        if (ref.group && !action(ref.group, ref.number))
            return false;
    }
    return true;
}

// --- The mark family ---------------------------------------------------------------------

bool MessageList::markRead(bool value)
{
    return forEachSelected([value](Group *g, int n) { return g->setRead(n, value, false); });
}

bool MessageList::markReplied(bool value)
{
    return forEachSelected([value](Group *g, int n) { return g->setReplied(n, value, false); });
}

bool MessageList::markFlagged(bool value)
{
    return forEachSelected([value](Group *g, int n) { return g->setFlagged(n, value, false); });
}

bool MessageList::markLocked(bool value)
{
    return forEachSelected([value](Group *g, int n) { return g->setLocked(n, value); });
}

bool MessageList::markJunk(bool value)
{
    return forEachSelected([value](Group *g, int n) { return g->setJunk(n, value, false); });
}

bool MessageList::lockUnread()
{
    return forEachSelected([](Group *g, int n) { return g->lockUnread(n); });
}

// The index entry is written directly, so the group is told of the change afterwards, and only
// when the write succeeded.
bool MessageList::markDealtWith(bool value)
{
    return forEachSelected([value](Group *g, int n) {
        if (!indexSetDealtWith(g, n, value))
            return false;
        g->notifyUpdated(n);
        return true;
    });
}

// Resetting means writing colour 0; as in markDealtWith, a failed write ends the run before that
// message is notified.
bool MessageList::resetColour()
{
    return forEachSelected([](Group *g, int n) {
        if (!indexSetColour(g, n, 0))
            return false;
        g->notifyUpdated(n);
        return true;
    });
}

// Changes accounts only while an Outbox is shown. The result is the shown group's type, None
// without a group; it does not tell whether the index writes succeeded.
GroupType MessageList::setSendAccount(Account *account)
{
    const GroupType type = shownGroup ? shownGroup->effectiveType(true) : GroupType::None;
    if (type != GroupType::Outbox)
        return type;
    const int id = accountIdOf(account);
    forEachSelected([id](Group *g, int n) { return indexSetAccountId(g, n, id); });
    return type;
}

// A mixed selection goes one way: with one unread message among three, all three become read, and
// only when all are read does the command make them unread. An entry without a group has no say.
void MessageList::toggleMarkRead()
{
    bool someUnread = false;
    for (const MessageRef &ref : commandTargets())
        someUnread = someUnread || (ref.group && !indexIsRead(ref.group, ref.number));
    markRead(someUnread);
}

// Flags everything as soon as one selected message lacks the flag; a second call then finds all
// flagged and clears them.
void MessageList::toggleMarkFlag()
{
    bool someUnflagged = false;
    for (const MessageRef &ref : commandTargets())
        someUnflagged = someUnflagged || (ref.group && !indexIsFlagged(ref.group, ref.number));
    markFlagged(someUnflagged);
}

// Works on every row of the list, not on the selection, and so collects its messages itself
// instead of using commandTargets.
void MessageList::markAllRead()
{
    if (!confirmUnlessSilenced(this, SilencedConfirmation::MarkRead,
                               commandText("Please confirm that you wish to mark all messages as read"),
                               commandText("&Mark Read"), commandText("&Don't Mark Read")))
        return;
    // The messages are gathered before the first one is marked, so the walk over the rows is
    // finished by the time setRead can alter them.
    MessageRefList all;
    QSet<QPair<Group *, int>> seen;
    forEachRowId([this, &all, &seen](MessageRows::Row row) {
        const RowSummary summary = summaryOf(row);
        if (isHeaderRow(row) || !summary.group() || summary.number() == 0)
            return;
        if (seen.contains({summary.group(), summary.number()}))
            return;
        seen.insert({summary.group(), summary.number()});
        all.append(MessageRef{summary.group(), summary.number()});
    });
    refreshOnceFor(all.size());
    // The group needs no test here because the walk took in only rows with one. The first refusal
    // ends the run, and messages already marked stay read.
    for (const MessageRef &ref : std::as_const(all))
        if (!ref.group->setRead(ref.number, true, false))
            return;
}

// For a single message its own row update is enough; from two on the model is told once that every
// row changed. Callers do this before they change the first message.
void MessageList::refreshOnceFor(qsizetype messages)
{
    if (messages > 1)
        model->noteEveryRowChanged();
}

// --- Deleting ------------------------------------------------------------------------------

void MessageList::deleteMessages(bool del, bool useWasteBasket)
{
    // Locks are checked for all targets first: one locked message among ten means that none is
    // changed. The check also applies when del is false, that is, to undeleting.
    const MessageRefList targets = commandTargets();
    for (const MessageRef &ref : targets)
        if (ref.group && !ref.group->checkUnlocked(ref.number, this))
            return;
    if (targets.isEmpty())
        return;
    // The row below the last one processed, by message: rows can go on the way.
    QSet<QPair<Group *, int>> chosen;
    for (const MessageRef &ref : targets)
        chosen.insert({ref.group, ref.number});
    const MessageRef &last = targets.last();
    MessageRef below;
    // The search starts at the row of the last target and goes down past headers and other chosen
    // messages. With rows 5 to 8 and 5, 6 and 7 chosen, it settles on 8. If nothing is left below,
    // the group in below stays null and no row is selected at the end.
    if (const MessageRows::Row lastRow = findRowId(last.group, last.number); lastRow != noRow) {
        for (MessageRows::Row row = rowIdBelow(lastRow); row != noRow; row = rowIdBelow(row)) {
            const RowSummary summary = summaryOf(row);
            if (isHeaderRow(row) || !summary.group())
                continue;
            if (!chosen.contains({summary.group(), summary.number()})) {
                below = MessageRef{summary.group(), summary.number()};
                break;
            }
        }
    }
    // Rows going while thousands stay selected cost a pass over the selection each.
    list->clearSelection();
    refreshOnceFor(targets.size());
    // The current index is kept apart from the selection, so clearing the selection does not take
    // it off the rows that are about to go.
    moveCurrentOffRows(targets);
    // Remembered because the calls in the loop could change what the list shows; the expunge below
    // runs only if the same group is still shown.
    Group *shown = shownGroup;
    {
        // Lives to the end of this block, so the batch is over before the row to select is looked
        // up.
        const RemovalBatch together;
        for (const MessageRef &ref : targets) {
            Group *g = ref.group;
            if (!g)
                continue;
            // Undeleting in the waste basket moves the message back to the group it came from. If
            // no such group is found, the message stays where it is.
            if (!del && g == groupStore().wasteBasket()) {
                if (Group *origin = indexOriginalGroup(g, ref.number))
                    g->copyMessage(ref.number, origin, true);
            } else if (del && g != shown) {
                // A row of another group (search results, new mail) goes at once: through
                // the waste basket unless the command deletes for good (Shift+Delete).
                g->deleteMessage(ref.number, useWasteBasket, false, false);
            } else {
                // In the shown group a delete only sets the mark; the expunge after the loop
                // removes the rows. Undeleting outside the waste basket also comes here and clears
                // the mark.
                g->setDeleted(ref.number, del, false);
            }
        }
        // An IMAP group is not expunged here: its messages keep the mark until expunge() is
        // called.
        if (del && shown && shownGroup == shown && !shown->isImap())
            shown->expunge(useWasteBasket);
    }
    // Looked up again by group and number, because the row found before the removals may no longer
    // exist.
    if (below.group)
        selectRowId(findRowId(below.group, below.number));
}

int MessageList::deletedRowCount() const
{
    // Rows marked Deleted, and closed rows with a Deleted descendant reached through closed
    // rows.
    int count = 0;
    std::vector<MessageRows::Row> open;
    for (int i = 0; i < rows.childCount(MessageRows::modelRoot); ++i)
        open.push_back(rows.childAt(MessageRows::modelRoot, i));
    while (!open.empty()) {
        const MessageRows::Row row = open.back();
        open.pop_back();
        if (GroupViewerItem::hasDeletedOf(this, row, true))
            ++count;
        // A closed row already counts for what lies under it, so its children are not visited. A
        // thread whose only marked messages are three replies adds 1 while closed and 3 once fully
        // open. Header rows are entered even when closed.
        if (isRowExpanded(row) || isHeaderRow(row))
            for (int i = 0; i < rows.childCount(row); ++i)
                open.push_back(rows.childAt(row, i));
    }
    return count;
}

void MessageList::expunge()
{
    Group *g = shownGroup;
    if (!g)
        return;
    // A group that hides Deleted messages has no rows to count, so a count of 0 proves nothing
    // there and the question is asked anyway.
    if (!g->hasFlag(GroupFlag::HideDeleted) && deletedRowCount() == 0) {
        // The translated text goes in as an argument to "%s", so a percent sign in a translation
        // is not read as a format.
        showMessageTo(this, MessageInformation, "%s",
                      commandText("There are no messages marked for deletion").toUtf8().constData());
        return;
    }
    if (!confirmUnlessSilenced(
            this, SilencedConfirmation::Expunge,
            commandText("Please confirm that you wish to expunge all messages marked for deletion"),
            commandText("&Delete"), commandText("Do&n't Delete")))
        return;
    const RemovalBatch together;
    g->expunge(true);
}

// --- Copying, moving and the clipboard -----------------------------------------------------

bool MessageList::copyMessagesTo(Group *target, bool move)
{
    if (!target)
        return false;
    // Only a move asks about locks, since a copy leaves its source alone. All targets are checked
    // before the first is copied, so a refusal here changes nothing.
    const MessageRefList targets = commandTargets();
    if (move)
        for (const MessageRef &ref : targets)
            if (ref.group && !ref.group->checkUnlocked(ref.number, this))
                return false;
    // Each row that goes costs the selection model a pass over every selected range: the
    // rows of a move leave the selection first, and those still listed after a refusal
    // come back into it.
    if (move) {
        list->clearSelection();
        moveCurrentOffRows(targets);
    }
    // With move the store deletes each source once its copy exists, at once or when the
    // server has it: an IMAP copy still pending never costs the original.
    const RemovalBatch together;
    for (const MessageRef &ref : targets) {
        // A result of 0 is a failure and ends the run; messages copied before it stay copied. Only
        // a move has to restore the selection, because a plain copy never cleared it.
        if (ref.group && ref.group->copyMessage(ref.number, target, move) == 0) {
            if (move)
                reselectRows(targets);
            return false;
        }
    }
    return true;
}

// Picks the new current row: the nearest staying row below, else the nearest above, else none.
// With rows 1 to 5, current row 4, and 4 and 5 going, the search runs off the end and then finds
// 3.
void MessageList::moveCurrentOffRows(const MessageRefList &messages)
{
    const MessageRows::Row current = model->rowAt(list->currentIndex());
    if (current == noRow)
        return;
    QSet<QPair<Group *, int>> going;
    for (const MessageRef &ref : messages)
        going.insert({ref.group, ref.number});
    // A header never counts as going, so it can become the current row.
    const auto goes = [this, &going](MessageRows::Row row) {
        const RowSummary summary = summaryOf(row);
        return !isHeaderRow(row) && summary.group() && going.contains({summary.group(), summary.number()});
    };
    if (!goes(current))
        return;
    MessageRows::Row stays = current;
    while (stays != noRow && goes(stays))
        stays = rowIdBelow(stays);
    for (MessageRows::Row above = current; stays == noRow && above != noRow; above = rowIdAbove(above))
        if (!goes(above))
            stays = above;
    // NoUpdate moves the current index without selecting the row, so a selection the caller has
    // cleared stays empty. When every row goes, the invalid index leaves the list without a
    // current row.
    list->selectionModel()->setCurrentIndex(stays != noRow ? model->indexOf(stays) : QModelIndex(),
                                            QItemSelectionModel::NoUpdate);
}

// A message that has left the list has no rows and adds nothing; one listed under several headers
// gets all its rows back. The selection is built whole and applied in one step.
void MessageList::reselectRows(const MessageRefList &messages)
{
    QItemSelection selection;
    for (const MessageRef &ref : messages) {
        for (MessageRows::Row row : rowIdsOf(ref.group, ref.number)) {
            const QModelIndex index = model->indexOf(row);
            selection.select(index, index);
        }
    }
    list->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool MessageList::canPaste() const
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return shownGroup && hasFocusInside() && data
        && data->hasFormat(QStringLiteral("x-orvane/message-list"));
}

void MessageList::copy()
{
    const MessageRefList messages = selectedMessages(false);
    if (messages.isEmpty())
        return;
    // The clipboard takes ownership of the drag object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(new MessageDrag(messages));
}

void MessageList::paste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!shownGroup || !data || !data->hasFormat(QStringLiteral("x-orvane/message-list")))
        return;
    // Pasting is a move: the messages leave the groups they were copied from.
    pasteMessages(data, shownGroup, true, nullptr);
}

void pasteMessages(const QMimeData *data, Group *target, bool move, QWidget *parent)
{
    if (!data || !target)
        return;
    // The payload names groups by id, so each is looked up now. One that no longer exists gives
    // null and its messages are skipped below.
    const StoredCopyList copies =
        storedCopiesFromPayload(data->data(QStringLiteral("x-orvane/message-list")));
    QList<QPair<Group *, int>> messages;
    for (const StoredCopy &copy : copies)
        messages.append({findGroupById(copy.groupId), copy.number});
    // Messages already in the target are exempt from the lock check, because the loop below does
    // not move them.
    if (move)
        for (const auto &[g, number] : std::as_const(messages))
            if (g && g != target && !g->checkUnlocked(number, parent))
                return;
    const MessageList::RemovalBatch together;
    for (const auto &[g, number] : std::as_const(messages)) {
        // A move onto the message's own group has nothing to do.
        if (!g || (move && g == target))
            continue;
        g->copyMessage(number, target, move);
    }
}

// --- Deadline and export -------------------------------------------------------------------

void MessageList::setDeadline()
{
    // An invalid date means none was chosen, and nothing is written.
    const QDateTime chosen = listCommandDialogs()->chooseDeadline(this, currentDateTime());
    if (!chosen.isValid())
        return;
    // The deadline is passed as unsigned 32-bit seconds since the start of 1970 UTC, a range that
    // ends in 2106.
    const quint32 seconds = quint32(chosen.toSecsSinceEpoch());
    const MessageRefList targets = commandTargets();
    refreshOnceFor(targets.size());
    // A failed write skips that message's notification but not the messages after it, unlike the
    // commands built on forEachSelected.
    for (const MessageRef &ref : targets)
        if (ref.group && indexSetDeadline(ref.group, ref.number, seconds))
            ref.group->notifyUpdated(ref.number);
}

// Succeeds only with exactly one row selected whose message data can be read; otherwise out is
// left as it was.
bool MessageList::selectedMessage(Message &out) const
{
    if (list->selectedCount() != 1)
        return false;
    const MessageRefList refs = selectedMessages(true);
    if (refs.isEmpty() || !refs.first().group)
        return false;
    Group *g = refs.first().group;
    const QByteArray bytes = g->messageData(refs.first().number);
    if (bytes.isEmpty())
        return false;
    out = Message(bytes, g, refs.first().number);
    return true;
}

void MessageList::exportMessages()
{
    const MessageRefList refs = commandTargets();
    if (refs.isEmpty())
        return;
    // A reference to the remembered directory: the assignments below store the new one for the
    // next export.
    QString &directory = lastExportDirectory();
    if (refs.size() == 1) {
        Group *g = refs.first().group;
        const QByteArray bytes = g ? g->messageData(refs.first().number) : QByteArray();
        if (bytes.isEmpty())
            return;
        const Message message(bytes, g, refs.first().number);
        const QString subject = message.subject();
        const QString start = subject.isEmpty() ? directory
                                                : directory + QLatin1Char('/') + safeFileName(subject);
        const QString filter = message.isNews()
            ? commandText("News Files (*.nws);;Text Files (*.txt);;All files (*)")
            : commandText("Mail Files (*.eml);;Text Files (*.txt);;All files (*)");
        const QString path = askSaveFileName(start, filter, this, commandText("Export Message"));
        if (path.isEmpty())
            return;
        directory = dirName(path);
        QByteArray out = message.rawData();
        // Each line feed gets a carriage return before it, so "a\nb" grows from 3 bytes to 4.
        out.replace("\n", "\r\n");
        if (!writeUserFileSafely(path, out))
            showMessageTo(this, MessageWarning, "%s",
                          commandText("Unable to save messages").toUtf8().constData());
        return;
    }
    const QString path = askSaveFileName(QString(), commandText("Text Files (*.txt);;All files (*)"),
                                         this, commandText("Export Messages"));
    if (path.isEmpty())
        return;
    directory = dirName(path);
    const int form = listCommandDialogs()->chooseExportFormat(this);
    if (form == 0)
        return;
    // Rows of a virtual list come from many groups: one export per group, in the order the
    // selection first names it, the first replacing the file and the rest appending.
    QList<Group *> order;
    QHash<Group *, QList<int>> numbers;
    for (const MessageRef &ref : refs) {
        if (!ref.group)
            continue;
        // A group joins the order when its first message turns up: A1, B7, A3 give A with 1 and 3,
        // then B with 7.
        if (!numbers.contains(ref.group))
            order.append(ref.group);
        numbers[ref.group].append(ref.number);
    }
    WaitCursor busy;
    setProgressTotal(int(refs.size()));
    int count = 0;
    bool append = false;
    for (Group *g : std::as_const(order)) {
        // The leading colons are needed: without them the name would find this method instead of
        // the store's function. A failed group ends the export, but the progress display is still
        // reset below.
        if (!::exportMessages(g, path, append, count, form, numbers.value(g)))
            break;
        append = true;
    }
    resetProgress();
}

void MessageList::selectAll(bool select)
{
    if (select)
        list->selectAll();
    else
        list->clearSelection();
}
