/*
 * Tests how the list of saved URLs is read from and written to a text file with one "url TAB
 * description" line per entry and a closing "end" line, and how a backup steps in when that file
 * is missing or incomplete. Creating a URL puts it in the shared list and marks the store as
 * changed, and writeURLs() writes only while that mark is set. Because list and mark are shared,
 * cleanup() resets both and removes the directory after each test and data row. The last test runs
 * the same steps through the program's start, tick and quit hooks.
 */
#include "app/savedurls_p.h"
#include "app/urlregistration.h"

#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/lifecycle.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Puts the list into one comparable string in list order, one "url|description" line per entry. An
// entry without a description ends in the bar.
QString listed()
{
    QStringList lines;
    for (const URL *entry : urlList())
        lines << entry->url() + QLatin1Char('|') + entry->description();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestSavedURLs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void read_data();
    void read();
    void unreadableFile();
    void backupFailureStillReads();
    void writeGolden();
    void writeOnlyWhenChanged();
    void unwritableFileStaysMarked();
    void roundTrip();
    void textsKeptFitForTheFile();
    void shellSteps();

private:
    QString path(const QString &name = QStringLiteral("URLs")) const
    {
        return environment.defaultConfigDirectory() + QLatin1Char('/') + name;
    }
    TestEnvironment environment;
};

void TestSavedURLs::init()
{
    resetConfigDirectoryForTesting();
    QVERIFY(QDir().mkpath(environment.defaultConfigDirectory()));
}

void TestSavedURLs::cleanup()
{
    clearURLs();
    // Has to follow clearURLs(), which itself marks the list as changed; otherwise the mark would
    // leak into the next test.
    savedURLStore().setDirty(false);
    // Also removes the directories that some tests create under the names of the files.
    QDir(environment.defaultConfigDirectory()).removeRecursively();
}

// "entries" is written in the form listed() returns, and "-" in backupAfter means that no backup
// may exist after the read.
void TestSavedURLs::read_data()
{
    QTest::addColumn<QByteArray>("main");     // "-" for a missing file
    QTest::addColumn<QByteArray>("backup");   // "-" for a missing file
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QByteArray>("backupAfter");

    const QByteArray missing("-");
    QTest::newRow("no file, no backup") << missing << missing << "" << missing;
    // The stale backup is replaced by a byte for byte copy of the file, since its "end" line shows
    // it to be complete.
    QTest::newRow("complete file refreshes the backup")
        << QByteArray("http://a.example/\tA site\nhttp://b.example/\t\nend\n") << QByteArray("stale\tstale\nend\n")
        << "http://a.example/|A site\nhttp://b.example/|"
        << QByteArray("http://a.example/\tA site\nhttp://b.example/\t\nend\n");
    // The text line and the blank line yield no entry, and "second" is dropped, yet the backup
    // receives the file unaltered, not a cleaned list.
    QTest::newRow("line without TAB ignored, extra fields dropped")
        << QByteArray("no tab here\nhttp://c.example/\tfirst\tsecond\n\nend\n") << missing
        << "http://c.example/|first" << QByteArray("no tab here\nhttp://c.example/\tfirst\tsecond\n\nend\n");
    // Read all the same, but no save writes them: the file is not taken for the backup, and
    // the user is told.
    QTest::newRow("lines after end are read")
        << QByteArray("http://a.example/\ta\nend\nhttp://z.example/\tz\n") << missing
        << "http://a.example/|a\nhttp://z.example/|z" << missing;
    // Without an "end" line the file counts as cut off: "half" must vanish from the list, not be
    // merged with the entry from the backup.
    QTest::newRow("no end line, backup replaces it")
        << QByteArray("http://half.example/\thalf\n") << QByteArray("http://whole.example/\twhole\nend\n")
        << "http://whole.example/|whole" << QByteArray("http://whole.example/\twhole\nend\n");
    // With no backup to turn to, even the last line, broken off in the middle of a word, is kept
    // as "cu", and no backup is made from such a file.
    QTest::newRow("no end line, no backup keeps what was read")
        << QByteArray("http://half.example/\thalf\nhttp://cut.example/\tcu") << missing
        << "http://half.example/|half\nhttp://cut.example/|cu" << missing;
    QTest::newRow("missing file, backup read")
        << missing << QByteArray("http://whole.example/\twhole\nend\n")
        << "http://whole.example/|whole" << QByteArray("http://whole.example/\twhole\nend\n");
    QTest::newRow("UTF-8 description")
        << QByteArray("http://a.example/\tCaf\xc3\xa9\nend\n") << missing
        << QString::fromUtf8("http://a.example/|Caf\xc3\xa9") << QByteArray("http://a.example/\tCaf\xc3\xa9\nend\n");
    QTest::newRow("CR of a CR LF file does not reach the description")
        << QByteArray("http://a.example/\tdesc\r\nend\n") << missing
        << "http://a.example/|desc" << QByteArray("http://a.example/\tdesc\r\nend\n");
}

