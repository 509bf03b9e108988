// The store's files damaged one at a time between two runs: each store file truncated,
// zeroed, overwritten with random bytes, deleted, one bit flipped or padded. A fresh
// process then starts the store as the program does (the settings, the groups with their
// start-up check, the Message-ID table) and looks for every message by its number and by
// its Message-ID. Every message must be found with its bytes, or a box must have said that
// messages were lost; every setting must be as saved, or a box must name it; and no backup
// may have become the damaged file.
#include "childrunner.h"
#include "maintenancefixture.h"
#include "testenvironment.h"

#include "store/grouplist.h"
#include "store/startupcheck_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <unistd.h>

using namespace childrunner;
using namespace maintenancefixture;
using namespace storefixture;

namespace {

const char childModeVariable[] = "SORVELLE_DAMAGEDFILES_MODE";
const QString damagedName = QStringLiteral("Damaged");
const QString otherName = QStringLiteral("Other");
constexpr int damagedCount = 18;
constexpr int otherCount = 3;
// Deleted before the damage, so that the bins hold removed entries as they do in use.
const QList<int> deletedBeforehand{4, 17};
// Settings saved away from their defaults.
constexpr int savedFetchConcurrency = 9;
const QString savedAttribution = QStringLiteral("%f wrote on %d:");

QByteArray generated(const QString &group, int i)
{
    const QByteArray tag = group == damagedName ? "d" : "o";
    const QByteArray id = "<" + tag + "-" + QByteArray::number(i) + "@x>";
    const QByteArray subject = tag + " " + QByteArray::number(i);
    if (i % 3 == 0)
        return mail(id, subject, incompressible(1500 + 37 * i, quint32(i)));
    if (i % 3 == 1)
        return mail(id, subject, compressible(30 + 7 * i));
    return mail(id, subject, "Short " + QByteArray::number(i) + "\n");
}

// Messages 1-6 in Bin13, 7-12 in Bin14, 13-18 in Bin15; the other group's in Bin15.
qint64 daysAgoOf(int i)
{
    return 2 - (i - 1) / 6;
}

bool prepareChild()
{
    qputenv("TZ", "UTC");
    tzset();
    installClock();
    sayMessageBoxes();
    storefixture::installStoreMessageGroups();
    return Config::read(false);
}

int runSetup()
{
    if (!prepareChild())
        return 2;
    Config::setInt(ConfigKey::FetchConcurrency, savedFetchConcurrency);
    Config::setString(ConfigKey::AttributionText, savedAttribution);
    if (!Config::write(true) || !loadGroups())
        return 3;
    auto *damaged = new Group(damagedName, GroupType::Folder);
    for (int i = 1; i <= damagedCount; ++i) {
        if (storeOn(damaged, daysAgoOf(i), generated(damagedName, i), i % 4 == 0, i == 5) != i)
            return 4;
    }
    auto *other = new Group(otherName, GroupType::Folder);
    for (int i = 1; i <= otherCount; ++i) {
        if (storeOn(other, 0, generated(otherName, i)) != i)
            return 5;
    }
    for (const int i : deletedBeforehand) {
        if (!damaged->deleteMessage(i, false, true, true))
            return 6;
    }
    if (!saveGroups(true))
        return 7;
    say("id " + QByteArray::number(damaged->id));
    return 0;
}

// A second run reads every file whole once, as any start after a good quit does, so that
// each file with a backup has one.
int runSettle()
{
    if (!prepareChild() || !loadGroupsAtStart() || !messageIdTable().ensureLoaded())
        return 2;
    return saveGroups(true) ? 0 : 3;
}

void reportGroup(const QString &name, int count)
{
    Group *group = findGroup(name, GroupType::Folder);
    if (!group) {
        say("nogroup " + name.toUtf8());
        return;
    }
    for (int i = 1; i <= count; ++i) {
        if (name == damagedName && deletedBeforehand.contains(i))
            continue;
        const QByteArray raw = generated(name, i);
        const QByteArray tag = name.toUtf8() + ' ' + QByteArray::number(i);
        // Read as the viewer reads: damage found in the reading is told there.
        const bool byNumber = group->messageData(i, false) == raw;
        const bool byId = messageIdTable()
                              .findMessagesById(Message(raw).messageId())
                              .contains(StoredCopy{group->id, i});
        say((byNumber && byId ? "have " : byNumber ? "noid " : "missing ") + tag);
    }
}

int runStart()
{
    if (!prepareChild())
        return 2;
    say("config " + QByteArray::number(Config::getInt(ConfigKey::FetchConcurrency)) + ' '
        + Config::getString(ConfigKey::AttributionText).toUtf8());
    if (!loadGroupsAtStart())
        return 3;
    messageIdTable().ensureLoaded();
    reportGroup(damagedName, damagedCount);
    reportGroup(otherName, otherCount);
    say("done");
    return 0;
}

enum class Damage { Truncated, Zeroed, Random, Deleted, BitFlipped, Padded, DeletedWithBackup };

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The bit each file's flip row changes, chosen where the file can tell: what a flip
// elsewhere would do that no check can see is in the closing list of what the formats
// cannot detect (a flag bit of a record, a byte of an uncompressed body, a letter of a
// text setting).
QPair<qsizetype, int> flipOf(const QString &file, const QByteArray &bytes)
{
    if (file == QLatin1String("Config"))
        // '9' of "FetchConcurrency=9" becomes 'y'.
        return {bytes.indexOf("FetchConcurrency=") + 17, 6};
    if (file == QLatin1String("Groups/Index"))
        // A digit of the damaged folder's id: the line names another folder's directory.
        return {bytes.indexOf("\tG") + 2, 2};
    if (file.endsWith(QLatin1String("/Index")))
        // Bit 30 of the fifth record's number: the records are out of order.
        return {4 * IndexRecordLayout::Size + 3, 6};
    if (file.endsWith(QLatin1String("/Bin15"))) {
        // Inside the zlib stream of the bin's first compressed body.
        qint64 offset = 0;
        while (offset + binEntryHeaderSize <= bytes.size()) {
            IndexRecord record;
            parseBinEntryHeader(bytes.mid(offset, binEntryHeaderSize), &record);
            if (record.has(IndexFlag::Compressed) && !record.has(IndexFlag::Removed))
                return {offset + binEntryHeaderSize + record.storedLength / 2, 3};
            offset += binEntryHeaderSize + record.storedLength;
        }
        return {-1, 0};
    }
    if (file == QLatin1String("MsgIDIndex")) {
        // The lowest bit of the first identifier's key: two identifiers share a key.
        const quint32 length = quint32(uchar(bytes[8])) << 24 | quint32(uchar(bytes[9])) << 16
                               | quint32(uchar(bytes[10])) << 8 | uchar(bytes[11]);
        return {12 + qsizetype(length) + 3, 0};
    }
    // The log: a digit of a pair's number.
    return {bytes.indexOf(",") + 1, 6};
}

bool damage(const QString &path, const QString &file, Damage how)
{
    QFile target(path);
    if (!target.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = target.readAll();
    target.close();
    switch (how) {
    case Damage::Truncated:
        bytes.truncate(bytes.size() / 2);
        break;
    case Damage::Zeroed:
        bytes.fill('\0');
        break;
    case Damage::Random:
        bytes = randomBytes(bytes.size(), 7);
        break;
    case Damage::Deleted:
        return QFile::remove(path);
    case Damage::DeletedWithBackup:
        return QFile::remove(path) && QFile::remove(path + QStringLiteral(".backup"));
    case Damage::BitFlipped: {
        const auto [at, bit] = flipOf(file, bytes);
        if (at < 0 || at >= bytes.size())
            return false;
        bytes[at] = char(bytes[at] ^ (1 << bit));
        break;
    }
    case Damage::Padded:
        bytes += randomBytes(file == QLatin1String("Config") ? 10 << 20 : 10000, 11);
        break;
    }
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return target.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(path, target);
        }
    }
}

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT

