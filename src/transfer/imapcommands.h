#pragma once

#include "store/group.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <variant>

// The commands a kept IMAP connection queues, one type each. A command on messages names
// the message by its UID and by the local number the store's answer gives (the UID in an
// online group).

enum class IMAPSystemFlag : int { Seen, Answered, Flagged, Deleted };

// UID STORE of one system flag, set or cleared.
struct IMAPFlagCommand
{
    IMAPSystemFlag flag = IMAPSystemFlag::Seen;
    QPointer<Group> group;
    quint32 uid = 0;
    int number = 0;
    bool on = false;
};

// UID STORE of the junk keywords: $Junk when junk is set, else $NotJunk, added or removed.
struct IMAPJunkKeywordCommand
{
    bool add = false;
    QPointer<Group> group;
    quint32 uid = 0;
    int number = 0;
    bool junk = false;
};

struct IMAPExpungeCommand
{
    QPointer<Group> group;
};

struct IMAPCopyCommand
{
    QPointer<Group> source;
    quint32 uid = 0;
    int number = 0;
    QPointer<Group> target;
    bool move = false;
};

// A message put into target; source and number name the local copy it came from.
struct IMAPAppendCommand
{
    QPointer<Group> target;
    QByteArray message;
    bool seen = false;
    bool answered = false;
    bool flagged = false;
    qint64 date = 0;
    QPointer<Group> source;
    int number = 0;
    bool move = false;
};

// The folder selected again, so that what a copy or append put there is fetched.
struct IMAPRefreshCommand
{
    QPointer<Group> group;
};

// Whether the server still has the folder; the local one goes when it has not.
struct IMAPPresenceCheck
{
    QString name;
};

struct IMAPCreateFolderCommand
{
    QString name;
};

struct IMAPDeleteFolderCommand
{
    QString name;
};

struct IMAPRenameFolderCommand
{
    QString name;
    QString newName;
};

using IMAPQueuedCommand =
    std::variant<IMAPFlagCommand, IMAPJunkKeywordCommand, IMAPExpungeCommand, IMAPCopyCommand,
                 IMAPAppendCommand, IMAPRefreshCommand, IMAPPresenceCheck,
                 IMAPCreateFolderCommand, IMAPDeleteFolderCommand, IMAPRenameFolderCommand>;
