// A child process stores messages and reports each one the store acknowledged; it is killed
// at named points of a store or at random moments, and a fresh process then checks that no
// acknowledged message is lost and that no record ever yields another message's bytes.
#include "childrunner.h"
#include "messagerecorder.h"
#include "storefixture.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <unistd.h>

using namespace childrunner;
using namespace storefixture;

namespace {

const char childModeVariable[] = "SORVELLE_STORECRASH_MODE";
constexpr qint64 fixedNow = 1797314400; // 2026-12-15 06:00:00 UTC: every entry in Bin15
const QString groupName = QStringLiteral("Crash");

QByteArray messageId(int i)
{
    return "<crash-" + QByteArray::number(i) + "@example.org>";
}

// Message i, the same in every process: some long and incompressible 8-bit bodies, some
// long and compressible, most short.
QByteArray generated(int i)
{
    QRandomGenerator random(quint32(7000 + i));
    QByteArray body;
    switch (i % 5) {
    case 0:
        body.resize(40000 + random.bounded(20000));
        for (char &c : body)
            c = char(random.bounded(256));
        body.replace('\r', 'x');
        break;
    case 1:
        while (body.size() < 20000)
            body += "A line of text that repeats " + QByteArray::number(random.bounded(9)) + "\n";
        break;
    default:
        body = "Short body " + QByteArray::number(random.generate()) + "\n";
    }
    return mail(messageId(i), "Crash " + QByteArray::number(i), body);
}

int messageIndex(const QByteArray &raw)
{
    const QString id = Message(raw).messageId();
    static const QString prefix = QStringLiteral("<crash-");
    if (!id.startsWith(prefix))
        return 0;
    return id.mid(prefix.size()).section(QLatin1Char('@'), 0, 0).toInt();
}

bool prepareChild()
{
    qputenv("TZ", "UTC");
    tzset();
    setClockForTesting([] { return fixedNow; });
    setMessageHandler([](QWidget *, int, const QString &text) { say("box " + text.toUtf8()); });
    Config::resetToDefaults();
    Config::setBool(ConfigKey::FlushMail, qEnvironmentVariableIntValue("SORVELLE_STORECRASH_FLUSH"));
    storefixture::installStoreMessageGroups();
    return loadGroups();
}

Group *crashGroup(bool create)
{
    Group *group = findGroup(groupName, GroupType::Folder);
    if (!group && create) {
        group = findOrCreateGroup(groupName, GroupType::Folder, nullptr, true);
        saveGroups(true);
    }
    return group;
}

// Stores messages first..last into the group as a POP3 fetch does: each through
// storeFetchedMessage, flushed at once with FlushMail, a periodic save every seventh.
int runStoringChild()
{
    if (!prepareChild())
        return 2;
    Group *group = crashGroup(true);
    const int first = qEnvironmentVariableIntValue("SORVELLE_STORECRASH_FIRST");
    const int last = qEnvironmentVariableIntValue("SORVELLE_STORECRASH_LAST");
    const QByteArray kill = qgetenv("SORVELLE_STORECRASH_KILL");
    const QByteArray point = kill.split(':').value(0);
    const int killAt = kill.split(':').value(1).toInt();

    int current = 0;
    setStoreStepHookForTesting([&](StoreStep step, int) {
        if (current != killAt)
            return;
        if ((step == StoreStep::BinEntryWritten && point == "bin")
            || (step == StoreStep::OverviewLineWritten && point == "overview"))
            killSelf();
    });
    setBeforeRenameHookForTesting([&](const QString &) {
        if (current == killAt && point == "tilde")
            killSelf();
    });

    say("group " + QByteArray::number(group->id));
    say("ready");
    for (current = first; current <= last; ++current) {
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = generated(current);
        fetched.read = current % 3 == 0;
        if (!storeFetchedMessage(fetched))
            return 3;
        const int number = group->highestNumber;
        if (current == killAt && point == "indexhalf") {
            // What a kill halfway through the Index append leaves: half a record at the end.
            const IndexRecord *record = indexRecord(group, number, false);
            QFile index(group->filePath(QStringLiteral("Index")));
            if (record && index.open(QIODevice::WriteOnly | QIODevice::Append))
                index.write(record->toBytes().left(IndexRecordLayout::Size / 2));
            index.close();
            killSelf();
        }
        if (Config::getBool(ConfigKey::FlushMail) && !group->flush(true))
            return 4;
        say("ack " + QByteArray::number(current) + ' ' + QByteArray::number(number));
        if (current % 7 == 0 && !saveGroups(true))
            return 5;
    }
    saveGroups(true);
    say("finished");
    return 0;
}

// Reads everything back in a fresh process and reports what it finds.
int runVerifyingChild()
{
    if (!prepareChild())
        return 2;
    Group *group = crashGroup(false);
    if (!group) {
        say("nogroup");
        return 0;
    }
    QMap<int, int> acked; // message index -> number
    for (const QByteArray &line : qgetenv("SORVELLE_STORECRASH_ACKS").split(',')) {
        if (line.contains(':'))
            acked.insert(line.split(':').value(0).toInt(), line.split(':').value(1).toInt());
    }

    indexFor(group);
    say("needsrepair " + QByteArray(group->hasFlag(GroupFlag::NeedsRepair) ? "1" : "0"));

    const QList<int> numbers = indexNumbers(group);
    for (const int number : numbers) {
        const QByteArray bytes = storedBytes(group, number);
        if (bytes.isEmpty()) {
            say("unreadable " + QByteArray::number(number));
            continue;
        }
        const int i = messageIndex(bytes);
        if (bytes != generated(i) || (acked.contains(i) && acked.value(i) != number))
            say("wrong " + QByteArray::number(number));
    }

    // The entry scan the repair will use: every intact entry of every bin file.
    QMap<int, QByteArray> scanned;
    for (int bin = 0; bin < binCount; ++bin) {
        QFile file(group->binPath(bin));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = file.readAll();
        qsizetype at = all.indexOf(binMagic);
        while (at >= 0) {
            IndexRecord header;
            if (parseBinEntryHeader(all.mid(at, binEntryHeaderSize), &header) && file.seek(at + binEntryHeaderSize)) {
                const QByteArray body = readBinBody(file, header, true);
                if (!body.isEmpty() && messageIndex(body) > 0)
                    scanned.insert(header.number, body);
            }
            at = all.indexOf(binMagic, at + 1);
        }
    }

    for (auto it = acked.cbegin(); it != acked.cend(); ++it) {
        const QByteArray expected = generated(it.key());
        const QByteArray index = QByteArray::number(it.key());
        if (storedBytes(group, it.value()) != expected)
            say("missing " + index);
        if (!messageIdTable().findMessagesById(QString::fromLatin1(messageId(it.key())))
                 .contains(StoredCopy{group->id, it.value()}))
            say("notfound " + index);
        if (scanned.value(it.value()) != expected)
            say("scanmissing " + index);
    }

    if (qEnvironmentVariableIntValue("SORVELLE_STORECRASH_APPEND")) {
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = generated(1000);
        if (!storeFetchedMessage(fetched) || !group->flush(true))
            say("appendfailed");
        else if (storedBytes(group, group->highestNumber) != fetched.raw)
            say("appendbad");
        else
            say("appendok " + QByteArray::number(group->highestNumber));
    }
    say("done");
    return 0;
}

// After a killed store child: stores messages first..last again as the fetch's retry does
// (each flushed with FlushMail), and repairs the group before or after that as the
// housekeeping tick would; then says what every number holds.
int runRetryingChild()
{
    if (!prepareChild())
        return 2;
    Group *group = crashGroup(false);
    if (!group)
        return 3;
    const bool repairFirst = qgetenv("SORVELLE_STORECRASH_ORDER") == "repairfirst";
    const auto repair = [group] {
        indexFor(group);
        if (!group->repair(true, false))
            say("repairfailed");
    };
    if (repairFirst)
        repair();
    const int first = qEnvironmentVariableIntValue("SORVELLE_STORECRASH_FIRST");
    const int last = qEnvironmentVariableIntValue("SORVELLE_STORECRASH_LAST");
    for (int i = first; i <= last; ++i) {
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = generated(i);
        fetched.read = i % 3 == 0;
        if (!storeFetchedMessage(fetched))
            return 4;
        if (Config::getBool(ConfigKey::FlushMail) && !group->flush(true))
            return 5;
        say("ack " + QByteArray::number(i) + ' ' + QByteArray::number(group->highestNumber));
    }
    if (!repairFirst)
        repair();
    saveGroups(true);
    indexDropAllSlotsForTesting();
    for (const int number : indexNumbers(group)) {
        const QByteArray bytes = storedBytes(group, number);
        const int i = messageIndex(bytes);
        say("holds " + QByteArray::number(number) + ' '
            + QByteArray::number(bytes == generated(i) ? i : -1));
    }
    say("done");
    return 0;
}

const QString newFolderName = QStringLiteral("New");

// Makes the folder "New" and stores count messages (900 + i) into it, each flushed; then
// dies as the kill says ("created": at once, "bin:<i>": while storing message i,
// "stored": after the last flush) or ends with a save.
int runFolderChild()
{
    if (!prepareChild())
        return 2;
    const QByteArray kill = qgetenv("SORVELLE_STORECRASH_KILL");
    const int count = qEnvironmentVariableIntValue("SORVELLE_STORECRASH_LAST");
    Group *group = findOrCreateGroup(newFolderName, GroupType::Folder, nullptr, true);
    say("group " + QByteArray::number(group->id));
    if (kill == "created")
        killSelf();
    int current = 0;
    setStoreStepHookForTesting([&](StoreStep step, int) {
        if (step == StoreStep::BinEntryWritten && kill == "bin:" + QByteArray::number(current))
            killSelf();
    });
    for (current = 1; current <= count; ++current) {
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = generated(900 + current);
        if (!storeFetchedMessage(fetched) || !group->flush(true))
            return 3;
        say("ack " + QByteArray::number(current) + ' ' + QByteArray::number(group->highestNumber));
    }
    if (kill == "stored")
        killSelf();
    saveGroups(true);
    say("finished");
    return 0;
}

// After a folder child: whether "New" is back with the acknowledged messages as its own,
// and what the next new folder gets.
int runFolderVerifyingChild()
{
    if (!prepareChild())
        return 2;
    QMap<int, int> acked;
    for (const QByteArray &pair : qgetenv("SORVELLE_STORECRASH_ACKS").split(',')) {
        if (pair.contains(':'))
            acked.insert(pair.split(':').value(0).toInt(), pair.split(':').value(1).toInt());
    }
    if (Group *group = findGroup(newFolderName, GroupType::Folder)) {
        say("listed " + QByteArray::number(group->id));
        for (auto it = acked.cbegin(); it != acked.cend(); ++it) {
            const QByteArray index = QByteArray::number(it.key());
            if (storedBytes(group, it.value()) != generated(900 + it.key()))
                say("missing " + index);
            if (!messageIdTable().findMessagesById(QString::fromLatin1(messageId(900 + it.key())))
                     .contains(StoredCopy{group->id, it.value()}))
                say("notfound " + index);
        }
        say("count " + QByteArray::number(indexNumbers(group).size()));
    } else {
        say("notlisted");
    }
    Group *next = findOrCreateGroup(QStringLiteral("Next"), GroupType::Folder, nullptr, true);
    say("next " + QByteArray::number(next->id) + ' '
        + QByteArray::number(indexNumbers(next).size()));
    FetchedMessage fetched;
    fetched.target = next;
    fetched.raw = generated(950);
    if (storeFetchedMessage(fetched) && next->flush(true))
        say("nextnumber " + QByteArray::number(next->highestNumber));
    say("done");
    return 0;
}

struct ChildResult
{
    QList<QByteArray> lines;
    QMap<int, int> acked;
    bool killed = false;
    bool finished = false;

