/*
 * Puts raw bytes on disk, calls a text or binary file helper, and compares what comes back or what
 * lies on disk afterwards. In the reading and writing tests a MessageRecorder catches the reports
 * made during the calls, which tells the functions that warn from those that stay quiet. The test
 * functions share one temporary directory and keep apart by using different file names, while the
 * rows of a table overwrite the same file. One encoding table drives both reading and writing. The
 * directory tests build a tree or links first, clear it, and then look at what is left.
 */
#include "testfiles.h"
#include "messagerecorder.h"
#include "toolkit/util/textfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// QTest keeps table values in a QVariant, so the enum must be a declared metatype before addColumn
// and QFETCH can use it. The macro has to stand at global scope.
Q_DECLARE_METATYPE(TextEncoding)

namespace {
bool runningAsRoot()
{
    // File access is decided by the effective user id, not the real one. Root passes mode checks,
    // so a test that relies on a forbidden read has to be skipped for it.
    return ::geteuid() == 0;
}
} // namespace

// The slots run in the order declared. A slot whose name ends in _data supplies the rows for the
// slot without that suffix, and init runs before each row.
class TestTextFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readEncodings_data();
    void readEncodings();
    void writeEncodings_data();
    void writeEncodings();
    void missingFileReadsEmptySilently();
    void unreadableFileWarns();
    void unwritableFileWarns();
    void quietPair();
    void quietWriteAppliesPermissions();
    void binaryFiles();
    void sortTextFile_data();
    void sortTextFile();
    void sortMissingAndEmpty();
    void clearDirectoryKeepsTree();
    void clearDirectoryRemovesTree();
    void clearDirectoryMissing();
    void clearDirectoryDoesNotFollowLinks();

private:
    // Lives as long as the test object and is deleted with its contents at the end. Nothing
    // empties it between tests, so a new test needs file names of its own.
    QTemporaryDir dir;
};

void TestTextFiles::init()
{
    // A failure in init makes QTest skip the test function, so no test runs without a usable
    // directory.
    QVERIFY(dir.isValid());
}

void TestTextFiles::readEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");

    // C3 BC reads as ü where the local 8-bit encoding is UTF-8, which this row takes for granted.
    // The CR must survive decoding.
    QTest::newRow("local 8-bit keeps CR LF") << QByteArray("a\r\nb\xc3\xbc\n") << TextEncoding::Local8Bit
                                             << QString::fromUtf8("a\r\nbü\n");
    QTest::newRow("UTF-8") << QByteArray("\xe2\x82\xac\r") << TextEncoding::Utf8 << QString::fromUtf8("€\r");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\r\n") << TextEncoding::Latin1 << QString::fromUtf8("café\r\n");
    // The length of 8 is needed because the literal contains NULs, and the split after \x00 stops
    // the hex escape from swallowing the a. The bytes pair up as 0061 20AC 000D 000A, with no byte
    // order mark.
    QTest::newRow("UTF-16 BE") << QByteArray("\x00" "a\x20\xac\x00\r\x00\n", 8) << TextEncoding::Utf16BigEndian
                               << QString::fromUtf8("a€\r\n");
    QTest::newRow("UTF-16 LE") << QByteArray("a\x00\xac\x20\r\x00\n\x00", 8) << TextEncoding::Utf16LittleEndian
                               << QString::fromUtf8("a€\r\n");
}

void TestTextFiles::readEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    const QString path = dir.filePath(QStringLiteral("read.txt"));
    putFile(path, bytes);
    MessageRecorder recorder;
    QCOMPARE(readTextFile(path, nullptr, encoding), text);
    QVERIFY(recorder.reports().isEmpty());
}

void TestTextFiles::writeEncodings_data()
{
    // Sharing the rows demands an exact round trip: each text must encode to the very bytes it was
    // read from. A row whose decoding loses something would pass for reading and fail here.
    readEncodings_data();
}

