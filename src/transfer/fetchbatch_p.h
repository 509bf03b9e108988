#pragma once

#include "store/storewatcher.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <functional>

class Account;
class Fetcher;
class Group;

// The moments of a transfer at which a test kills the process, to prove that the next
// transfer stores every message exactly once and that the server forgets none that is not
// saved: a message stored, a batch saved, what it holds recorded as fetched, the server's
// answer to the command that lets it forget them (DELE, the \Deleted store) and to the one
// that makes it forget (QUIT, EXPUNGE).
enum class FetchStep { Stored, BatchSaved, Recorded, ForgetAnswered, EndAnswered };
void setFetchStepHookForTesting(std::function<void(FetchStep step)> hook);
void reachedFetchStep(FetchStep step);

// The messages a transfer has stored since it last saved. They are written without waiting
// for the disk and saved together: one flush of every group they went into (bins and
// Overview, then the Message-ID log, then the index), ending the batch. Only a saved message
// counts as fetched, and only then may the server be told to forget it. With "FlushMail"
// (news: "FlushNews") a batch ends after 100 messages, 8 MB or a second; without, the
// transfer saves once, before the server forgets anything and at its end.
//
// Each store goes into the account's fetch journal before its first byte, so that a run
// killed before the batch was saved leaves what the next transfer needs to take it back.
class FetchBatch : public StoreWatcher
{
public:
    // syncJournal: the journal is put on the disk before each save (the keys of the
    // client's messages cannot be told from the stored copies after a power cut).
    // flushEach: the setting that asks for batches ("FlushMail" or "FlushNews").
    FetchBatch(Fetcher *client, bool syncJournal, bool flushEach);
    ~FetchBatch() override;
    FetchBatch(const FetchBatch &) = delete;
    FetchBatch &operator=(const FetchBatch &) = delete;

    // Runs storing (which stores the message of that key, true when it did, or when the
    // filters left it nowhere) with its stores watched; the message joins the batch. A
    // failed store's journal lines are withdrawn. context: what the journal keeps beside a
    // group (an IMAP client's UIDVALIDITY).
    bool store(const QByteArray &key, quint32 context, qint64 bytes,
               const std::function<bool()> &storing);
    bool isEmpty() const { return messages == 0; }
    int size() const { return messages; }
    // The batch should end now: one of its limits is reached (never without flushEach).
    bool due() const;
    // Saves the batch and ends it; true also when it was empty. On failure every message of
    // it is taken back out of its group, as if never stored (each failure has said why).
    bool save();
    // The transfer ends; stateSaved: the account's state files now hold all it recorded.
    void finish(bool stateSaved);

    bool aboutToStore(Group *group, const IndexRecord &record, qint64 binOffset) override;

    // The limits of every batch: messages, bytes and milliseconds (0 restores each default).
    static void setLimitsForTesting(int messages, qint64 bytes = 0, int milliseconds = 0);

private:
    struct Stored
    {
        QPointer<Group> group;
        int number = 0;
    };

    QPointer<Account> account;
    quint32 serial = 0;
    bool syncJournal = false;
    bool flushEach = false;
    bool finished = false;
    QList<Stored> stored;
    QList<QPointer<Group>> groups;
    int messages = 0;
    qint64 bytes = 0;
    qint64 openedAt = 0;
    // The stores the message in hand has made so far.
    int storesOfMessage = 0;
};
