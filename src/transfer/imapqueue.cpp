// The kept connection of the IMAP client: the command queue, body requests and polling.
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"

#include <QDateTime>

bool IMAPFetcher::selectGroup(Group *newGroup, bool reselect)
{
    Account *a = account();
    mode = IMAPModeKept;
    online = true;
    if (a)
        headersOnly = a->hasFlag(AccountFlag::HeadersOnly)
            && !(a->hasFlag(AccountFlag::Legacy) && !a->hasFlag(AccountFlag::NoUidl))
            && !a->hasFlag(AccountFlag::Disabled);
    if (state == IMAPDisconnected) {
        group = newGroup;
        connectToServer();
        return true;
    }
    if (isIdle() && newGroup && (reselect || newGroup != group)) {
        group = newGroup;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return true;
        if (!fetcherUsingGroup(newGroup, this))
            sendSelect();
    }
    return true;
}

bool IMAPFetcher::fetchBody(Group *bodyGroup, quint32 bodyUid, int number)
{
    if (mode == IMAPModeNone)
        mode = IMAPModeKept;
    if (mode != IMAPModeKept)
        return false;
    bodyRequests.append(IMAPBodyRequest{bodyGroup, bodyUid, number});
    if (state == IMAPDisconnected)
        connectToServer();
    else if (isIdle())
        runNextBodyRequest(true);
    return true;
}

// The account makes its kept connection without a folder when its first work is a
// folder command (the start-up presence check, the folder tree): the first queued command
// makes it the kept connection, or it would never connect and count as a transfer forever.
bool IMAPFetcher::takesQueuedCommands()
{
    Account *a = account();
    if (mode == IMAPModeNone && a && a->isOnlineIMAP()) {
        mode = IMAPModeKept;
        online = true;
    }
    return mode == IMAPModeKept;
}

// After LOGIN a fresh connection runs the queue; an idle one runs it now.
void IMAPFetcher::runQueuedCommands()
{
    if (state == IMAPDisconnected && !failed)
        connectToServer();
    else if (isIdle())
        runNextCommand(true);
}

bool IMAPFetcher::enqueue(const IMAPCommand &command)
{
    if (!takesQueuedCommands())
        return false;
    commands.append(command);
    runQueuedCommands();
    return true;
}

void IMAPFetcher::dropRefreshes(Group *target)
{
    for (qsizetype i = commands.size() - 1; i >= 0; --i) {
        if (commands.at(i).type == IMAPSelectRefresh && commands.at(i).group == target)
            commands.removeAt(i);
    }
}

bool IMAPFetcher::queueFlag(int type, Group *g, int number, quint32 u, bool on)
{
    IMAPCommand command;
    command.type = type;
    command.group = g;
    command.uid = u;
    command.number = number;
    command.flag = on;
    return enqueue(command);
}

bool IMAPFetcher::setSeen(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPSeen, g, int(u), u, on);
}

bool IMAPFetcher::setAnswered(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPAnswered, g, int(u), u, on);
}

bool IMAPFetcher::setFlagged(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPFlagged, g, int(u), u, on);
}

bool IMAPFetcher::setDeleted(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPDeleted, g, int(u), u, on);
}

bool IMAPFetcher::setJunk(Group *g, quint32 u, bool junk)
{
    return queueJunk(g, int(u), u, junk);
}

bool IMAPFetcher::queueJunk(Group *g, int number, quint32 u, bool junk)
{
    // The opposite keyword goes first, so the server never holds both.
    if (!queueFlag(IMAPRemoveJunkKeyword, g, number, u, !junk))
        return false;
    return queueFlag(IMAPAddJunkKeyword, g, number, u, junk);
}

bool IMAPFetcher::expunge(Group *g)
{
    IMAPCommand command;
    command.type = IMAPExpunge;
    command.group = g;
    return enqueue(command);
}

bool IMAPFetcher::copyMessage(Group *source, quint32 u, Group *target, bool move)
{
    return queueCopy(source, int(u), u, target, move);
}

bool IMAPFetcher::queueCopy(Group *source, int number, quint32 u, Group *target, bool move)
{
    if (!takesQueuedCommands())
        return false;
    Group *selectedAtCall = selected;
    IMAPCommand copy;
    copy.type = IMAPCopy;
    copy.group = source;
    copy.uid = u;
    copy.number = number;
    copy.flag = move;
    copy.target = target;
    // The refreshes go in before anything runs, so the queue is whole when it starts.
    commands.append(copy);
    dropRefreshes(target);
    IMAPCommand refresh;
    refresh.type = IMAPSelectRefresh;
    refresh.group = target;
    commands.append(refresh);
    if (selectedAtCall && selectedAtCall != target) {
        dropRefreshes(selectedAtCall);
        refresh.group = selectedAtCall;
        commands.append(refresh);
    }
    runQueuedCommands();
    return true;
}