void TestTextFiles::writeEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    const QString path = dir.filePath(QStringLiteral("write.txt"));
    // The rows hold at most eight bytes, so if the writer did not cut the file down, the tail of
    // this line would show up in the comparison.
    putFile(path, "old contents that are longer than the new ones\n");
    MessageRecorder recorder;
    QVERIFY(writeTextFile(path, text, nullptr, encoding));
    QCOMPARE(fileBytes(path), bytes);
    // The writer must leave no sibling with a tilde after the name.
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
    QVERIFY(recorder.reports().isEmpty());
}

void TestTextFiles::missingFileReadsEmptySilently()
{
    MessageRecorder recorder;
    // QCOMPARE takes a null and an empty QString as equal, so the result does not tell a missing
    // file from an empty one.
    QCOMPARE(readTextFile(dir.filePath(QStringLiteral("absent"))), QString());
    QCOMPARE(readTextFileQuietly(dir.filePath(QStringLiteral("absent"))), QString());
    QCOMPARE(readBinaryFile(dir.filePath(QStringLiteral("absent"))), QByteArray());
    QVERIFY(recorder.reports().isEmpty());
}

void TestTextFiles::unreadableFileWarns()
{
    // A directory exists but cannot be read as a file, for root as well.
    const QString path = dir.filePath(QStringLiteral("adir"));
    QVERIFY(QDir().mkpath(path));
    MessageRecorder recorder;
    QCOMPARE(readTextFile(path), QString());
    // Comparing the whole list also fails on a second, repeated warning.
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Unable to read file '%1'").arg(path)});
    QCOMPARE(recorder.reports().first().level, 2);

    recorder.clear();
    QCOMPARE(readTextFileQuietly(path), QString());
    QVERIFY(recorder.reports().isEmpty());
}

void TestTextFiles::unwritableFileWarns()
{
    // The parent directories do not exist and the writer must not create them. Unlike a file mode,
    // this stops root too.
    const QString path = dir.filePath(QStringLiteral("no/such/dir/file"));
    MessageRecorder recorder;
    QVERIFY(!writeTextFile(path, QStringLiteral("x")));
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Unable to write file '%1'").arg(path)});

    recorder.clear();
    QVERIFY(!writeTextFileQuietly(path, QStringLiteral("x")));
    QVERIFY(!writeBinaryFile(path, "x"));
    QVERIFY(recorder.reports().isEmpty());
}

void TestTextFiles::quietPair()
{
    const QString path = dir.filePath(QStringLiteral("ShortcutsMain"));
    const QString text = QString::fromUtf8("Ответить\tCtrl+R\r\nQuit\tCtrl+Q\n");
    QVERIFY(writeTextFileQuietly(path, text));
    // Reading back alone would pass with any matching pair of encodings. The check on the bytes
    // pins the format to UTF-8 with CR LF untouched.
    QCOMPARE(fileBytes(path), text.toUtf8());
    QCOMPARE(readTextFileQuietly(path), text);
}

void TestTextFiles::quietWriteAppliesPermissions()
{
    const QString path = dir.filePath(QStringLiteral("secret"));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(writeTextFileQuietly(path, QStringLiteral("a"), ownerOnly));
    // On Unix, Qt reports the current user's rights (0x0700) beside the owner's (0x7000). The mask
    // drops the former, so read and write for the owner compare as 0x6000 and any group or other
    // bit fails.
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), ownerOnly);
    // Permissions of 0 leave the file's own.
    QVERIFY(writeTextFileQuietly(path, QStringLiteral("b")));
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), ownerOnly);
    QVERIFY(writeBinaryFile(path, "c"));
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), ownerOnly);
    QCOMPARE(fileBytes(path), QByteArray("c"));
}

void TestTextFiles::binaryFiles()
{
    const QString path = dir.filePath(QStringLiteral("blob"));
    // NUL, FF, CR LF and 1A are bytes that text handling would cut, replace or translate. The
    // literal is split because the e of "end" is a hex digit.
    const QByteArray data("\x00\xff\r\n\x1a" "end", 8);
    QVERIFY(writeBinaryFile(path, data));
    QCOMPARE(readBinaryFile(path), data);
    // Writing nothing must still truncate, or the eight earlier bytes would be read back.
    QVERIFY(writeBinaryFile(path, QByteArray()));
    QCOMPARE(readBinaryFile(path), QByteArray());
}

