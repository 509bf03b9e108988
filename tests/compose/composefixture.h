#pragma once

// Shared by the compose window tests: a temporary configuration with the special folders,
// identities, accounts and mailing lists made per test, a fixed clock, and helpers that
// read what a window stored.
#include "messagerecorder.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "testenvironment.h"

#include "../store/groupfixture.h"
#include "nocontacts.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accounttypes.h"
#include "accounts/accountports.h"
#include "accounts/accountsregistration.h"
#include "compose/identity.h"
#include "compose/identityhooks.h"
#include "message/messagefileports.h"
#include "compose/identitylookups.h"
#include "compose/sendwindow.h"
#include "filters/filtersregistration.h"
#include "filters/mailinglist.h"
#include "message/message.h"
#include "message/messageports.h"
#include "message/pgpports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/storeports.h"
#include "toolkit/fieldports.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <ctime>
#include <memory>

namespace composefixture {

// 2026-12-15 12:00:00 UTC.
constexpr qint64 fixedNow = 1797336000;

struct Process
{
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

inline Process &process()
{
    static Process p;
    return p;
}


// In initTestCase: the temporary HOME, UTC, the fixed clock and the MIME parser.
inline void startProcess()
{
    qputenv("TZ", "UTC");
    tzset();
    process().environment = std::make_unique<TestEnvironment>();
    process().messages = std::make_unique<MessageRecorder>();
    resetConfigDirectoryForTesting();
    createConfigDirectories();
    setClockForTesting([] { return fixedNow; });
    installNoContacts();
}

inline void forgetIdentities()
{
    identities().resetForTesting();
}

// Before each test: defaults (no autosave, no automatic sending), a store holding only the
// special folders, no identities, accounts or lists, no reports.
inline void resetAll()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Config::resetToDefaults();
    Config::setInt(ConfigKey::SendAutoSaveInterval, 0);
    Config::setBool(ConfigKey::AutoSend, false);
    forgetIdentities();
    deleteAllMailingLists();
    deleteAllAccounts();
    groupfixture::resetStore();
    installMessagePortFakes();
    identityChoices().install(identitiesForFields());
    storeIdentities().install(identitiesForStore());
    pgpIdentities().install(identitiesForPGP());
    messageIdentities().install(identitiesForMessages());
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    ownIdentities().install(ownIdentitiesForMessages());
    listMembership().install(mailingListsForMessages());
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    // A send picks the accounts whose default identity is the sender's.
    accountIdentities().install(identitiesForAccounts());
    QVERIFY(ensureSpecialGroups());
    process().messages->clear();
}

inline Identity *identity(const QString &name, const QString &email, int id, quint32 flags = 0,
                          const QString &organization = QString(), const QString &replyTo = QString())
{
    return new Identity(name, email, organization, QString(), replyTo, flags, 0, 0, QString(),
                        QString(), id);
}

inline Account *account(AccountType type, int id, int identityId = 0)
{
    return new Account(QStringLiteral("Account %1").arg(id), type, QStringLiteral("127.0.0.1"), 25,
                       QString(), QString(), 0, 0, 0, 1, 0, 0, 0, identityId, 0, QString(), QString(),
                       0, 0, 0, id);
}

inline Group *folder(const QString &name, GroupType type = GroupType::Folder)
{
    return new Group(name, type);
}

inline int store(Group *group, const QByteArray &raw)
{
    Message message(raw);
    return group->storeMessage(message, 0);
}

// The stored messages of a group in number order.
inline QList<QByteArray> messagesOf(Group *group)
{
    QList<QByteArray> texts;
    for (int number = 1; group && number <= group->highestNumber; ++number) {
        const QByteArray data = group->messageData(number, true);
        if (!data.isEmpty())
            texts << data;
    }
    return texts;
}

inline QList<int> numbersOf(Group *group)
{
    QList<int> numbers;
    for (int number = 1; group && number <= group->highestNumber; ++number)
        if (!group->messageData(number, true).isEmpty())
            numbers << number;
    return numbers;
}

inline SendWindow *window(int mode, const Message *source = nullptr, Group *group = nullptr,
                          int number = 0, const QString &mailto = QString(),
                          const QList<Group *> *groups = nullptr, const QString &quoted = QString(),
                          const QString &to = QString())
{
    return new SendWindow(ComposeMode(mode), source, group, number, mailto, false, groups, quoted, to);
}

// The header block of a built message, one line per entry (continuations joined to
// their line), with the Message-ID and User-Agent values that change between runs.
inline QStringList headerLines(const QByteArray &message)
{
    const qsizetype end = message.indexOf("\n\n");
    QStringList lines;
    for (const QByteArray &line : message.left(end < 0 ? message.size() : end).split('\n')) {
        if ((line.startsWith(' ') || line.startsWith('\t')) && !lines.isEmpty())
            lines.last() += QLatin1Char('\n') + QString::fromLatin1(line);
        else if (!line.isEmpty())
            lines << QString::fromLatin1(line);
    }
    return lines;
}

// The names of the header lines, in order.
inline QStringList headerNames(const QByteArray &message)
{
    QStringList names;
    for (const QString &line : headerLines(message))
        names << line.left(line.indexOf(QLatin1Char(':')));
    return names;
}

inline QString headerValue(const QByteArray &message, const QString &name)
{
    for (const QString &line : headerLines(message))
        if (line.section(QLatin1Char(':'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
    return QString();
}

inline QStringList reportTexts() { return process().messages->texts(); }

} // namespace composefixture