bool IMAPFetcher::appendMessage(Group *target, const QByteArray &message, bool seen,
                                bool answered, bool flagged, qint64 date, Group *source,
                                int number, bool move)
{
    if (!takesQueuedCommands())
        return false;
    IMAPCommand append;
    append.type = IMAPAppend;
    append.target = target;
    append.data = message;
    append.seen = seen;
    append.answered = answered;
    append.flagged = flagged;
    append.date = date;
    append.group = source;
    append.uid = quint32(number);
    append.number = number;
    append.flag = move;
    commands.append(append);
    dropRefreshes(target);
    IMAPCommand refresh;
    refresh.type = IMAPSelectRefresh;
    refresh.group = target;
    commands.append(refresh);
    runQueuedCommands();
    return true;
}

namespace {

IMAPCommand imapFolderCommand(int type, const QString &name, const QString &newName = QString())
{
    IMAPCommand command;
    command.type = type;
    command.name = name;
    command.newName = newName;
    return command;
}

} // namespace

bool IMAPFetcher::checkFolder(const QString &name)
{
    return enqueue(imapFolderCommand(IMAPPresenceCheck, name));
}

bool IMAPFetcher::createFolder(const QString &name)
{
    return enqueue(imapFolderCommand(IMAPCreateFolder, name));
}

bool IMAPFetcher::deleteFolder(const QString &name)
{
    return enqueue(imapFolderCommand(IMAPDeleteFolder, name));
}

bool IMAPFetcher::renameFolder(const QString &oldName, const QString &newName)
{
    return enqueue(imapFolderCommand(IMAPRenameFolder, oldName, newName));
}

// The next queued command when takeNext is set, else the one in hand again (after the
// SELECT or CLOSE done for it). A command whose folder or target is gone is dropped: it
// must not run against another folder.
bool IMAPFetcher::takeNextCommand()
{
    while (!commands.isEmpty()) {
        currentCommand = commands.takeFirst();
        const int type = currentCommand.type;
        const bool needsFolder = (type >= IMAPSeen && type <= IMAPRemoveJunkKeyword)
            || type == IMAPExpunge || type == IMAPCopy || type == IMAPSelectRefresh;
        if (needsFolder && !currentCommand.group)
            continue;
        if ((type == IMAPCopy || type == IMAPAppend) && !currentCommand.target)
            continue;
        return true;
    }
    return false;
}

void IMAPFetcher::runNextCommand(bool takeNext)
{
    if (failed)
        return;
    if (takeNext && !takeNextCommand()) {
        if (!bodyRequests.isEmpty())
            runNextBodyRequest(false);
        else
            setIdle();
        return;
    }
    const int type = currentCommand.type;
    const bool onSelected = (type >= IMAPSeen && type <= IMAPRemoveJunkKeyword)
        || type == IMAPExpunge || type == IMAPCopy;
    if (onSelected) {
        Group *commandGroup = currentCommand.group;
        if (!commandGroup) {
            runNextCommand(true);
            return;
        }
        if (commandGroup->isImap() && commandGroup != selected) {
            group = commandGroup;
            QPointer<IMAPFetcher> self(this);
            emit leftGroup();
            if (!self || failed)
                return;
            selectForCommand();
            return;
        }
    }
    if ((type == IMAPDeleteFolder || type == IMAPRenameFolder) && selected
        && selected->name(false) == currentCommand.name) {
        selected = nullptr;
        group = nullptr;
        state = IMAPClosing;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
        sendCommand("CLOSE", IMAPClosing, &IMAPFetcher::onCloseDone);
        return;
    }
    sendQueuedCommand();
}

void IMAPFetcher::sendQueuedCommand()
{
    commandLiterals.clear();
    const IMAPCommand &c = currentCommand;
    const Reply done = &IMAPFetcher::onCommandDone;
    switch (c.type) {
    case IMAPSeen:
    case IMAPAnswered:
    case IMAPFlagged:
    case IMAPDeleted: {
        const char *flag = c.type == IMAPSeen ? "\\Seen"
            : c.type == IMAPAnswered          ? "\\Answered"
            : c.type == IMAPFlagged           ? "\\Flagged"
                                              : "\\Deleted";
        setStatus(tr("Setting message flags..."), true);
        sendCommand(imapPrintf("UID STORE %u %s (%s)", c.uid, c.flag ? "+FLAGS" : "-FLAGS", flag),
                    IMAPRunningCommand, done);
        return;
    }
    case IMAPAddJunkKeyword:
    case IMAPRemoveJunkKeyword:
        setStatus(tr("Setting message flags..."), true);
        sendCommand(imapPrintf("UID STORE %u %s (%s)", c.uid,
                               c.type == IMAPAddJunkKeyword ? "+FLAGS" : "-FLAGS",
                               c.flag ? "$Junk" : "$NotJunk"),
                    IMAPRunningCommand, done);
        return;
    case IMAPExpunge:
        setStatus(tr("Expunging deleted messages..."), true);
        sendCommand("EXPUNGE", IMAPRunningCommand, done);
        return;
    case IMAPAppend:
        sendAppend();
        return;
    case IMAPCopy:
        setStatus(tr("Copying messages..."), true);
        sendCommandWithLiterals(imapPrintf("UID COPY %u ", c.uid)
                                    + mailboxArgument(c.target ? c.target->name(false) : QString()),
                                IMAPRunningCommand, done);
        return;
    case IMAPSelectRefresh: {
        group = c.group;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
        sendSelect();
        return;
    }
    case IMAPPresenceCheck:
        sendListCheck();
        return;
    default:
        sendFolderCommand(c);
        return;
    }
}

