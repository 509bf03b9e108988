#pragma once

#include <QList>

#include <functional>
#include <memory>

class Account;
class FetchBatch;
class IMAPFetcher;
struct IMAPFetchSlot;
struct IMAPInFlight;
struct IMAPResponse;

// An offline account's fetch of its INBOX: the batch its messages are stored in, saved and
// recorded as fetched before the server is told to forget them, and the rounds of a fetch
// that deletes from the server (store, save, mark \Deleted, expunge, list what is new).
class IMAPOfflineFetch
{
public:
    explicit IMAPOfflineFetch(IMAPFetcher &client);
    // A batch stored and not yet saved is saved with its groups; the journal then counts it
    // as fetched at the next transfer.
    ~IMAPOfflineFetch();

    void begin(const Account &account);
    // Deleting from the server, the transfer's first listing looks at every message: one
    // saved and recorded whose \Deleted store a failure or a kill kept from the server is
    // marked now, or it would stay there for ever.
    bool listsEveryMessage() const { return deleteFromServer && !leftoversMarked; }
    // A message that listing found without \Deleted.
    void noteUnmarked(quint32 uid) { unmarked.append(uid); }
    void markLeftovers();
    // How many messages a round stores before it ends.
    int messagesPerRound() const;
    // Another client expunged: the run ends after the message that came with it.
    void noteExpunge() { expunged = true; }
    bool expungeSeen() const { return expunged; }

    // Stores one message through the batch (storing stores it); false when it did not
    // reach the store.
    bool store(const IMAPFetchSlot &message, quint32 uidValidity,
               const std::function<bool()> &storing);
    // A message stored: recorded and marked once saved. False when the client has failed.
    bool stored(const IMAPFetchSlot &message);
    // The folder's messages asked for are all in: the round or the transfer ends.
    void finishFolder();
    // The transfer fails: what it took in whole is stored, saved and recorded.
    void failing();

private:
    bool saveBatch();
    bool saveAndRecordBatch();
    void storeReceived();
    void nextRound();
    void finishTransfer();
    void onMarkedDeleted(IMAPInFlight &command, const IMAPResponse &response);
    void onExpungeDone(IMAPInFlight &command, const IMAPResponse &response);

    IMAPFetcher &client;
    bool deleteFromServer = false;
    std::unique_ptr<FetchBatch> batch;
    // What was stored since the last save: the highest UID among it and the UIDs to mark
    // \Deleted once saved.
    quint32 unsavedLastUid = 0;
    QList<quint32> unsavedDeleted;
    // Deleting from the server: the first listing's messages without \Deleted, and whether
    // those of them already recorded were marked.
    QList<quint32> unmarked;
    bool leftoversMarked = false;
    bool expunged = false;
    // The round that ended goes on (UIDs were left, or another client expunged); the
    // folder is selected again first.
    bool roundGoesOn = false;
    bool reselect = false;
    // A failure is storing what arrived whole before it.
    bool storingReceived = false;
};
