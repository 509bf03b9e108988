#pragma once

// The transfer's face, what the other subsystems and the program include:
//   transferregistration.h     the error and status windows' hooks, the ports' answers
//   transferports.h            the ports the layers above fill (the account editor)
//   mailclientregistration.h   the POP3 client and SMTP sender as transfer clients
//   nntpregistration.h         the NNTP client's factory and kept-connection route
//   imapregistration.h         the IMAP client's factories and kept connection
//   fetcher.h                  the protocol clients' common base
//   fetchercontrol.h           a row of the transfer status window, the window
//   fetchererrorlist.h         a row of "Transfer Errors", the window
//   nntpfetcher.h              the NNTP client (with lineclient.h, beneath every client)
// The *_p.h headers beside them are the transfer's own, and the IMAP client's imap*.h.

class Lifecycle;

// Lists the accounts' transfer errors in the "Transfer Errors" window, and makes the status
// window at start-up.
void installTransferHooks();
void registerTransferLifecycle(Lifecycle &hooks);

class TransferClientControl;
class TransferStatusRows;
// The running clients and the status window's rows, for the program to install in the
// accounts' ports.
TransferClientControl &clientControlForAccounts();
TransferStatusRows &statusRowsForAccounts();
