#pragma once

#include <QByteArray>
#include <QString>

class Account;
class Group;

// Which of an account's kept connections a request goes to.
enum class KeptSession
{
    Imap, // the account's IMAP connection for the group (online IMAP for type 4)
    Pop,  // the account's POP3 connection
    Nntp  // the account's NNTP connection
};

// The long-lived connection of an account that the store queues on-demand work on: flag
// changes, server copies and appends, expunges, folder renames and deletes, and bodies of
// header-only messages. The protocol clients implement it; the store reaches it through
// `keptConnection` below.
//
// Every call only queues: true means the request is on its way, false that there is no
// ready connection (or the request was refused), in which case the caller's local outcome
// applies. Answers come back later on the GUI thread by the client calling the group:
// `Group::slotMessageCopied`, `Group::slotMessageAppended`, `Group::slotMessageFetched`,
// and the localOnly forms of the setters (`Group::setRead (number, read, true)` and so on)
// once the server has reported a flag's new state.
//
// The defaults refuse, so an implementation overrides only the calls its protocol has.
class KeptConnection
{
public:
    virtual ~KeptConnection() = default;

    // --- IMAP flags of one message (uid = the record's serverId) ---
    virtual bool setSeen(Group *group, int number, quint32 uid, bool seen);
    virtual bool setAnswered(Group *group, int number, quint32 uid, bool answered);
    virtual bool setFlagged(Group *group, int number, quint32 uid, bool flagged);
    // The junk keywords; queued even when the local state already matches.
    virtual bool setJunk(Group *group, int number, quint32 uid, bool junk);
    virtual bool setDeleted(Group *group, int number, quint32 uid, bool deleted);

    // --- IMAP messages between folders ---
    // UID COPY of the source message into the target folder of the same account; with
    // move the source is deleted when `source->slotMessageCopied` is called.
    virtual bool copyMessage(Group *source, int number, quint32 uid, Group *target, bool move);
    // APPEND of raw into the target folder with the given state and date (seconds since
    // 1970); the answer is `source->slotMessageAppended (source, number, target, move)`.
    // A plain store into an IMAP folder passes no source and number 0.
    virtual bool appendMessage(Group *target, const QByteArray &raw, bool seen, bool answered,
                               bool flagged, qint64 date, Group *source, int number, bool move);
    // EXPUNGE of the group's folder.
    virtual bool expunge(Group *group);

    // --- IMAP folders ---
    // CREATE of a folder of that raw name; the folder listing that follows makes the group.
    virtual bool createFolder(const QString &rawName);
    // RENAME of the folder; the client renames the group locally once the server agrees.
    virtual bool renameFolder(Group *group, const QString &oldName, const QString &newName);
    // DELETE of the folder's raw name; the client deletes the group locally afterwards.
    virtual bool deleteFolder(Group *group, const QString &rawName);

    // --- Bodies of header-only messages; the answer is `group->slotMessageFetched` ---
    // IMAP: by UID.
    virtual bool fetchBody(Group *group, quint32 uid, int number);
    // POP3: by UIDL.
    virtual bool fetchMessage(Group *group, int number, const QString &uidl);
    // NNTP: by article number.
    virtual bool fetchArticle(Group *group, int articleNumber, int number);
};

// The account's kept connection of that kind for the group, or null when there is none
// (no account, not connected). Asks the KeptConnections port.
KeptConnection *keptConnection(Account *account, Group *group, KeptSession kind);
