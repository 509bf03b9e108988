// The command queue of a kept IMAP connection: flags, copies, appends, expunges and folder
// commands, each sent on its own with the reply handler of its kind.
#include "transfer/imapcommandqueue.h"

#include "transfer/imapfetcher.h"
#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptree.h"
#include "store/grouptypes.h"
#include "toolkit/util/escaping.h"

#include <QDateTime>

namespace {

// The folder a command on messages acts on, selected before it runs; none for the others.
const QPointer<Group> *imapSelectedFolder(const IMAPFlagCommand &c) { return &c.group; }
const QPointer<Group> *imapSelectedFolder(const IMAPJunkKeywordCommand &c) { return &c.group; }
const QPointer<Group> *imapSelectedFolder(const IMAPExpungeCommand &c) { return &c.group; }
// UID COPY takes its messages from the selected mailbox, so the source is selected; the target is
// named in the command.
const QPointer<Group> *imapSelectedFolder(const IMAPCopyCommand &c) { return &c.source; }
const QPointer<Group> *imapSelectedFolder(const IMAPAppendCommand &) { return nullptr; }
// A refresh selects its folder itself in send, so runNext must not do it beforehand.
const QPointer<Group> *imapSelectedFolder(const IMAPRefreshCommand &) { return nullptr; }
const QPointer<Group> *imapSelectedFolder(const IMAPPresenceCheck &) { return nullptr; }
const QPointer<Group> *imapSelectedFolder(const IMAPCreateFolderCommand &) { return nullptr; }
const QPointer<Group> *imapSelectedFolder(const IMAPDeleteFolderCommand &) { return nullptr; }
const QPointer<Group> *imapSelectedFolder(const IMAPRenameFolderCommand &) { return nullptr; }

// A command whose folder or target is gone must not run against another folder.
bool imapCommandRunnable(const IMAPFlagCommand &c) { return c.group; }
bool imapCommandRunnable(const IMAPJunkKeywordCommand &c) { return c.group; }
bool imapCommandRunnable(const IMAPExpungeCommand &c) { return c.group; }
// Losing either end drops the copy.
bool imapCommandRunnable(const IMAPCopyCommand &c) { return c.source && c.target; }
// The command carries the message bytes, so the append can run even when the source folder is
// gone.
bool imapCommandRunnable(const IMAPAppendCommand &c) { return c.target; }
bool imapCommandRunnable(const IMAPRefreshCommand &c) { return c.group; }
// This and the folder commands below carry names instead of Group pointers, so nothing they need
// can vanish while they wait.
bool imapCommandRunnable(const IMAPPresenceCheck &) { return true; }
bool imapCommandRunnable(const IMAPCreateFolderCommand &) { return true; }
bool imapCommandRunnable(const IMAPDeleteFolderCommand &) { return true; }
bool imapCommandRunnable(const IMAPRenameFolderCommand &) { return true; }

const char *imapFlagName(IMAPSystemFlag flag)
{
    switch (flag) {
    case IMAPSystemFlag::Seen:
        return "\\Seen";
    case IMAPSystemFlag::Answered:
        return "\\Answered";
    case IMAPSystemFlag::Flagged:
        return "\\Flagged";
    case IMAPSystemFlag::Deleted:
        return "\\Deleted";
    }
    return "\\Deleted";
}

// The message as APPEND sends it: CR LF line ends, the trailing empty lines dropped, one
// empty line at the end.
QByteArray imapAppendedMessage(const QByteArray &data)
{
    // Splitting at LF leaves a CR at the end of CR LF lines, hence the two forms of an empty line
    // below. "a\r\nb\n\n" gives "a\r", "b" and two empty parts; the result is "a\r\nb\r\n\r\n".
    // Empty data becomes a single CR LF.
    QList<QByteArray> lines = data.split('\n');
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == "\r"))
        lines.removeLast();
    QByteArray message;
    message.reserve(data.size() + lines.size() + 2);
    for (QByteArray &line : lines) {
        // Without this a line that came with CR LF would go out with CR CR LF.
        if (line.endsWith('\r'))
            line.chop(1);
        message += line;
        message += "\r\n";
    }
    message += "\r\n";
    return message;
}

} // namespace

IMAPCommandQueue::IMAPCommandQueue(IMAPFetcher &client)
    : client(client)
{
}

// Only queues the command; nothing is sent until runNext takes it.
void IMAPCommandQueue::add(IMAPQueuedCommand command)
{
    commands.append(std::move(command));
}

