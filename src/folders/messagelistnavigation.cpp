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

GroupViewerItem *asRow(QTreeWidgetItem *item)
{
    return static_cast<GroupViewerItem *>(item);
}

QTreeWidgetItem *threadOf(QTreeWidgetItem *row)
{
    while (row && row->parent())
        row = row->parent();
    return row;
}

void openThread(QTreeWidgetItem *row)
{
    if (QTreeWidgetItem *top = threadOf(row))
        asRow(top)->setOpenTree(true, true);
}

void closeThread(QTreeWidgetItem *row)
{
    if (QTreeWidgetItem *top = threadOf(row))
        asRow(top)->setOpenTree(false, true);
}

bool isHeaderRow(QTreeWidgetItem *row)
{
    return asRow(row)->isHeader();
}

// The last row the list shows: the deepest open last child of the last top-level row.
QTreeWidgetItem *lastShownRow(QTreeWidget *list)
{
    QTreeWidgetItem *row = list->topLevelItem(list->topLevelItemCount() - 1);
    while (row && row->isExpanded() && row->childCount() > 0)
        row = row->child(row->childCount() - 1);
    return row;
}

QTreeWidgetItem *rowBelowWrapping(QTreeWidget *list, QTreeWidgetItem *row)
{
    QTreeWidgetItem *below = list->itemBelow(row);
    return below ? below : list->topLevelItem(0);
}

// The nearest message row above, continuing upward from the bottom of the list.
QTreeWidgetItem *messageRowAbove(QTreeWidget *list, QTreeWidgetItem *row)
{
    for (QTreeWidgetItem *above = list->itemAbove(row); above; above = list->itemAbove(above))
        if (!isHeaderRow(above))
            return above;
    for (QTreeWidgetItem *above = lastShownRow(list); above && above != row;
         above = list->itemAbove(above))
        if (!isHeaderRow(above))
            return above;
    return nullptr;
}

bool closedWithUnreadChild(GroupViewerItem *row)
{
    if (row->isExpanded())
        return false;
    for (int i = 0; i < row->childCount(); ++i)
        if (asRow(row->child(i))->hasUnread(true))
            return true;
    return false;
}

bool passOut(MessageList *list, QTreeWidgetItem *answer, Group *&group, int &number)
{
    if (!answer)
        return false;
    list->selectRow(answer);
    group = asRow(answer)->group();
    number = asRow(answer)->number();
    return true;
}

} // namespace

QTreeWidgetItem *MessageList::currentRowFor(Group *g, int number) const
{
    if (!g)
        return nullptr;
    if (g == shownGroup || isVirtual())
        return findRow(g, number);
    return nullptr;
}

// Steps 1 and 2 of the forward walks: the start row, or the answer without a walk.
static bool forwardStart(MessageList *owner, QTreeWidget *list, QTreeWidgetItem *current, Group *g,
                         int number, bool unreadOnly, QTreeWidgetItem *&start,
                         QTreeWidgetItem *&answer)
{
    Q_UNUSED(owner);
    start = current;
    answer = nullptr;
    if (!start) {
        start = list->topLevelItem(0);
        if (!start)
            return true;
        if (!unreadOnly || asRow(start)->hasUnread(true)) {
            answer = start;
            return true;
        }
        return false;
    }
    if (unreadOnly && asRow(start)->hasUnread(true) && !indexLockedUnread(g, number)) {
        answer = start;
        return true;
    }
    return false;
}

bool MessageList::nextMessage(Group *&g, int &number, bool unreadOnly)
{
    QTreeWidgetItem *start = nullptr;
    QTreeWidgetItem *answer = nullptr;
    if (!forwardStart(this, list, currentRowFor(g, number), g, number, unreadOnly, start, answer)) {
        QTreeWidgetItem *p = start;
        // Every row is passed at most twice (its thread opened, then left).
        qsizetype guard = 2 * (rowsByMessage.size() + headersByKey.size() + headersByCaption.size()
                               + messageCount) + 8;
        while (guard-- > 0) {
            openThread(p);
            QTreeWidgetItem *next = rowBelowWrapping(list, p);
            if (threadOf(p) != threadOf(next))
                closeThread(p);
            if (next == start)
                break;
            GroupViewerItem *row = asRow(next);
            p = next;
            if (row->isHeader())
                continue;
            if (!unreadOnly || !indexIsRead(row->group(), row->number())
                || closedWithUnreadChild(row)) {
                answer = next;
                break;
            }
        }
        if (answer == start || (answer && unreadOnly && !asRow(answer)->hasUnread(true)))
            answer = nullptr;
    }
    return passOut(this, answer, g, number);
}

