/*
 * Exercises the file writing helpers on a real file system: new contents are staged under the
 * target's name plus "~" and then renamed into place, so a failure at either step has to leave the
 * old file intact. The test functions work in temporary directories of their own, so they share no
 * files and need no order. The crash case takes a second process: main() recognises a marker
 * argument and turns into a child that kills itself between staging and rename, while the parent
 * checks what is left on disk. Writes to user files follow a stricter rule, as a "~" name there
 * must stay untouched.
 */
#include "testfiles.h"
#include "toolkit/util/safewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <cstring>

namespace {
// Passed by killedBeforeRenameLeavesOldFile() and matched in main(); both sides use this constant,
// so they cannot drift apart.
const char childArgument[] = "--write-and-die-before-rename";

// Qt also reports the current user's own access in the 0x0700 bits. The mask drops them and keeps
// owner, group and other; otherwise a 0600 file would show ReadUser and WriteUser too and never
// equal ownerOnly.
QFileDevice::Permissions modeBits(const QString &path)
{
    return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
}

// The child: writes the new contents and is killed the moment its "~" file is complete,
// as a power cut or SIGKILL would stop the program between the two steps.
int writeAndDie(const char *path)
{
    // The hook is set in the child process alone, so the other tests in the parent run without it.
    // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy up the "~" file.
    setBeforeRenameHookForTesting([](const QString &) { std::raise(SIGKILL); });
    writeFileSafely(QString::fromLocal8Bit(path), QByteArray("new contents\nend\n"));
    return 3; // not reached
}
} // namespace

// Several slots share their name with the free function they test. Inside the class the plain name
// finds the slot, hence the leading "::" in calls such as ::replaceFile().
class TestSafeWrite : public QObject
{
    Q_OBJECT
private slots:
    void writesAndReplaces();
    void keepsPermissionsOfExistingFile();
    void appliesGivenPermissions();
    void unwritableTemporaryLeavesOldFile();
    void killedBeforeRenameLeavesOldFile();
    void replaceFile();
    void replaceFileOntoDirectoryLeavesBoth();
    void replaceFileMissingSource();
    void copyFile_data();
    void copyFile();
    void copyFileMissingSourceLeavesTarget();
    void copyFileUnwritableTarget();
    void userFileLeavesTildeAndLinks_data();
    void userFileLeavesTildeAndLinks();
    void userFileModes_data();
    void userFileModes();
};

void TestSafeWrite::writesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config"));
    QVERIFY(writeFileSafely(path, "one\n"));
    // The first call creates the file, the second has to replace one that exists; both must end
    // with no "~" file left.
    QVERIFY(writeFileSafely(path, "two\n"));
    QCOMPARE(fileBytes(path), QByteArray("two\n"));
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
}

void TestSafeWrite::keepsPermissionsOfExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Accounts"));
    putFile(path, "old");
    // Read and write for the owner only, a mode that a freshly created "~" file would not normally
    // get from the umask, so the match shows that the old file's mode was carried over.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(QFile::setPermissions(path, ownerOnly));
    QVERIFY(writeFileSafely(path, "new"));
    QCOMPARE(modeBits(path), ownerOnly);
    QCOMPARE(fileBytes(path), QByteArray("new"));
}

void TestSafeWrite::appliesGivenPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key"));
    putFile(path, "old");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // An explicit mode wins over the one the existing file has, unlike the two-argument call,
    // which keeps the old mode.
    QVERIFY(writeFileSafely(path, "secret", ownerOnly));
    QCOMPARE(modeBits(path), ownerOnly);
}

// A directory blocks the name even for root, whom permission bits would not stop, so the failure
// does not depend on who runs the tests.
void TestSafeWrite::unwritableTemporaryLeavesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config"));
    putFile(path, "old\nend\n");
    // The "~" name is taken by a directory, so the new contents cannot be staged.
    QVERIFY(QDir().mkpath(path + QLatin1Char('~')));
    QVERIFY(!writeFileSafely(path, "new\nend\n"));
    QCOMPARE(fileBytes(path), QByteArray("old\nend\n"));
}

void TestSafeWrite::killedBeforeRenameLeavesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config"));
    putFile(path, "old contents\nend\n");

    QProcess child;
    // Starts this same test program again; with the marker and the path, argc is 3 in the child,
    // which is what main() looks for.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childArgument), path});
    QVERIFY(child.waitForFinished(60000));
    // Death by signal is reported as CrashExit. Had the hook not fired, the child would have
    // returned 3, a normal exit, and the test would fail here.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(fileBytes(path), QByteArray("old contents\nend\n"));
    // The staged file was complete and synced; only the rename was missing.
    QCOMPARE(fileBytes(path + QLatin1Char('~')), QByteArray("new contents\nend\n"));

    // The next write goes through over the leftover "~" file.
    QVERIFY(writeFileSafely(path, "third\nend\n"));
    QCOMPARE(fileBytes(path), QByteArray("third\nend\n"));
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
}

void TestSafeWrite::replaceFile()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Groups~"));
    const QString target = dir.filePath(QStringLiteral("Groups"));
    putFile(source, "new");
    putFile(target, "old");
    QVERIFY(::replaceFile(source, target));
    QCOMPARE(fileBytes(target), QByteArray("new"));
    QVERIFY(!QFile::exists(source));

    // Onto a name that does not exist yet.
    const QString fresh = dir.filePath(QStringLiteral("Fresh"));
    // The first replaceFile() moved the source away, so it has to be written again for the second
    // case.
    putFile(source, "first");
    QVERIFY(::replaceFile(source, fresh));
    QCOMPARE(fileBytes(fresh), QByteArray("first"));
}

