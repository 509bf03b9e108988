#pragma once

#include "transfer/imapcommands.h"

#include <QList>

class Group;
class IMAPFetcher;
struct IMAPInFlight;
struct IMAPResponse;

// The commands a kept IMAP connection runs for the store and the folder tree, one at a
// time in the order they came: each selects its folder first when it acts on messages,
// and has its own reply handler, which does the local side of what the server did.
class IMAPCommandQueue
{
public:
    explicit IMAPCommandQueue(IMAPFetcher &client);

    bool isEmpty() const { return commands.isEmpty(); }
    void add(IMAPQueuedCommand command);
    // A copy or an append, with a refresh of its target (and of the folder selected at
    // the call, for a copy into another): what it put there is fetched. The refreshes go
    // in before anything runs, so the queue is whole when it starts.
    void addCopy(IMAPCopyCommand copy, Group *selectedAtCall);
    void addAppend(IMAPAppendCommand append);

    // The next queued command when takeNext is set, else the one in hand again (after the
    // SELECT or CLOSE done for it). With none left, the body requests run, or the
    // connection goes idle.
    void runNext(bool takeNext);

private:
    bool take();
    void dropRefreshes(Group *target);
    void send();
    void send(const IMAPFlagCommand &command);
    void send(const IMAPJunkKeywordCommand &command);
    void send(const IMAPExpungeCommand &command);
    void send(const IMAPCopyCommand &command);
    void send(const IMAPAppendCommand &command);
    void send(const IMAPRefreshCommand &command);
    void send(const IMAPPresenceCheck &command);
    void send(const IMAPCreateFolderCommand &command);
    void send(const IMAPDeleteFolderCommand &command);
    void send(const IMAPRenameFolderCommand &command);
    // A command the server refuses only by ending the connection with reason 11.
    void sendAnswered(const QByteArray &line, const IMAPQueuedCommand &command);
    void onCloseDone(IMAPInFlight &command, const IMAPResponse &response);
    void onAppendDone(const IMAPAppendCommand &append, IMAPInFlight &command,
                      const IMAPResponse &response);
    void onCheckDone(const IMAPPresenceCheck &check, IMAPInFlight &command,
                     const IMAPResponse &response);
    void finish(const IMAPQueuedCommand &command);
    void completed(const IMAPFlagCommand &) {}
    void completed(const IMAPJunkKeywordCommand &) {}
    void completed(const IMAPExpungeCommand &) {}
    void completed(const IMAPCopyCommand &command);
    void completed(const IMAPAppendCommand &) {}
    void completed(const IMAPRefreshCommand &) {}
    void completed(const IMAPPresenceCheck &) {}
    void completed(const IMAPCreateFolderCommand &command);
    void completed(const IMAPDeleteFolderCommand &command);
    void completed(const IMAPRenameFolderCommand &command);

    IMAPFetcher &client;
    QList<IMAPQueuedCommand> commands;
    // The command taken last: it runs, or waits in hand for its folder.
    IMAPQueuedCommand current;
    // The presence check's folder was listed.
    bool folderFound = false;
};