    QList<QByteArray> starting(const QByteArray &word) const
    {
        QList<QByteArray> found;
        for (const QByteArray &line : lines) {
            if (line.startsWith(word + ' ') || line == word)
                found.append(line);
        }
        return found;
    }
};

} // namespace

class TestStoreCrash : public QObject
{
    Q_OBJECT

public:
    TestStoreCrash()
    {
        const QByteArray mode = qgetenv(childModeVariable);
        if (mode == "store")
            ::_exit(runStoringChild());
        if (mode == "verify")
            ::_exit(runVerifyingChild());
        if (mode == "folder")
            ::_exit(runFolderChild());
        if (mode == "verifyfolder")
            ::_exit(runFolderVerifyingChild());
        if (mode == "retry")
            ::_exit(runRetryingChild());
    }

private slots:
    void initTestCase();
    void namedKillPoints_data();
    void namedKillPoints();
    void killThenRetry_data();
    void killThenRetry();
    void randomKills_data();
    void randomKills();
    void leftoverCrashTable();
    void garbageTable();
    void tornIndex();
    void binCutInsideLastEntry();
    void tableNotNewerThanLog_data();
    void tableNotNewerThanLog();
    void staleGroupsFileNumber();
    void logTailAgainstTable_data();
    void logTailAgainstTable();
    void createFolderThenKill_data();
    void createFolderThenKill();
    void groupsFileWithoutEnd_data();
    void groupsFileWithoutEnd();
    void damagedLog_data();
    void damagedLog();
    void bothIdFilesGone_data();
    void bothIdFilesGone();

private:
    ChildResult runFolder(const QString &home, int count, const QByteArray &kill);
    ChildResult runFolderVerify(const QString &home, const QMap<int, int> &acked);
    void checkFolderBack(const ChildResult &made, const ChildResult &verify, int count);
    ChildResult runStore(const QString &home, bool flushMail, int first, int last,
                         const QByteArray &kill, int killAfterMs = -1);
    ChildResult runVerify(const QString &home, const QMap<int, int> &acked, bool append = false);
    ChildResult run(const QString &home, const QProcessEnvironment &extra, int killAfterMs);
    QString configDir(const QString &home) const;
    QString groupFile(const QString &home, const ChildResult &stored, const QString &name) const;
    void checkFlushedRun(const ChildResult &verify);
    void checkUnflushedRun(const ChildResult &stored, const ChildResult &verify);

