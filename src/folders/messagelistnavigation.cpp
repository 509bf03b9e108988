/*
 * Walks a message list to the next or previous message or thread, and opens what it lands on in
 * the pane or in a window. The walks go by rowIdBelow and rowIdAbove, which pass over the replies
 * of closed threads, so a thread is opened before it is walked and closed again on leaving. Group
 * and number come in by reference as the start and go out as the answer through passOut, which
 * also selects the row; without an answer they stay as they were. Reading on with space goes from
 * nextMessage to nextGroup when a list runs out.
 */
#include "folders/messagelist.h"

#include "folders/folderports.h"
#include "folders/foldertree.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"

#include "app/mainwindow.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "toolkit/settings/config.h"

using Row = MessageRows::Row;
constexpr Row noNavigationRow = MessageRows::noRow;

namespace {

// The stand-alone message window that shows the message, when one does.
MainWindow *windowShowing(Group *group, int number)
{
    return group && number != 0 ? viewerWindows()->windowShowing(group, number) : nullptr;
}

// A window that shows the message already comes forward instead of a second one.
void bringForward(MainWindow *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

Row threadOf(const MessageList *list, Row row)
{
    return row != noNavigationRow ? list->topLevelOf(row) : noNavigationRow;
}

// Opens the whole thread. setOpenTree marks the rows it opens itself, so closeThread later folds
// those alone and a row that was open before stays open.
void openThread(MessageList *list, Row row)
{
    if (const Row top = threadOf(list, row); top != noNavigationRow)
        list->setOpenTree(top, true, true);
}

void closeThread(MessageList *list, Row row)
{
    if (const Row top = threadOf(list, row); top != noNavigationRow)
        list->setOpenTree(top, false, true);
}

Row firstRowId(const MessageList *list)
{
    return list->rowTable().childAt(MessageRows::modelRoot, 0);
}

// A row that is last, or hidden in a closed thread, has no row below and leads back to the top.
Row rowBelowWrapping(const MessageList *list, Row row)
{
    const Row below = list->rowIdBelow(row);
    return below != noNavigationRow ? below : firstRowId(list);
}

// The nearest message row above, continuing upward from the bottom of the list.
Row messageRowAbove(const MessageList *list, Row row)
{
    for (Row above = list->rowIdAbove(row); above != noNavigationRow; above = list->rowIdAbove(above))
        if (!list->isHeaderRow(above))
            return above;
    // The second walk ends at the row itself, so a lone message gets no row. In a list of a header
    // and two messages, going up from the first message passes the header, starts over at the
    // bottom and gives the second message.
    for (Row above = list->lastShownRowId(); above != noNavigationRow && above != row;
         above = list->rowIdAbove(above))
        if (!list->isHeaderRow(above))
            return above;
    return noNavigationRow;
}

bool hasUnreadRow(const MessageList *list, Row row)
{
    return GroupViewerItem::hasUnreadOf(list, row, true);
}

bool closedWithUnreadChild(const MessageList *list, Row row)
{
    // The replies of an open row are met by the walk themselves; a closed row has to answer for
    // them.
    if (list->isRowExpanded(row))
        return false;
    const MessageRows &rows = list->rowTable();
    for (int i = 0; i < rows.childCount(row); ++i)
        if (hasUnreadRow(list, rows.childAt(row, i)))
            return true;
    return false;
}

bool passOut(MessageList *list, Row answer, Group *&group, int &number)
{
    if (answer == noNavigationRow)
        return false;
    list->selectRowId(answer);
    const RowSummary summary = list->summaryOf(answer);
    group = summary.group();
    number = summary.number();
    return true;
}

// Steps 1 and 2 of the forward walks: the start row, or the answer without a walk.
bool forwardStart(const MessageList *list, Row current, Group *g, int number, bool unreadOnly,
                  Row &start, Row &answer)
{
    // True means the answer is settled, which in an empty list is noNavigationRow; false means the
    // caller walks on from start. With no current row the list's first row is itself a candidate
    // and is tested here, since the walk ends on reaching start and would not offer it.
    start = current;
    answer = noNavigationRow;
    if (start == noNavigationRow) {
        start = firstRowId(list);
        if (start == noNavigationRow)
            return true;
        if (!unreadOnly || hasUnreadRow(list, start)) {
            answer = start;
            return true;
        }
        return false;
    }
    // An unread walk stays on a current message that is still unread, unless it is locked unread:
    // that one would be the answer again and again.
    if (unreadOnly && hasUnreadRow(list, start) && !indexLockedUnread(g, number)) {
        answer = start;
        return true;
    }
    return false;
}

} // namespace

MessageRows::Row MessageList::currentRowFor(Group *g, int number) const
{
    if (!g)
        return noRow;
    if (g == shownGroup || isVirtual())
        return findRowId(g, number);
    return noRow;
}

bool MessageList::nextMessage(Group *&g, int &number, bool unreadOnly)
{
    Row start = noRow;
    Row answer = noRow;
    if (!forwardStart(this, currentRowFor(g, number), g, number, unreadOnly, start, answer)) {
        Row p = start;
        // Every row is passed at most twice (its thread opened, then left).
        qsizetype guard = 2 * rows.rowCount() + 8;
        while (guard-- > 0) {
            // The thread is opened before the step down, since rowIdBelow passes over closed
            // replies; it is folded again once the step leads into another thread.
            openThread(this, p);
            const Row next = rowBelowWrapping(this, p);
            if (threadOf(this, p) != threadOf(this, next))
                closeThread(this, p);
            if (next == start)
                break;
            p = next;
            if (isHeaderRow(next))
                continue;
            const RowSummary summary = summaryOf(next);
            // A read message is still an answer when it is closed over an unread reply.
            if (!unreadOnly || !indexIsRead(summary.group(), summary.number())
                || closedWithUnreadChild(this, next)) {
                answer = next;
                break;
            }
        }
        if (answer == start || (answer != noRow && unreadOnly && !hasUnreadRow(this, answer)))
            answer = noRow;
    }
    return passOut(this, answer, g, number);
}

bool MessageList::nextThread(Group *&g, int &number, bool unreadOnly, bool markSkippedRead)
{
    Row start = noRow;
    Row answer = noRow;
    if (!forwardStart(this, currentRowFor(g, number), g, number, unreadOnly, start, answer)) {
        Row p = start;
        const Row startThread = threadOf(this, start);
        qsizetype guard = 2 * rows.rowCount() + 8;
        while (guard-- > 0) {
            const Row row = p;
            const RowSummary summary = summaryOf(row);
            // The row being left is marked before the step, the starting message included; the row
            // the walk ends on is not. Since openThread has unfolded the replies, skipped replies
            // are marked too.
            if (markSkippedRead && !isHeaderRow(row) && summary.group())
                summary.group()->setRead(summary.number(), true, false);
            openThread(this, p);
            const Row next = rowBelowWrapping(this, p);
            if (threadOf(this, p) != threadOf(this, next))
                closeThread(this, p);
            if (next == start)
                break;
            p = next;
            if (isHeaderRow(next) || (unreadOnly && !hasUnreadRow(this, next)))
                continue;
            // Rows of the starting thread do not count, also when the walk has wrapped past the
            // end and comes down on that thread from its top.
            if (threadOf(this, next) != startThread) {
                answer = next;
                break;
            }
        }
        if (answer != noRow && (threadOf(this, answer) == startThread
                                || (unreadOnly && !hasUnreadRow(this, answer))))
            answer = noRow;
    }
    return passOut(this, answer, g, number);
}

bool MessageList::previousMessage(Group *&g, int &number)
{
    const Row current = currentRowFor(g, number);
    Row answer = noRow;
    if (current == noRow) {
        answer = firstRowId(this);
    } else if (const Row above = messageRowAbove(this, current); above != noRow) {
        // The row above may be the top of a closed thread. Opened, that thread shows its replies
        // and the second search gives the last of them: above the current message stood the top
        // row, now its last reply stands there.
        openThread(this, above);
        answer = messageRowAbove(this, current);
        if (answer != noRow && threadOf(this, answer) != threadOf(this, current))
            closeThread(this, current);
    }
    return passOut(this, answer, g, number);
}

bool MessageList::previousThread(Group *&g, int &number)
{
    Row answer = noRow;
    const Row current = g && g == shownGroup ? findRowId(g, number) : noRow;
    if (current != noRow) {
        const Row thread = threadOf(this, current);
        // Going up from the thread's top row passes over the replies between it and the current
        // message.
        if (const Row above = messageRowAbove(this, thread); above != noRow) {
            openThread(this, above);
            if (const Row again = messageRowAbove(this, thread); again != noRow)
                answer = threadOf(this, again);
        }
        closeThread(this, thread);
    } else {
        answer = firstRowId(this);
    }
    return passOut(this, answer, g, number);
}

void MessageList::selectMessage(Group *g, int number)
{
    selectRow(findRow(g, number));
}

MessageList *MessageList::nextGroup(bool unreadOnly, bool skipCurrent)
{
    if (isVirtual() || !mainWindows().main() || !window)
        return nullptr;
    auto *tree = dynamic_cast<FolderTree *>(mainWindows().main()->folderTree());
    if (!tree)
        return nullptr;
    Group *next = tree->nextGroup(shownGroup, unreadOnly, skipCurrent);
    if (!next)
        return nullptr;
    return dynamic_cast<MessageList *>(window->showGroup(next, ListDisplayMode::GroupDefault));
}

// --- Opening ---------------------------------------------------------------------------------

void MessageList::slotSelectionChanged()
{
    if (window)
        window->updateActions();
}

void MessageList::slotDisplayMessage(GroupViewerItem *row)
{
    MsgViewer *pane = messagePane();
    if (!pane || !row || row->isHeader() || !row->group())
        return;
    row->setOpenTree(true, true);
    pane->openMessage(row->group(), row->number(), false, this, false, true, false);
}

void MessageList::slotReturnPressed(GroupViewerItem *row)
{
    if (messagePane())
        slotDisplayMessage(row);
    else
        slotDisplayMessageWindow(row);
}

void MessageList::slotDisplayMessageWindow(GroupViewerItem *row)
{
    // The setting is heeded only beside a pane: without one, slotReturnPressed also ends here and
    // the window is the way left to read the message.
    MsgViewer *pane = messagePane();
    if (pane && Config::getBool(ConfigKey::IgnoreDoubleClicks))
        return;
    if (!row || row->isHeader() || !row->group())
        return;
    const GroupType type = row->group()->effectiveType(true);
    // Drafts and outbox messages open for editing with or without a pane. A sent message does so
    // only when there is a pane; without one it opens in a window to be read.
    const bool reedit = type == GroupType::Outbox || type == GroupType::Drafts
        || (pane && (type == GroupType::SentMail || type == GroupType::SentNews));
    if (reedit) {
        listComposing()->reeditMessage(row->group(), row->number());
        return;
    }
    row->setOpenTree(true, true);
    if (MainWindow *open = windowShowing(row->group(), row->number())) {
        bringForward(open);
        return;
    }
    auto *messageWindow = new MainWindow(row->group(), row->number(), this);
    messageWindow->show();
}

void readOnWithSpace(MessageList *list)
{
    GroupViewerItem *first = list->firstSelectedRow();
    Group *g = first ? first->group() : nullptr;
    int number = first ? first->number() : 0;
    // A stand-alone viewer reads on in its own window; the list's pane only while no window
    // of this reading closed at a list's end.
    MsgViewer *target = viewerWindows()->firstStandaloneViewer();
    if (!target && !viewerWindows()->closedAtListEnd())
        target = list->messagePane();
    MessageList *reading = list;
    // nextMessage changes g and number on success alone. With this list read out they are reset to
    // null and 0, so that the walk in the next group starts at its first row.
    if (!reading->nextMessage(g, number, true)) {
        reading = list->nextGroup(true, true);
        if (!reading)
            return;
        g = nullptr;
        number = 0;
        if (!reading->nextMessage(g, number, true))
            return;
    }
    // A target is given the message unless a window shows it already. An embedded pane is then
    // done; a stand-alone one goes on to the look-up below, so that the window with the message
    // comes forward.
    if (target && !windowShowing(g, number)) {
        target->openMessage(g, number, false, reading, false, true, true);
        if (target->isEmbedded())
            return;
    }
    if (MainWindow *open = windowShowing(g, number)) {
        bringForward(open);
        return;
    }
    auto *messageWindow = new MainWindow(g, number, reading);
    messageWindow->show();
}
