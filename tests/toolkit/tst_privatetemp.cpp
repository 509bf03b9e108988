/*
 * Checks that temporary directories and files get owner-only modes under the right base directory,
 * and that an occupied path is not written to. The base is steered through XDG_RUNTIME_DIR, TMPDIR
 * and the TempDir setting, which the whole process shares, so init() resets them before each row
 * and cleanup() drops what the row made. tempFileName() gives names inside the one directory that
 * privateTempDirectory() keeps until it is removed, while uniqueTempPath() makes a new directory
 * for each call.
 */
#include "toolkit/util/privatetemp.h"

#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/settings/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The mask keeps the read, write and execute bits of owner, current user, group and others, so an
// equality check also fails when group or others have gained a right.
QFileDevice::Permissions modeBits(const QString &path)
{
    return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7777);
}

// Qt reports the owner's and the current user's rights as separate bits, so both sets belong in a
// value compared for equality. In octal this is mode 0700.
const auto directoryMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
const auto fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser;

} // namespace

class TestPrivateTemp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void directoryIsPrivate();
    void namesAreFreshAndNotCreated();
    void newFileIsPrivate();
    void newFileNeverReusesAPath_data();
    void newFileNeverReusesAPath();
    void removalTakesEverything();
    void baseChoice_data();
    void baseChoice();
    void baseIsAFile();
    void uniquePath_data();
    void uniquePath();
    void uniquePathTwiceGivesTwoDirectories();
    void uniquePathBaseIsAFile();

private:
    TestEnvironment *environment = nullptr;
    QTemporaryDir scratch;
    QByteArray runtime;
};

void TestPrivateTemp::initTestCase()
{
    // Built before the variable is read, so whatever it does to XDG_RUNTIME_DIR is already in the
    // value that init() puts back.
    environment = new TestEnvironment;
    runtime = qgetenv("XDG_RUNTIME_DIR");
    QVERIFY(scratch.isValid());
}

void TestPrivateTemp::cleanupTestCase()
{
    delete environment;
}

void TestPrivateTemp::init()
{
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    Config::resetStateForTesting();
}

void TestPrivateTemp::cleanup()
{
    // The directory is remembered between calls, so without this the next row would be handed this
    // row's directory and would not choose a base of its own.
    removePrivateTempDirectory();
    Config::resetStateForTesting();
    // What a row made under the scratch base goes, so the next row starts empty.
    QDir dir(scratch.path());
    // Hidden brings in names that start with a dot, and NoDotAndDotDot keeps the parent directory
    // out of a loop that deletes recursively.
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFileInfo info(dir.filePath(name));
        // isDir() follows links, so a link to a directory is told apart here and loses only
        // itself, not what it points to.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

void TestPrivateTemp::directoryIsPrivate()
{
    const QString dir = privateTempDirectory();
    QVERIFY(!dir.isEmpty());
    QCOMPARE(QFileInfo(dir).absolutePath(), environment->runtimeDir());
    QCOMPARE(modeBits(dir), directoryMode);
    QCOMPARE(privateTempDirectory(), dir);
}

// The second name must differ although no file was created under the first, so looking for a free
// path is not enough to pick one.
void TestPrivateTemp::namesAreFreshAndNotCreated()
{
    MessageRecorder recorder;
    const QString first = tempFileName();
    const QString second = tempFileName();
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    for (const QString &name : {first, second}) {
        QCOMPARE(QFileInfo(name).absolutePath(), privateTempDirectory());
        QVERIFY(!QFileInfo::exists(name));
    }
    QVERIFY(recorder.texts().isEmpty());
}

void TestPrivateTemp::newFileIsPrivate()
{
    const QString path = tempFileName();
    // A line end of two bytes and two bytes that are not UTF-8 must arrive unchanged, which rules
    // out text mode and recoding. The length is 4 + 2 + 2 = 8.
    QVERIFY(writeNewPrivateFile(path, QByteArray("line\r\n\x80\xff", 8)));
    QCOMPARE(fileBytes(path), QByteArray("line\r\n\x80\xff", 8));
    QCOMPARE(modeBits(path), fileMode);
}

void TestPrivateTemp::newFileNeverReusesAPath_data()
{
    QTest::addColumn<QString>("occupant");
    QTest::newRow("existing file") << "file";
    QTest::newRow("link to a file elsewhere") << "link";
    QTest::newRow("dangling link") << "dangling";
}

void TestPrivateTemp::newFileNeverReusesAPath()
{
    QFETCH(QString, occupant);
    const QString path = tempFileName();
    const QString elsewhere = scratch.filePath(QStringLiteral("victim"));
    if (occupant == QLatin1String("file")) {
        putFile(path, "old");
    } else {
        if (occupant == QLatin1String("link"))
            putFile(elsewhere, "old");
        QVERIFY(QFile::link(elsewhere, path));
    }

    // The path is taken in each row, so the write must fail and leave the old bytes alone. A write
    // that followed the dangling link would create the file elsewhere, hence the check for its
    // absence.
    QVERIFY(!writeNewPrivateFile(path, "new"));
    if (occupant == QLatin1String("file"))
        QCOMPARE(fileBytes(path), QByteArray("old"));
    else if (occupant == QLatin1String("link"))
        QCOMPARE(fileBytes(elsewhere), QByteArray("old"));
    else
        QVERIFY(!QFileInfo::exists(elsewhere));
}

void TestPrivateTemp::removalTakesEverything()
{
    const QString path = tempFileName();
    QVERIFY(writeNewPrivateFile(path, "gpg input"));
    const QString dir = privateTempDirectory();
    QVERIFY(QDir(dir).mkdir(QStringLiteral("left-over")));

    removePrivateTempDirectory();
    QVERIFY(!QFileInfo::exists(dir));

    // Removal also forgets the old directory: the next name brings a new one into being, under
    // another path.
    const QString again = tempFileName();
    QVERIFY(!again.isEmpty());
    QVERIFY(QFileInfo(again).absolutePath() != dir);
    QVERIFY(QFileInfo(QFileInfo(again).absolutePath()).isDir());
}

// Only the first row keeps the runtime directory; the other three must fall back to TMPDIR, which
// init() points at the scratch directory.
void TestPrivateTemp::baseChoice_data()
{
    QTest::addColumn<QString>("runtimeDir");
    QTest::addColumn<bool>("underRuntime");
    QTest::newRow("runtime directory") << "runtime" << true;
    QTest::newRow("no runtime directory set") << "" << false;
    QTest::newRow("runtime directory missing") << "missing" << false;
    QTest::newRow("runtime path is a file") << "file" << false;
}

void TestPrivateTemp::baseChoice()
{
    QFETCH(QString, runtimeDir);
    QFETCH(bool, underRuntime);
    if (runtimeDir == QLatin1String("missing")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("missing"))));
    } else if (runtimeDir == QLatin1String("file")) {
        putFile(scratch.filePath(QStringLiteral("plain")), "x");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("plain"))));
    } else if (runtimeDir.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    }
    const QString dir = privateTempDirectory();
    QVERIFY(!dir.isEmpty());
    QCOMPARE(QFileInfo(dir).absolutePath(),
             underRuntime ? environment->runtimeDir() : QDir(scratch.path()).canonicalPath());
    QCOMPARE(modeBits(dir), directoryMode);
}