    std::unique_ptr<TestEnvironment> environment;
};

void TestStoreCrash::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
}

QString TestStoreCrash::configDir(const QString &home) const
{
    return home + QStringLiteral("/data/halcotrine/orvane");
}

QString TestStoreCrash::groupFile(const QString &home, const ChildResult &stored,
                                  const QString &name) const
{
    const QList<QByteArray> said = stored.starting("group");
    const QByteArray id = said.isEmpty() ? QByteArray("0") : said.first().mid(6);
    return configDir(home) + QStringLiteral("/Groups/") + QString::fromLatin1(id)
           + QLatin1Char('/') + name;
}

ChildResult TestStoreCrash::run(const QString &home, const QProcessEnvironment &extra,
                                int killAfterMs)
{
    // Count from the moment it is ready to store, not from its start-up, and kill only once
    // it has stored something, so every run has acknowledgements to lose.
    const ChildRun child = runChild(home, extra, ChildKill{killAfterMs, "\nack "});
    ChildResult result;
    result.killed = child.killed;
    result.lines = child.lines;
    for (const QByteArray &line : std::as_const(result.lines)) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "ack" && words.size() == 3)
            result.acked.insert(words[1].toInt(), words[2].toInt());
        if (line == "finished")
            result.finished = true;
    }
    return result;
}