void TestSavedURLs::read()
{
    QFETCH(QByteArray, main);
    QFETCH(QByteArray, backup);
    QFETCH(QString, entries);
    QFETCH(QByteArray, backupAfter);
    if (main != "-")
        putFile(path(), main);
    if (backup != "-")
        putFile(path(QStringLiteral("URLs.backup")), backup);
    // Shows whether the read replaced the list. This entry has to disappear when either file
    // exists, and to survive when there is neither.
    new URL(QStringLiteral("http://before.example/"), QStringLiteral("gone after a read"));

    MessageRecorder recorder;
    // Having no file at all is not an error: this row, too, expects true.
    QVERIFY(readURLs(false));
    const bool anyFile = main != "-" || backup != "-";
    QCOMPARE(listed(), anyFile ? entries : QStringLiteral("http://before.example/|gone after a read"));
    // fileBytes() gives "<unreadable>" for a file that is not there, hence the translation of "-".
    QCOMPARE(fileBytes(path(QStringLiteral("URLs.backup"))), backupAfter == "-" ? QByteArray("<unreadable>") : backupAfter);
    // True only for the row with lines after "end". A file that lacks the line altogether is not
    // counted, so no message is expected for it.
    const bool damaged = main != "-" && main.contains("end\n") && !main.endsWith("end\n");
    QCOMPARE(recorder.texts().size(), damaged ? 1 : 0);
    // Reading makes entries, so the list is written again at the next save.
    QCOMPARE(savedURLStore().isDirty(), !entries.isEmpty() || !anyFile);
}

void TestSavedURLs::unreadableFile()
{
    // A directory under the file's name exists but cannot be read as a file, so the read has to
    // fail instead of treating the file as missing. The list is then left as it was.
    QVERIFY(QDir().mkpath(path()));
    new URL(QStringLiteral("http://kept.example/"), QString());
    MessageRecorder recorder;
    QVERIFY(!readURLs(false));
    QCOMPARE(recorder.texts(), QStringList("Unable to read URLs file"));
    QCOMPARE(recorder.reports().at(0).level, 2);
    QCOMPARE(listed(), QStringLiteral("http://kept.example/|"));
}

void TestSavedURLs::backupFailureStillReads()
{
    putFile(path(), "http://a.example/\ta\nend\n");
    // Blocks the copy to the backup. This is reported, but the read still succeeds and delivers
    // the entries.
    QVERIFY(QDir().mkpath(path(QStringLiteral("URLs.backup"))));
    MessageRecorder recorder;
    QVERIFY(readURLs(false));
    QCOMPARE(recorder.texts(), QStringList("Unable to backup URLs file"));
    QCOMPARE(listed(), QStringLiteral("http://a.example/|a"));
}

// Fixes the exact bytes: entries in order of creation, a TAB even when the description is empty,
// and UTF-8 without any escaping. The backslash and the n in the third description are two
// ordinary characters and are written as such.
void TestSavedURLs::writeGolden()
{
    new URL(QStringLiteral("http://a.example/?q=1&r=2"), QStringLiteral("Search"));
    new URL(QStringLiteral("news:abc@news.example.org"), QString());
    new URL(QStringLiteral("http://b.example/"), QString::fromUtf8("Caf\xc3\xa9 \\n"));
    QVERIFY(writeURLs());
    QCOMPARE(fileBytes(path()), QByteArray("http://a.example/?q=1&r=2\tSearch\n"
                                           "news:abc@news.example.org\t\n"
                                           "http://b.example/\tCaf\xc3\xa9 \\n\n"
                                           "end\n"));
    QVERIFY(!savedURLStore().isDirty());
    QVERIFY(!QFile::exists(path(QStringLiteral("URLs~"))));
}