void TestTextFiles::sortTextFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("unique drops repeats and empty") << QByteArray("b\n\na\nb\n") << true << QByteArray("a\nb\n");
    // Without unique the empty line is kept and sorts first, hence the leading LF.
    QTest::newRow("all kept") << QByteArray("b\n\na\nb\n") << false << QByteArray("\na\nb\nb\n");
    QTest::newRow("case-sensitive code units") << QByteArray("b\nB\na\nA\n") << false << QByteArray("A\nB\na\nb\n");
    // Line ends are normalised: the CR goes, and the last line gains an LF it did not have.
    QTest::newRow("CR LF and no final LF") << QByteArray("z\r\ny") << false << QByteArray("y\nz\n");
    QTest::newRow("UTF-8 after ASCII") << QByteArray("\xc3\xa9\nz\n") << false << QByteArray("z\n\xc3\xa9\n");
}

void TestTextFiles::sortTextFile()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, unique);
    QFETCH(QByteArray, after);
    const QString path = dir.filePath(QStringLiteral("groups"));
    putFile(path, before);
    // The slot of the same name hides the free function, so the :: is required.
    QVERIFY(::sortTextFile(path, unique));
    QCOMPARE(fileBytes(path), after);
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
}

void TestTextFiles::sortMissingAndEmpty()
{
    const QString missing = dir.filePath(QStringLiteral("nothing"));
    // A missing file counts as success and must not be created by the sort.
    QVERIFY(::sortTextFile(missing, true));
    QVERIFY(!QFile::exists(missing));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    putFile(empty, QByteArray());
    QVERIFY(::sortTextFile(empty, true));
    QCOMPARE(fileBytes(empty), QByteArray());
    if (!runningAsRoot()) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        putFile(locked, "b\na\n");
        // Write-only mode makes the read fail, and the sort must report that with false.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        QVERIFY(!::sortTextFile(locked, false));
    }
}

namespace {
// Puts dot names among files and directories at more than one depth. A failed QVERIFY returns from
// this helper and not from the test that called it.
void buildTree(const QString &root)
{
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deeper")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/.hiddendir")));
    putFile(root + QStringLiteral("/file"), "x");
    putFile(root + QStringLiteral("/.hidden"), "x");
    putFile(root + QStringLiteral("/sub/deeper/.dotfile"), "x");
    putFile(root + QStringLiteral("/sub/deeper/data"), "x");
    putFile(root + QStringLiteral("/.hiddendir/x"), "x");
}
} // namespace

void TestTextFiles::clearDirectoryKeepsTree()
{
    const QString root = dir.filePath(QStringLiteral("keep"));
    buildTree(root);
    QVERIFY(clearDirectory(root, true));
    QDir d(root);
    // Without QDir::Hidden a leftover .hidden would go unseen and the test would pass wrongly.
    QCOMPARE(d.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    QCOMPARE(d.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".hiddendir", "sub"}));
    QVERIFY(QDir(root + QStringLiteral("/sub/deeper")).exists());
    QCOMPARE(QDir(root + QStringLiteral("/sub/deeper")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestTextFiles::clearDirectoryRemovesTree()
{
    const QString root = dir.filePath(QStringLiteral("remove"));
    buildTree(root);
    QVERIFY(clearDirectory(root, false));
    QVERIFY(!QFileInfo::exists(root));
}

void TestTextFiles::clearDirectoryMissing()
{
    QVERIFY(clearDirectory(dir.filePath(QStringLiteral("never-made")), false));
}

void TestTextFiles::clearDirectoryDoesNotFollowLinks()
{
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    putFile(outside + QStringLiteral("/precious"), "keep me");
    const QString root = dir.filePath(QStringLiteral("withlink"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QFile::link(outside, root + QStringLiteral("/link")));
    // The target is never made. QFile::exists follows links and would answer false for this one,
    // so a clearing routine that relied on it would leave the link and could not remove the root.
    QVERIFY(QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/dangling")));

    QVERIFY(clearDirectory(root, false));
    // The root can only be gone if both links were removed as links. The file outside must still
    // have its contents.
    QVERIFY(!QFileInfo::exists(root));
    QCOMPARE(fileBytes(outside + QStringLiteral("/precious")), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