ChildResult TestStoreCrash::runStore(const QString &home, bool flushMail, int first, int last,
                                     const QByteArray &kill, int killAfterMs)
{
    QProcessEnvironment extra;
    extra.insert(childModeVariable, QStringLiteral("store"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_FLUSH"), flushMail ? "1" : "0");
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_FIRST"), QString::number(first));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_LAST"), QString::number(last));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_KILL"), QString::fromLatin1(kill));
    return run(home, extra, killAfterMs);
}

ChildResult TestStoreCrash::runVerify(const QString &home, const QMap<int, int> &acked, bool append)
{
    QStringList pairs;
    for (auto it = acked.cbegin(); it != acked.cend(); ++it)
        pairs.append(QStringLiteral("%1:%2").arg(it.key()).arg(it.value()));
    QProcessEnvironment extra;
    extra.insert(childModeVariable, QStringLiteral("verify"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_ACKS"), pairs.join(QLatin1Char(',')));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_APPEND"), append ? "1" : "0");
    return run(home, extra, -1);
}

void TestStoreCrash::checkFlushedRun(const ChildResult &verify)
{
    QVERIFY2(verify.starting("done").size() == 1, verify.lines.join('\n').constData());
    QCOMPARE(verify.starting("wrong"), QList<QByteArray>());
    QCOMPARE(verify.starting("missing"), QList<QByteArray>());
    QCOMPARE(verify.starting("notfound"), QList<QByteArray>());
}

void TestStoreCrash::checkUnflushedRun(const ChildResult &stored, const ChildResult &verify)
{
    Q_UNUSED(stored);
    QVERIFY2(verify.starting("done").size() == 1, verify.lines.join('\n').constData());
    QCOMPARE(verify.starting("wrong"), QList<QByteArray>());
    QCOMPARE(verify.starting("scanmissing"), QList<QByteArray>());
    // Acknowledged messages the Index does not hold yet must not go unnoticed.
    if (!verify.starting("missing").isEmpty())
        QCOMPARE(verify.starting("needsrepair"), QList<QByteArray>{"needsrepair 1"});
}

void TestStoreCrash::namedKillPoints_data()
{
    QTest::addColumn<bool>("flushMail");
    QTest::addColumn<QByteArray>("kill");
    // The number the next store gives: above every line the Overview holds and every
    // entry the bins hold, so what the kill left behind never shares its number with a new
    // message's.
    QTest::addColumn<int>("appendNumber");
    for (const bool flush : {true, false}) {
        const char *mode = flush ? "FlushMail" : "no FlushMail";
        QTest::addRow("%s, after the bin append", mode) << flush << QByteArray("bin:9") << 10;
        QTest::addRow("%s, after the Overview line", mode) << flush << QByteArray("overview:10") << 11;
        QTest::addRow("%s, halfway through the Index append", mode) << flush << QByteArray("indexhalf:11") << 12;
        QTest::addRow("%s, before a \"~\" file is renamed", mode) << flush << QByteArray("tilde:14") << 15;
    }
}

void TestStoreCrash::namedKillPoints()
{
    QFETCH(bool, flushMail);
    QFETCH(QByteArray, kill);
    QFETCH(int, appendNumber);
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), flushMail, 1, 16, kill);
    QVERIFY(stored.killed);
    QVERIFY(!stored.finished);
    const int killedAt = kill.split(':').value(1).toInt();
    // "~" writes happen in the save after the ack; every other point is before it.
    if (kill.startsWith("tilde"))
        QVERIFY(stored.acked.size() == killedAt || stored.acked.size() == killedAt - 1);
    else
        QCOMPARE(stored.acked.size(), killedAt - 1);

    const ChildResult verify = runVerify(home.path(), stored.acked, true);
    if (qEnvironmentVariableIsSet("SORVELLE_STORECRASH_TRACE"))
        qInfo() << stored.acked.size() << verify.lines;
    if (flushMail)
        checkFlushedRun(verify);
    else
        checkUnflushedRun(stored, verify);
    QCOMPARE(verify.starting("appendok"), QList<QByteArray>{"appendok " + QByteArray::number(appendNumber)});
}