void TestSavedURLs::writeOnlyWhenChanged()
{
    new URL(QStringLiteral("http://a.example/"), QStringLiteral("a"));
    // Takes back the mark set by creating the entry. writeURLs() then reports success without
    // creating a file.
    savedURLStore().setDirty(false);
    QVERIFY(writeURLs());
    QVERIFY(!QFile::exists(path()));

    // An empty list that changed is written as the bare "end" line.
    clearURLs();
    QVERIFY(savedURLStore().isDirty());
    QVERIFY(writeURLs());
    QCOMPARE(fileBytes(path()), QByteArray("end\n"));
}

// A failed write must leave the mark set. As writeURLs() skips an unchanged list, the second
// attempt would otherwise write nothing and the entry would be lost.
void TestSavedURLs::unwritableFileStaysMarked()
{
    QVERIFY(QDir().mkpath(path()));
    new URL(QStringLiteral("http://a.example/"), QStringLiteral("a"));
    MessageRecorder recorder;
    QVERIFY(!writeURLs());
    QCOMPARE(recorder.texts(), QStringList("Unable to write URLs file"));
    QVERIFY(savedURLStore().isDirty());

    QVERIFY(QDir(path()).removeRecursively());
    QVERIFY(writeURLs());
    QCOMPARE(fileBytes(path()), QByteArray("http://a.example/\ta\nend\n"));
}

// No edit is needed between reading and writing, because reading itself marks the list as changed.
// The encoded %0A has to come back as it was and not as a line break.
void TestSavedURLs::roundTrip()
{
    const QByteArray golden("http://a.example/\tA\nmailto:bob@x.org?subject=Hi%0A\t\nhttp://c.example/\tC c\nend\n");
    putFile(path(), golden);
    QVERIFY(readURLs(false));
    QVERIFY(savedURLStore().isDirty());
    QVERIFY(writeURLs());
    QCOMPARE(fileBytes(path()), golden);
}

// TAB separates the fields and a line break ends an entry, so neither may stay in a stored text.
// The address also loses the spaces after its line break: "long", CR LF, three spaces and "/path"
// become "long/path". The constructor and set() both have to do this.
void TestSavedURLs::textsKeptFitForTheFile()
{
    URL *entry = new URL(QStringLiteral("http://a.example/long\r\n   /path\twith-tab"),
                         QStringLiteral("two\tfields\nand\rlines"));
    QCOMPARE(entry->url(), QStringLiteral("http://a.example/long/pathwith-tab"));
    QCOMPARE(entry->description(), QStringLiteral("twofieldsandlines"));
    entry->set(QStringLiteral("http://b.example/\n"), QStringLiteral("\tb\n"));
    QVERIFY(writeURLs());
    QCOMPARE(fileBytes(path()), QByteArray("http://b.example/\tb\nend\n"));

    putFile(path(), fileBytes(path()));
    QVERIFY(readURLs(false));
    QCOMPARE(listed(), QStringLiteral("http://b.example/|b"));
}

void TestSavedURLs::shellSteps()
{
    Lifecycle hooks;
    registerURLLifecycle(hooks);
    // One registration call has to fill all three hooks; the rest of the test runs each of them in
    // turn.
    QVERIFY(hooks.hasStartStep(StartStep::SavedUrls));
    QVERIFY(hooks.hasTickStep(TickStep::SavedUrls));
    QVERIFY(hooks.hasQuitStep(QuitStep::SavedUrls));

    putFile(path(), "http://a.example/\ta\nend\n");
    QVERIFY(hooks.runStartUp());
    QCOMPARE(listed(), QStringLiteral("http://a.example/|a"));

    new URL(QStringLiteral("http://b.example/"), QStringLiteral("b"));
    // This tick must not save yet, although the list has changed; the call with 5 below has to
    // write the new entry.
    hooks.runTick(1);
    QCOMPARE(fileBytes(path()), QByteArray("http://a.example/\ta\nend\n"));
    hooks.runTick(5);
    QCOMPARE(fileBytes(path()), QByteArray("http://a.example/\ta\nhttp://b.example/\tb\nend\n"));

    // Added after the last tick, so only the quit step can bring this entry into the file.
    new URL(QStringLiteral("http://c.example/"), QStringLiteral("c"));
    hooks.runQuit();
    QCOMPARE(fileBytes(path()), QByteArray("http://a.example/\ta\nhttp://b.example/\tb\nhttp://c.example/\tc\nend\n"));
}

QTEST_GUILESS_MAIN(TestSavedURLs)
#include "tst_savedurls.moc"
