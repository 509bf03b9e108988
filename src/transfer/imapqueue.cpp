// The kept connection of the IMAP client: the command queue, body requests and polling.
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"

#include <QDateTime>

namespace {

// The commands that act on messages of the selected folder: their folder is selected first.
bool runsOnSelectedFolder(IMAPCommandType type)
{
    switch (type) {
    case IMAPCommandType::Seen:
    case IMAPCommandType::Answered:
    case IMAPCommandType::Flagged:
    case IMAPCommandType::Deleted:
    case IMAPCommandType::AddJunkKeyword:
    case IMAPCommandType::RemoveJunkKeyword:
    case IMAPCommandType::Expunge:
    case IMAPCommandType::Copy:
        return true;
    case IMAPCommandType::CreateFolder:
    case IMAPCommandType::DeleteFolder:
    case IMAPCommandType::RenameFolder:
    case IMAPCommandType::Append:
    case IMAPCommandType::SelectRefresh:
    case IMAPCommandType::PresenceCheck:
        return false;
    }
    return false;
}

} // namespace

bool IMAPFetcher::selectGroup(Group *newGroup, bool reselect)
{
    Account *a = account();
    mode = IMAPMode::Kept;
    online = true;
    if (a)
        headersOnly = a->hasFlag(AccountFlag::HeadersOnly)
            && !(a->hasFlag(AccountFlag::Legacy) && !a->hasFlag(AccountFlag::NoUidl))
            && !a->hasFlag(AccountFlag::Disabled);
    if (state == IMAPState::Disconnected) {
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
    if (mode == IMAPMode::None)
        mode = IMAPMode::Kept;
    if (mode != IMAPMode::Kept)
        return false;
    bodyRequests.append(IMAPBodyRequest{bodyGroup, bodyUid, number});
    if (state == IMAPState::Disconnected)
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
    if (mode == IMAPMode::None && a && a->isOnlineIMAP()) {
        mode = IMAPMode::Kept;
        online = true;
    }
    return mode == IMAPMode::Kept;
}

// After LOGIN a fresh connection runs the queue; an idle one runs it now.
void IMAPFetcher::runQueuedCommands()
{
    if (state == IMAPState::Disconnected && !failed)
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
        if (commands.at(i).type == IMAPCommandType::SelectRefresh && commands.at(i).group == target)
            commands.removeAt(i);
    }
}

bool IMAPFetcher::queueFlag(IMAPCommandType type, Group *g, int number, quint32 u, bool on)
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
    return queueFlag(IMAPCommandType::Seen, g, int(u), u, on);
}

bool IMAPFetcher::setAnswered(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPCommandType::Answered, g, int(u), u, on);
}

bool IMAPFetcher::setFlagged(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPCommandType::Flagged, g, int(u), u, on);
}

bool IMAPFetcher::setDeleted(Group *g, quint32 u, bool on)
{
    return queueFlag(IMAPCommandType::Deleted, g, int(u), u, on);
}

bool IMAPFetcher::setJunk(Group *g, quint32 u, bool junk)
{
    return queueJunk(g, int(u), u, junk);
}

bool IMAPFetcher::queueJunk(Group *g, int number, quint32 u, bool junk)
{
    // The opposite keyword goes first, so the server never holds both.
    if (!queueFlag(IMAPCommandType::RemoveJunkKeyword, g, number, u, !junk))
        return false;
    return queueFlag(IMAPCommandType::AddJunkKeyword, g, number, u, junk);
}

bool IMAPFetcher::expunge(Group *g)
{
    IMAPCommand command;
    command.type = IMAPCommandType::Expunge;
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
    copy.type = IMAPCommandType::Copy;
    copy.group = source;
    copy.uid = u;
    copy.number = number;
    copy.flag = move;
    copy.target = target;
    // The refreshes go in before anything runs, so the queue is whole when it starts.
    commands.append(copy);
    dropRefreshes(target);
    IMAPCommand refresh;
    refresh.type = IMAPCommandType::SelectRefresh;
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
    append.type = IMAPCommandType::Append;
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
    refresh.type = IMAPCommandType::SelectRefresh;
    refresh.group = target;
    commands.append(refresh);
    runQueuedCommands();
    return true;
}

namespace {

IMAPCommand imapFolderCommand(IMAPCommandType type, const QString &name,
                              const QString &newName = QString())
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
    return enqueue(imapFolderCommand(IMAPCommandType::PresenceCheck, name));
}