void TestStoreCrash::killThenRetry_data()
{
    // The store of message 9 dies; the fetch, never told it was stored, gives it again
    // with the ones after it. The repair may come before the retry (the next start's tick)
    // or after it.
    QTest::addColumn<bool>("flushMail");
    QTest::addColumn<QByteArray>("kill");
    QTest::addColumn<bool>("repairFirst");
    for (const bool flush : {true, false}) {
        const char *mode = flush ? "FlushMail" : "no FlushMail";
        for (const bool repairFirst : {true, false}) {
            const char *order = repairFirst ? "repair, then the retry" : "the retry, then a repair";
            QTest::addRow("%s, after the bin append; %s", mode, order)
                << flush << QByteArray("bin:9") << repairFirst;
            QTest::addRow("%s, after the Overview line; %s", mode, order)
                << flush << QByteArray("overview:9") << repairFirst;
        }
    }
}

void TestStoreCrash::killThenRetry()
{
    QFETCH(bool, flushMail);
    QFETCH(QByteArray, kill);
    QFETCH(bool, repairFirst);
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), flushMail, 1, 16, kill);
    QVERIFY(stored.killed);
    QCOMPARE(stored.acked.size(), 8);

    QProcessEnvironment extra;
    extra.insert(childModeVariable, QStringLiteral("retry"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_FLUSH"), flushMail ? "1" : "0");
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_FIRST"), QStringLiteral("9"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_LAST"), QStringLiteral("11"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_ORDER"),
                 repairFirst ? QStringLiteral("repairfirst") : QStringLiteral("storefirst"));
    const ChildResult retry = run(home.path(), extra, -1);
    const QByteArray trace = retry.lines.join('\n');
    QVERIFY2(retry.starting("done").size() == 1, trace.constData());
    QVERIFY2(!trace.contains("repairfailed") && !trace.contains("may have been lost"),
             trace.constData());
    // The number the dead store had taken is not given out again.
    QVERIFY2(retry.acked.value(9) > 9, trace.constData());

    // Every message once, each acknowledged one under the number it was acknowledged with.
    QMap<int, int> acked = stored.acked;
    acked.insert(retry.acked);
    QMap<int, int> held; // number -> message
    for (const QByteArray &line : retry.starting("holds"))
        held.insert(line.split(' ').value(1).toInt(), line.split(' ').value(2).toInt());
    QMap<int, int> expected;
    for (auto it = acked.cbegin(); it != acked.cend(); ++it)
        expected.insert(it.value(), it.key());
    QCOMPARE(held, expected);
}

void TestStoreCrash::randomKills_data()
{
    QTest::addColumn<bool>("flushMail");
    QTest::addColumn<quint32>("seed");
    for (const bool flush : {true, false}) {
        for (const quint32 seed : {11u, 23u, 37u, 41u, 59u}) {
            QTest::addRow("%s, seed %u", flush ? "FlushMail" : "no FlushMail", seed)
                << flush << seed;
        }
    }
}

void TestStoreCrash::randomKills()
{
    QFETCH(bool, flushMail);
    QFETCH(quint32, seed);
    QTemporaryDir home;
    QRandomGenerator random(seed);
    // Two rounds into the same store: the second starts from what the first kill left.
    QMap<int, int> acked;
    int next = 1;
    for (int round = 0; round < 2; ++round) {
        const ChildResult stored = runStore(home.path(), flushMail, next, next + 400, QByteArray(),
                                            20 + int(random.bounded(300)));
        acked.insert(stored.acked);
        next += 401;
        if (!flushMail)
            break; // an unflushed store is repaired before it is used again
    }
    QVERIFY(!acked.isEmpty());
    const ChildResult verify = runVerify(home.path(), acked);
    if (qEnvironmentVariableIsSet("SORVELLE_STORECRASH_TRACE"))
        qInfo() << acked.size() << verify.lines;
    if (flushMail)
        checkFlushedRun(verify);
    else
        checkUnflushedRun(ChildResult(), verify);
}

void TestStoreCrash::leftoverCrashTable()
{
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), true, 1, 12, QByteArray());
    QVERIFY(stored.finished);
    // A load of the table that never finished left its ".crash" name behind.
    const QString table = configDir(home.path()) + QStringLiteral("/MsgIDIndex");
    QVERIFY(QFile::exists(table));
    QVERIFY(QFile::rename(table, table + QStringLiteral(".crash")));
    const ChildResult verify = runVerify(home.path(), stored.acked);
    checkFlushedRun(verify);
    QCOMPARE(verify.starting("needsrepair"), QList<QByteArray>{"needsrepair 0"});
    QVERIFY(!QFile::exists(table + QStringLiteral(".crash")));
}

void TestStoreCrash::garbageTable()
{
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), true, 1, 12, QByteArray());
    QVERIFY(stored.finished);
    putFile(configDir(home.path()) + QStringLiteral("/MsgIDIndex"),
            QByteArray("\x00\x00\x00\x05\xff\xff\xff\xf0garbage", 15));
    checkFlushedRun(runVerify(home.path(), stored.acked));
}

