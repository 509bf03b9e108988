/*
 * Runs the Overview file layer against real bytes on disk: reads as lines or as bytes, appends,
 * the last line, a full rewrite, and the scan and the lookup by number, which work on bytes
 * already in memory. Inputs and expected results are exact byte strings, so a change in the file
 * format shows up as a difference. The tests share one path, which init() clears before each row,
 * so no row may rely on what another wrote. A missing file counts as an empty one, while a path
 * that cannot be opened as a file is a reported error.
 */
#include "testfiles.h"
#include "store/overviewfile.h"

#include "messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Replaces the file with exactly these bytes; the QFile closes on leaving the function, so the
// test can read them at once. QVERIFY and QCOMPARE return from the function they stand in, so a
// failure here marks the test as failed but the caller still runs on.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// QtTest runs a slot once for each row made by the slot of the same name with _data added, and
// init() comes before each of those runs.
class TestOverviewFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readLines_data();
    void readLines();
    void readBytesWhole();
    void appendGolden();
    void appendAfterTornLine();
    void roundTrip();
    void lastLine_data();
    void lastLine();
    void missingFile();
    void unreadableFile();
    void scan_data();
    void scan();
    void lineOf_data();
    void lineOf();

private:
    // Made once with the test object and shared by all rows, which is why a file left by one row
    // has to be removed before the next.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Overview")); }
};

// The result is ignored because there may be nothing to remove. A directory at this path would not
// go away here, so unreadableFile() has to take its own one down.
void TestOverviewFile::init()
{
    QFile::remove(path());
}

void TestOverviewFile::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two lines") << QByteArray("1\ta\t\t\t\t\t\t\t\n2\tb\t\t\t\t\t\t\t\n")
                               << QStringList{"1\ta\t\t\t\t\t\t\t", "2\tb\t\t\t\t\t\t\t"};
    // Empty lines vanish wherever they stand: before the first record, between two and after the
    // last.
    QTest::newRow("empty lines dropped") << QByteArray("\n\n1\tx\n\n\n2\ty\n")
                                         << QStringList{"1\tx", "2\ty"};
    QTest::newRow("last line without LF") << QByteArray("1\tx\n2\ty")
                                          << QStringList{"1\tx", "2\ty"};
    // The literal is broken before the e because a hex escape takes all hex digits that follow it,
    // and \x9Fe would be read as one number.
    QTest::newRow("UTF-8") << QByteArray("3\tGr\xC3\xBC\xC3\x9F" "e\n")
                           << QStringList{QStringLiteral("3\tGr\u00FC\u00DFe")};
    QTest::newRow("CR kept in line") << QByteArray("4\tx\r\n") << QStringList{"4\tx\r"};
    // Each undecodable byte turns into one U+FFFD, so two bytes give two replacement characters,
    // and the number and TAB before them stay as they were.
    QTest::newRow("invalid UTF-8 survives") << QByteArray("5\t\xFF\xFE\n")
                                            << QStringList{QStringLiteral("5\t\uFFFD\uFFFD")};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("only LFs") << QByteArray("\n\n\n") << QStringList();
}

void TestOverviewFile::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    putBytes(path(), bytes);
    OverviewFile file(path());
    // Filled beforehand so that a readLines() which added to the list instead of replacing it
    // would fail, also in the rows that expect no lines.
    QStringList read{"left over"};
    QVERIFY(file.readLines(&read));
    QCOMPARE(read, lines);
}

// Compares the two ways to get the raw bytes, readBytes() and OverviewFileBytes::load(), on one
// large file, then requires both to succeed with an empty result when the file is gone.
void TestOverviewFile::readBytesWhole()
{
    // Larger than any one read the file layer does, with bytes of every value.
    QByteArray bytes;
    // Since 31 is odd, i * 31 modulo 256 goes through all 256 values before it repeats: 0, 31, 62,
    // and at i = 9 it wraps to 279 - 256 = 23. NUL and LF are therefore in the middle of the data
    // too.
    for (int i = 0; i < 300000; ++i)
        bytes += char((i * 31) % 256);
    // Ends the data with an LF, so the append below has no torn line to close and adds just its
    // own bytes.
    bytes += '\n';
    putBytes(path(), bytes);
    OverviewFile file(path());
    QVERIFY(file.append(QStringLiteral("9\tlast")));
    QByteArray read("left over");
    QVERIFY(file.readBytes(&read));
    // The append handle is closed first, so the appended line is there too.
    QVERIFY(!file.isOpenForAppending());
    // The seven extra bytes are the digit, the TAB, the four letters of "last" and the LF that
    // append() puts after the line.
    QCOMPARE(read.size(), bytes.size() + 7);
    QCOMPARE(read.left(bytes.size()), bytes);
    QVERIFY(read.endsWith("9\tlast\n"));
    {
        // The block ends the life of the loaded bytes before the file under them is removed.
        OverviewFileBytes held;
        QVERIFY(held.load(path()));
        QCOMPARE(held.bytes().toByteArray(), read);
    }

    QFile::remove(path());
    // The same object is used after its file has gone: the call still succeeds and must empty the
    // buffer, which holds the earlier content.
    QVERIFY(file.readBytes(&read));
    QVERIFY(read.isEmpty());
    OverviewFileBytes missing;
    QVERIFY(missing.load(path()));
    QVERIFY(missing.bytes().isEmpty());
    putBytes(path(), QByteArray());
    OverviewFileBytes empty;
    QVERIFY(empty.load(path()));
    QVERIFY(empty.bytes().isEmpty());
}

