#pragma once

// Shared by the tests that work on a loaded store (tidy, compaction, repair, clearing,
// renaming, menus, exports, storing): their common set-up, messages stored on chosen days,
// and a snapshot of what a group holds to compare after its files were rewritten or rebuilt.
#include "messagerecorder.h"
#include "storefixture.h"
#include "testenvironment.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QDir>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

#include <ctime>
#include <memory>

namespace maintenancefixture {

// 2026-12-15 06:00:00 UTC: messages stored "today" go to Bin15.
constexpr qint64 fixedNow = 1797314400;
constexpr qint64 day = 86400;

// The clock the tests move; every test installs it in init().
inline qint64 &testNow()
{
    static qint64 now = fixedNow;
    return now;
}

inline void installClock()
{
    testNow() = fixedNow;
    setClockForTesting([] { return testNow(); });
}

struct Stored
{
    QByteArray raw;
    quint32 flags = 0;
    QString overviewLine;
    QString messageId;
};
using Snapshot = QMap<int, Stored>;

// Flags that a rewrite or rebuild may legitimately change.
constexpr quint32 volatileFlags = IndexFlag::Dirty;

inline int storeOn(Group *group, qint64 daysAgo, const QByteArray &raw, bool read = false,
                   bool flagged = false, bool replied = false)
{
    const qint64 saved = testNow();
    testNow() = fixedNow - daysAgo * day;
    const int number = group->storeMessageData(raw, false, nullptr, 0, 0, read, replied, flagged,
                                               0, 0, false);
    testNow() = saved;
    return number;
}

inline QByteArray incompressible(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray body(size, '\0');
    for (char &c : body)
        c = char(random.bounded(256));
    body.replace('\r', 'x');
    return body;
}

inline QByteArray compressible(int lines)
{
    QByteArray body;
    for (int i = 0; i < lines; ++i)
        body += "The same line of text, again and again " + QByteArray::number(i % 7) + "\n";
    return body;
}

inline Snapshot snapshot(Group *group)
{
    Snapshot result;
    for (const int number : indexNumbers(group)) {
        const IndexRecord *record = indexRecord(group, number, false);
        if (!record)
            continue;
        Stored stored;
        stored.flags = record->flags & ~volatileFlags;
        stored.raw = storefixture::storedBytes(group, number);
        stored.overviewLine = indexOverviewLine(group, number, true);
        stored.messageId = Message(stored.raw).messageId();
        result.insert(number, stored);
    }
    return result;
}

// Compares message by message so a failure names the message.
inline bool sameMessages(const Snapshot &actual, const Snapshot &expected, QString *why)
{
    if (actual.keys() != expected.keys()) {
        QStringList a, e;
        for (int n : actual.keys())
            a << QString::number(n);
        for (int n : expected.keys())
            e << QString::number(n);
        *why = QStringLiteral("numbers %1, expected %2").arg(a.join(','), e.join(','));
        return false;
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const Stored &got = actual.value(it.key());
        if (got.raw != it->raw)
            *why = QStringLiteral("bytes of %1").arg(it.key());
        else if (got.flags != it->flags)
            *why = QStringLiteral("flags of %1: %2, expected %3")
                       .arg(it.key())
                       .arg(got.flags, 0, 16)
                       .arg(it->flags, 0, 16);
        else if (got.overviewLine != it->overviewLine)
            *why = QStringLiteral("Overview line of %1: %2").arg(it.key()).arg(got.overviewLine);
        else
            continue;
        return false;
    }
    return true;
}

// Every message's id finds exactly its one copy.
inline bool idsFindOnlyTheirCopies(Group *group, const Snapshot &held, QString *why)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        StoredCopyList copies = messageIdTable().findMessagesById(it->messageId);
        // Refs into groups an earlier test deleted are no copies.
        copies.removeIf([](const StoredCopy &copy) { return !findGroupById(copy.groupId); });
        if (copies != StoredCopyList{StoredCopy{group->id, it.key()}}) {
            *why = QStringLiteral("%1 finds %2 copies").arg(it->messageId).arg(copies.size());
            return false;
        }
    }
    return true;
}

// Deletes the groups with their directories, so no later scan finds them as lost.
inline void deleteGroups(QList<QPointer<Group>> &groups)
{
    for (const QPointer<Group> &group : std::as_const(groups)) {
        if (!group)
            continue;
        const QString directory = group->directory();
        delete group.data();
        QDir(directory).removeRecursively();
    }
    groups.clear();
}

// The set-up of a test on a loaded store: one temporary HOME per test process with the
// groups loaded (the special groups among them); for every test function the clock at
// fixedNow, the settings at their defaults, the made-up accounts' hooks, and afterwards the
// groups it made deleted with their directories. A test class derives from it after QObject
// and calls these from its own initTestCase, init and cleanup.
class LoadedStoreTest
{
protected:
    void startProcess()
    {
        storefixture::startTestProcess(environment, messages);
        Config::resetToDefaults();
        storefixture::installStoreMessageGroups();
        QVERIFY(loadGroups());
    }

    // resetSettings false keeps what earlier test functions set.
    void startTest(StoreAccounts &accounts = storefixture::madeUpAccounts(),
                   bool resetSettings = true, KeptConnections *kept = nullptr)
    {
        installClock();
        if (resetSettings)
            Config::resetToDefaults();
        installAccountAnswers(accounts, kept);
        messages->clear();
    }

    void endTest()
    {
        deleteGroups(made);
        installNoAccounts();
    }

    // A group that endTest deletes.
    Group *keep(Group *group)
    {
        made.append(group);
        return group;
    }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    QList<QPointer<Group>> made;
};

} // namespace maintenancefixture
