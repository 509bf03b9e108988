#pragma once

#include "transfer/imapstates.h"

#include <QList>
#include <QMap>

class IMAPFetcher;
struct IMAPInFlight;
struct IMAPResponse;

// The UID FETCH n:* (FLAGS) that follows each SELECT: it says which messages there are to
// fetch, brings an online folder's flags up to date and deletes the local messages the
// server no longer lists. A round that goes on lists only what arrived since.
class IMAPUidListing
{
public:
    explicit IMAPUidListing(IMAPFetcher &client);

    // After a SELECT; state: the FetchingFlags state of what the SELECT was for.
    void start(IMAPState state);
    // A round that goes on on the same connection fetches what the last listing left, and
    // lists only the UIDs above the highest one listed: listing all that is left again each
    // round costs the server and the client time growing with the square of the folder.
    void listNew();

private:
    quint32 newUidsListedAbove() const;
    void send();
    void onData(IMAPInFlight &command, const IMAPResponse &response);
    void onDone(IMAPInFlight &command, const IMAPResponse &response);
    // The listing of a fetch is in: its new UIDs are fetched.
    void fetchListed();

    IMAPFetcher &client;
    // The online folder's local messages the listing has not named yet.
    QMap<int, int> localNumbers;
    // One of the three FetchingFlags states.
    IMAPState state = IMAPState::FetchingFlags;
    // The listing asks only for the UIDs above this one (0: all of them), and the lowest
    // UID above it that came back, with its sequence number.
    quint32 listedAbove = 0;
    struct ListedMessage
    {
        quint32 uid = 0;
        quint32 sequence = 0;
    } firstNew;
    // The highest UID the listings of this selection named, and what the last one left
    // to fetch while the next lists only the UIDs above it.
    quint32 highestListed = 0;
    QList<quint32> leftFromListing;
    bool keepsLeft = false;
};
