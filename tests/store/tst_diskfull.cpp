// Storing onto a full disk: a small tmpfs of its own is filled to a given number of free
// bytes, children store into it, start while it is full, and retry once space is back. No
// message the store acknowledged may be lost, none may be stored twice, and the program
// must start while the disk is full.
#include "childrunner.h"
#include "storefixture.h"
#include "testenvironment.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

using namespace childrunner;
using namespace storefixture;

namespace {

const char fullModeVariable[] = "SORVELLE_DISKFULL_MODE";
constexpr qint64 fullNow = 1797314400; // 2026-12-15 06:00:00 UTC
constexpr int fullMessages = 30;
const QString fullGroupName = QStringLiteral("Full");

QByteArray fullMessageId(int i)
{
    return "<full-" + QByteArray::number(i) + "@example.org>";
}

// Message i, the same in every process: large incompressible ones, middling and short,
// so that each of the bin, the Overview and the Message-ID log runs out of room first in
// one run or another.
QByteArray fullMessage(int i)
{
    QRandomGenerator random(quint32(4100 + i));
    QByteArray body;
    const int size = i % 4 == 0 ? 30000 : i % 4 == 1 ? 6000 : 40 + int(random.bounded(400));
    body.resize(size);
    for (char &c : body)
        c = char('!' + random.bounded(90));
    return mail(fullMessageId(i), "Full " + QByteArray::number(i) + ' ' + body.left(30), body);
}

int fullMessageIndex(const QByteArray &raw)
{
    const QString id = Message(raw).messageId();
    static const QString prefix = QStringLiteral("<full-");
    if (!id.startsWith(prefix))
        return 0;
    return id.mid(prefix.size()).section(QLatin1Char('@'), 0, 0).toInt();
}

bool startFullChild()
{
    qputenv("TZ", "UTC");
    tzset();
    setClockForTesting([] { return fullNow; });
    setMessageHandler([](QWidget *, int, const QString &text) { say("box " + text.toUtf8()); });
    Config::resetToDefaults();
    Config::setBool(ConfigKey::FlushMail, true);
    storefixture::installStoreMessageGroups();
    const bool started = loadGroups();
    say(started ? "started" : "startfailed");
    return started;
}

// Repairs the group when it asks for it, as the housekeeping tick does.
Group *fullGroup()
{
    Group *group = findOrCreateGroup(fullGroupName, GroupType::Folder, nullptr, true);
    indexFor(group);
    if (group->hasFlag(GroupFlag::NeedsRepair) && !group->repair(true, false))
        say("repairfailed");
    return group;
}

// Stores the messages SORVELLE_DISKFULL_STORE names as a POP3 fetch with FlushMail does:
// acknowledged once storeFetchedMessage says so, then flushed.
int runFullStoringChild()
{
    if (!startFullChild())
        return 2;
    Group *group = fullGroup();
    for (const QByteArray &item : qgetenv("SORVELLE_DISKFULL_STORE").split(',')) {
        const int i = item.toInt();
        if (i <= 0)
            continue;
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = fullMessage(i);
        if (storeFetchedMessage(fetched))
            say("ack " + QByteArray::number(i));
        else
            say("fail " + QByteArray::number(i));
        group->flush(true);
    }
    saveGroups(true);
    say("finished");
    return 0;
}

// Counts every message's copies in the index, then again after a rescan of the bins.
int runFullCountingChild()
{
    if (!startFullChild())
        return 2;
    Group *group = fullGroup();
    const auto count = [group](const QByteArray &word) {
        QMap<int, int> copies;
        for (const int number : indexNumbers(group)) {
            const QByteArray bytes = storedBytes(group, number);
            const int i = fullMessageIndex(bytes);
            if (i == 0 || bytes != fullMessage(i))
                say("wrong " + QByteArray::number(number));
            else
                ++copies[i];
        }
        for (int i = 1; i <= fullMessages; ++i) {
            if (copies.value(i) != 1)
                say(word + ' ' + QByteArray::number(i) + ' ' + QByteArray::number(copies.value(i)));
        }
    };
    count("count");
    for (int i = 1; i <= fullMessages; ++i) {
        bool found = false;
        for (const StoredCopy &copy :
             messageIdTable().findMessagesById(QString::fromLatin1(fullMessageId(i)))) {
            found = found || (copy.groupId == group->id
                              && storedBytes(group, copy.number) == fullMessage(i));
        }
        if (!found)
            say("notfound " + QByteArray::number(i));
    }
    // Whatever a failed store left in a bin would come back here.
    if (!group->repair(true, false))
        say("repairfailed");
    count("afterrepair");
    say("done");
    return 0;
}

struct FullRun
{
    QList<QByteArray> lines;
    QList<int> acked;
    QList<int> failed;

