/*
 * Checks the bookkeeping of temporary files: paths are recorded under an owner and deleted for
 * that owner or, with nullptr, for all owners at once. addTempFile records an existing path, while
 * createTempFile also writes the file into a private directory shared by the whole run. The record
 * outlives a single test, so init and cleanup both empty it. Removal with nullptr also drops the
 * private directory once it is empty.
 */
#include "toolkit/util/tempfiles.h"

#include "toolkit/util/privatetemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Keeps the owner, group and other bits. Qt also reports bits for the current user, which repeat
// one of these classes and would spoil an exact comparison.
QFileDevice::Permissions modeBits(const QString &path)
{
    return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
}

const auto ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

class TestTempFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void removesOnlyTheOwnersFiles();
    void pathRecordedTwice();
    void emptyListDoesNothing();
    void missingFileForgottenSilently();
    void createdPrivately();
    void createdNameCollision();
    void createdNameCannotEscape_data();
    void createdNameCannotEscape();
    void quitRemovesPrivateDirectory();
    void sharesThePrivateDirectory();

private:
    QTemporaryDir dir;
    // Only the addresses of these two serve as owners; their values are not used.
    int ownerA = 0;
    int ownerB = 0;
};

void TestTempFiles::init()
{
    QVERIFY(dir.isValid());
    removeTempFiles(nullptr);
}

void TestTempFiles::cleanup()
{
    removeTempFiles(nullptr);
}

void TestTempFiles::removesOnlyTheOwnersFiles()
{
    const QString a1 = dir.filePath(QStringLiteral("a1")), b1 = dir.filePath(QStringLiteral("b1"));
    const QString a2 = dir.filePath(QStringLiteral("a2")), b2 = dir.filePath(QStringLiteral("b2"));
    for (const QString &p : {a1, b1, a2, b2})
        touch(p);
    // The owners alternate, so removing A's entries has to skip B's in between and keep b1 before
    // b2.
    addTempFile(&ownerA, a1);
    addTempFile(&ownerB, b1);
    addTempFile(&ownerA, a2);
    addTempFile(&ownerB, b2);

    removeTempFiles(&ownerA);
    QVERIFY(!QFile::exists(a1));
    QVERIFY(!QFile::exists(a2));
    QVERIFY(QFile::exists(b1));
    QVERIFY(QFile::exists(b2));
    QCOMPARE(tempFiles(), (QStringList{b1, b2}));

    removeTempFiles(nullptr);
    QVERIFY(!QFile::exists(b1));
    QVERIFY(!QFile::exists(b2));
    QVERIFY(tempFiles().isEmpty());
}

void TestTempFiles::pathRecordedTwice()
{
    const QString p = dir.filePath(QStringLiteral("twice"));
    touch(p);
    addTempFile(&ownerA, p);
    addTempFile(&ownerA, p);
    // The first entry deletes the file and the second finds nothing there; both must still leave
    // the record.
    removeTempFiles(&ownerA);
    QVERIFY(!QFile::exists(p));
    QVERIFY(tempFiles().isEmpty());
    // Both entries are gone: a new file at the path is nobody's to delete.
    touch(p);
    removeTempFiles(nullptr);
    QVERIFY(QFile::exists(p));
}

void TestTempFiles::emptyListDoesNothing()
{
    const QString p = dir.filePath(QStringLiteral("unrelated"));
    touch(p);
    // The file was never recorded, so neither form of removal may touch it.
    removeTempFiles(&ownerA);
    removeTempFiles(nullptr);
    QVERIFY(QFile::exists(p));
    QVERIFY(tempFiles().isEmpty());
}

void TestTempFiles::missingFileForgottenSilently()
{
    addTempFile(&ownerA, dir.filePath(QStringLiteral("never-written")));
    // An entry is dropped even when there is no file to delete.
    removeTempFiles(&ownerA);
    QVERIFY(tempFiles().isEmpty());
}

