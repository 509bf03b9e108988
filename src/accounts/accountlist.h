#pragma once

#include "toolkit/accounttype.h"

#include <QList>

class Account;

using AccountPtrList = QList<Account *>;

// Every account, in creation and file order (sorted only when an iterator or menu asks), the
// highest id handed out (the accounts file's first line), whether the accounts file must be
// written, and the default SMTP and news accounts. An account joins as it is made and leaves
// as it is deleted.
class AccountStore
{
public:
    AccountPtrList &accounts() { return list; }
    const AccountPtrList &accounts() const { return list; }
    qint32 lastId() const { return lastGivenId; }
    void setLastId(qint32 id) { lastGivenId = id; }
    qint32 takeNextId() { return ++lastGivenId; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }
    Account *defaultSmtp() const { return smtpDefault; }
    Account *defaultNews() const { return newsDefault; }
    // The default account of a type that has one (SMTP, news); null for the other types,
    // whose setter does nothing.
    Account *defaultOf(AccountType type) const;
    void setDefaultOf(AccountType type, Account *account);

private:
    AccountPtrList list;
    qint32 lastGivenId = 0;
    bool dirty = false;
    Account *smtpDefault = nullptr;
    Account *newsDefault = nullptr;
};

// The program's one set of accounts.
AccountStore &accountStore();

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
qint32 defaultPort(AccountType type, bool ssl, bool starttlsAllowed);
// The port a server of the type listens on with TLS from the first byte (993, 995, 563,
// 465): a client that waits for a plain greeting there waits for ever, since the server
// waits for the TLS handshake.
bool isImplicitTlsPort(AccountType type, qint32 port);

// Deletes every account (their destructors run) and forgets the defaults; for a reload.
void deleteAllAccounts();