bool MessageList::nextThread(Group *&g, int &number, bool unreadOnly, bool markSkippedRead)
{
    QTreeWidgetItem *start = nullptr;
    QTreeWidgetItem *answer = nullptr;
    if (!forwardStart(this, list, currentRowFor(g, number), g, number, unreadOnly, start, answer)) {
        QTreeWidgetItem *p = start;
        QTreeWidgetItem *startThread = threadOf(start);
        qsizetype guard = 2 * (rowsByMessage.size() + headersByKey.size() + headersByCaption.size()
                               + messageCount) + 8;
        while (guard-- > 0) {
            GroupViewerItem *row = asRow(p);
            if (markSkippedRead && !row->isHeader() && row->group())
                row->group()->setRead(row->number(), true, false);
            openThread(p);
            QTreeWidgetItem *next = rowBelowWrapping(list, p);
            if (threadOf(p) != threadOf(next))
                closeThread(p);
            if (next == start)
                break;
            p = next;
            if (asRow(next)->isHeader() || (unreadOnly && !asRow(next)->hasUnread(true)))
                continue;
            if (threadOf(next) != startThread) {
                answer = next;
                break;
            }
        }
        if (answer && (threadOf(answer) == startThread
                       || (unreadOnly && !asRow(answer)->hasUnread(true))))
            answer = nullptr;
    }
    return passOut(this, answer, g, number);
}

bool MessageList::previousMessage(Group *&g, int &number)
{
    QTreeWidgetItem *current = currentRowFor(g, number);
    QTreeWidgetItem *answer = nullptr;
    if (!current) {
        answer = list->topLevelItem(0);
    } else if (QTreeWidgetItem *above = messageRowAbove(list, current)) {
        openThread(above);
        answer = messageRowAbove(list, current);
        if (answer && threadOf(answer) != threadOf(current))
            closeThread(current);
    }
    return passOut(this, answer, g, number);
}

bool MessageList::previousThread(Group *&g, int &number)
{
    QTreeWidgetItem *answer = nullptr;
    QTreeWidgetItem *current = g && g == shownGroup ? findRow(g, number) : nullptr;
    if (current) {
        QTreeWidgetItem *thread = threadOf(current);
        if (QTreeWidgetItem *above = messageRowAbove(list, thread)) {
            openThread(above);
            if (QTreeWidgetItem *again = messageRowAbove(list, thread))
                answer = threadOf(again);
        }
        closeThread(thread);
    } else {
        answer = list->topLevelItem(0);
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

void MessageList::slotDisplayMessage(QTreeWidgetItem *item)
{
    MsgViewer *pane = messagePane();
    GroupViewerItem *row = item ? asRow(item) : nullptr;
    if (!pane || !row || row->isHeader() || !row->group())
        return;
    row->setOpenTree(true, true);
    pane->openMessage(row->group(), row->number(), false, this, false, true, false);
}

void MessageList::slotReturnPressed(QTreeWidgetItem *item)
{
    if (messagePane())
        slotDisplayMessage(item);
    else
        slotDisplayMessageWindow(item);
}

void MessageList::slotDisplayMessageWindow(QTreeWidgetItem *item)
{
    MsgViewer *pane = messagePane();
    if (pane && Config::getBool(ConfigKey::IgnoreDoubleClicks))
        return;
    GroupViewerItem *row = item ? asRow(item) : nullptr;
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
    auto *messageWindow = new MainWindow(row->group(), row->number(), this);
    messageWindow->show();
}

void readOnWithSpace(MessageList *list)
{
    GroupViewerItem *first = list->firstSelectedRow();
    Group *g = first ? first->group() : nullptr;
    int number = first ? first->number() : 0;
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
    if (MsgViewer *pane = reading->messagePane()) {
        pane->openMessage(g, number, false, reading, false, true, true);
        if (pane->isEmbedded())
            return;
    }
    auto *messageWindow = new MainWindow(g, number, reading);
    messageWindow->show();
}
