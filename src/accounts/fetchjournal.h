#pragma once

#include "store/storewatcher.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class Account;
class Group;

// What the transfers of one account stored and have not yet written into the account's
// state files (the UIDLs, the last UID, NewsStatus), in "Accounts/%d/FetchJournal". A
// transfer saves what it stores a batch at a time and only then counts it as fetched; a run
// killed anywhere between leaves this journal, and the next transfer settles it first: what
// was saved is recorded as fetched, what was not is taken back out of the store and fetched
// again, so that nothing is stored twice and nothing is recorded that was never saved.
//
// Lines (text, LF), each client's own by its serial number in the run:
//   "R"                                   a new run: the lines before it are no client's now
//   "G <group> <highest> <context>"       a group this run stores into for the first time, and
//                                         its highest number then (synced before the store)
//   "S <serial> <group> <number> <bin> <offset> <server id> <key>"   a message about to be
//                                         stored there (written before its first byte)
//   "H <serial> <key>"                    a message handled without a store (filtered away)
//   "X <serial> <key>"                    the store of that message failed (and was undone)
//   "C <serial>"                          that client's messages so far are saved
// A key is the client's name for the message: "validity:uid" (IMAP), the UIDL (POP3) or
// "group:article" (news); it never holds a blank.
class FetchJournal : public StoreWatcher
{
public:
    // A message a settled journal counts as fetched: its key, and the server id its stored
    // copy carries (0 for one handled without a store).
    struct Fetched
    {
        QByteArray key;
        qint32 serverId = 0;
    };

    // What a journal left by an earlier run says was saved.
    struct Settled
    {
        QList<Fetched> fetched;
        // Records a transfer stored above a group's highest number at its start, from the
        // account (for a journal whose S lines a power cut took), with the group's context.
        struct Derived
        {
            quint32 context = 0;
            qint32 serverId = 0;
        };
        QList<Derived> derived;
        // Stores taken back out of their groups.
        int takenBack = 0;
    };

    explicit FetchJournal(Account *account);
    ~FetchJournal() override;
    FetchJournal(const FetchJournal &) = delete;
    FetchJournal &operator=(const FetchJournal &) = delete;

    QString path() const { return filePath; }

    // Reads what the journal holds from before this run, takes back the stores that were
    // not saved, and says what was. The caller records that, writes its state files and
    // then calls clear().
    Settled settle();
    // Empties the journal once no client has anything unsaved in it and the state files
    // hold what it held. False when it could not be emptied.
    bool clear();

    // The client of that serial starts or ends its use; the journal is cleared when the
    // last one ends (after its state files are written, which it reports as saved).
    void begin(quint32 serial);
    bool end(quint32 serial, bool stateSaved);

    // The message the client stores next (until the next call), with the context its
    // groups carry (an IMAP client's UIDVALIDITY).
    void setKey(quint32 serial, const QByteArray &key, quint32 context = 0);
    bool aboutToStore(Group *group, const IndexRecord &record, qint64 binOffset) override;
    // A message of the client handled without a store.
    bool handled(quint32 serial, const QByteArray &key);
    // The client's store of that message failed: its lines count for nothing.
    bool cancelled(quint32 serial, const QByteArray &key);
    // The lines so far on the disk; true when there is nothing to sync.
    bool sync();
    // Every S and H line of the client so far is saved.
    bool committed(quint32 serial);

private:
    bool append(const QByteArray &line, bool syncNow);
    bool openForAppend();

    Account *account;
    QString filePath;
    QFile file;
    bool unsynced = false;
    bool runMarked = false;
    quint32 currentSerial = 0;
    QByteArray currentKey;
    quint32 currentContext = 0;
    // The groups this run has stored into.
    QSet<qint32> groupsStarted;
    // Clients using the journal now.
    QSet<quint32> clients;
};