void IMAPFetcher::sendFolderCommand(const IMAPCommand &c)
{
    const Reply done = &IMAPFetcher::onCommandDone;
    switch (c.type) {
    case IMAPCreateFolder:
        setStatus(tr("Creating folder..."), true);
        sendCommandWithLiterals("CREATE " + mailboxArgument(c.name), IMAPRunningCommand, done);
        return;
    case IMAPDeleteFolder:
        setStatus(tr("Deleting folder..."), true);
        sendCommandWithLiterals("DELETE " + mailboxArgument(c.name), IMAPRunningCommand, done);
        return;
    case IMAPRenameFolder: {
        setStatus(tr("Renaming folder..."), true);
        const QByteArray from = mailboxArgument(c.name);
        sendCommandWithLiterals("RENAME " + from + ' ' + mailboxArgument(c.newName),
                                IMAPRunningCommand, done);
        return;
    }
    default:
        runNextCommand(true);
        return;
    }
}

// A queued command the server refuses ends the kept connection with reason 11.
void IMAPFetcher::onCommandDone(InFlight &, const IMAPResponse &response)
{
    if (!response.isOk()) {
        emitError(FetchServerError, QString::fromLatin1(response.line), true);
        return;
    }
    completeCommand();
}

void IMAPFetcher::onCloseDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    runNextCommand(false);
}

void IMAPFetcher::onAppendDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    QPointer<IMAPFetcher> self(this);
    const IMAPCommand c = currentCommand;
    emit messageAppended(c.group, c.number, c.target, c.flag);
    if (self && c.group)
        c.group->slotMessageAppended(c.group, c.number, c.target, c.flag);
    if (self && !failed)
        runNextCommand(true);
}

void IMAPFetcher::selectForCommand()
{
    selectForWork(IMAPSelectingForCommand, &IMAPFetcher::slotLeftGroupCommand);
}

void IMAPFetcher::selectForBody()
{
    selectForWork(IMAPSelectingForBody, &IMAPFetcher::slotLeftGroupFetchBody);
}

void IMAPFetcher::selectForWork(int selectState, void (IMAPFetcher::*resume)())
{
    // One folder is selected by one client at a time: the work waits in hand until the
    // holder leaves it, then resumes through its slot.
    if (IMAPFetcher *holder = fetcherUsingGroup(group, this)) {
        waitingOn = holder;
        connect(holder, &IMAPFetcher::leftGroup, this, resume, Qt::UniqueConnection);
        return;
    }
    commandLiterals.clear();
    selected = group;
    exists = 0;
    const Reply done = &IMAPFetcher::onSelectDone;
    const Reply data = &IMAPFetcher::onSelectData;
    if (selectState == IMAPSelectingForBody) {
        setStatus(tr("Selecting folder..."), true);
        Account *a = account();
        // The UIDs of an offline account belong to its INBOX, whatever the local folder.
        if (a && !a->isOnlineIMAP()) {
            sendCommand("SELECT \"INBOX\"", selectState, done, data);
            return;
        }
    }
    sendCommandWithLiterals("SELECT " + mailboxArgument(group ? group->name(false) : QString()),
                            selectState, done, data);
}

void IMAPFetcher::slotLeftGroupCommand()
{
    if (waitingOn)
        disconnect(waitingOn, &IMAPFetcher::leftGroup, this, &IMAPFetcher::slotLeftGroupCommand);
    waitingOn = nullptr;
    if (!failed && state != IMAPDisconnected)
        runNextCommand(false);
}

void IMAPFetcher::slotLeftGroupFetchBody()
{
    if (waitingOn)
        disconnect(waitingOn, &IMAPFetcher::leftGroup, this, &IMAPFetcher::slotLeftGroupFetchBody);
    waitingOn = nullptr;
    if (failed || state == IMAPDisconnected)
        return;
    if (selected && selected == group)
        sendBodyFetch();
    else
        selectForBody();
}