public:
    TestDamagedFiles()
    {
        const QByteArray mode = qgetenv(childModeVariable);
        if (mode == "setup")
            ::_exit(runSetup());
        if (mode == "settle")
            ::_exit(runSettle());
        if (mode == "start")
            ::_exit(runStart());
    }

private slots:
    void initTestCase();
    void damagedFile_data();
    void damagedFile();

private:
    QList<QByteArray> run(const QString &home, const QByteArray &mode, int *exitCode = nullptr);

    std::unique_ptr<TestEnvironment> environment;
    QTemporaryDir pristine;
    QString damagedId;
};

QList<QByteArray> TestDamagedFiles::run(const QString &home, const QByteArray &mode, int *exitCode)
{
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(childModeVariable), QString::fromLatin1(mode));
    const ChildRun child = runChild(home, extra);
    if (exitCode)
        *exitCode = child.killed ? -1 : 0;
    return child.lines;
}

void TestDamagedFiles::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    const QList<QByteArray> setup = run(pristine.path(), "setup");
    QVERIFY2(!setup.isEmpty() && setup.last().startsWith("id "), setup.join('\n').constData());
    damagedId = QString::fromLatin1(setup.last().mid(3));
    const QList<QByteArray> settle = run(pristine.path(), "settle");
    QVERIFY2(settle.isEmpty(), settle.join('\n').constData());
}