void TestStoreCrash::tornIndex()
{
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), true, 1, 12, QByteArray());
    QVERIFY(stored.finished);
    QFile file(groupFile(home.path(), stored, QStringLiteral("Index")));
    QVERIFY(file.exists());
    QVERIFY(file.resize(80 * 10 + 37));
    const ChildResult verify = runVerify(home.path(), stored.acked, true);
    QVERIFY2(verify.starting("done").size() == 1, verify.lines.join('\n').constData());
    QCOMPARE(verify.starting("wrong"), QList<QByteArray>());
    QCOMPARE(verify.starting("scanmissing"), QList<QByteArray>());
    // Records 11 and 12 are gone from the Index: the group knows it must be repaired.
    QCOMPARE(verify.starting("missing"), (QList<QByteArray>{"missing 11", "missing 12"}));
    QCOMPARE(verify.starting("needsrepair"), QList<QByteArray>{"needsrepair 1"});
    QCOMPARE(verify.starting("appendok").size(), 1);
}

void TestStoreCrash::binCutInsideLastEntry()
{
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), true, 1, 12, QByteArray());
    QVERIFY(stored.finished);
    QFile file(groupFile(home.path(), stored, QStringLiteral("Bin15")));
    QVERIFY(file.exists());
    QVERIFY(file.resize(file.size() - 10));

    QMap<int, int> intact = stored.acked;
    intact.remove(12);
    const ChildResult verify = runVerify(home.path(), intact, true);
    checkFlushedRun(verify);
    // The cut entry reads as nothing, never as other bytes, and the next store appends
    // behind the fragment where it reads back whole.
    QCOMPARE(verify.starting("unreadable"), QList<QByteArray>{"unreadable 12"});
    QCOMPARE(verify.starting("appendok").size(), 1);
}

void TestStoreCrash::tableNotNewerThanLog_data()
{
    // File times come from a coarse clock: a log line appended just after the table was
    // saved can carry the table's time, or an earlier one.
    QTest::addColumn<int>("tableLaterMs");
    QTest::newRow("table as old as the log") << 0;
    QTest::newRow("table a second newer than the log") << 1000;
}

void TestStoreCrash::tableNotNewerThanLog()
{
    QFETCH(int, tableLaterMs);
    QTemporaryDir home;
    const QString table = configDir(home.path()) + QStringLiteral("/MsgIDIndex");
    const QString log = configDir(home.path()) + QStringLiteral("/MsgIDs");
    const auto dateTable = [&] {
        QFile file(table);
        const QDateTime logTime = QFileInfo(log).lastModified();
        return file.open(QIODevice::ReadWrite)
               && file.setFileTime(logTime.addMSecs(tableLaterMs), QFileDevice::FileModificationTime);
    };

    // The table is saved with message 7; message 8 reaches the log only.
    const ChildResult first = runStore(home.path(), true, 1, 16, "bin:9");
    QCOMPARE(first.acked.size(), 8);
    QVERIFY(dateTable());
    const ChildResult second = runStore(home.path(), true, 402, 404, QByteArray());
    QVERIFY(second.finished);
    QVERIFY(dateTable());

    QMap<int, int> acked = first.acked;
    acked.insert(second.acked);
    // The second run's messages follow the first's Index and the entry its kill left in
    // the bin, not the groups file's older count.
    QCOMPARE(second.acked.value(402), 10);
    const ChildResult verify = runVerify(home.path(), acked, true);
    checkFlushedRun(verify);
    QCOMPARE(verify.starting("needsrepair"), QList<QByteArray>{"needsrepair 0"});
    QCOMPARE(verify.starting("appendok"), QList<QByteArray>{"appendok 13"});
}