void IMAPCommandQueue::addCopy(IMAPCopyCommand copy, Group *selectedAtCall)
{
    // Read before the move, which may leave copy.target empty.
    Group *target = copy.target;
    commands.append(std::move(copy));
    // One refresh after the last copy is enough. Two copies from A to B with A selected leave
    // copy, copy, refresh B, refresh A: the second call removes both refreshes of the first and
    // appends them anew behind its own copy.
    dropRefreshes(target);
    commands.append(IMAPRefreshCommand{target});
    // The folder selected at the call is refreshed last, so the connection ends up in it again.
    // Nothing is added when it is the target itself.
    if (selectedAtCall && selectedAtCall != target) {
        dropRefreshes(selectedAtCall);
        commands.append(IMAPRefreshCommand{selectedAtCall});
    }
}

void IMAPCommandQueue::addAppend(IMAPAppendCommand append)
{
    Group *target = append.target;
    commands.append(std::move(append));
    dropRefreshes(target);
    commands.append(IMAPRefreshCommand{target});
}

void IMAPCommandQueue::dropRefreshes(Group *target)
{
    // Runs backwards so that removeAt does not shift entries still to be visited.
    for (qsizetype i = commands.size() - 1; i >= 0; --i) {
        const auto *refresh = std::get_if<IMAPRefreshCommand>(&commands.at(i));
        if (refresh && refresh->group == target)
            commands.removeAt(i);
    }
}

// Moves the next runnable command into current and silently discards those whose folders are gone.
// After false, current holds a stale or discarded command and must not be sent.
bool IMAPCommandQueue::take()
{
    while (!commands.isEmpty()) {
        current = commands.takeFirst();
        if (std::visit([](const auto &c) { return imapCommandRunnable(c); }, current))
            return true;
    }
    return false;
}

// With takeNext a new command is taken; without it the one in current is resumed after a folder
// change. For a flag in B while A is selected, the first pass only selects B and leaves the
// command in current; runNext(false) then finds B selected and sends it.
void IMAPCommandQueue::runNext(bool takeNext)
{
    if (client.failed)
        return;
    if (takeNext && !take()) {
        // Body requests get their turn only once the queue is empty, and the client becomes idle
        // only when there are none of those either.
        if (client.session.hasBodyRequests())
            client.session.runNextBodyRequest(false);
        else
            client.setIdle();
        return;
    }
    const QPointer<Group> *folder =
        std::visit([](const auto &c) { return imapSelectedFolder(c); }, current);
    if (folder) {
        Group *commandGroup = *folder;
        // The folder existed when take chose the command, but may have been deleted while its
        // selection was under way.
        if (!commandGroup) {
            runNext(true);
            return;
        }
        if (commandGroup->isImap() && commandGroup != client.selected) {
            client.group = commandGroup;
            // A slot on leftGroup may delete the client. Only the local pointer can tell, so it is
            // tested before client.failed is read.
            QPointer<IMAPFetcher> self(&client);
            emit client.leftGroup();
            if (!self || client.failed)
                return;
            client.session.selectForCommand();
            return;
        }
    }
    const QString *removed = nullptr;
    if (const auto *deletion = std::get_if<IMAPDeleteFolderCommand>(&current))
        removed = &deletion->name;
    else if (const auto *rename = std::get_if<IMAPRenameFolderCommand>(&current))
        removed = &rename->name;
    // The folder that goes or changes its name is left first.
    if (removed && client.selected && client.selected->name(false) == *removed) {
        // With selected cleared, the resumed runNext(false) skips this branch and sends the
        // command; otherwise it would send CLOSE over and over.
        client.selected = nullptr;
        client.group = nullptr;
        client.state = IMAPState::Closing;
        QPointer<IMAPFetcher> self(&client);
        emit client.leftGroup();
        if (!self || client.failed)
            return;
        client.sendCommand("CLOSE", IMAPState::Closing,
                           imapReply(this, &IMAPCommandQueue::onCloseDone));
        return;
    }
    send();
}

void IMAPCommandQueue::onCloseDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    // The deletion or renaming is still waiting in current, so no new command may be taken here.
    runNext(false);
}

void IMAPCommandQueue::send()
{
    // Literals of an earlier command must not go out with this one, so the list is emptied before
    // the overload builds its line.
    client.commandLiterals.clear();
    std::visit([this](const auto &c) { send(c); }, current);
}

// Sends a command for which a plain OK is enough: on OK, finish applies the local effects and goes
// on. Any other answer raises an error with the server's line as its text, and neither the local
// effects nor the next command follow.
void IMAPCommandQueue::sendAnswered(const QByteArray &line, const IMAPQueuedCommand &command)
{
    client.sendCommandWithLiterals(
        line, IMAPState::RunningCommand,
        [this, command](IMAPInFlight &, const IMAPResponse &response) {
            if (!response.isOk()) {
                client.emitError(FetchServerError, QString::fromLatin1(response.line), true);
                return;
            }
            finish(command);
        });
}

