#pragma once

#include "transfer/imapstates.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

class Group;
class IMAPFetcher;
struct IMAPInFlight;
struct IMAPResponse;

// A body the user opened, fetched on the kept connection.
struct IMAPBodyRequest
{
    QPointer<Group> group;
    quint32 uid = 0;
    int number = 0;
};

// The work of an account's kept connection besides its queued commands: the bodies asked
// for, the wait for another client to leave a folder the work needs, and the poll of the
// selected folder while idle, which fetches what has arrived.
class IMAPKeptSession
{
public:
    explicit IMAPKeptSession(IMAPFetcher &client);

    void addBodyRequest(const IMAPBodyRequest &request) { bodyRequests.append(request); }
    bool hasBodyRequests() const { return !bodyRequests.isEmpty(); }
    // The next body asked for when takeNext is set; with none left, the queued commands
    // run, or the connection goes idle.
    void runNextBodyRequest(bool takeNext);
    // The selected folder holds the body in hand: it is fetched.
    void sendBodyFetch();

    // The folder of the command or body in hand is selected, once no other client holds it.
    void selectForCommand();
    void selectForBody();
    // Waiting for another client to leave a folder: work is in hand.
    bool isWaiting() const { return waitingOn; }
    // The client waited on left its folder.
    void leftForCommand();
    void leftForBody();

    void sendPoll();

private:
    void selectForWork(IMAPState selectState, void (IMAPFetcher::*resume)());
    void stopWaiting(void (IMAPFetcher::*resume)());
    void onBodyData(IMAPInFlight &command, const IMAPResponse &response);
    void onBodyDone(IMAPInFlight &command, const IMAPResponse &response);
    void onPollDone(IMAPInFlight &command, const IMAPResponse &response);
    void pollDone();
    void onSearchData(IMAPInFlight &command, const IMAPResponse &response);
    void onSearchDone(IMAPInFlight &command, const IMAPResponse &response);
    void onUidListData(IMAPInFlight &command, const IMAPResponse &response);
    void onUidListDone(IMAPInFlight &command, const IMAPResponse &response);

    IMAPFetcher &client;
    QList<IMAPBodyRequest> bodyRequests;
    // The body in hand: its UID, the local number its answer names, its bytes.
    quint32 uid = 0;
    int requestNumber = 0;
    QByteArray messageData;
    // The holder whose leftGroup() this client waits for.
    QPointer<IMAPFetcher> waitingOn;
};