void IMAPFetcher::runNextBodyRequest(bool takeNext)
{
    if (failed)
        return;
    if (takeNext && bodyRequests.isEmpty()) {
        if (!commands.isEmpty())
            runNextCommand(true);
        else
            setIdle();
        return;
    }
    IMAPBodyRequest request;
    do {
        if (bodyRequests.isEmpty()) {
            runNextCommand(true);
            return;
        }
        request = bodyRequests.takeFirst();
    } while (!request.group);
    if (selected && selected != request.group) {
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
    }
    group = request.group;
    uid = request.uid;
    requestNumber = request.number;
    if (selected && selected == group)
        sendBodyFetch();
    else
        selectForBody();
}

void IMAPFetcher::sendBodyFetch()
{
    messageData.clear();
    setStatus(tr("Fetching message body..."), true);
    sendCommand(imapPrintf("UID FETCH %u (BODY.PEEK[])", uid), IMAPFetchingBody,
                &IMAPFetcher::onBodyDone, &IMAPFetcher::onBodyData);
}

void IMAPFetcher::onBodyData(InFlight &command, const IMAPResponse &response)
{
    IMAPFetchItems items;
    if (items.read(response) && items.body(false, &messageData)) {
        command.received = true;
        state = IMAPBodyReceived;
    }
}

void IMAPFetcher::onBodyDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk() || !command.received) {
        unexpectedReply(command, response);
        return;
    }
    QPointer<IMAPFetcher> self(this);
    QByteArray data = messageData;
    QPointer<Group> target = group;
    emit messageFetched(target, requestNumber, data);
    if (self && target) {
        QByteArray body = messageData;
        target->slotMessageFetched(target, requestNumber, body);
    }
    if (self && !failed)
        runNextBodyRequest(true);
}

void IMAPFetcher::sendAppend()
{
    const IMAPCommand &c = currentCommand;
    commandLiterals.clear();
    QList<QByteArray> lines = c.data.split('\n');
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == "\r"))
        lines.removeLast();
    QByteArray message;
    message.reserve(c.data.size() + lines.size() + 2);
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        message += line;
        message += "\r\n";
    }
    message += "\r\n";
    // Always a literal: a message is never a quoted string.
    const QByteArray literal = '{' + QByteArray::number(message.size()) + '}';
    QByteArray flags;
    if (c.seen)
        flags += "\\Seen ";
    if (c.answered)
        flags += "\\Answered ";
    if (c.flagged)
        flags += "\\Flagged ";
    flags = flags.trimmed();
    const QByteArray date = formatInternalDate(QDateTime::fromSecsSinceEpoch(c.date));
    setStatus(tr("Appending messages..."), true);
    // The mailbox may itself be a literal: it comes before the message's.
    QList<QByteArray> literals;
    const QByteArray mailbox = quoteImapArgument(
        encodeMailboxName(c.target ? c.target->name(false) : QString()), literals);
    literals.append(message);
    commandLiterals = literals;
    sendCommandWithLiterals("APPEND " + mailbox + " (" + flags + ") \"" + date + "\" " + literal,
                            IMAPAppending, &IMAPFetcher::onAppendDone);
}

void IMAPFetcher::completeCommand()
{
    const IMAPCommand c = currentCommand;
    QPointer<IMAPFetcher> self(this);
    switch (c.type) {
    case IMAPCopy:
        emit messageCopied(c.group, c.number, c.target, c.flag);
        // The store's answer (keptconnection.h): a move deletes the source now.
        if (self && c.group)
            c.group->slotMessageCopied(c.group, c.number, c.target, c.flag);
        break;
    case IMAPCreateFolder:
    case IMAPDeleteFolder:
    case IMAPRenameFolder:
        completeFolderCommand();
        break;
    default:
        break;
    }
    if (self && !failed)
        runNextCommand(true);
}

void IMAPFetcher::sendPoll()
{
    sendCommand("NOOP", IMAPPolling, &IMAPFetcher::onPollDone);
}

// A refused NOOP leaves the connection idle.
void IMAPFetcher::onPollDone(InFlight &, const IMAPResponse &response)
{
    if (response.isOk())
        pollDone();
    else
        setIdle();
}

void IMAPFetcher::pollDone()
{
    Account *a = account();
    if (selected && a && exists != 0 && exists != existsAtSelect && mode == IMAPModeKept
        && !a->isDisabled()) {
        if (selected->uidValidity != serverUidValidity)
            selected->setUidValidity(serverUidValidity);
        uids.clear();
        setStatus(tr("Searching..."), true);
        sendCommand(imapPrintf("UID SEARCH UID %u:*",
                               selected->highestUid == 0 ? 1u : selected->highestUid),
                    IMAPSearching, &IMAPFetcher::onSearchDone, &IMAPFetcher::onSearchData);
        return;
    }
    setIdle();
}