// Fixes the exact bytes an append writes: the line as given, encoded as UTF-8, with one LF after
// it.
void TestOverviewFile::appendGolden()
{
    {
        OverviewFile file(path());
        QVERIFY(file.append(QStringLiteral("1\tHello\tAnn\t<1@x>\t\t\tBob\t\tcomp.a")));
        QVERIFY(file.isOpenForAppending());
        // Handed to the OS on return: another reader sees it before any close or sync.
        QCOMPARE(fileBytesOrEmpty(path()), QByteArray("1\tHello\tAnn\t<1@x>\t\t\tBob\t\tcomp.a\n"));
        // A second append goes on behind the first; the one character U+00E9 becomes the two bytes
        // C3 A9 in the file.
        QVERIFY(file.append(QStringLiteral("2\tJos\u00E9\t\t\t\t\t\t\t")));
        QVERIFY(file.sync());
    }
    QCOMPARE(fileBytesOrEmpty(path()), QByteArray("1\tHello\tAnn\t<1@x>\t\t\tBob\t\tcomp.a\n"
                                           "2\tJos\xC3\xA9\t\t\t\t\t\t\t\n"));
}

// An append to a file whose last byte is not an LF must first end that line. Without the extra LF
// the new record would run on from the torn one as "2\tb\t\t2\tc" and both would be lost in a
// single line.
void TestOverviewFile::appendAfterTornLine()
{
    // What a process killed inside an append leaves behind.
    putBytes(path(), QByteArray("1\ta\t\t\t\t\t\t\t\n2\tb\t\t"));
    OverviewFile file(path());
    QVERIFY(file.append(QStringLiteral("2\tc\t\t\t\t\t\t\t")));
    file.close();
    QCOMPARE(fileBytesOrEmpty(path()), QByteArray("1\ta\t\t\t\t\t\t\t\n2\tb\t\t\n2\tc\t\t\t\t\t\t\t\n"));
    QStringList lines;
    // Number 2 now stands in the file twice, torn and whole. Reading keeps both lines, with the
    // whole one last.
    QVERIFY(file.readLines(&lines));
    QCOMPARE(lines.last(), QStringLiteral("2\tc\t\t\t\t\t\t\t"));
}

// Reading and rewriting must give the same bytes. The backslash pairs are two characters each in
// the file, and they pass through untouched because lines are not unescaped at this level.
void TestOverviewFile::roundTrip()
{
    const QByteArray golden("1\tTab\\there\tA\\\\B\t<1@x>\t\t\t\t\tx.y\n"
                            "3\tLine\\nfeed\t\t<3@x>\t<1@x>\t\t\t\t\n");
    putBytes(path(), golden);
    OverviewFile file(path());
    QStringList lines;
    QVERIFY(file.readLines(&lines));
    QCOMPARE(lines.size(), 2);
    const QString copy = dir.filePath(QStringLiteral("Overview.copy"));
    QVERIFY(writeOverviewFile(copy, lines));
    QCOMPARE(fileBytesOrEmpty(copy), golden);
    // The name with a tilde must not be left over once the rewrite has succeeded.
    QVERIFY(!QFile::exists(copy + QLatin1Char('~')));
    // The same round trip without a file. It holds for input like this one, with no empty lines
    // and an LF at the end, since splitting drops the former and joining supplies the latter.
    QCOMPARE(overviewFileBytes(splitOverviewText(golden)), golden);
}

void TestOverviewFile::lastLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("last");
    QTest::newRow("two lines") << QByteArray("1\ta\n22\tb\n") << QStringLiteral("22\tb");
    QTest::newRow("torn last line") << QByteArray("1\ta\n2\tb") << QStringLiteral("2\tb");
    QTest::newRow("trailing empty lines") << QByteArray("1\ta\n7\tb\n\n\n") << QStringLiteral("7\tb");
    QTest::newRow("one line") << QByteArray("9\tz\n") << QStringLiteral("9\tz");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("only LF") << QByteArray("\n") << QString();
    // With its number, TAB and LF such a line takes 10003 bytes, so the start of the last line
    // lies far from the end of the file.
    const QByteArray longSubject(10000, 'L');
    QTest::newRow("line longer than a block")
        << QByteArray("1\ta\n5\t" + longSubject + "\n") << QString("5\t" + QString::fromLatin1(longSubject));
    // Here no LF comes before the line, so a search backwards has to stop at the start of the
    // file.
    QTest::newRow("long line first")
        << QByteArray("5\t" + longSubject + "\n") << QString("5\t" + QString::fromLatin1(longSubject));
}