void TestDamagedFiles::damagedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("how");
    const QStringList files{QStringLiteral("Config"),
                            QStringLiteral("Groups/Index"),
                            QStringLiteral("Groups/%1/Index"),
                            QStringLiteral("Groups/%1/Bin15"),
                            QStringLiteral("Groups/%1/Overview"),
                            QStringLiteral("MsgIDIndex"),
                            QStringLiteral("MsgIDs")};
    const QList<QPair<const char *, Damage>> ways{
        {"truncated", Damage::Truncated}, {"zeroed", Damage::Zeroed},
        {"random", Damage::Random},       {"deleted", Damage::Deleted},
        {"bit flipped", Damage::BitFlipped}, {"padded", Damage::Padded}};
    for (const QString &file : files) {
        for (const auto &[name, how] : ways)
            QTest::addRow("%s %s", qPrintable(file), name) << file << int(how);
    }
    // Nothing lists the folders any more: their directories do.
    QTest::newRow("Groups/Index deleted with its backup")
        << QStringLiteral("Groups/Index") << int(Damage::DeletedWithBackup);
}

void TestDamagedFiles::damagedFile()
{
    QFETCH(QString, file);
    QFETCH(int, how);
    const QString relative = file.contains(QLatin1String("%1")) ? file.arg(damagedId) : file;
    QTemporaryDir home;
    copyTree(pristine.path(), home.path());
    const QString configDir = home.path() + QStringLiteral("/data/halcotrine/orvane/");
    const QString path = configDir + relative;
    const QByteArray configBackup = readAll(configDir + QStringLiteral("Config.backup"));
    const QByteArray groupsBackup = readAll(configDir + QStringLiteral("Groups/Index.backup"));
    QVERIFY(!configBackup.isEmpty() && !groupsBackup.isEmpty());
    QVERIFY(damage(path, file, Damage(how)));
    const QByteArray damagedBytes = readAll(path);

    const QList<QByteArray> lines = run(home.path(), "start");
    const QByteArray trace = lines.join('\n');
    QVERIFY2(lines.contains("done"), trace.constData());

    QStringList boxes;
    for (const QByteArray &line : lines) {
        if (line.startsWith("box "))
            boxes << QString::fromUtf8(line.mid(4));
    }
    const auto told = [&boxes](const QString &word) {
        for (const QString &box : boxes) {
            if (box.contains(word, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };

    // Every message found by number and Message-ID with its bytes, or a box saying so.
    int missing = 0;
    for (const QByteArray &line : lines) {
        QVERIFY2(!line.startsWith("nogroup"), trace.constData());
        if (!line.startsWith("have ") && (line.startsWith("missing ") || line.startsWith("noid ")))
            ++missing;
    }
    if (missing > 0)
        QVERIFY2(told(QStringLiteral("lost")) || told(QStringLiteral("Decompression failure")),
                 trace.constData());

    // Every setting as saved, or named in a box.
    QByteArray config;
    for (const QByteArray &line : lines) {
        if (line.startsWith("config "))
            config = line;
    }
    QVERIFY2(!config.isEmpty(), trace.constData());
    if (!config.startsWith("config " + QByteArray::number(savedFetchConcurrency) + ' '))
        QVERIFY2(told(QStringLiteral("FetchConcurrency")), trace.constData());
    if (!config.endsWith(' ' + savedAttribution.toUtf8()))
        QVERIFY2(told(QStringLiteral("AttributionText")), trace.constData());

    // No backup became the damaged file: each is still the copy it was, or the undamaged
    // file itself, read whole.
    const QString pristineDir = pristine.path() + QStringLiteral("/data/halcotrine/orvane/");
    for (const auto &[main, before] : {QPair<QString, QByteArray>{QStringLiteral("Config"), configBackup},
                                       QPair<QString, QByteArray>{QStringLiteral("Groups/Index"), groupsBackup}}) {
        if (main == relative && Damage(how) == Damage::DeletedWithBackup)
            continue;
        const QByteArray after = readAll(configDir + main + QStringLiteral(".backup"));
        const bool kept = after == before
                          || (main != relative && after == readAll(pristineDir + main));
        QVERIFY2(kept, qPrintable(main + QStringLiteral(".backup\n") + QString::fromUtf8(trace)));
        if (main == relative && !damagedBytes.isEmpty())
            QVERIFY(after != damagedBytes);
    }
}

QTEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
