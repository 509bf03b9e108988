#pragma once

#include <QList>

class Account;

// A transfer waiting for room under "FetchConcurrency".
struct PendingTransfer
{
    Account *account = nullptr;
    bool send = false;
    bool receive = false;
    bool operator==(const PendingTransfer &other) const
    {
        return account == other.account && send == other.send && receive == other.receive;
    }
};

extern QList<PendingTransfer> pendingTransfers;
// Set while the main window asks whether to quit with transfers running, and while quitting.
extern bool transfersClosing;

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
