#pragma once

// The accounts' face, what the other subsystems and the program include:
//   accountsregistration.h   their registration and the port answers they give
//   accountports.h           the ports the layers above fill (clients, shell, wizard ...)
//   accountevents.h          their notices (accounts made and going, transfers, errors)
//   account.h                one account, its settings, state and transfers
//   accounttypes.h           the flag bits of an account
//   accountlist.h            the account store, its look-up and order, default ports
//   accountlookups.h         the accounts chosen for a group, an identity, a menu
//   accountsfile.h           "Accounts/Index" read and written
//   accountsforstore.h       what the store asks of the accounts
//   accountgrouplists.h      the news accounts' group-list files
//   accountnewssessions.h    new-group checks and group-list fetches
//   accountkeptsessions.h    the routes to the kept connections
//   accountfetchiddialog.h   the fetch of messages known by their Message-IDs
//   transferscheduling.h     the transfer queue, counts and the scheduled transfers
//   transferclients.h        what a transfer asks of its client
//   fetchjournal.h           what a transfer stored and has not yet written
//   fetchererror.h           one recorded transfer error
//   disableconfirmation.h    a silenced prompt recorded
// The *_p.h headers beside them are the accounts' own.

class Lifecycle;

// The accounts' start-up loader, their saves on the fifth tick and at quit.
void registerAccountsLifecycle(Lifecycle &hooks);
// The news accounts fetch what a thread menu knows only by its Message-ID.
void registerThreadMenuFetches();

class AccountKinds;
// The accounts' kinds as a message tells mail from news, for the program to install in the
// messages' port.
AccountKinds &accountKindsForMessages();

class AccountChoices;
// The account field's menu and look-ups, for the program to install in the toolkit's port.
AccountChoices &accountsForFields();
