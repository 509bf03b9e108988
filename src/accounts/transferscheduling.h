#pragma once

#include <QList>

class Account;

// A transfer waiting for room under "FetchConcurrency".
struct PendingTransfer
{
    Account *account = nullptr;
    bool send = false;
    bool receive = false;
    // Asked for by the user (see UserTransferRequest); not part of the request's identity.
    bool byUser = false;
    bool operator==(const PendingTransfer &other) const
    {
        return account == other.account && send == other.send && receive == other.receive;
    }
};

// Held while a command of the user's starts transfers or group-list fetches (Send and
// Receive, an account's transfer, the wizard's first fetch). What they start counts as the
// user's: a connection that cannot be set up (a failed certificate check) is then shown to
// the user once, whatever "SilentTransferErrors" says, since the user waits for an answer
// that would otherwise only appear in the transfer errors window. Nests.
class UserTransferRequest
{
public:
    UserTransferRequest();
    ~UserTransferRequest();
    UserTransferRequest(const UserTransferRequest &) = delete;
    UserTransferRequest &operator=(const UserTransferRequest &) = delete;

    static bool active();
};

// The transfers waiting for room, in request order, and whether transfers are closing: set
// while the main window asks whether to quit with transfers running, and while quitting.
class TransferQueue
{
public:
    QList<PendingTransfer> &pending() { return waiting; }
    const QList<PendingTransfer> &pending() const { return waiting; }
    bool isClosing() const { return closing; }
    void setClosing(bool on) { closing = on; }

private:
    QList<PendingTransfer> waiting;
    bool closing = false;
};

// The program's one queue of transfers.
TransferQueue &transferQueue();

struct TransferCounts
{
    int total = 0;
    int incoming = 0;
    int smtp = 0;
    int news = 0;
};

// With counts, every running client counts; without, each busy account counts once.
TransferCounts transferCounts(bool counts);
int busyAccountCount();
void updateTransferIndicators();

void autoTransfer(bool forced);
void transferMail();
void transferNews();
void transferSend();
void transferReceive();

// The first free name "1", "2", ... in the configuration directory's "Batches"; empty when
// that directory cannot be made.
QString uniqueBatchPath();