void TestTempFiles::createdPrivately()
{
    const QString path = createTempFile(&ownerA, QStringLiteral("report.pdf"), "%PDF-1.4\n");
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("report.pdf"));
    QCOMPARE(modeBits(path), ownerReadWrite);
    // The directory is closed to group and others too; the owner needs the execute bit to reach
    // files inside.
    QCOMPARE(modeBits(QFileInfo(path).absolutePath()),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("%PDF-1.4\n"));
    QCOMPARE(tempFiles(&ownerA), QStringList{path});
    QVERIFY(tempFiles(&ownerB).isEmpty());

    removeTempFiles(&ownerA);
    QVERIFY(!QFile::exists(path));
}

void TestTempFiles::createdNameCollision()
{
    const QString first = createTempFile(&ownerA, QStringLiteral("x.eml"), "1");
    // A different owner does not avoid the clash, since both files go to the same directory. The
    // number is put before the extension, and the first file keeps its contents.
    const QString second = createTempFile(&ownerB, QStringLiteral("x.eml"), "2");
    QVERIFY(!first.isEmpty());
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("x (2).eml"));
    QCOMPARE(QFileInfo(second).absolutePath(), QFileInfo(first).absolutePath());
    QFile f(first);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("1"));
}

void TestTempFiles::createdNameCannotEscape_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("leaf");
    // Only the last part of the name counts, with backslashes as separators too. Where no usable
    // part is left, as with "..", "" or "dir/", the name becomes "file".
    QTest::newRow("parent directories") << "../../etc/passwd" << "passwd";
    QTest::newRow("backslashes") << "..\\..\\evil.exe" << "evil.exe";
    QTest::newRow("dot dot") << ".." << "file";
    QTest::newRow("empty") << "" << "file";
    QTest::newRow("trailing slash") << "dir/" << "file";
}

void TestTempFiles::createdNameCannotEscape()
{
    QFETCH(QString, fileName);
    QFETCH(QString, leaf);
    const QString path = createTempFile(&ownerA, fileName, "data");
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).fileName(), leaf);
    // The file must sit directly in the private directory, not in a folder above or below it.
    QCOMPARE(QFileInfo(path).absolutePath(), privateTempDirectory());
}

void TestTempFiles::quitRemovesPrivateDirectory()
{
    const QString path = createTempFile(&ownerA, QStringLiteral("a.txt"), "a");
    QVERIFY(!path.isEmpty());
    const QString privateDir = QFileInfo(path).absolutePath();
    // Removing one owner's files keeps the private directory, even when it is now empty; the call
    // with nullptr then takes it away.
    removeTempFiles(&ownerA);
    QVERIFY(QFileInfo::exists(privateDir));
    removeTempFiles(nullptr);
    QVERIFY(!QFileInfo::exists(privateDir));

    // A later file gets a fresh private directory.
    const QString again = createTempFile(&ownerA, QStringLiteral("b.txt"), "b");
    QVERIFY(QFile::exists(again));
    removeTempFiles(nullptr);
    QVERIFY(!QFileInfo::exists(QFileInfo(again).absolutePath()));
}

void TestTempFiles::sharesThePrivateDirectory()
{
    // One private directory per run: drag files sit beside gpg's input and output.
    const QString gpgFile = tempFileName();
    // This file is written without being recorded under an owner, so removeTempFiles has no entry
    // for it.
    QVERIFY(writeNewPrivateFile(gpgFile, "gpg"));
    const QString path = createTempFile(&ownerA, QStringLiteral("a.txt"), "a");
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(gpgFile).absolutePath());

    // At quit a directory still holding another file stays, and so does that file.
    removeTempFiles(nullptr);
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(gpgFile));
    // Unlike removeTempFiles, this deletes the directory along with the file still in it.
    removePrivateTempDirectory();
    QVERIFY(!QFileInfo::exists(QFileInfo(gpgFile).absolutePath()));
}

QTEST_GUILESS_MAIN(TestTempFiles)
#include "tst_tempfiles.moc"
