#pragma once

// Shared by the copy, delete, flag and body tests: a recording stand-in for the accounts'
// kept connections, and the made-up accounts it serves.
#include "groupfixture.h"
#include "storefixture.h"

#include "store/group.h"
#include "store/keptconnection.h"
#include "store/storehooks.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// The store's hooks for the made-up accounts, handing out the connection while connected
// is set.
inline StoreHooks hooksWith(RecordingConnection *connection, const bool *connected)
{
    StoreHooks hooks = storefixture::accountHooks();
    hooks.accountDisabled = [](const Account *a) {
        return storefixture::accountNumber(a) == disabledImapAccount;
    };
    hooks.accountType = [](const Account *a) {
        switch (storefixture::accountNumber(a)) {
        case popAccount:
            return 2;
        case newsAccount:
            return 3;
        case imapAccount:
        case disabledImapAccount:
        case otherImapAccount:
            return 4;
        default:
            return 0;
        }
    };
    hooks.keptConnection = [connection, connected](Account *, Group *, KeptSession) {
        return *connected ? connection : nullptr;
    };
    return hooks;
}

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

} // namespace keptfixture