void TestSafeWrite::replaceFileOntoDirectoryLeavesBoth()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Filters~"));
    const QString target = dir.filePath(QStringLiteral("Filters"));
    putFile(source, "new");
    // The subdirectory makes the target a non-empty directory. It also serves as evidence: if the
    // target were cleared before the rename was tried, "inside" would be gone.
    QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    QVERIFY(!::replaceFile(source, target));
    QCOMPARE(fileBytes(source), QByteArray("new"));
    QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
}

void TestSafeWrite::replaceFileMissingSource()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("URLs"));
    putFile(target, "old");
    QVERIFY(!::replaceFile(dir.filePath(QStringLiteral("URLs~")), target));
    QCOMPARE(fileBytes(target), QByteArray("old"));
}

void TestSafeWrite::copyFile_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("copy onto existing") << false << true;
    QTest::newRow("copy to new name") << false << false;
    QTest::newRow("move onto existing") << true << true;
    QTest::newRow("move to new name") << true << false;
}

void TestSafeWrite::copyFile()
{
    QFETCH(bool, move);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Config"));
    const QString target = dir.filePath(QStringLiteral("Config.backup"));
    // The explicit length carries the array past the NUL byte, where a plain C string would end.
    // The literal is split after \xff because the "e" of "end" is a hex digit and would be read as
    // part of the escape.
    const QByteArray data("key\tvalue\r\n\x00\xff" "end\n", 15);
    putFile(source, data);
    if (targetExists)
        putFile(target, "an older and much longer backup that must be overwritten\n");
    QVERIFY(::copyFile(source, target, move));
    QCOMPARE(fileBytes(target), data);
    // Only a move may remove the source; after a copy it must still be there with the same bytes.
    QCOMPARE(QFile::exists(source), !move);
    if (!move)
        QCOMPARE(fileBytes(source), data);
    QVERIFY(!QFile::exists(target + QLatin1Char('~')));
}

void TestSafeWrite::copyFileMissingSourceLeavesTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Config.backup"));
    putFile(target, "backup");
    // Copy and move are both tried before the target is read, so neither may truncate it before
    // finding that the source is missing.
    QVERIFY(!::copyFile(dir.filePath(QStringLiteral("Config")), target, false));
    QVERIFY(!::copyFile(dir.filePath(QStringLiteral("Config")), target, true));
    QCOMPARE(fileBytes(target), QByteArray("backup"));
}

void TestSafeWrite::copyFileUnwritableTarget()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Config"));
    putFile(source, "data");
    // The parent directories do not exist, so nothing can be created at the target.
    QVERIFY(!::copyFile(source, dir.filePath(QStringLiteral("missing/dir/Config.backup")), false));
    QCOMPARE(fileBytes(source), QByteArray("data"));
}

void TestSafeWrite::userFileLeavesTildeAndLinks_data()
{
    QTest::addColumn<bool>("link"); // "notes.txt~" is a link to another file, else a file
    QTest::newRow("a file of that name") << false;
    QTest::newRow("a link of that name") << true;
}

// In the user's own directories "name~" may be the user's file, or a link another user
// placed there: the old contents were staged there, deleting the one and writing through
// the other.
void TestSafeWrite::userFileLeavesTildeAndLinks()
{
    QFETCH(bool, link);
    QTemporaryDir dir;
    // At the end the directory must hold exactly three entries: notes.txt, notes.txt~ and
    // elsewhere. Hidden files are counted too, so a stray temporary file with a dot name would
    // show.
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    const QString tilde = path + QLatin1Char('~');
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    putFile(elsewhere, "not to be written");
    if (link)
        QVERIFY(QFile::link(elsewhere, tilde));
    else
        putFile(tilde, "the user's own");
    QVERIFY(writeUserFileSafely(path, "saved attachment"));
    QCOMPARE(fileBytes(path), QByteArray("saved attachment"));
    QCOMPARE(QFileInfo(tilde).isSymLink(), link);
    // In the link row the file behind the link is read, since writing through the link would
    // change that file and leave the link itself looking the same.
    QCOMPARE(fileBytes(link ? elsewhere : tilde), link ? QByteArray("not to be written") : QByteArray("the user's own"));
    // Nothing else is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 3);
}

void TestSafeWrite::userFileModes_data()
{
    QTest::addColumn<int>("existing"); // 0: no file yet
    QTest::addColumn<int>("mode");
    // With the umask of 022 set by the test, 0666 & ~022 gives 0644. The other row uses 0640,
    // which that umask would not produce for a new file, so it can only come from the old one.
    QTest::newRow("new file as the user's umask makes it") << 0 << 0644;
    QTest::newRow("existing file keeps its mode") << 0640 << 0640;
}

void TestSafeWrite::userFileModes()
{
    QFETCH(int, existing);
    QFETCH(int, mode);
    const mode_t saved = ::umask(022);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.pdf"));
    if (existing) {
        putFile(path, "old");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existing)), 0);
    }
    // The result is kept and checked after the umask is put back, because a failing QVERIFY
    // returns at once and would leave 022 in force for the rest of the process.
    const bool written = writeUserFileSafely(path, "new");
    ::umask(saved);
    QVERIFY(written);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode also holds the file type; 07777 leaves the permission bits along with setuid, setgid
    // and sticky.
    QCOMPARE(int(info.st_mode & 07777), mode);
}

int main(int argc, char **argv)
{
    // Must come before QTest::qExec(), which would otherwise try to parse the marker as a test
    // option. The child needs no application object.
    if (argc == 3 && std::strcmp(argv[1], childArgument) == 0)
        return writeAndDie(argv[2]);
    QCoreApplication app(argc, argv);
    TestSafeWrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safewrite.moc"