    bool said(const QByteArray &line) const { return lines.contains(line); }
    QList<QByteArray> starting(const QByteArray &word) const
    {
        QList<QByteArray> found;
        for (const QByteArray &line : lines) {
            if (line.startsWith(word + ' '))
                found.append(line);
        }
        return found;
    }
};

// Fills the file system holding path until a write is refused, then gives back freeBytes.
bool fillLeaving(const QString &path, qint64 freeBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            break;
        size += n;
    }
    const bool cut = ::ftruncate(fd, qMax<qint64>(0, size - freeBytes)) == 0;
    ::close(fd);
    return cut;
}

} // namespace

class TestDiskFull : public QObject
{
    Q_OBJECT

public:
    TestDiskFull()
    {
        const QByteArray mode = qgetenv(fullModeVariable);
        if (mode == "store")
            ::_exit(runFullStoringChild());
        if (mode == "count")
            ::_exit(runFullCountingChild());
    }

private slots:
    void initTestCase();
    void storingSweep_data();
    void storingSweep();

private:
    FullRun runFull(const QString &home, const QByteArray &mode, const QList<int> &messages);

    std::unique_ptr<TestEnvironment> environment;
};

void TestDiskFull::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root, and the test runs as another user");
}

FullRun TestDiskFull::runFull(const QString &home, const QByteArray &mode,
                              const QList<int> &messages)
{
    QStringList numbers;
    for (const int i : messages)
        numbers.append(QString::number(i));
    QProcessEnvironment extra;
    extra.insert(fullModeVariable, QString::fromLatin1(mode));
    extra.insert(QStringLiteral("SORVELLE_DISKFULL_STORE"), numbers.join(QLatin1Char(',')));
    const ChildRun child = runChild(home, extra);
    FullRun run;
    run.lines = child.lines;
    for (const QByteArray &line : std::as_const(run.lines)) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "ack")
            run.acked.append(words.value(1).toInt());
        if (words.value(0) == "fail")
            run.failed.append(words.value(1).toInt());
    }
    return run;
}

void TestDiskFull::storingSweep_data()
{
    QTest::addColumn<qint64>("freeBytes");
    for (const qint64 free : {0, 2000, 9000, 40000, 150000})
        QTest::addRow("%lld bytes free", static_cast<long long>(free)) << free;
}

void TestDiskFull::storingSweep()
{
    QFETCH(qint64, freeBytes);
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                          QStringLiteral("-o"), QStringLiteral("size=1m"),
                                          QStringLiteral("tmpfs"), mountPoint.path()});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit
        || mount.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ")
                         + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed()));
    struct Unmount
    {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint.path()};
    const QString home = mountPoint.path();

    const FullRun before = runFull(home, "store", {1, 2, 3});
    QCOMPARE(before.acked, (QList<int>{1, 2, 3}));

    const QString filler = home + QStringLiteral("/filler");
    QVERIFY(fillLeaving(filler, freeBytes));
    QList<int> rest;
    for (int i = 4; i <= fullMessages; ++i)
        rest.append(i);
    const FullRun full = runFull(home, "store", rest);
    const QByteArray trace = full.lines.join('\n');
    QVERIFY2(full.said("started"), trace.constData());
    QVERIFY2(full.said("finished"), trace.constData());
    QCOMPARE(full.acked.size() + full.failed.size(), rest.size());
    QVERIFY2(!full.failed.isEmpty(), "the disk never ran full");
    // A second start while the disk is still full.
    const FullRun again = runFull(home, "store", {});
    QVERIFY2(again.said("started"), again.lines.join('\n').constData());

    QVERIFY(QFile::remove(filler));
    const FullRun retry = runFull(home, "store", full.failed);
    QCOMPARE(retry.acked, full.failed);

    const FullRun counted = runFull(home, "count", {});
    QVERIFY2(counted.said("done"), counted.lines.join('\n').constData());
    QCOMPARE(counted.starting("wrong"), QList<QByteArray>());
    QCOMPARE(counted.starting("count"), QList<QByteArray>());
    QCOMPARE(counted.starting("notfound"), QList<QByteArray>());
    QCOMPARE(counted.starting("afterrepair"), QList<QByteArray>());
    QVERIFY(!counted.said("repairfailed"));
}

// The repair shows a wait cursor, which needs the GUI application.
QTEST_MAIN(TestDiskFull)
#include "tst_diskfull.moc"