void TestPrivateTemp::baseIsAFile()
{
    // Modes stop nothing for root, so the base that cannot hold a directory is a plain file.
    const QString plain = scratch.filePath(QStringLiteral("plain"));
    putFile(plain, "x");
    // Both variables name the same plain file, so neither the first choice nor the fallback can
    // hold a directory.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(plain));
    qputenv("TMPDIR", QFile::encodeName(plain));

    MessageRecorder recorder;
    QCOMPARE(privateTempDirectory(), QString());
    QCOMPARE(tempFileName(), QString());
    QCOMPARE(recorder.texts(), QStringList("Unable to create temporary file"));
    QCOMPARE(recorder.reports().at(0).level, 2);
    QCOMPARE(fileBytes(plain), QByteArray("x"));
}

void TestPrivateTemp::uniquePath_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("leaf");
    QTest::newRow("TempDir setting") << true << "report.pdf" << "report.pdf";
    QTest::newRow("TMPDIR") << false << "report.pdf" << "report.pdf";
    // 72 + 124 + 4 = 200 characters; keeping the last 128 drops exactly the 72 a's and leaves the
    // b's with the extension.
    const QString longName = QString(72, QLatin1Char('a')) + QString(124, QLatin1Char('b')) + QStringLiteral(".txt");
    QTest::newRow("200 characters keep the last 128")
        << true << longName << QString(124, QLatin1Char('b')) + QStringLiteral(".txt");
    QTest::newRow("exactly 128 characters")
        << true << QString(128, QLatin1Char('c')) << QString(128, QLatin1Char('c'));
}

void TestPrivateTemp::uniquePath()
{
    QFETCH(bool, setting);
    QFETCH(QString, fileName);
    QFETCH(QString, leaf);
    const QString base = scratch.filePath(setting ? QStringLiteral("chosen") : QString());
    if (setting) {
        QVERIFY(QDir().mkpath(base));
        Config::setString(ConfigKey::TempDir, base + QLatin1Char('/'));
        // TMPDIR now names a directory that was never made, so a path under base can come from the
        // setting alone.
        qputenv("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("unused"))));
    }

    MessageRecorder recorder;
    const QString path = uniqueTempPath(fileName);
    QVERIFY(!path.isEmpty());
    const QFileInfo info(path);
    QCOMPARE(info.fileName(), leaf);
    QVERIFY(!info.exists());
    const QFileInfo dir(info.absolutePath());
    QCOMPARE(dir.absolutePath(), QDir::cleanPath(base));
    QVERIFY(dir.fileName().startsWith(QStringLiteral("orvane.")));
    // The prefix takes 7 characters and 6 more follow it.
    QCOMPARE(dir.fileName().size(), 13);
    QVERIFY(dir.isDir());
    QCOMPARE(modeBits(dir.filePath()), directoryMode);
    QVERIFY(recorder.texts().isEmpty());
}

void TestPrivateTemp::uniquePathTwiceGivesTwoDirectories()
{
    Config::setString(ConfigKey::TempDir, scratch.path());
    const QString first = uniqueTempPath(QStringLiteral("x.eml"));
    const QString second = uniqueTempPath(QStringLiteral("x.eml"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(QFileInfo(first).absolutePath() != QFileInfo(second).absolutePath());
    QVERIFY(QFileInfo(QFileInfo(first).absolutePath()).isDir());
    QVERIFY(QFileInfo(QFileInfo(second).absolutePath()).isDir());
}

// TMPDIR still names the usable scratch directory, so the empty result shows that a bad setting is
// not replaced by it. Unlike the failure of tempFileName(), this one is silent.
void TestPrivateTemp::uniquePathBaseIsAFile()
{
    const QString plain = scratch.filePath(QStringLiteral("plain"));
    putFile(plain, "x");
    Config::setString(ConfigKey::TempDir, plain);
    MessageRecorder recorder;
    QCOMPARE(uniqueTempPath(QStringLiteral("x.eml")), QString());
    QVERIFY(recorder.texts().isEmpty());
}

QTEST_GUILESS_MAIN(TestPrivateTemp)
#include "tst_privatetemp.moc"
