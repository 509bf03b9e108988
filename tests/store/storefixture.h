#pragma once

// Shared by the storing tests: made-up accounts, message bytes and reading a stored
// message or its entry header straight from its bin file.
#include "../message/messageportfakes.h"
#include "messagerecorder.h"
#include "storeportfakes.h"
#include "testenvironment.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>
#include <memory>

class Account;

namespace storefixture {

// The start of every store test process: UTC, a temporary HOME and recorded message boxes.
inline void startTestProcess(std::unique_ptr<TestEnvironment> &environment,
                             std::unique_ptr<MessageRecorder> &messages)
{
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
}

// What the messages ask of the store, answered by the store as start-up installs it; the
// accounts, lists and identities answer as a program without them would. For a test that
// loads the groups file.
inline void installStoreMessageGroups()
{
    installMessagePortFakes();
    messageGroups().install(storeForMessages());
}

// The store only passes accounts around and asks its accounts port about them, so an account
// is any distinct pointer with an id that port answers. Ids 1 to 7.
inline Account *account(int id)
{
    static char storage[8];
    return id <= 0 || id > 7 ? nullptr : reinterpret_cast<Account *>(&storage[id]);
}

inline int accountNumber(const Account *account)
{
    for (int id = 1; id <= 7; ++id) {
        if (storefixture::account(id) == account)
            return id;
    }
    return 0;
}

// The made-up accounts as the store's accounts port knows them; account 7 is an online IMAP
// account. A test that asks more of them derives.
class MadeUpAccounts : public NoAccounts
{
public:
    Account *accountById(int id) override { return account(id); }
    int accountId(const Account *a) override { return accountNumber(a); }
    bool accountOnlineImap(const Account *a) override { return accountNumber(a) == 7; }
};

inline MadeUpAccounts &madeUpAccounts()
{
    static MadeUpAccounts accounts;
    return accounts;
}

inline QByteArray mail(const QByteArray &messageId, const QByteArray &subject,
                       const QByteArray &body = "Hello.\n", const QByteArray &extra = {})
{
    QByteArray bytes = "From: Ann Example <ann@example.org>\n"
                       "To: bob@example.net\n"
                       "Subject: " + subject + "\n"
                       "Date: Tue, 14 Dec 2010 05:15:28 +0000\n";
    if (!messageId.isEmpty())
        bytes += "Message-ID: " + messageId + "\n";
    bytes += extra;
    bytes += "\n";
    bytes += body;
    return bytes;
}

// The stored bytes of a message as its record names them, empty when it has none.
inline QByteArray storedBytes(Group *group, int number)
{
    const IndexRecord *found = indexRecord(group, number, false);
    if (!found)
        return {};
    const IndexRecord record = *found;
    QFile file(group->binPath(record.bin));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readFromBin(*group, file, record.offset, record.number, true);
}

// The record in the bin entry header at offset of the file, as the bin holds it.
inline IndexRecord binHeaderAt(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    IndexRecord record;
    if (!parseBinEntryHeader(file.read(binEntryHeaderSize), &record))
        return {};
    return record;
}

inline IndexRecord recordOf(Group *group, int number)
{
    const IndexRecord *found = indexRecord(group, number, false);
    return found ? *found : IndexRecord();
}

} // namespace storefixture