void TestStoreCrash::staleGroupsFileNumber()
{
    // The groups file is written by the periodic save, the Index by every flush, so after a
    // crash the highest number the groups file gives can lag the Index's last record.
    MessageRecorder messages;
    Config::resetToDefaults();
    QVERIFY(loadGroups());
    Group *group = findOrCreateGroup(QStringLiteral("Stale"), GroupType::Folder, nullptr, true);
    QVERIFY(group);
    for (int i = 501; i <= 504; ++i) {
        if (i == 504) {
            QVERIFY(group->flush(true));
            indexDropAllSlotsForTesting();
            group->highestNumber = 1;
        }
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = generated(i);
        QVERIFY(storeFetchedMessage(fetched));
    }
    QCOMPARE(indexNumbers(group), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(storedBytes(group, 2), generated(502));
    QCOMPARE(storedBytes(group, 4), generated(504));
}

void TestStoreCrash::logTailAgainstTable_data()
{
    // Bytes appended to "MsgIDs" after the table was saved with a@x (1,1) and b@x (1,2);
    // the table file's time stays later than the log's, as a coarse clock can leave it.
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<bool>("cFound");
    QTest::newRow("nothing after the save") << QByteArray() << false;
    QTest::newRow("one line after the save") << QByteArray("c@x (1,3)\n") << true;
    QTest::newRow("no LF after the last line") << QByteArray("c@x (1,3)") << true;
    QTest::newRow("two lines after the save") << QByteArray("c@x (1,3)\ne@x (1,4)\n") << true;
    QTest::newRow("torn line behind a whole one") << QByteArray("c@x (1,3)\nd@x (1,") << true;
    QTest::newRow("two refs on the last line") << QByteArray("c@x (1,3) (2,5)\n") << true;
}

void TestStoreCrash::logTailAgainstTable()
{
    QFETCH(QByteArray, appended);
    QFETCH(bool, cFound);
    MessageRecorder messages;
    QTemporaryDir directory;
    {
        MessageIdTable table(directory.path());
        QVERIFY(table.addMessageId(QStringLiteral("<a@x>"), 1, 1, true));
        QVERIFY(table.addMessageId(QStringLiteral("<b@x>"), 1, 2, true));
        QVERIFY(table.saveIdIndex(true));
        QVERIFY(table.syncLog());
    }
    MessageIdTable probe(directory.path());
    QFile log(probe.logPath());
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(log.write(appended), appended.size());
    log.close();
    QFile table(probe.tablePath());
    QVERIFY(table.open(QIODevice::ReadWrite));
    QVERIFY(table.setFileTime(QFileInfo(probe.logPath()).lastModified().addSecs(5),
                              QFileDevice::FileModificationTime));
    table.close();

    QVERIFY(probe.loadIdIndex());
    QCOMPARE(probe.findMessagesById(QStringLiteral("<c@x>")).contains(StoredCopy{1, 3}), cFound);
    QCOMPARE(probe.findMessagesById(QStringLiteral("<b@x>")), (StoredCopyList{StoredCopy{1, 2}}));
}

ChildResult TestStoreCrash::runFolder(const QString &home, int count, const QByteArray &kill)
{
    QProcessEnvironment extra;
    extra.insert(childModeVariable, QStringLiteral("folder"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_FLUSH"), QStringLiteral("1"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_LAST"), QString::number(count));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_KILL"), QString::fromLatin1(kill));
    return run(home, extra, -1);
}

ChildResult TestStoreCrash::runFolderVerify(const QString &home, const QMap<int, int> &acked)
{
    QStringList pairs;
    for (auto it = acked.cbegin(); it != acked.cend(); ++it)
        pairs.append(QStringLiteral("%1:%2").arg(it.key()).arg(it.value()));
    QProcessEnvironment extra;
    extra.insert(childModeVariable, QStringLiteral("verifyfolder"));
    extra.insert(QStringLiteral("SORVELLE_STORECRASH_ACKS"), pairs.join(QLatin1Char(',')));
    return run(home, extra, -1);
}

// "New" is listed under the id it was made with, holds exactly its acknowledged messages
// and their Message-IDs point at them; the next new folder has an id of its own and starts
// empty, its first message number 1.
void TestStoreCrash::checkFolderBack(const ChildResult &made, const ChildResult &verify, int count)
{
    const QByteArray trace = verify.lines.join('\n');
    QVERIFY2(verify.starting("done").size() == 1, trace.constData());
    const QByteArray id = made.starting("group").value(0).mid(6);
    QCOMPARE(verify.starting("listed"), QList<QByteArray>{"listed " + id});
    QCOMPARE(verify.starting("missing"), QList<QByteArray>());
    QCOMPARE(verify.starting("notfound"), QList<QByteArray>());
    QCOMPARE(verify.starting("count"), QList<QByteArray>{"count " + QByteArray::number(count)});
    const QList<QByteArray> next = verify.starting("next");
    QCOMPARE(next.size(), 1);
    QVERIFY2(next.first().split(' ').value(1) != id, trace.constData());
    QCOMPARE(next.first().split(' ').value(2), QByteArray("0"));
    QCOMPARE(verify.starting("nextnumber"), QList<QByteArray>{"nextnumber 1"});
}

void TestStoreCrash::createFolderThenKill_data()
{
    QTest::addColumn<QByteArray>("kill");
    QTest::addColumn<int>("acked");
    QTest::newRow("killed as soon as it is made") << QByteArray("created") << 0;
    QTest::newRow("killed storing its second message") << QByteArray("bin:2") << 1;
    QTest::newRow("killed after three flushed stores") << QByteArray("stored") << 3;
}

void TestStoreCrash::createFolderThenKill()
{
    QFETCH(QByteArray, kill);
    QFETCH(int, acked);
    QTemporaryDir home;
    // A store that has run before, so the groups file and its ids exist.
    QVERIFY(runStore(home.path(), true, 1, 3, QByteArray()).finished);
    const ChildResult made = runFolder(home.path(), 3, kill);
    QVERIFY(made.killed);
    QCOMPARE(made.acked.size(), acked);
    // The kill left the stored messages' entries past the Index only where the second
    // store died; the acknowledged ones are flushed.
    checkFolderBack(made, runFolderVerify(home.path(), made.acked), acked);
}

void TestStoreCrash::groupsFileWithoutEnd_data()
{
    // What a damaged groups file looks like when "New", made after the backup was taken,
    // is the only folder not in the backup.
    QTest::addColumn<QString>("damage");
    QTest::newRow("no end line") << QStringLiteral("noend");
    QTest::newRow("no end line, an older group's line torn") << QStringLiteral("torn");
}

void TestStoreCrash::groupsFileWithoutEnd()
{
    QFETCH(QString, damage);
    QTemporaryDir home;
    QVERIFY(runStore(home.path(), true, 1, 3, QByteArray()).finished);
    // This start copies the groups file, still without "New", to its backup.
    const ChildResult made = runFolder(home.path(), 3, QByteArray());
    QVERIFY(made.finished);
    const QString path = configDir(home.path()) + QStringLiteral("/Groups/Index");
    QVERIFY(!fileBytes(path + QStringLiteral(".backup")).contains("\nNew\t"));

    QList<QByteArray> lines = fileBytes(path).split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.takeLast(), QByteArray("end"));
    if (damage == QLatin1String("torn")) {
        // The folder "Crash" (in the backup too) moved last and cut to three fields.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith("Crash\t")) {
                const QByteArray crash = lines.takeAt(i);
                lines.append(crash.split('\t').mid(0, 3).join('\t'));
                break;
            }
        }
    }
    putFile(path, lines.join('\n') + '\n');

    const ChildResult verify = runFolderVerify(home.path(), made.acked);
    checkFolderBack(made, verify, 3);
    // The older folder comes from the backup with its messages.
    const ChildResult older = runVerify(home.path(), QMap<int, int>{{1, 1}, {2, 2}, {3, 3}});
    checkFlushedRun(older);
    QCOMPARE(older.starting("nogroup"), QList<QByteArray>());
}

