/*
 * Checks the helpers that take paths and file names apart, clean them and find a free name. Most
 * of them only work on strings, so their rows are plain input and output; uniqueFileName is run
 * against real files in a temporary directory, and fileAvailable against a hook. Several rows
 * cover input without the separator or dot looked for, where the helpers differ in what they
 * return.
 */
#include "toolkit/util/pathhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestPathHelpers : public QObject
{
    Q_OBJECT
private slots:
    void dirName_data();
    void dirName();
    void fileExtension_data();
    void fileExtension();
    void splitAtLast_data();
    void splitAtLast();
    void afterAndBeforeLast_data();
    void afterAndBeforeLast();
    void forwardSlashes();
    void safeFileName_data();
    void safeFileName();
    void uniqueFileName_data();
    void uniqueFileName();
    void fileAvailable();
};

// The result is what stands before the last slash, without the slash. A bare name comes back whole
// and not as an empty string, and "/etc" gives an empty string, not "/".
void TestPathHelpers::dirName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::newRow("bare name") << "notes.txt" << "notes.txt";
    QTest::newRow("nested") << "a/b/c" << "a/b";
    QTest::newRow("root file") << "/etc" << "";
    QTest::newRow("trailing slash") << "a/b/" << "a/b";
}

void TestPathHelpers::dirName()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    // The test slots share their names with the functions under test, so the leading :: is needed;
    // without it the call would find the slot of this class.
    QCOMPARE(::dirName(path), dir);
}

// The extension includes its dot. One to four characters after the last dot are accepted in these
// rows, while "backup" with six, or nothing after the dot, gives an empty string.
void TestPathHelpers::fileExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("txt") << "notes.txt" << ".txt";
    QTest::newRow("four letters") << "page.html" << ".html";
    QTest::newRow("one letter") << "main.c" << ".c";
    QTest::newRow("five letters") << "archive.backup" << "";
    QTest::newRow("ends in dot") << "name." << "";
    QTest::newRow("no dot") << "README" << "";
    QTest::newRow("last dot wins") << "a.tar.gz" << ".gz";
    QTest::newRow("path") << "/home/u/x.eml" << ".eml";
    QTest::newRow("dot only in directory") << "mail.d/abc" << "";
}

void TestPathHelpers::fileExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(::fileExtension(name), extension);
}

// The two ways to fail differ. When the separator is absent, both outputs receive the whole text;
// when it is empty, they are not written at all. A found separator is dropped in full, so
// "x::y::z" gives "x::y" and "z".
void TestPathHelpers::splitAtLast_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("found") << "a.b.c" << "." << true << "a.b" << "c";
    QTest::newRow("absent") << "abc" << "." << false << "abc" << "abc";
    QTest::newRow("long separator") << "x::y::z" << "::" << true << "x::y" << "z";
    QTest::newRow("separator at end") << "abc." << "." << true << "abc" << "";
    QTest::newRow("empty separator") << "a.b" << "" << false << "untouched" << "untouched";
}

void TestPathHelpers::splitAtLast()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, found);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // A start value that the function would not produce itself shows whether it wrote to the
    // output.
    QString b = QStringLiteral("untouched");
    QString a = QStringLiteral("untouched");
    QCOMPARE(::splitAtLast(text, separator, b, a), found);
    QCOMPARE(b, before);
    QCOMPARE(a, after);
}

// Without the separator both functions return the whole text, so the result alone does not tell a
// caller whether it was there. In "aXbxc" the split falls at the small x, not at the capital.
void TestPathHelpers::afterAndBeforeLast_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("found") << "user@host@example" << "@" << "user@host" << "example";
    QTest::newRow("absent") << "plain" << "@" << "plain" << "plain";
    QTest::newRow("case-sensitive") << "aXbxc" << "x" << "aXb" << "c";
}

void TestPathHelpers::afterAndBeforeLast()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(beforeLast(text, separator), before);
    QCOMPARE(afterLast(text, separator), after);
}

void TestPathHelpers::forwardSlashes()
{
    QCOMPARE(::forwardSlashes(QStringLiteral("C:\\Mail\\In box\\x.eml")), QStringLiteral("C:/Mail/In box/x.eml"));
}

// Each of the ten characters is replaced by exactly one other, so the length stays the same. The
// change cannot be undone: both slashes become "-", and ":" and "|" both become ";". As slashes
// are replaced, pass a single name and not a whole path.
void TestPathHelpers::safeFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("the ten") << "a \"*/:<>?\\|b" << "a_'+-;()#-;b";
    QTest::newRow("kept") << QString::fromUtf8("Réunion_2024-été.ÄÖÜ,ß!") << QString::fromUtf8("Réunion_2024-été.ÄÖÜ,ß!");
    QTest::newRow("subject") << "Re: Why? <urgent>" << "Re;_Why#_(urgent)";
}

void TestPathHelpers::safeFileName()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(::safeFileName(text), safe);
}

// The number goes before the extension, starts at 2 and is the first one free: with "a.b" and "a
// (3).b" present the answer is "a (2).b". A dot in a directory name must not be taken for an
// extension, or the number would land inside "in.box".
void TestPathHelpers::uniqueFileName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unique");
    QTest::newRow("free") << QStringList{} << "x.eml" << "x.eml";
    QTest::newRow("taken once") << QStringList{"report.txt"} << "report.txt" << "report (2).txt";
    QTest::newRow("taken twice") << QStringList{"x.eml", "x (2).eml"} << "x.eml" << "x (3).eml";
    QTest::newRow("no extension") << QStringList{"notes"} << "notes" << "notes (2)";
    QTest::newRow("dot only in directory") << QStringList{"in.box/notes"} << "in.box/notes"
                                           << "in.box/notes (2)";
    QTest::newRow("gap is used") << QStringList{"a.b", "a (3).b"} << "a.b" << "a (2).b";
}

void TestPathHelpers::uniqueFileName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, unique);
    QTemporaryDir dir;
    for (const QString &e : existing) {
        // A name such as "in.box/notes" needs its directory first, since opening a file does not
        // create one.
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(e)).absolutePath()));
        QFile f(dir.filePath(e));
        // Opening for writing creates the file; it can stay empty, because only its existence
        // matters.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(::uniqueFileName(dir.filePath(name)), dir.filePath(unique));
}

void TestPathHelpers::fileAvailable()
{
    // With no hook set the answer is true even for a path that does not exist, so it says nothing
    // about the disk.
    QVERIFY(::fileAvailable(QStringLiteral("/no/such/file")));
    QStringList asked;
    setFileAvailableHook([&](const QString &path) {
        asked << path;
        return false;
    });
    QVERIFY(!::fileAvailable(QStringLiteral("batch.txt")));
    // The hook is asked once and receives the path exactly as it was passed in.
    QCOMPARE(asked, QStringList{QStringLiteral("batch.txt")});
    // An empty hook brings back the default answer of true, which the next line checks with the
    // same path.
    setFileAvailableHook({});
    QVERIFY(::fileAvailable(QStringLiteral("batch.txt")));
}

QTEST_GUILESS_MAIN(TestPathHelpers)
#include "tst_pathhelpers.moc"
