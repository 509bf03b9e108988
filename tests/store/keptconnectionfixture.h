#pragma once

// Shared by the copy, delete, flag, lock and body tests: a recording stand-in for the
// accounts' kept connections, the made-up accounts it serves, and the tests' set-up.
#include "groupfixture.h"
#include "messagerecorder.h"
#include "storefixture.h"
#include "testenvironment.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/keptconnection.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <ctime>
#include <functional>
#include <memory>

namespace keptfixture {

// Account 7 is an enabled online IMAP account, account 6 a disabled one, account 5 a second
// online IMAP account, account 2 a POP3 account, account 3 a news account.
constexpr int imapAccount = 7;
constexpr int disabledImapAccount = 6;
constexpr int otherImapAccount = 5;
constexpr int popAccount = 2;
constexpr int newsAccount = 3;

// Queues every request it is given (or refuses all of them) and, when told to, answers
// them the way a protocol client does once the server has replied.
class RecordingConnection : public KeptConnection
{
public:
    bool refuse = false;
    QStringList calls;
    // Bodies the server holds, by UID, UIDL or article number in text form.
    QHash<QString, QByteArray> bodies;

    // Runs the answers queued so far, in order.
    void answerAll()
    {
        const auto pending = std::move(answers);
        answers.clear();
        for (const auto &answer : pending)
            answer();
    }
    qsizetype pendingAnswers() const { return answers.size(); }

    bool setSeen(Group *g, int n, quint32 uid, bool on) override
    {
        return flag("seen", g, n, uid, on, [=] { g->setRead(n, on, true); });
    }
    bool setAnswered(Group *g, int n, quint32 uid, bool on) override
    {
        return flag("answered", g, n, uid, on, [=] { g->setReplied(n, on, true); });
    }
    bool setFlagged(Group *g, int n, quint32 uid, bool on) override
    {
        return flag("flagged", g, n, uid, on, [=] { g->setFlagged(n, on, true); });
    }
    bool setJunk(Group *g, int n, quint32 uid, bool on) override
    {
        return flag("junk", g, n, uid, on, [=] { g->setJunk(n, on, true); });
    }
    bool setDeleted(Group *g, int n, quint32 uid, bool on) override
    {
        return flag("deleted", g, n, uid, on, [=] { g->setDeleted(n, on, true); });
    }
    bool copyMessage(Group *source, int number, quint32 uid, Group *target, bool move) override
    {
        return queue(QStringLiteral("copy %1 uid %2 to %3%4")
                         .arg(number)
                         .arg(uid)
                         .arg(target->rawName, move ? QStringLiteral(" move") : QString()),
                     [=] { source->slotMessageCopied(source, number, target, move); });
    }
    bool appendMessage(Group *target, const QByteArray &raw, bool seen, bool answered,
                       bool flagged, qint64 date, Group *source, int number, bool move) override
    {
        appended.append(raw);
        return queue(QStringLiteral("append to %1 seen %2 answered %3 flagged %4 date %5 "
                                    "from %6%7")
                         .arg(target->rawName)
                         .arg(int(seen))
                         .arg(int(answered))
                         .arg(int(flagged))
                         .arg(date)
                         .arg(number)
                         .arg(move ? QStringLiteral(" move") : QString()),
                     [=] {
                         if (source)
                             source->slotMessageAppended(source, number, target, move);
                     });
    }
    bool expunge(Group *group) override
    {
        return queue(QStringLiteral("expunge %1").arg(group->rawName), [] {});
    }
    bool renameFolder(Group *group, const QString &oldName, const QString &newName) override
    {
        QPointer<Group> guarded(group);
        return queue(QStringLiteral("rename %1 to %2").arg(oldName, newName), [guarded, newName] {
            if (guarded)
                guarded->rename(newName, true, true);
        });
    }
    // The account whose folder listing the answer to a CREATE refreshes.
    int createAccountId = 7;
    bool createFolder(const QString &rawName) override
    {
        return queue(QStringLiteral("create folder %1").arg(rawName), [this, rawName] {
            findOrCreateGroup(rawName, GroupType::IMAPFolder,
                              storeAccounts()->accountById(createAccountId), true);
        });
    }
    // The client's answer to a DELETE: the group goes locally, without the waste basket.
    bool deleteFolder(Group *group, const QString &rawName) override
    {
        QPointer<Group> guarded(group);
        return queue(QStringLiteral("delete folder %1").arg(rawName), [guarded] {
            if (guarded)
                guarded->deleteGroup(false, true);
        });
    }
    bool fetchBody(Group *group, quint32 uid, int number) override
    {
        return body(QStringLiteral("body uid %1").arg(uid), QString::number(uid), group,
                    number);
    }
    bool fetchMessage(Group *group, int number, const QString &uidl) override
    {
        return body(QStringLiteral("body uidl %1").arg(uidl), uidl, group, number);
    }
    bool fetchArticle(Group *group, int articleNumber, int number) override
    {
        return body(QStringLiteral("article %1").arg(articleNumber),
                    QString::number(articleNumber), group, number);
    }

