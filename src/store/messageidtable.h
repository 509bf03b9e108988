#pragma once

#include "store/messageidgroups.h"
#include "store/messageidlog.h"
#include "store/messageidmap.h"
#include "store/messageref.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

// The identifier a Message-ID is filed under: cut at its first blank (or control
// character, which would break the log's lines) and without its angle brackets when it
// has both.
QString messageIdKey(const QString &messageId);

// Finds every stored copy of a message by its Message-ID: the log "MsgIDs" and the table
// file "MsgIDIndex" in one directory.
class MessageIdTable
{
public:
    explicit MessageIdTable(const QString &directory);
    ~MessageIdTable();
    MessageIdTable(const MessageIdTable &) = delete;
    MessageIdTable &operator=(const MessageIdTable &) = delete;

    // The groups the table asks from now on (the group list's once the store has loaded it);
    // the caller keeps them alive for as long as they are set.
    void setGroups(MessageIdGroups &answers) { groupsAsked = &answers; }

    bool loadIdIndex();
    // Puts the load off: loader runs at the first use that needs the table (storing, a
    // look-up, an expiry, a purge) or when ensureLoaded is called, whichever comes first.
    // Until it has run whole, a save writes nothing.
    void deferLoad(std::function<bool()> loader);
    // Runs a load put off by deferLoad; false when that load failed.
    bool ensureLoaded();
    bool isLoadPending() const { return bool(pendingLoad); }
    // Reads the table file for the load put off by deferLoad on a worker thread, so the
    // load itself finds the table in memory; once the read is done the load runs from the
    // event loop. Nothing else changes: a use before then waits for the read and runs the
    // load, and a save writes nothing until the load has run.
    void readInBackground();
    // Nothing saved until the load has run whole: true with nothing written while it is
    // pending, running or failed.
    bool saveIdIndex(bool force);
    bool addMessageId(const QString &messageId, qint32 groupId, qint32 number, bool appendToLog);
    bool lookupMessageId(const QString &messageId, StoredCopyList &copies);
    StoredCopyList findMessagesById(const QString &messageId);
    bool isIdStored(const QString &messageId, bool countHeaderOnly, bool newsgroupsOnly);
    bool restartIdLog();
    bool rebuildIdIndex();
    bool expireIds(bool checkDeleted);
    // Forgets every copy in the group, in memory and in the log (rewritten through
    // "MsgIDs~"): for a group whose numbers start again after it was emptied or renumbered.
    bool removeGroupIds(qint32 groupId);
    // Puts the log lines appended so far on the disk (fsync); true when there are none.
    bool syncLog() { return log.sync(); }

    // The table file's bytes for the maps as they are, and reading such bytes into the
    // maps; false (maps untouched) when the bytes are damaged or cut short.
    QByteArray tableBytes() const;
    bool readTableBytes(const QByteArray &bytes);

    QString logPath() const { return log.path(); }
    QString tablePath() const { return tableFile; }
    // When neither file holds a copy while the groups hold messages, both are made again
    // from the groups' Overview lines; true when nothing was needed or the table was written.
    bool rebuildWhenBothFilesEmpty();
    QString crashPath() const { return tableFile + QStringLiteral(".crash"); }
    bool isChanged() const { return changed; }
    quint32 keyCounter() const { return counter; }

private:
    struct FileRead;

    bool rebuildIfLogExists();
    // Reads the log's copies into the maps; false when it cannot be opened. damaged is set
    // for a line that is not a log line.
    bool readLog(bool &damaged);
    // Whether a table file read whole names only groups that exist, and numbers they gave
    // out.
    bool agreesWithGroups(const MessageIdTableShape &shape) const;
    // Whether a live copy of the map that was held is missing from the one now held.
    bool lostLiveCopies(const MessageIdMap &old) const;
    void rebuildFromGroups(const MessageIdMap &old);
    // Writes "MsgIDs" anew from the table, so that the next start finds it whole.
    void writeLogFromTable();
    // Damage to the files is told once a run, in one box.
    void reportDamage(const char *text);
    // Takes the map read from the table file, clearing the groups that no longer exist.
    void adoptTable(MessageIdMap &read, quint32 readCounter, const QSet<qint32> &groups);
    // The maps sized once for what a rebuild files, not grown a step at a time (each step
    // moves everything they hold).
    void reserveForStoredMessages();
    // Waits for a background read and forgets it; its result when it read the same file.
    std::shared_ptr<FileRead> finishBackgroundRead();
    bool writeTable(bool quiet);
    bool holdsLastLogLine() const;
    void writeLog(const QString &line);

    std::function<bool()> pendingLoad;
    bool loading = false;
    // The put-off load failed: the table file is kept as it is for the next start, which
    // rebuilds from the log the copies appended since.
    bool loadFailed = false;

    // Never null: groupsNotYetLoaded() until setGroups.
    MessageIdGroups *groupsAsked;
    QString tableFile;
    MessageIdLog log;
    quint32 counter = 0;
    MessageIdMap ids;
    std::shared_ptr<FileRead> backgroundRead;
    std::thread reader;
    bool changed = false;
    // A failed write has been reported; the next ones say nothing until one succeeds.
    bool tableFailureReported = false;
    bool damageReported = false;
    qint64 lastActivity = 0;
};

// The program's one table, in the configuration directory.
MessageIdTable &messageIdTable();
