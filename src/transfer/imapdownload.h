#pragma once

#include <QList>
#include <QString>

class IMAPFetcher;
struct IMAPFetchSlot;
struct IMAPInFlight;
struct IMAPResponse;

// The download window of the IMAP client, for an offline fetch, an online folder brought up
// to date and what a poll found: the UIDs listed to fetch, sets of them in flight at once,
// each message stored once it and every one before it have arrived, and the progress
// texts. The listings fill the UIDs; the folder is done when nothing is left in flight.
class IMAPDownload
{
public:
    explicit IMAPDownload(IMAPFetcher &client);

    // See IMAPFetcher::setFetchWindowForTesting.
    static void setWindowForTesting(int window, int setSize);

    // The UIDs left to fetch, as the listings give them.
    QList<quint32> &listedUids() { return uids; }
    // before: the messages of the folder ahead of the first UID left to fetch; all: the
    // count the progress texts give (-1: as many as are left).
    void startFetching(int before = 0, int all = -1);
    // Fills the window; with nothing left in flight, the folder is done.
    void fetchNextMessage();
    // Messages stored in this round.
    int storedCount() const { return stored; }
    void clearStored() { stored = 0; }
    // A round begins on the same connection: nothing fetched is discarded any more.
    void beginRound()
    {
        discardFetched = false;
        stored = 0;
    }
    // What arrives from now on is not stored (a batch could not be saved).
    void discardRest() { discardFetched = true; }

    // all: the command's answer is complete; else a message whose compression is still
    // under way waits while only a few do. False when the client has failed.
    bool storeArrived(IMAPInFlight &command, bool all = false);
    IMAPInFlight *oldestFetch();
    // The messages asked for and not yet settled.
    int fetchesInFlight() const;
    void showLiteralProgress(qint64 size, int percent);
    // A new response: the next literal's size is formatted anew.
    void forgetLiteralSize() { progress.size = -1; }

private:
    int messagesWanted() const;
    void sendMessageFetch(int count);
    void showFetchStatus(const IMAPFetchSlot &message);
    const IMAPFetchSlot *arrivingMessage() const;
    void onMessageData(IMAPInFlight &command, const IMAPResponse &response);
    void onMessageDone(IMAPInFlight &command, const IMAPResponse &response);
    bool storeMessage(const IMAPFetchSlot &message);

    IMAPFetcher &client;
    QList<quint32> uids;
    // The place of the next message among those the progress texts count, and the count.
    int position = 0;
    int total = 0;
    int stored = 0;
    // The highest UID a fetch went out for in this folder: lower ones are skipped, as they
    // would be after that message was stored.
    quint32 highestSent = 0;
    // An expunge ended an offline run, or a message could not be stored or saved: the
    // fetches still in flight are not stored.
    bool discardFetched = false;
    // The progress text last shown while a message or body arrived.
    struct LiteralProgress
    {
        qint64 size = -1;
        int position = -1;
        int percent = -1;
        QString sizeText;
        // When a text was last shown (the coarse monotonic clock), -1 before the first.
        qint64 shownAt = -1;
    } progress;
};