    QList<QByteArray> appended;

private:
    QList<std::function<void()>> answers;

    bool queue(const QString &call, std::function<void()> answer)
    {
        calls.append(refuse ? call + QStringLiteral(" refused") : call);
        if (refuse)
            return false;
        answers.append(std::move(answer));
        return true;
    }
    bool flag(const char *name, Group *g, int n, quint32 uid, bool on,
              std::function<void()> answer)
    {
        Q_UNUSED(g);
        return queue(QStringLiteral("%1 %2 uid %3 %4")
                         .arg(QLatin1String(name))
                         .arg(n)
                         .arg(uid)
                         .arg(on ? QStringLiteral("on") : QStringLiteral("off")),
                     std::move(answer));
    }
    bool body(const QString &call, const QString &key, Group *group, int number)
    {
        return queue(call, [this, key, group, number] {
            QByteArray raw = bodies.value(key);
            group->slotMessageFetched(group, number, raw);
        });
    }
};

// The made-up accounts with their kinds, one of them disabled, handing out the connection
// while connected is set.
class ConnectedAccounts : public storefixture::MadeUpAccounts, public KeptConnections
{
public:
    ConnectedAccounts(RecordingConnection *connection, const bool *connected)
        : connection(connection)
        , connected(connected)
    {
    }

    bool accountDisabled(const Account *a) override
    {
        return storefixture::accountNumber(a) == disabledImapAccount;
    }
    AccountType accountType(const Account *a) override
    {
        switch (storefixture::accountNumber(a)) {
        case popAccount:
            return AccountType::POP3;
        case newsAccount:
            return AccountType::News;
        case imapAccount:
        case disabledImapAccount:
        case otherImapAccount:
            return AccountType::OnlineIMAP;
        default:
            return AccountType::None;
        }
    }
    KeptConnection *keptConnection(Account *, Group *, KeptSession) override
    {
        return *connected ? connection : nullptr;
    }

private:
    RecordingConnection *connection;
    const bool *connected;
};

inline Group *imapFolder(const QString &name, int accountId)
{
    auto *group = new Group(name, GroupType::IMAPFolder);
    group->accountId = accountId;
    return group;
}

// Stores a mail message the way a fetch would and returns its number.
inline int store(Group *group, const QByteArray &messageId, bool read = false,
                 bool flagged = false, int serverId = 0, bool headerOnly = false)
{
    return group->storeMessageData(storefixture::mail(messageId, "Subject " + messageId),
                                   headerOnly, storefixture::account(group->accountId),
                                   serverId, 0, read, false, flagged, 0, 0, false);
}

// The set-up of a test on kept connections: one temporary HOME per test process; for
// every test function the settings at their defaults, an empty store, the given clock, a
// fresh connection that is connected, and the given accounts (by default those handing out
// that connection). A test class derives from it after QObject and calls these from its
// own initTestCase, init and cleanup.
class KeptConnectionTest
{
protected:
    void startProcess()
    {
        storefixture::startTestProcess(environment, messages);
        installMessagePortFakes();
        QVERIFY(createConfigDirectories());
    }

    // With specialGroups the inbox, outbox, waste basket and the others exist.
    void startTest(std::function<qint64()> clock, bool specialGroups)
    {
        startTest(std::move(clock), connectedAccounts, &connectedAccounts, specialGroups);
    }
    void startTest(std::function<qint64()> clock, StoreAccounts &accounts,
                   KeptConnections *kept, bool specialGroups)
    {
        Config::resetToDefaults();
        groupfixture::resetStore();
        setClockForTesting(std::move(clock));
        connection = RecordingConnection();
        connected = true;
        installAccountAnswers(accounts, kept);
        if (specialGroups)
            QVERIFY(ensureSpecialGroups());
        messages->clear();
    }

    void endTest()
    {
        groupfixture::resetStore();
        setClockForTesting({});
    }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    RecordingConnection connection;
    bool connected = true;
    ConnectedAccounts connectedAccounts{&connection, &connected};
};

} // namespace keptfixture