void TestStoreCrash::damagedLog_data()
{
    // "MsgIDs" damaged behind a good table; the log's time is then later than the table's.
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut in half") << QStringLiteral("half");
    QTest::newRow("cut at a line end") << QStringLiteral("lineend");
    QTest::newRow("emptied") << QStringLiteral("empty");
    QTest::newRow("zeroed") << QStringLiteral("zeroed");
    QTest::newRow("random bytes") << QStringLiteral("random");
}

void TestStoreCrash::damagedLog()
{
    QFETCH(QString, damage);
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), true, 1, 12, QByteArray());
    QVERIFY(stored.finished);
    const QString log = configDir(home.path()) + QStringLiteral("/MsgIDs");
    const QByteArray whole = fileBytes(log);
    QVERIFY(whole.count('\n') >= 12);
    QByteArray damaged;
    if (damage == QLatin1String("half")) {
        damaged = whole.left(whole.size() / 2 + 3);
    } else if (damage == QLatin1String("lineend")) {
        damaged = whole.left(whole.indexOf('\n', whole.size() / 2) + 1);
    } else if (damage == QLatin1String("zeroed")) {
        damaged = QByteArray(whole.size(), '\0');
    } else if (damage == QLatin1String("random")) {
        QRandomGenerator random(99);
        damaged.resize(whole.size());
        for (char &c : damaged)
            c = char(random.bounded(256));
    }
    QTest::qWait(20); // a later modification time than the table's
    putFile(log, damaged);

    checkFlushedRun(runVerify(home.path(), stored.acked));
    // The repaired log serves the next start on its own.
    QFile::remove(configDir(home.path()) + QStringLiteral("/MsgIDIndex"));
    checkFlushedRun(runVerify(home.path(), stored.acked, true));
}

void TestStoreCrash::bothIdFilesGone_data()
{
    QTest::addColumn<bool>("emptied");
    QTest::newRow("both removed") << false;
    QTest::newRow("both emptied") << true;
}

void TestStoreCrash::bothIdFilesGone()
{
    QFETCH(bool, emptied);
    QTemporaryDir home;
    const ChildResult stored = runStore(home.path(), true, 1, 12, QByteArray());
    QVERIFY(stored.finished);
    for (const QString &name : {QStringLiteral("MsgIDIndex"), QStringLiteral("MsgIDs")}) {
        const QString path = configDir(home.path()) + QLatin1Char('/') + name;
        QVERIFY(QFile::exists(path));
        if (emptied)
            putFile(path, QByteArray());
        else
            QVERIFY(QFile::remove(path));
    }
    const ChildResult verify = runVerify(home.path(), stored.acked);
    checkFlushedRun(verify);
    QCOMPARE(verify.starting("box"),
             QList<QByteArray>{"box The Message-ID files were missing and have been rebuilt from "
                               "the groups"});
    // Rebuilt on the disk too: the start after finds every copy without rebuilding again.
    const ChildResult again = runVerify(home.path(), stored.acked);
    checkFlushedRun(again);
    QCOMPARE(again.starting("box"), QList<QByteArray>());
}

// The repair shows a wait cursor, which needs the GUI application.
QTEST_MAIN(TestStoreCrash)
#include "tst_storecrash.moc"