void TestOverviewFile::lastLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, last);
    putBytes(path(), bytes);
    OverviewFile file(path());
    QCOMPARE(file.lastLine(), last);
}

// A group without an Overview is a normal state: reads succeed with nothing, the old list content
// is cleared, no message is reported, and sync() succeeds although nothing was appended.
void TestOverviewFile::missingFile()
{
    MessageRecorder recorder;
    OverviewFile file(path());
    QStringList lines{"x"};
    QVERIFY(file.readLines(&lines));
    QVERIFY(lines.isEmpty());
    QCOMPARE(file.lastLine(), QString());
    QVERIFY(recorder.reports().isEmpty());
    QVERIFY(file.sync());
}

void TestOverviewFile::unreadableFile()
{
    // A directory where the file should be cannot be read as one.
    QVERIFY(QDir().mkpath(path()));
    // The directory is not empty now, so this file has to be removed before rmdir() can work.
    QFile placeholder(path() + QStringLiteral("/x"));
    QVERIFY(placeholder.open(QIODevice::WriteOnly));
    placeholder.close();
    MessageRecorder recorder;
    OverviewFile file(path());
    QStringList lines;
    // Results are kept in variables and checked only after the directory is gone. A failing
    // QVERIFY returns at once, and would leave the directory in the way of later tests.
    const bool result = file.readLines(&lines);
    QVERIFY(!file.append(QStringLiteral("1\tx")));
    OverviewFileBytes held;
    const bool loaded = held.load(path());
    QFile::remove(path() + QStringLiteral("/x"));
    QDir().rmdir(path());
    QVERIFY(!result);
    QVERIFY(!loaded);
    QVERIFY(held.bytes().isEmpty());
    // Three operations failed above, the read, the append and the load, yet two reports are
    // expected.
    QCOMPARE(recorder.reports().size(), 2);
    for (const auto &report : recorder.reports()) {
        QCOMPARE(report.level, 2);
        QCOMPARE(report.text, QStringLiteral("Unable to open overview file"));
    }
}

// The expected triple is first number, last number and count, taken over the shown and hidden
// records before any damage; lineCount takes in all lines that are not empty, whatever became of
// them.
void TestOverviewFile::scan_data()
{
    using Lines = QList<QByteArray>;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QList<int>>("firstLastCount");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<Lines>("shown");
    // Records: 1, 2 and 4 shown, 3 hidden (deleted), 5 removed, others missing.
    QTest::newRow("all live") << QByteArray("1\ta\n2\tb\n4\tc\n") << false
                              << QList<int>{1, 4, 3} << 3 << Lines{"1\ta", "2\tb", "4\tc"};
    // The line for 5 has no record, so it adds to lineCount, giving 2, but not to the count, which
    // stays 1.
    QTest::newRow("removed line passed over") << QByteArray("1\ta\n5\tgone\n") << false
                                              << QList<int>{1, 1, 1} << 2 << Lines{"1\ta"};
    QTest::newRow("hidden counts, not shown") << QByteArray("2\tb\n3\thidden\n4\tc\n") << false
                                              << QList<int>{2, 4, 3} << 3 << Lines{"2\tb", "4\tc"};
    // After 1 and 4, the number 2 goes backwards. The scan result stops at 4 with a count of 2,
    // while lineCount still reaches 3.
    QTest::newRow("descending") << QByteArray("1\ta\n4\tc\n2\tb\n") << true
                                << QList<int>{1, 4, 2} << 3 << Lines{"1\ta", "4\tc"};
    QTest::newRow("repeated number") << QByteArray("1\ta\n1\ta\n") << true
                                     << QList<int>{1, 1, 1} << 2 << Lines{"1\ta"};
    QTest::newRow("no number") << QByteArray("1\ta\ngarbage\n2\tb\n") << true
                               << QList<int>{1, 1, 1} << 3 << Lines{"1\ta"};
    // 5 is larger than the 4 after it, but as a missing record it is not used for the order check.
    // 4 is compared with 2, so the file is not damaged.
    QTest::newRow("removed line does not raise the bar")
        << QByteArray("2\tb\n5\tgone\n4\tc\n") << false << QList<int>{2, 4, 2} << 3
        << Lines{"2\tb", "4\tc"};
    QTest::newRow("empty") << QByteArray() << false << QList<int>{0, 0, 0} << 0 << Lines{};
    QTest::newRow("blank lines not counted")
        << QByteArray("\n\n1\ta\n\n\n2\tb\n\n") << false << QList<int>{1, 2, 2} << 2
        << Lines{"1\ta", "2\tb"};
    QTest::newRow("last line without LF (killed append)")
        << QByteArray("1\ta\n2\tb") << false << QList<int>{1, 2, 2} << 2 << Lines{"1\ta", "2\tb"};
    QTest::newRow("CR stays in the line") << QByteArray("1\ta\r\n2\tb\r\n") << false
                                          << QList<int>{1, 2, 2} << 2
                                          << Lines{"1\ta\r", "2\tb\r"};
    QTest::newRow("lines after damage still counted")
        << QByteArray("2\tb\n1\ta\n4\tc\n\n") << true << QList<int>{2, 2, 1} << 3
        << Lines{"2\tb"};
    QTest::newRow("8-bit bytes kept as they are")
        << QByteArray("1\tCaf\xc3\xa9\n2\t\xff\xfe\n") << false << QList<int>{1, 2, 2} << 2
        << Lines{"1\tCaf\xc3\xa9", "2\t\xff\xfe"};
}

