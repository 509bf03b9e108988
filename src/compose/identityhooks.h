#pragma once

// Puts the identities into the start-up, tick and quit sequence. Called once before start-up.
void registerIdentities();

class StoreIdentities;
// The identities groups are written with, for the program to install in the store's port.
StoreIdentities &identitiesForStore();

class MessageIdentities;
// The identities derived messages answer with, for the program to install in the messages'
// port.
MessageIdentities &identitiesForMessages();

class OwnIdentities;
// The identities as a message's recipients and Message-ID meet them, for the program to
// install in the messages' port.
OwnIdentities &ownIdentitiesForMessages();

class IdentityDirectory;
// The identities' names by id, for the program to install in the filters' port.
IdentityDirectory &identityDirectoryForFilters();

class IdentitySignatures;
// An identity's signatures for the folder properties, for the program to install in the
// folders' port.
IdentitySignatures &identitySignaturesForFolders();

class PGPIdentities;
// The identities' GnuPG user IDs, for the program to install in the PGP driver's port.
PGPIdentities &identitiesForPGP();

class AccountIdentities;
// The identities by id, for the program to install in the accounts' port: a send picks the
// mail and news accounts whose default identity is the sender's, and the account editor's
// and wizard's identity choice reaches the account.
AccountIdentities &identitiesForAccounts();

class IdentityChoices;
// The identity field's choices, for the program to install in the toolkit's port.
IdentityChoices &identitiesForFields();