void IMAPCommandQueue::finish(const IMAPQueuedCommand &command)
{
    // The completed overloads emit signals and change the store, which may end the client; the
    // queue goes on only if it is still there and has not failed.
    QPointer<IMAPFetcher> self(&client);
    std::visit([this](const auto &c) { completed(c); }, command);
    if (self && !client.failed)
        runNext(true);
}

void IMAPCommandQueue::send(const IMAPFlagCommand &c)
{
    client.setStatus(IMAPFetcher::tr("Setting message flags..."), true);
    // Clearing Seen on UID 42 sends "UID STORE 42 -FLAGS (\Seen)".
    sendAnswered(imapPrintf("UID STORE %u %s (%s)", c.uid, c.on ? "+FLAGS" : "-FLAGS",
                            imapFlagName(c.flag)),
                 c);
}

void IMAPCommandQueue::send(const IMAPJunkKeywordCommand &c)
{
    client.setStatus(IMAPFetcher::tr("Setting message flags..."), true);
    // Touches one keyword only: add with junk false sends +FLAGS ($NotJunk) and leaves $Junk as it
    // is.
    sendAnswered(imapPrintf("UID STORE %u %s (%s)", c.uid, c.add ? "+FLAGS" : "-FLAGS",
                            c.junk ? "$Junk" : "$NotJunk"),
                 c);
}

void IMAPCommandQueue::send(const IMAPExpungeCommand &c)
{
    client.setStatus(IMAPFetcher::tr("Expunging deleted messages..."), true);
    // EXPUNGE names no folder and acts on the selected one, so it relies on runNext having
    // selected c.group first.
    sendAnswered("EXPUNGE", c);
}

void IMAPCommandQueue::send(const IMAPCopyCommand &c)
{
    client.setStatus(IMAPFetcher::tr("Copying messages..."), true);
    sendAnswered(imapPrintf("UID COPY %u ", c.uid)
                     + client.mailboxArgument(c.target ? c.target->name(false) : QString()),
                 c);
}

// The signal goes out before the store's slot is called. Its receivers may delete the client or
// the source folder, so both are checked again in between.
void IMAPCommandQueue::completed(const IMAPCopyCommand &c)
{
    QPointer<IMAPFetcher> self(&client);
    emit client.messageCopied(c.source, c.number, c.target, c.move);
    // The store's answer (keptconnection.h): a move deletes the source now.
    if (self && c.source)
        c.source->slotMessageCopied(c.source, c.number, c.target, c.move);
}

// Builds the APPEND line and its literals by hand, since the message always has to be sent as one.
void IMAPCommandQueue::send(const IMAPAppendCommand &c)
{
    client.commandLiterals.clear();
    const QByteArray message = imapAppendedMessage(c.message);
    // Always a literal: a message is never a quoted string.
    const QByteArray literal = '{' + QByteArray::number(message.size()) + '}';
    QByteArray flags;
    if (c.seen)
        flags += "\\Seen ";
    if (c.answered)
        flags += "\\Answered ";
    if (c.flagged)
        flags += "\\Flagged ";
    // Removes the space after the last flag: seen and flagged give "\Seen \Flagged". With no flag
    // set the line carries an empty list, "()".
    flags = flags.trimmed();
    const QByteArray date = formatInternalDate(QDateTime::fromSecsSinceEpoch(c.date));
    client.setStatus(IMAPFetcher::tr("Appending messages..."), true);
    // The mailbox may itself be a literal: it comes before the message's.
    QList<QByteArray> literals;
    const QByteArray mailbox = quoteImapArgument(
        encodeMailboxName(c.target ? c.target->name(false) : QString()), literals);
    literals.append(message);
    client.commandLiterals = literals;
    client.sendCommandWithLiterals(
        "APPEND " + mailbox + " (" + flags + ") \"" + date + "\" " + literal,
        IMAPState::Appending, [this, c](IMAPInFlight &command, const IMAPResponse &response) {
            onAppendDone(c, command, response);
        });
}

// The store hears of the append only after an OK, so a refused one does not reach
// slotMessageAppended, even with c.move set.
void IMAPCommandQueue::onAppendDone(const IMAPAppendCommand &c, IMAPInFlight &command,
                                    const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    QPointer<IMAPFetcher> self(&client);
    emit client.messageAppended(c.source, c.number, c.target, c.move);
    // The signal may have ended the client or removed the source folder, and the slot may do so in
    // turn, hence the repeated checks of self.
    if (self && c.source)
        c.source->slotMessageAppended(c.source, c.number, c.target, c.move);
    if (self && !client.failed)
        runNext(true);
}