bool IMAPFetcher::createFolder(const QString &name)
{
    return enqueue(imapFolderCommand(IMAPCommandType::CreateFolder, name));
}

bool IMAPFetcher::deleteFolder(const QString &name)
{
    return enqueue(imapFolderCommand(IMAPCommandType::DeleteFolder, name));
}

bool IMAPFetcher::renameFolder(const QString &oldName, const QString &newName)
{
    return enqueue(imapFolderCommand(IMAPCommandType::RenameFolder, oldName, newName));
}

// The next queued command when takeNext is set, else the one in hand again (after the
// SELECT or CLOSE done for it). A command whose folder or target is gone is dropped: it
// must not run against another folder.
bool IMAPFetcher::takeNextCommand()
{
    while (!commands.isEmpty()) {
        currentCommand = commands.takeFirst();
        const IMAPCommandType type = currentCommand.type;
        const bool needsFolder = runsOnSelectedFolder(type) || type == IMAPCommandType::SelectRefresh;
        if (needsFolder && !currentCommand.group)
            continue;
        if ((type == IMAPCommandType::Copy || type == IMAPCommandType::Append) && !currentCommand.target)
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
    const IMAPCommandType type = currentCommand.type;
    if (runsOnSelectedFolder(type)) {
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
    if ((type == IMAPCommandType::DeleteFolder || type == IMAPCommandType::RenameFolder) && selected
        && selected->name(false) == currentCommand.name) {
        selected = nullptr;
        group = nullptr;
        state = IMAPState::Closing;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
        sendCommand("CLOSE", IMAPState::Closing, &IMAPFetcher::onCloseDone);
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
    case IMAPCommandType::Seen:
    case IMAPCommandType::Answered:
    case IMAPCommandType::Flagged:
    case IMAPCommandType::Deleted: {
        const char *flag = c.type == IMAPCommandType::Seen       ? "\\Seen"
                           : c.type == IMAPCommandType::Answered ? "\\Answered"
                           : c.type == IMAPCommandType::Flagged  ? "\\Flagged"
                                                                 : "\\Deleted";
        setStatus(tr("Setting message flags..."), true);
        sendCommand(imapPrintf("UID STORE %u %s (%s)", c.uid, c.flag ? "+FLAGS" : "-FLAGS", flag),
                    IMAPState::RunningCommand, done);
        return;
    }
    case IMAPCommandType::AddJunkKeyword:
    case IMAPCommandType::RemoveJunkKeyword:
        setStatus(tr("Setting message flags..."), true);
        sendCommand(imapPrintf("UID STORE %u %s (%s)", c.uid,
                               c.type == IMAPCommandType::AddJunkKeyword ? "+FLAGS" : "-FLAGS",
                               c.flag ? "$Junk" : "$NotJunk"),
                    IMAPState::RunningCommand, done);
        return;
    case IMAPCommandType::Expunge:
        setStatus(tr("Expunging deleted messages..."), true);
        sendCommand("EXPUNGE", IMAPState::RunningCommand, done);
        return;
    case IMAPCommandType::Append:
        sendAppend();
        return;
    case IMAPCommandType::Copy:
        setStatus(tr("Copying messages..."), true);
        sendCommandWithLiterals(imapPrintf("UID COPY %u ", c.uid)
                                    + mailboxArgument(c.target ? c.target->name(false) : QString()),
                                IMAPState::RunningCommand, done);
        return;
    case IMAPCommandType::SelectRefresh: {
        group = c.group;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
        sendSelect();
        return;
    }
    case IMAPCommandType::PresenceCheck:
        sendListCheck();
        return;
    case IMAPCommandType::CreateFolder:
    case IMAPCommandType::DeleteFolder:
    case IMAPCommandType::RenameFolder:
        sendFolderCommand(c);
        return;
    }
}

void IMAPFetcher::sendFolderCommand(const IMAPCommand &c)
{
    const Reply done = &IMAPFetcher::onCommandDone;
    switch (c.type) {
    case IMAPCommandType::CreateFolder:
        setStatus(tr("Creating folder..."), true);
        sendCommandWithLiterals("CREATE " + mailboxArgument(c.name), IMAPState::RunningCommand, done);
        return;
    case IMAPCommandType::DeleteFolder:
        setStatus(tr("Deleting folder..."), true);
        sendCommandWithLiterals("DELETE " + mailboxArgument(c.name), IMAPState::RunningCommand, done);
        return;
    case IMAPCommandType::RenameFolder: {
        setStatus(tr("Renaming folder..."), true);
        const QByteArray from = mailboxArgument(c.name);
        sendCommandWithLiterals("RENAME " + from + ' ' + mailboxArgument(c.newName),
                                IMAPState::RunningCommand, done);
        return;
    }
    case IMAPCommandType::Seen:
    case IMAPCommandType::Answered:
    case IMAPCommandType::Flagged:
    case IMAPCommandType::Deleted:
    case IMAPCommandType::AddJunkKeyword:
    case IMAPCommandType::RemoveJunkKeyword:
    case IMAPCommandType::Expunge:
    case IMAPCommandType::Append:
    case IMAPCommandType::Copy:
    case IMAPCommandType::SelectRefresh:
    case IMAPCommandType::PresenceCheck:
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
    selectForWork(IMAPState::SelectingForCommand, &IMAPFetcher::slotLeftGroupCommand);
}

void IMAPFetcher::selectForBody()
{
    selectForWork(IMAPState::SelectingForBody, &IMAPFetcher::slotLeftGroupFetchBody);
}

void IMAPFetcher::selectForWork(IMAPState selectState, void (IMAPFetcher::*resume)())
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
    if (selectState == IMAPState::SelectingForBody) {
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
    if (!failed && state != IMAPState::Disconnected)
        runNextCommand(false);
}

void IMAPFetcher::slotLeftGroupFetchBody()
{
    if (waitingOn)
        disconnect(waitingOn, &IMAPFetcher::leftGroup, this, &IMAPFetcher::slotLeftGroupFetchBody);
    waitingOn = nullptr;
    if (failed || state == IMAPState::Disconnected)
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
    sendCommand(imapPrintf("UID FETCH %u (BODY.PEEK[])", uid), IMAPState::FetchingBody,
                &IMAPFetcher::onBodyDone, &IMAPFetcher::onBodyData);
}

void IMAPFetcher::onBodyData(InFlight &command, const IMAPResponse &response)
{
    IMAPFetchItems items;
    if (items.read(response) && items.body(false, &messageData)) {
        command.received = true;
        state = IMAPState::BodyReceived;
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
                            IMAPState::Appending, &IMAPFetcher::onAppendDone);
}

void IMAPFetcher::completeCommand()
{
    const IMAPCommand c = currentCommand;
    QPointer<IMAPFetcher> self(this);
    switch (c.type) {
    case IMAPCommandType::Copy:
        emit messageCopied(c.group, c.number, c.target, c.flag);
        // The store's answer (keptconnection.h): a move deletes the source now.
        if (self && c.group)
            c.group->slotMessageCopied(c.group, c.number, c.target, c.flag);
        break;
    case IMAPCommandType::CreateFolder:
    case IMAPCommandType::DeleteFolder:
    case IMAPCommandType::RenameFolder:
        completeFolderCommand();
        break;
    case IMAPCommandType::Seen:
    case IMAPCommandType::Answered:
    case IMAPCommandType::Flagged:
    case IMAPCommandType::Deleted:
    case IMAPCommandType::AddJunkKeyword:
    case IMAPCommandType::RemoveJunkKeyword:
    case IMAPCommandType::Expunge:
    case IMAPCommandType::Append:
    case IMAPCommandType::SelectRefresh:
    case IMAPCommandType::PresenceCheck:
        break;
    }
    if (self && !failed)
        runNextCommand(true);
}

void IMAPFetcher::sendPoll()
{
    sendCommand("NOOP", IMAPState::Polling, &IMAPFetcher::onPollDone);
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
    if (selected && a && exists != 0 && exists != existsAtSelect && mode == IMAPMode::Kept
        && !a->isDisabled()) {
        if (selected->uidValidity != serverUidValidity)
            selected->setUidValidity(serverUidValidity);
        uids.clear();
        setStatus(tr("Searching..."), true);
        sendCommand(
            imapPrintf("UID SEARCH UID %u:*", selected->highestUid == 0 ? 1u : selected->highestUid),
            IMAPState::Searching, &IMAPFetcher::onSearchDone, &IMAPFetcher::onSearchData);
        return;
    }
    setIdle();
}
