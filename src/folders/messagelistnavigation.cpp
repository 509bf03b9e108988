#include "folders/messagelist.h"

#include "folders/folderhooks.h"
#include "folders/foldertree.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem.h"

#include "app/mainwindow.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "toolkit/settings/config.h"

namespace {

// The stand-alone message window that shows the message, when one does.
MainWindow *windowShowing(Group *group, int number)
{
    const auto &showing = folderHooks().windowShowing;
    return showing && group && number != 0 ? showing(group, number) : nullptr;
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

GroupViewerItem *threadOf(GroupViewerItem *row)
{
    return row ? row->topLevelItem() : nullptr;
}

void openThread(GroupViewerItem *row)
{
    if (GroupViewerItem *top = threadOf(row))
        top->setOpenTree(true, true);
}

void closeThread(GroupViewerItem *row)
{
    if (GroupViewerItem *top = threadOf(row))
        top->setOpenTree(false, true);
}

GroupViewerItem *rowBelowWrapping(const MessageList *list, GroupViewerItem *row)
{
    GroupViewerItem *below = list->rowBelow(row);
    return below ? below : list->firstRow();
}

// The nearest message row above, continuing upward from the bottom of the list.
GroupViewerItem *messageRowAbove(const MessageList *list, GroupViewerItem *row)
{
    for (GroupViewerItem *above = list->rowAbove(row); above; above = list->rowAbove(above))
        if (!above->isHeader())
            return above;
    for (GroupViewerItem *above = list->lastShownRow(); above && above != row;
         above = list->rowAbove(above))
        if (!above->isHeader())
            return above;
    return nullptr;
}

bool closedWithUnreadChild(GroupViewerItem *row)
{
    if (row->isExpanded())
        return false;
    for (int i = 0; i < row->childCount(); ++i)
        if (row->child(i)->hasUnread(true))
            return true;
    return false;
}

bool passOut(MessageList *list, GroupViewerItem *answer, Group *&group, int &number)
{
    if (!answer)
        return false;
    list->selectRow(answer);
    group = answer->group();
    number = answer->number();
    return true;
}

} // namespace

GroupViewerItem *MessageList::currentRowFor(Group *g, int number) const
{
    if (!g)
        return nullptr;
    if (g == shownGroup || isVirtual())
        return findRow(g, number);
    return nullptr;
}

// Steps 1 and 2 of the forward walks: the start row, or the answer without a walk.
static bool forwardStart(const MessageList *list, GroupViewerItem *current, Group *g, int number,
                         bool unreadOnly, GroupViewerItem *&start, GroupViewerItem *&answer)
{
    start = current;
    answer = nullptr;
    if (!start) {
        start = list->firstRow();
        if (!start)
            return true;
        if (!unreadOnly || start->hasUnread(true)) {
            answer = start;
            return true;
        }
        return false;
    }
    if (unreadOnly && start->hasUnread(true) && !indexLockedUnread(g, number)) {
        answer = start;
        return true;
    }
    return false;
}

bool MessageList::nextMessage(Group *&g, int &number, bool unreadOnly)
{
    GroupViewerItem *start = nullptr;
    GroupViewerItem *answer = nullptr;
    if (!forwardStart(this, currentRowFor(g, number), g, number, unreadOnly, start, answer)) {
        GroupViewerItem *p = start;
        // Every row is passed at most twice (its thread opened, then left).
        qsizetype guard = 2 * (rowsByMessage.size() + headersByKey.size() + headersByCaption.size()
                               + messageCount) + 8;
        while (guard-- > 0) {
            openThread(p);
            GroupViewerItem *next = rowBelowWrapping(this, p);
            if (threadOf(p) != threadOf(next))
                closeThread(p);
            if (next == start)
                break;
            GroupViewerItem *row = next;
            p = next;
            if (row->isHeader())
                continue;
            if (!unreadOnly || !indexIsRead(row->group(), row->number())
                || closedWithUnreadChild(row)) {
                answer = next;
                break;
            }
        }
        if (answer == start || (answer && unreadOnly && !answer->hasUnread(true)))
            answer = nullptr;
    }
    return passOut(this, answer, g, number);
}

bool MessageList::nextThread(Group *&g, int &number, bool unreadOnly, bool markSkippedRead)
{
    GroupViewerItem *start = nullptr;
    GroupViewerItem *answer = nullptr;
    if (!forwardStart(this, currentRowFor(g, number), g, number, unreadOnly, start, answer)) {
        GroupViewerItem *p = start;
        GroupViewerItem *startThread = threadOf(start);
        qsizetype guard = 2 * (rowsByMessage.size() + headersByKey.size() + headersByCaption.size()
                               + messageCount) + 8;
        while (guard-- > 0) {
            GroupViewerItem *row = p;
            if (markSkippedRead && !row->isHeader() && row->group())
                row->group()->setRead(row->number(), true, false);
            openThread(p);
            GroupViewerItem *next = rowBelowWrapping(this, p);
            if (threadOf(p) != threadOf(next))
                closeThread(p);
            if (next == start)
                break;
            p = next;
            if (next->isHeader() || (unreadOnly && !next->hasUnread(true)))
                continue;
            if (threadOf(next) != startThread) {
                answer = next;
                break;
            }
        }
        if (answer && (threadOf(answer) == startThread
                       || (unreadOnly && !answer->hasUnread(true))))
            answer = nullptr;
    }
    return passOut(this, answer, g, number);
}

bool MessageList::previousMessage(Group *&g, int &number)
{
    GroupViewerItem *current = currentRowFor(g, number);
    GroupViewerItem *answer = nullptr;
    if (!current) {
        answer = firstRow();
    } else if (GroupViewerItem *above = messageRowAbove(this, current)) {
        openThread(above);
        answer = messageRowAbove(this, current);
        if (answer && threadOf(answer) != threadOf(current))
            closeThread(current);
    }
    return passOut(this, answer, g, number);
}

bool MessageList::previousThread(Group *&g, int &number)
{
    GroupViewerItem *answer = nullptr;
    GroupViewerItem *current = g && g == shownGroup ? findRow(g, number) : nullptr;
    if (current) {
        GroupViewerItem *thread = threadOf(current);
        if (GroupViewerItem *above = messageRowAbove(this, thread)) {
            openThread(above);
            if (GroupViewerItem *again = messageRowAbove(this, thread))
                answer = threadOf(again);
        }
        closeThread(thread);
    } else {
        answer = firstRow();
    }
    return passOut(this, answer, g, number);
}

void MessageList::selectMessage(Group *g, int number)
{
    selectRow(findRow(g, number));
}

MessageList *MessageList::nextGroup(bool unreadOnly, bool skipCurrent)
{
    if (isVirtual() || !mainWindow || !window)
        return nullptr;
    auto *tree = dynamic_cast<FolderTree *>(mainWindow->folderTree());
    if (!tree)
        return nullptr;
    Group *next = tree->nextGroup(shownGroup, unreadOnly, skipCurrent);
    if (!next)
        return nullptr;
    return dynamic_cast<MessageList *>(window->showGroup(next, 0));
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
    MsgViewer *pane = messagePane();
    if (pane && Config::getBool(ConfigKey::IgnoreDoubleClicks))
        return;
    if (!row || row->isHeader() || !row->group())
        return;
    const int type = row->group()->effectiveType(true);
    const bool reedit = type == GroupType::Outbox || type == GroupType::Drafts
        || (pane && (type == GroupType::SentMail || type == GroupType::SentNews));
    if (reedit) {
        if (folderHooks().reeditMessage)
            folderHooks().reeditMessage(row->group(), row->number());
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
    const FolderHooks &hooks = folderHooks();
    GroupViewerItem *first = list->firstSelectedRow();
    Group *g = first ? first->group() : nullptr;
    int number = first ? first->number() : 0;
    // A stand-alone viewer reads on in its own window; the list's pane only while no window
    // of this reading closed at a list's end.
    MsgViewer *target = hooks.firstStandaloneViewer ? hooks.firstStandaloneViewer() : nullptr;
    if (!target && !(hooks.closedAtListEnd && hooks.closedAtListEnd()))
        target = list->messagePane();
    MessageList *reading = list;
    if (!reading->nextMessage(g, number, true)) {
        reading = list->nextGroup(true, true);
        if (!reading)
            return;
        g = nullptr;
        number = 0;
        if (!reading->nextMessage(g, number, true))
            return;
    }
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
