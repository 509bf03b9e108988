#pragma once

#include <QList>

class Account;

// Every account, in creation and file order; sorted only when an iterator or menu asks.
using AccountPtrList = QList<Account *>;
extern AccountPtrList accountList;
// The highest id handed out; the accounts file's first line.
extern qint32 nextAccountId;
// The accounts file must be written.
extern bool accountsDirty;
extern Account *defaultSmtpAccount;
extern Account *defaultNewsAccount;

// Sort order of the list: type code, then name (plain case-sensitive comparison).
bool accountLessThan(const Account *a, const Account *b);
Account *findAccount(qint32 id);
// A snapshot of the list, sorted first when asked (the list itself is then sorted).
AccountPtrList accountIterator(bool sorted);
bool hasIncomingAccount();
bool hasSendAccount();
bool hasNewsAccount();
void abortAllTransfers();

// The usual port of a server type; 0 for types without one.
qint32 defaultPort(qint32 type, bool ssl, bool starttlsAllowed);
// The port a server of the type listens on with TLS from the first byte (993, 995, 563,
// 465): a client that waits for a plain greeting there waits for ever, since the server
// waits for the TLS handshake.
bool isImplicitTlsPort(qint32 type, qint32 port);

// Deletes every account (their destructors run) and forgets the globals; for a reload.
void deleteAllAccounts();