// Selects the folder even if it is the selected one already, unlike runNext, which compares first.
// There is no reply handler here: sendSelect takes over from this point.
void IMAPCommandQueue::send(const IMAPRefreshCommand &c)
{
    client.group = c.group;
    QPointer<IMAPFetcher> self(&client);
    emit client.leftGroup();
    if (!self || client.failed)
        return;
    client.sendSelect();
}

void IMAPCommandQueue::send(const IMAPPresenceCheck &c)
{
    client.commandLiterals.clear();
    // The handler of the LIST lines only ever sets this to true, so it has to be reset before each
    // check.
    folderFound = false;
    client.setStatus(IMAPFetcher::tr("Checking presence of folders..."), true);
    const QString name = c.name;
    client.sendCommandWithLiterals(
        "LIST \"\" " + client.mailboxArgument(name), IMAPState::CheckingFolder,
        [this, c](IMAPInFlight &command, const IMAPResponse &response) {
            onCheckDone(c, command, response);
        },
        [this, name](IMAPInFlight &, const IMAPResponse &response) {
            IMAPListEntry entry;
            // LIST takes a pattern, and a name containing "%" or "*" can match other folders as
            // well; only an exact match counts.
            if (readImapList(response, "LIST", &entry) && entry.name == name)
                folderFound = true;
        });
}

// Runs on the final reply, after the LIST lines have been read. A refused LIST proves nothing
// about the folder, so the local one is removed only after an OK without a match.
void IMAPCommandQueue::onCheckDone(const IMAPPresenceCheck &check, IMAPInFlight &command,
                                   const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    Account *a = client.account();
    if (!folderFound && a) {
        if (Group *local = findOrCreateGroup(check.name, GroupType::IMAPFolder, a, false)) {
            local->deleteGroup(false, true);
            // The space marks the end of the quoted name, as in the entries that the completion of
            // a folder creation appends.
            a->removeFromGroupList(quoteString(check.name) + QLatin1Char(' '));
        }
    }
    runNext(true);
}

void IMAPCommandQueue::send(const IMAPCreateFolderCommand &c)
{
    client.setStatus(IMAPFetcher::tr("Creating folder..."), true);
    sendAnswered("CREATE " + client.mailboxArgument(c.name), c);
}

void IMAPCommandQueue::send(const IMAPDeleteFolderCommand &c)
{
    client.setStatus(IMAPFetcher::tr("Deleting folder..."), true);
    sendAnswered("DELETE " + client.mailboxArgument(c.name), c);
}

void IMAPCommandQueue::send(const IMAPRenameFolderCommand &c)
{
    client.setStatus(IMAPFetcher::tr("Renaming folder..."), true);
    // Built in a statement of its own because C++ does not fix the order in which two calls within
    // one expression run; the old name's argument has to come first.
    const QByteArray from = client.mailboxArgument(c.name);
    sendAnswered("RENAME " + from + ' ' + client.mailboxArgument(c.newName), c);
}

// Reached only after the server's OK. Without an account the local part is skipped, and finish
// still goes on with the queue.
void IMAPCommandQueue::completed(const IMAPCreateFolderCommand &c)
{
    Account *a = client.account();
    if (!a)
        return;
    if (findOrCreateGroup(c.name, GroupType::IMAPFolder, a, true))
        reparentIMAPGroups(true);
    a->appendToGroupList(quoteString(c.name) + QStringLiteral(" n"));
}

// The local folder goes only now, so a deletion the server refuses leaves it in place.
void IMAPCommandQueue::completed(const IMAPDeleteFolderCommand &c)
{
    Account *a = client.account();
    if (!a)
        return;
    if (Group *local = findOrCreateGroup(c.name, GroupType::IMAPFolder, a, false)) {
        local->deleteGroup(false, true);
        reparentIMAPGroups(true);
    }
    a->removeFromGroupList(quoteString(c.name) + QLatin1Char(' '));
}

void IMAPCommandQueue::completed(const IMAPRenameFolderCommand &c)
{
    Account *a = client.account();
    if (!a)
        return;
    // Looked up under the old name, which the local folder keeps until the server has agreed.
    if (Group *local = findOrCreateGroup(c.name, GroupType::IMAPFolder, a, false)) {
        local->rename(c.newName, true, true);
        reparentIMAPGroups(true);
    }
}
