// The kept connection of the IMAP client: the folder it selects and what it queues (its
// bodies and polls: imapkeptsession.cpp).
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"

// Makes this the kept connection and moves it to newGroup. True does not mean the folder is
// selected: a connection that is busy, or a call without a group, leaves the current folder as it
// is and returns true as well.
bool IMAPFetcher::selectGroup(Group *newGroup, bool reselect)
{
    Account *a = account();
    mode = IMAPMode::Kept;
    online = true;
    // Worked out again at each call, so changed account flags take effect. HeadersOnly with Legacy
    // gives false, HeadersOnly with Legacy and NoUidl gives true, and Disabled turns it off in
    // either case.
    if (a)
        headersOnly = a->hasFlag(AccountFlag::HeadersOnly)
            && !(a->hasFlag(AccountFlag::Legacy) && !a->hasFlag(AccountFlag::NoUidl))
            && !a->hasFlag(AccountFlag::Disabled);
    // Without a connection there is no folder to leave, so the group is just remembered before
    // connecting and reselect plays no part.
    if (state == IMAPState::Disconnected) {
        group = newGroup;
        connectToServer();
        return true;
    }
    if (isIdle() && newGroup && (reselect || newGroup != group)) {
        group = newGroup;
        // Slots of leftGroup run inside the emit and may delete this object or make it fail, so no
        // member may be touched before self is checked. They already see the new group.
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return true;
        if (!fetcherUsingGroup(newGroup, this))
            sendSelect();
    }
    return true;
}

// A client without a mode becomes the kept connection; one in another mode refuses with false and
// queues nothing.
bool IMAPFetcher::fetchBody(Group *bodyGroup, quint32 bodyUid, int number)
{
    if (mode == IMAPMode::None)
        mode = IMAPMode::Kept;
    if (mode != IMAPMode::Kept)
        return false;
    // Added before connecting or running, so the request is in the session whichever branch
    // follows. On a connection that is up but busy it just waits there.
    session.addBodyRequest(IMAPBodyRequest{bodyGroup, bodyUid, number});
    if (state == IMAPState::Disconnected)
        connectToServer();
    else if (isIdle())
        session.runNextBodyRequest(true);
    return true;
}

// The account makes its kept connection without a folder when its first work is a
// folder command (the start-up presence check, the folder tree): the first queued command
// makes it the kept connection, or it would never connect and count as a transfer forever.
bool IMAPFetcher::takesQueuedCommands()
{
    Account *a = account();
    // An account that is not online IMAP leaves the mode at None, and the queueing methods then
    // return false.
    if (mode == IMAPMode::None && a && a->isOnlineIMAP()) {
        mode = IMAPMode::Kept;
        online = true;
    }
    return mode == IMAPMode::Kept;
}

// After LOGIN a fresh connection runs the queue; an idle one runs it now.
void IMAPFetcher::runQueuedCommands()
{
    // A client that has failed is not connected again from here.
    if (state == IMAPState::Disconnected && !failed)
        connectToServer();
    else if (isIdle())
        queue.runNext(true);
}

// The mode is checked before the command is added, so a refused one does not stay in the queue.
// True means queued, not carried out; the outcome is not reported here.
bool IMAPFetcher::enqueue(IMAPQueuedCommand command)
{
    if (!takesQueuedCommands())
        return false;
    queue.add(std::move(command));
    runQueuedCommands();
    return true;
}

// The message number and the UID travel separately. The public setters below pass the UID for
// both: setSeen(g, 42, true) queues number 42 and UID 42.
bool IMAPFetcher::queueFlag(IMAPSystemFlag flag, Group *g, int number, quint32 u, bool on)
{
    return enqueue(IMAPFlagCommand{flag, g, u, number, on});
}

bool IMAPFetcher::setSeen(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPSystemFlag::Seen, g, int(u), u, on);
}

bool IMAPFetcher::setAnswered(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPSystemFlag::Answered, g, int(u), u, on);
}

bool IMAPFetcher::setFlagged(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPSystemFlag::Flagged, g, int(u), u, on);
}

bool IMAPFetcher::setDeleted(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPSystemFlag::Deleted, g, int(u), u, on);
}

bool IMAPFetcher::setJunk(Group *g, quint32 u, bool junk)
{
    return queueJunk(g, int(u), u, junk);
}

// Queues two keyword commands with opposite on values: for junk true the first carries false and
// the second true.
bool IMAPFetcher::queueJunk(Group *g, int number, quint32 u, bool junk)
{
    // The opposite keyword goes first, so the server never holds both.
    if (!enqueue(IMAPJunkKeywordCommand{false, g, u, number, !junk}))
        return false;
    return enqueue(IMAPJunkKeywordCommand{true, g, u, number, junk});
}

bool IMAPFetcher::expunge(Group *g)
{
    return enqueue(IMAPExpungeCommand{g});
}

bool IMAPFetcher::copyMessage(Group *source, quint32 u, Group *target, bool move)
{
    return queueCopy(source, int(u), u, target, move);
}

// Does not go through enqueue, because addCopy also needs the folder currently selected. The order
// is the same: check the mode, add, run.
bool IMAPFetcher::queueCopy(Group *source, int number, quint32 u, Group *target, bool move)
{
    if (!takesQueuedCommands())
        return false;
    queue.addCopy(IMAPCopyCommand{source, u, number, target, move}, selected);
    runQueuedCommands();
    return true;
}

// Source, number and move describe where the message came from and go into the command beside its
// flags and date.
bool IMAPFetcher::appendMessage(Group *target, const QByteArray &message, bool seen,
                                bool answered, bool flagged, qint64 date, Group *source,
                                int number, bool move)
{
    if (!takesQueuedCommands())
        return false;
    queue.addAppend(
        IMAPAppendCommand{target, message, seen, answered, flagged, date, source, number, move});
    runQueuedCommands();
    return true;
}

// Like the other folder commands below, this can be an account's first work and so turn a client
// without a mode into the kept connection.
bool IMAPFetcher::checkFolder(const QString &name)
{
    return enqueue(IMAPPresenceCheck{name});
}

bool IMAPFetcher::createFolder(const QString &name)
{
    return enqueue(IMAPCreateFolderCommand{name});
}

bool IMAPFetcher::deleteFolder(const QString &name)
{
    return enqueue(IMAPDeleteFolderCommand{name});
}

bool IMAPFetcher::renameFolder(const QString &oldName, const QString &newName)
{
    return enqueue(IMAPRenameFolderCommand{oldName, newName});
}

// Passes the leaving of a folder on to the session. Commands and body requests have a slot each
// because the session goes on differently after them.
void IMAPFetcher::slotLeftGroupCommand()
{
    session.leftForCommand();
}

void IMAPFetcher::slotLeftGroupFetchBody()
{
    session.leftForBody();
}