void TestOverviewFile::scan()
{
    using Lines = QList<QByteArray>;
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    QFETCH(QList<int>, firstLastCount);
    QFETCH(int, lineCount);
    QFETCH(Lines, shown);
    // Stands in for the index: the scan asks it about a line's number and decides from the answer
    // whether to show, count or pass over the line.
    const OverviewScan result = scanOverviewLines(bytes, [](int number) {
        switch (number) {
        case 1:
        case 2:
        case 4:
            return OverviewLineRecord::Shown;
        case 3:
            return OverviewLineRecord::Hidden;
        default:
            return OverviewLineRecord::Missing;
        }
    });
    QCOMPARE(result.damaged, damaged);
    // The extra parentheses keep the commas in the braces from being taken as separators of macro
    // arguments.
    QCOMPARE((QList<int>{result.firstNumber, result.lastNumber, result.count}), firstLastCount);
    QCOMPARE(result.lineCount, lineCount);
    // The result holds views, not copies, so they are turned into byte arrays here while the
    // scanned bytes are still alive.
    Lines shownLines;
    for (const QByteArrayView line : result.shownLines)
        shownLines.append(line.toByteArray());
    QCOMPARE(shownLines, shown);
}

// The lookup expects ascending numbers and answers with the line without its LF, or with nothing
// when the number is absent.
void TestOverviewFile::lineOf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("line");
    const QByteArray lines("2\ta\n5\tbb\n9\tccc\n10\td\n300\te\n");
    QTest::newRow("first") << lines << 2 << QByteArray("2\ta");
    QTest::newRow("middle") << lines << 9 << QByteArray("9\tccc");
    QTest::newRow("last") << lines << 300 << QByteArray("300\te");
    QTest::newRow("between two") << lines << 6 << QByteArray();
    QTest::newRow("below the first") << lines << 1 << QByteArray();
    QTest::newRow("above the last") << lines << 301 << QByteArray();
    // 30 is the start of 300, so comparing only as many digits as were asked for would wrongly
    // match the last line.
    QTest::newRow("a prefix of a number") << lines << 30 << QByteArray();
    QTest::newRow("torn last line") << QByteArray("1\ta\n4\tb") << 4 << QByteArray("4\tb");
    QTest::newRow("empty") << QByteArray() << 1 << QByteArray();
    const QByteArray longSubject(10000, 'L');
    QTest::newRow("beside a long line")
        << QByteArray("1\t" + longSubject + "\n2\tb\n3\t" + longSubject + "\n") << 2 << QByteArray("2\tb");
    // A damaged file answers nothing rather than a wrong line.
    QTest::newRow("empty line in the way") << QByteArray("1\ta\n\n\n\n3\tc\n") << 3 << QByteArray();
    QTest::newRow("no number") << QByteArray("1\ta\nx\tb\n3\tc\n") << 3 << QByteArray();
    QTest::newRow("no tab") << QByteArray("1\ta\n2\n3\tc\n") << 3 << QByteArray();
    // The line for 9 is there, but the 3 after it breaks the order, so the expected answer is
    // still nothing.
    QTest::newRow("a line out of order") << QByteArray("1\ta\n9\tb\n3\tc\n4\td\n5\te\n") << 9 << QByteArray();
}

void TestOverviewFile::lineOf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, number);
    QFETCH(QByteArray, line);
    QCOMPARE(overviewLineOf(bytes, number).toByteArray(), line);
}

QTEST_GUILESS_MAIN(TestOverviewFile)
#include "tst_overviewfile.moc"
