/*
 * Runs a Qt Test suite over the Config settings store, working on real files in a temporary
 * environment. Tests of files put bytes into "Config" or "Config.backup", or let Config write
 * them, then check the values, the dirty flag, the recorded messages and the bytes on disk. The
 * remaining tests check list, rectangle, font and toolbar conversions through Config's getters and
 * setters. Config keeps global state, so init() resets it, clears the stored files and installs a
 * clock driven by a variable in this file; moving that variable lets the tests cross the write
 * interval without waiting.
 */
#include "messagerecorder.h"
#include "testenvironment.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

#include <sys/stat.h>

using IntList = QLinkedList<int>;
using TextGetter = QString (*)();
// QTest columns and QFETCH pass values through QMetaType, so the key type and the getter pointer
// have to be declared there before a data table can hold them. The macro must stand at global
// scope.
Q_DECLARE_METATYPE(ConfigKey)
Q_DECLARE_METATYPE(TextGetter)

namespace {

// A fixed start, in seconds. The tests use offsets from it, so the value itself does not matter as
// long as the offsets stay in range.
constexpr qint64 startTime = 1700000000;

// Read by the clock function at the moment of the call, not copied. Assigning to it in the middle
// of a test therefore moves Config's time at once.
qint64 now = startTime;

} // namespace

// QTest calls the private slots by name: a slot ending in _data fills the table for the test it is
// named after, and init() and cleanup() run around each row. One object serves the whole run, so
// whatever a test leaves in its members or on disk is still there for the next one unless init()
// removes it.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readWithoutAnyFile();
    void damagedMainFallsBackToBackup_data();
    void damagedMainFallsBackToBackup();
    void lineParsing_data();
    void lineParsing();
    void backupRefreshedOnlyFromCleanFile_data();
    void backupRefreshedOnlyFromCleanFile();
    void backupCopyFailureStillReads();
    void unreadableFiles_data();
    void unreadableFiles();
    void unknownKeyDroppedMissingKeyDefaulted();

    void throttle_data();
    void throttle();
    void forcedWriteWhenCleanDoesNothing();
    void flushingSetterWritesAtOnce();
    void setterMarksDirtyForSameValue();
    void saveOfUnchangedValuesKeepsTheFile();
    void writeFailureRetriesAfterInterval_data();
    void writeFailureRetriesAfterInterval();
    void goldenBytes();
    void roundTrip();
    void lineBreakInTextCannotForgeLines();

    void stringToIntList_data();
    void stringToIntList();
    void intListToString_data();
    void intListToString();
    void getRect_data();
    void getRect();
    void setRectStoresLeftTopWidthHeight();

    void readFont();
    void appFont_data();
    void appFont();
    void printerFont_data();
    void printerFont();
    void toolbarFallbacks_data();
    void toolbarFallbacks();
    void textGetters_data();
    void textGetters();

private:
    QString dir() const { return env.defaultConfigDirectory(); }
    QString path(const QString &name) const { return dir() + QLatin1Char('/') + name; }
    // Creates or overwrites a file in the configuration directory, making the directory first.
    void put(const QString &name, const QByteArray &bytes) const;
    QByteArray get(const QString &name) const;
    QByteArray lineOf(const QByteArray &file, const QByteArray &name) const;

    // Built once with the test object and shared by the tests, which is why init() has to clear
    // the files between rows.
    TestEnvironment env;
};

// A failing QVERIFY or QCOMPARE in here returns from put() alone. The row is marked as failed, but
// the calling test goes on with its next statement.
void TestSettings::put(const QString &name, const QByteArray &bytes) const
{
    QDir().mkpath(dir());
    // The destructor closes the file on return, so the bytes are flushed before the caller lets
    // Config read them.
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives a null array when the file is missing or is a directory. QByteArray compares null and
// empty as equal, so a test that must tell a missing file from an empty one has to ask
// QFile::exists().
QByteArray TestSettings::get(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Returns the first line for the name, without its line feed, or a null array if there is none.
// The '=' belongs to the match, so that "AttributionText" does not find
// "AttributionTextPersonal=...".
QByteArray TestSettings::lineOf(const QByteArray &file, const QByteArray &name) const
{
    for (const QByteArray &line : file.split('\n'))
        if (line.startsWith(name + '='))
            return line;
    return QByteArray();
}

// Runs before each row and puts files, paths, Config's state and the clock back to a known start.
// A recorded write time from an earlier test would otherwise make a first unforced write be put
// off.
void TestSettings::init()
{
    setExecutablePathForTesting(env.root() + QStringLiteral("/bin/sorvelle"));
    resetConfigDirectoryForTesting();
    QDir(env.dataHome() + QStringLiteral("/halcotrine")).removeRecursively();
    Config::resetStateForTesting();
    now = startTime;
    // The lambda needs no capture because the variable has static storage. It is evaluated anew on
    // each call, so later assignments take effect.
    setClockForTesting([] { return now; });
}

// QTest runs this after a failed test too, so the clock and the path set in init() do not outlast
// the row.
void TestSettings::cleanup()
{
    setClockForTesting({});
    setExecutablePathForTesting(QString());
    resetConfigDirectoryForTesting();
}

// Missing files are a normal first start: read() succeeds with the defaults, nothing is dirty and
// nothing is reported. An existing path that cannot be opened is a failure instead, see
// unreadableFiles().
void TestSettings::readWithoutAnyFile()
{
    MessageRecorder messages;
    QVERIFY(Config::read(false));
    QCOMPARE(Config::getInt(ConfigKey::FetchConcurrency), 5);
    QCOMPARE(Config::getBool(ConfigKey::AutoFetch), true);
    QCOMPARE(Config::getString(ConfigKey::AttributionText), QStringLiteral("%f wrote:"));
    QVERIFY(!Config::isDirty());

    // Nothing has changed, so neither call creates a file, forced or not. Neither counts as a
    // write attempt either: the clock stands still, yet the unforced write after the change below
    // goes through at once.
    QVERIFY(Config::write(false));
    QVERIFY(Config::write(true));
    QVERIFY(!QFile::exists(path(QStringLiteral("Config"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("Config.backup"))));

    Config::setBool(ConfigKey::AutoFetch, false);
    QVERIFY(Config::write(false));
    // The line feeds on both sides make this a match of a whole line, so a longer key name or
    // value cannot satisfy it.
    QVERIFY(get(QStringLiteral("Config")).contains("\nAutoFetch=false\n"));
    QVERIFY(messages.texts().isEmpty());
}

// A main file without a line "end" counts as cut off. Its values are taken first and the backup is
// read over them, so a key named in both ends with the backup's value and a key named in the main
// file alone keeps the damaged file's value.
void TestSettings::damagedMainFallsBackToBackup_data()
{
    QTest::addColumn<QByteArray>("main");
    QTest::addColumn<QByteArray>("backup"); // null: no backup
    QTest::addColumn<int>("fetchConcurrency");
    QTest::addColumn<QString>("attribution");

    // The backup does not mention FetchConcurrency, so the 9 from the damaged file stays, while
    // AttributionText is replaced by the backup's text.
    QTest::newRow("no end: backup read over the damaged values")
        << QByteArray("FetchConcurrency=9\nAttributionText=from main\n")
        << QByteArray("AttributionText=from backup\nend\n") << 9 << "from backup";
    QTest::newRow("no end and no backup: damaged values over defaults")
        << QByteArray("FetchConcurrency=9\nAttributionText=from main\n") << QByteArray() << 9 << "from main";
    // The last line has no line feed and is still taken as far as it goes, which gives the text
    // "fro".
    QTest::newRow("cut inside a line") << QByteArray("FetchConcurrency=9\nAttributionText=fro")
                                       << QByteArray() << 9 << "fro";
    // An empty array is not a null one: for main it writes a file of zero bytes, which has no end
    // line and so sends the read to the backup.
    QTest::newRow("empty main behaves like one without end")
        << QByteArray("") << QByteArray("FetchConcurrency=7\nend\n") << 7 << "%f wrote:";
    // The end line is demanded of the main file. Nothing follows the backup to fall back on, so
    // its values count even if it lacks that line.
    QTest::newRow("backup is taken without its end line")
        << QByteArray("") << QByteArray("FetchConcurrency=3\n") << 3 << "%f wrote:";
    // The comparison of the end line respects case. "END" leaves the file damaged, so the backup's
    // 4 replaces the 9.
    QTest::newRow("end with another case is no end")
        << QByteArray("FetchConcurrency=9\nEND\n") << QByteArray("FetchConcurrency=4\nend\n") << 4 << "%f wrote:";
}

// Checks a damaged read from start to finish: values, the one message, untouched files, and the
// repair by the next save.
void TestSettings::damagedMainFallsBackToBackup()
{
    QFETCH(QByteArray, main);
    QFETCH(QByteArray, backup);
    QFETCH(int, fetchConcurrency);
    QFETCH(QString, attribution);

    put(QStringLiteral("Config"), main);
    // Null means that no backup file is made at all, as opposed to an empty one. The same
    // distinction picks the expected message below.
    if (!backup.isNull())
        put(QStringLiteral("Config.backup"), backup);

    MessageRecorder messages;
    QVERIFY(Config::read(false));
    QCOMPARE(Config::getInt(ConfigKey::FetchConcurrency), fetchConcurrency);
    QCOMPARE(Config::getString(ConfigKey::AttributionText), attribution);
    // Told once at the start, not only in the global log.
    QCOMPARE(messages.texts(),
             QStringList{backup.isNull()
                             ? QStringLiteral("The configuration file was damaged; settings it no "
                                              "longer holds are back at their defaults")
                             : QStringLiteral("The configuration file was damaged; the settings "
                                              "were read from its backup")});
    // A damaged file is never copied over the backup.
    QCOMPARE(get(QStringLiteral("Config")), main);
    // In the rows without a backup both sides are null, which shows that reading did not make a
    // backup out of the damaged file.
    QCOMPARE(get(QStringLiteral("Config.backup")), backup);

    // The next save rewrites "Config" whole, so the next start finds no damage.
    QVERIFY(Config::isDirty());
    // An unforced write is enough here, because no write has been attempted since init() reset the
    // state.
    QVERIFY(Config::write(false));
    const QByteArray rewritten = get(QStringLiteral("Config"));
    QVERIFY(rewritten.endsWith("\nend\n"));
    QCOMPARE(lineOf(rewritten, "FetchConcurrency"), "FetchConcurrency=" + QByteArray::number(fetchConcurrency));
}

// Each row is a fragment of a file and the value one key must have afterwards. The defaults to
// compare with are 5 for FetchConcurrency and true for AutoFetch, so a rejected line shows up as
// one of these.
void TestSettings::lineParsing_data()
{
    QTest::addColumn<QByteArray>("lines"); // "end" is appended
    QTest::addColumn<ConfigKey>("key");
    QTest::addColumn<QVariant>("expected");

    const auto text = ConfigKey::AttributionText;
    const auto number = ConfigKey::FetchConcurrency;
    const auto flag = ConfigKey::AutoFetch;

    // The name is the text before the first '=', blanks included. "FetchConcurrency " is thus a
    // different name and the key keeps its 5.
    QTest::newRow("blanks around = match no key") << QByteArray("FetchConcurrency = 9\n") << number << QVariant(5);
    QTest::newRow("blank before = matches no key") << QByteArray("FetchConcurrency =9\n") << number << QVariant(5);
    // The line is split at its first '=' only; the later ones belong to the value, and so do the
    // blanks around them.
    QTest::newRow("value keeps further = signs") << QByteArray("AttributionText=a=b = c\n") << text
                                                 << QVariant(QStringLiteral("a=b = c"));
    QTest::newRow("value is not trimmed") << QByteArray("AttributionText=  x  \n") << text
                                          << QVariant(QStringLiteral("  x  "));
    QTest::newRow("empty text value") << QByteArray("AttributionText=\n") << text << QVariant(QString(""));
    QTest::newRow("UTF-8 text") << QByteArray("AttributionText=J\xc3\xbcrgen schrieb:\n") << text
                                << QVariant(QString::fromUtf8("J\xc3\xbcrgen schrieb:"));
    QTest::newRow("boolean true") << QByteArray("AutoFetch=true\n") << flag << QVariant(true);
    QTest::newRow("boolean false") << QByteArray("AutoFetch=false\n") << flag << QVariant(false);
    // A value the key cannot take is not taken: the key keeps its default.
    QTest::newRow("boolean in capitals is no boolean") << QByteArray("AutoFetch=TRUE\n") << flag << QVariant(true);
    QTest::newRow("boolean as digit is no boolean") << QByteArray("AutoFetch=1\n") << flag << QVariant(true);
    QTest::newRow("boolean with trailing blank is no boolean") << QByteArray("AutoFetch=true \n") << flag << QVariant(true);
    QTest::newRow("integer of letters") << QByteArray("FetchConcurrency=abc\n") << number << QVariant(5);
    // What is accepted depends on the key: CharacterSet takes a negative number, while the same
    // -12 is refused for the count in the next row.
    QTest::newRow("negative integer of a signed key") << QByteArray("CharacterSet=-12\n")
                                                      << ConfigKey::CharacterSet << QVariant(-12);
    QTest::newRow("negative count") << QByteArray("FetchConcurrency=-12\n") << number << QVariant(5);
    // 4294967297 is 2 to the power of 32, plus 1. Cut to 32 bits it would become 1, a believable
    // count, so the expected 5 shows that it is refused and not truncated.
    QTest::newRow("integer beyond 32 bits") << QByteArray("FetchConcurrency=4294967297\n") << number << QVariant(5);
    QTest::newRow("name case counts") << QByteArray("fetchconcurrency=9\n") << number << QVariant(5);
    QTest::newRow("later line wins") << QByteArray("FetchConcurrency=1\nFetchConcurrency=2\n") << number << QVariant(2);
    QTest::newRow("line without = skipped") << QByteArray("FetchConcurrency\n") << number << QVariant(5);
    // The test appends another end line, so this file has two. Reading stops at the first one and
    // the 9 between them is not seen.
    QTest::newRow("lines after end ignored") << QByteArray("end\nFetchConcurrency=9\n") << number << QVariant(5);
    // The CR has to go with the line end. Left in place it would make the value "true\r", which
    // would be no more a boolean than "true " with its trailing blank above.
    QTest::newRow("CR LF line ends") << QByteArray("FetchConcurrency=9\r\nBayesEnabled=true\r\n")
                                     << ConfigKey::BayesEnabled << QVariant(true);
}

void TestSettings::lineParsing()
{
    QFETCH(QByteArray, lines);
    QFETCH(ConfigKey, key);
    QFETCH(QVariant, expected);

    put(QStringLiteral("Config"), lines + "end\n");
    // The backup holds values that differ from the defaults. Had the read wrongly gone to the
    // backup, a rejected number would come out as 77 instead of 5 and a rejected boolean as false
    // instead of true.
    put(QStringLiteral("Config.backup"), "FetchConcurrency=77\nAttributionText=backup\nAutoFetch=false\nend\n");
    // A value the key cannot take is named in a box.
    MessageRecorder messages;
    QVERIFY(Config::read(false));
    // The getters differ by type, so the key's own type decides which one reads the value and how
    // the QVariant is unpacked.
    switch (configKeyInfo(key).type) {
    case ConfigType::Text:
        QCOMPARE(Config::getString(key), expected.toString());
        break;
    case ConfigType::Integer:
        QCOMPARE(Config::getInt(key), expected.toInt());
        break;
    case ConfigType::Boolean:
        QCOMPARE(Config::getBool(key), expected.toBool());
        break;
    }
}

// Every key's line, then "end": what a save writes.
static QByteArray wholeFile(const QByteArray &replaced = {}, const QByteArray &replacement = {})
{
    // This changes Config's global values as a side effect. Tests that build a file in their body
    // therefore call resetStateForTesting() before they read.
    Config::resetToDefaults();
    QByteArray file;
    // The cast relies on the keys being numbered from 0 without gaps up to configKeyCount.
    for (int i = 0; i < configKeyCount; ++i) {
        const ConfigKeyInfo &info = configKeyInfo(static_cast<ConfigKey>(i));
        const QByteArray line = QByteArray(info.storedName) + '=' + info.defaultValue;
        // The replacement stands for the complete line, name included, so it can damage the name
        // as well as the value. Matching up to the '=' limits it to one key: replacing "AutoFetch"
        // leaves the line of AutoFetchBodies alone.
        file += (!replaced.isEmpty() && line.startsWith(replaced + '=') ? replacement : line) + '\n';
    }
    return file + "end\n";
}

// "clean" says that the file may replace the backup, "told" that a message is expected, and
// "defaulted" lists the keys the message must name. The last two are separate because a file can
// be unclean without a message, or reported without a lost value.
void TestSettings::backupRefreshedOnlyFromCleanFile_data()
{
    QTest::addColumn<QByteArray>("main");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<bool>("told");
    QTest::addColumn<QStringList>("defaulted");

    QTest::newRow("every key, then end") << wholeFile() << true << false << QStringList();
    // Missing keys are no damage: the file has its end line and its one line is valid, so it is
    // copied to the backup as it is.
    QTest::newRow("an older file lacking keys") << QByteArray("AutoFetch=false\nend\n") << true
                                                << false << QStringList();
    // An unknown name next to a complete set of keys keeps the file from becoming the backup but
    // is not worth a message.
    QTest::newRow("a line of another edition")
        << wholeFile().replace("\nend\n", "\nOtherEditionKey=1\nend\n") << false << false
        << QStringList();
    // 10 << 20 is 10 times 1048576, so 10485760 bytes follow the end line. The values before it
    // are intact, hence a message without any key in the list.
    QTest::newRow("10 MB after the end line")
        << wholeFile() + QByteArray(10 << 20, 'x') << false << true << QStringList();
    // 'h' and 'l' differ in a single bit. Unlike in the row with the other edition's key, a known
    // key is missing here as well, and the message has to name it.
    QTest::newRow("a name with a flipped bit")
        << wholeFile("AutoFetch", "AutoFetcl=true") << false << true << QStringList{"AutoFetch"};
    // The number is larger than a signed 64-bit integer can hold, so it tests a failing conversion
    // as well as the allowed range.
    QTest::newRow("20-digit numbers")
        << wholeFile("FetchConcurrency", "FetchConcurrency=12345678901234567890") << false << true
        << QStringList{"FetchConcurrency"};
    QTest::newRow("a 10 MB line")
        << wholeFile("AttributionText", "AttributionText=" + QByteArray(10 << 20, 'a')) << false
        << true << QStringList{"AttributionText"};
    QTest::newRow("a count of 0 that breaks its feature")
        << wholeFile("MaxSMTPRecipients", "MaxSMTPRecipients=0") << false << true
        << QStringList{"MaxSMTPRecipients"};
    QTest::newRow("a percentage above 100")
        << wholeFile("CompressionThreshold", "CompressionThreshold=250") << false << true
        << QStringList{"CompressionThreshold"};
    // 16777216 is 2 to the power of 24, one more than the largest colour of 24 bits, 16777215.
    QTest::newRow("a colour beyond 24 bits")
        << wholeFile("ReadColourBG", "ReadColourBG=16777216") << false << true
        << QStringList{"ReadColourBG"};
    // Settings stored as text can have a checked format too. The check belongs to reading:
    // textGetters() sets this same key to free text in memory and gets it back unchanged.
    QTest::newRow("work times of 20 digits")
        << wholeFile("CalendarWorkTimes", "CalendarWorkTimes=900-17000000000000000000;;;;;;")
        << false << true << QStringList{"CalendarWorkTimes"};
    QTest::newRow("a window size of 20 digits")
        << wholeFile("WindowSizeMain", "WindowSizeMain=1,2,30000000000000000000,4") << false
        << true << QStringList{"WindowSizeMain"};
}

// A file that fails any check never replaces the backup; the damaged values give way to
// their defaults, named in one box, and the next save writes the file whole.
void TestSettings::backupRefreshedOnlyFromCleanFile()
{
    QFETCH(QByteArray, main);
    QFETCH(bool, clean);
    QFETCH(bool, told);
    QFETCH(QStringList, defaulted);

    // Differs from the default file in one line, FetchConcurrency=9, so that a replaced backup can
    // be told from an untouched one. It also shows that a rejected number is reset to its default
    // and not taken from here.
    const QByteArray backup = wholeFile("FetchConcurrency", "FetchConcurrency=9");
    put(QStringLiteral("Config"), main);
    put(QStringLiteral("Config.backup"), backup);
    // wholeFile() has just altered Config's values, so the state is reset before the read under
    // test.
    Config::resetStateForTesting();
    MessageRecorder messages;
    QVERIFY(Config::read(false));
    QCOMPARE(get(QStringLiteral("Config.backup")), clean ? main : backup);
    QCOMPARE(get(QStringLiteral("Config")), main);
    // Dirty is the exact opposite of clean, also in the row where no message appears. That is how
    // the next save comes to replace an imperfect file.
    QCOMPARE(Config::isDirty(), !clean);
    // This comparison also protects the loop below: rows that list keys expect one message, so
    // first() is not reached with an empty list.
    QCOMPARE(messages.texts().size(), told ? 1 : 0);
    for (const QString &name : defaulted)
        QVERIFY2(messages.texts().first().contains(name), qPrintable(messages.texts().first()));

    // A change writes every key, as any save does.
    Config::setBool(ConfigKey::Online, Config::getBool(ConfigKey::Online));
    // Setting a value marks it dirty even if it is the same, so the clean rows reach the save too.
    // Forcing it makes the result independent of the write interval.
    Config::write(true);
    const QByteArray rewritten = get(QStringLiteral("Config"));
    for (const QString &name : defaulted) {
        int index = 0;
        // Finds the key by its stored name. The match is what ends the loop, so the names in the
        // "defaulted" column must be stored names of existing keys.
        while (QLatin1String(configKeyInfo(static_cast<ConfigKey>(index)).storedName) != name)
            ++index;
        const ConfigKeyInfo &info = configKeyInfo(static_cast<ConfigKey>(index));
        QCOMPARE(lineOf(rewritten, info.storedName), QByteArray(info.storedName) + '=' + info.defaultValue);
    }
    // Read clean once written whole: the backup follows.
    Config::resetStateForTesting();
    QVERIFY(Config::read(false));
    QCOMPARE(get(QStringLiteral("Config.backup")), rewritten);
}

// A backup that cannot be made is reported, but the read still succeeds: the values come from the
// main file and nothing is marked dirty.
void TestSettings::backupCopyFailureStillReads()
{
    put(QStringLiteral("Config"), wholeFile("FetchConcurrency", "FetchConcurrency=8"));
    Config::resetStateForTesting();
    // A non-empty directory in the backup's place cannot be replaced by a file.
    QVERIFY(QDir().mkpath(path(QStringLiteral("Config.backup/inner"))));
    MessageRecorder messages;
    QVERIFY(Config::read(false));
    QCOMPARE(Config::getInt(ConfigKey::FetchConcurrency), 8);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to backup config file")});
    QCOMPARE(messages.reports().first().level, 2);
    QVERIFY(!Config::isDirty());
}

void TestSettings::unreadableFiles_data()
{
    QTest::addColumn<bool>("mainIsDirectory");
    QTest::newRow("Config is a directory") << true;
    QTest::newRow("no Config, backup is a directory") << false;
}

// A directory in place of the file exists but cannot be read, and that makes read() return false,
// unlike a missing file. In the second row the main file is missing, so the backup is what the
// read fails on.
void TestSettings::unreadableFiles()
{
    QFETCH(bool, mainIsDirectory);
    QVERIFY(QDir().mkpath(path(mainIsDirectory ? QStringLiteral("Config") : QStringLiteral("Config.backup"))));
    MessageRecorder messages;
    QVERIFY(!Config::read(false));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to read configuration file")});
    QCOMPARE(messages.reports().first().level, 2);
}

// One save brings together values of three origins: AutoFetch from the file, BayesEnabled from the
// setter and FetchConcurrency from the defaults. The unknown line is not carried over.
void TestSettings::unknownKeyDroppedMissingKeyDefaulted()
{
    put(QStringLiteral("Config"), "OtherEditionKey=1\nAutoFetch=false\nend\n");
    QVERIFY(Config::read(false));
    Config::setBool(ConfigKey::BayesEnabled, true);
    QVERIFY(Config::write(true));
    const QByteArray written = get(QStringLiteral("Config"));
    QVERIFY(!written.contains("OtherEditionKey"));
    QCOMPARE(lineOf(written, "AutoFetch"), QByteArray("AutoFetch=false"));
    QCOMPARE(lineOf(written, "FetchConcurrency"), QByteArray("FetchConcurrency=5"));
    QCOMPARE(lineOf(written, "BayesEnabled"), QByteArray("BayesEnabled=true"));
}

// Unforced writes must be at least 5 s apart, and the rows for 4 s and 5 s mark the two sides of
// that limit. A clock set back gives a negative distance, which counts as too early. Force ignores
// the distance.
void TestSettings::throttle_data()
{
    QTest::addColumn<qint64>("secondsLater");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("written");

    QTest::newRow("same second, throttled") << qint64(0) << false << false;
    QTest::newRow("4 s later, throttled") << qint64(4) << false << false;
    QTest::newRow("5 s later, throttled") << qint64(5) << false << true;
    QTest::newRow("an hour later, throttled") << qint64(3600) << false << true;
    QTest::newRow("clock set back 1 s, throttled") << qint64(-1) << false << false;
    QTest::newRow("clock set back a day, throttled") << qint64(-86400) << false << false;
    QTest::newRow("same second, forced") << qint64(0) << true << true;
    QTest::newRow("clock set back a day, forced") << qint64(-86400) << true << true;
}

void TestSettings::throttle()
{
    QFETCH(qint64, secondsLater);
    QFETCH(bool, force);
    QFETCH(bool, written);

    QVERIFY(Config::read(false));
    Config::setInt(ConfigKey::BayesThreshold, 61);
    // The first write goes through and records its time, startTime. Deleting its file afterwards
    // makes the mere existence of the file tell whether the second write happened.
    QVERIFY(Config::write(false));
    QVERIFY(QFile::exists(path(QStringLiteral("Config"))));
    QVERIFY(QFile::remove(path(QStringLiteral("Config"))));

    Config::setInt(ConfigKey::BayesThreshold, 62);
    now = startTime + secondsLater;
    // True means that nothing failed, not that something was written. A caller that needs to know
    // whether the change is still waiting has to ask isDirty().
    QVERIFY(Config::write(force));
    QCOMPARE(QFile::exists(path(QStringLiteral("Config"))), written);
    QCOMPARE(Config::isDirty(), !written);

    if (!written) {
        // Put off, not lost: the first write once 5 s have passed since the recorded attempt.
        now = startTime + 4;
        QVERIFY(Config::write(false));
        QVERIFY(!QFile::exists(path(QStringLiteral("Config"))));
        // A put-off call does not restart the interval. In the row for 4 s two calls are refused
        // at startTime + 4, and the write still goes through at startTime + 5, counted from the
        // first write.
        now = startTime + 5;
        QVERIFY(Config::write(false));
        QCOMPARE(lineOf(get(QStringLiteral("Config")), "BayesThreshold"), QByteArray("BayesThreshold=62"));
        QVERIFY(!Config::isDirty());
    }
}

// Force lifts the interval but not the need for a change. The file is deleted in between, so a
// needless write would bring it back.
void TestSettings::forcedWriteWhenCleanDoesNothing()
{
    QVERIFY(Config::read(false));
    Config::setInt(ConfigKey::BayesThreshold, 61);
    QVERIFY(Config::write(true));
    QVERIFY(QFile::remove(path(QStringLiteral("Config"))));
    QVERIFY(Config::write(true));
    QVERIFY(!QFile::exists(path(QStringLiteral("Config"))));
}

// The setters' third argument saves at once, regardless of the interval.
void TestSettings::flushingSetterWritesAtOnce()
{
    QVERIFY(Config::read(false));
    Config::setInt(ConfigKey::BayesThreshold, 61);
    QVERIFY(Config::write(false));

    // One second after a write, an unforced write would be put off. The three flushing setters
    // below all run in this same second and still reach the file.
    now = startTime + 1;
    Config::setString(ConfigKey::QuotePrefix, QStringLiteral("| "), true);
    QCOMPARE(lineOf(get(QStringLiteral("Config")), "QuotePrefix"), QByteArray("QuotePrefix=| "));
    Config::setInt(ConfigKey::BayesThreshold, 70, true);
    QCOMPARE(lineOf(get(QStringLiteral("Config")), "BayesThreshold"), QByteArray("BayesThreshold=70"));
    Config::setBool(ConfigKey::AutoFetch, false, true);
    QCOMPARE(lineOf(get(QStringLiteral("Config")), "AutoFetch"), QByteArray("AutoFetch=false"));
    QVERIFY(!Config::isDirty());
}

// The setters do not compare with the old value. Whether the file really needs replacing is
// decided later, in write(), as saveOfUnchangedValuesKeepsTheFile() shows.
void TestSettings::setterMarksDirtyForSameValue()
{
    QVERIFY(Config::read(false));
    QVERIFY(!Config::isDirty());
    Config::setInt(ConfigKey::FetchConcurrency, Config::getInt(ConfigKey::FetchConcurrency));
    QVERIFY(Config::isDirty());
}

// Returns 0 if the file cannot be examined. A file replaced by a new one gets another inode even
// if the bytes agree, so the number shows a replacement that comparing the contents would miss.
static ino_t inodeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A quit that stores the same window geometry again must not replace the file: same bytes,
// same inode, and nothing written for a backup program to pick up.
void TestSettings::saveOfUnchangedValuesKeepsTheFile()
{
    QVERIFY(Config::read(false));
    Config::setInt(ConfigKey::BayesThreshold, 61);
    QVERIFY(Config::write(true));
    const QString file = path(QStringLiteral("Config"));
    const QByteArray before = get(QStringLiteral("Config"));
    const auto inode = inodeOf(file);

    Config::setInt(ConfigKey::BayesThreshold, 61);
    // The same value still marks the settings dirty, so the write below has to find out for itself
    // that the bytes agree. It then clears the flag without touching the file.
    QVERIFY(Config::isDirty());
    QVERIFY(Config::write(true));
    QVERIFY(!Config::isDirty());
    QCOMPARE(inodeOf(file), inode);
    QCOMPARE(get(QStringLiteral("Config")), before);

    // Read back from disk, the same holds; a real change is written.
    QVERIFY(Config::read(false));
    Config::setInt(ConfigKey::BayesThreshold, 61);
    QVERIFY(Config::write(true));
    QCOMPARE(inodeOf(file), inode);
    Config::setInt(ConfigKey::BayesThreshold, 62);
    QVERIFY(Config::write(true));
    QCOMPARE(lineOf(get(QStringLiteral("Config")), "BayesThreshold"), QByteArray("BayesThreshold=62"));
}

// An empty "blocked" stands for the configuration directory itself. In that row two messages are
// expected in this order, first for the directory and then for the file.
void TestSettings::writeFailureRetriesAfterInterval_data()
{
    QTest::addColumn<QString>("blocked");       // made a non-empty directory or a file
    QTest::addColumn<bool>("blockIsDirectory");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("Config is a directory") << "Config" << true
                                           << QStringList{QStringLiteral("Unable to write configuration file")};
    QTest::newRow("configuration directory is a file")
        << "" << false
        << QStringList{QStringLiteral("Unable to create configuration directory - ") + env.defaultConfigDirectory(),
                       QStringLiteral("Unable to write configuration file")};
}

// A failed write keeps the change and counts as an attempt, so the next try waits for the interval
// instead of repeating the failure and its message on each call.
void TestSettings::writeFailureRetriesAfterInterval()
{
    QFETCH(QString, blocked);
    QFETCH(bool, blockIsDirectory);
    QFETCH(QStringList, texts);

    QVERIFY(Config::read(false));
    const QString blocker = blocked.isEmpty() ? dir() : path(blocked);
    if (blockIsDirectory) {
        QVERIFY(QDir().mkpath(blocker + QStringLiteral("/inner")));
    } else {
        // A file cannot take the directory's name while the directory exists. Opening the file for
        // writing then creates it empty, which is enough to block the path.
        QVERIFY(QDir(blocker).removeRecursively());
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    Config::setInt(ConfigKey::BayesThreshold, 66);
    MessageRecorder messages;
    QVERIFY(!Config::write(false));
    QCOMPARE(messages.texts(), texts);
    QVERIFY(Config::isDirty());

    if (blockIsDirectory)
        QVERIFY(QDir(blocker).removeRecursively());
    else
        QVERIFY(QFile::remove(blocker));
    // Drops the expected failure messages, so the last check of the test covers the retries alone.
    messages.clear();

    // The obstacle is gone, yet nothing is written 4 s after the failed attempt. The call returns
    // true because putting off is no failure.
    now = startTime + 4;
    QVERIFY(Config::write(false));
    QVERIFY(!QFile::exists(path(QStringLiteral("Config"))));
    QVERIFY(Config::isDirty());

    now = startTime + 5;
    // In the row with the blocked directory there is no directory left at this point, so this
    // write has to create it again before the file.
    QVERIFY(Config::write(false));
    QCOMPARE(lineOf(get(QStringLiteral("Config")), "BayesThreshold"), QByteArray("BayesThreshold=66"));
    QVERIFY(!Config::isDirty());
    QVERIFY(messages.texts().isEmpty());
}

// Fixes the exact format byte for byte: the order of the keys, decimal integers, lower-case
// booleans, UTF-8 text, and line feeds without CR. Renaming, moving or adding a key near either
// end of the file changes the expected text.
void TestSettings::goldenBytes()
{
    QVERIFY(Config::read(false));
    Config::setBool(ConfigKey::AlwaysTrust, true);
    Config::setString(ConfigKey::AppFont, QStringLiteral("DejaVu Sans,10"));
    // The value contains an '=' and ends with a blank; both must reach the file unchanged.
    Config::setString(ConfigKey::AttributionText, QStringLiteral("On %d, %f wrote: = "));
    Config::setString(ConfigKey::AttributionTextPersonal, QString::fromUtf8("Du schriebst \xe2\x80\x93 \xc3\xbc:"));
    Config::setInt(ConfigKey::AutoOpenGroup, -42);
    Config::setString(ConfigKey::WindowSizeMain, QStringLiteral("10,20,640,480"));
    Config::setInt(ConfigKey::WindowTextColour, 16744192);
    QVERIFY(Config::write(true));

    const QByteArray file = get(QStringLiteral("Config"));
    QVERIFY(file.startsWith("AlwaysTrust=true\n"
                            "AnnounceNewArrivals=true\n"
                            "AppFont=DejaVu Sans,10\n"
                            "AskDefaultMailClient=true\n"
                            "AskDefaultNewsClient=true\n"
                            "ASCIIRawDisplay=false\n"
                            "AttributionText=On %d, %f wrote: = \n"
                            "AttributionTextPersonal=Du schriebst \xe2\x80\x93 \xc3\xbc:\n"
                            "AutoAddAddresses=false\n"
                            "AutoCloseWindows=false\n"
                            "AutoDisplayInbox=true\n"
                            "AutoFetch=true\n"
                            "AutoFetchBodies=true\n"
                            "AutoOpenGroup=-42\n"));
    // Settings without text are written as a name and '=' with nothing after it, not left out. The
    // line feed in front makes sure that the first compared line is a whole one.
    QVERIFY(file.endsWith("\nWindowSizeMain=10,20,640,480\n"
                          "WindowSizeMsgViewer=\n"
                          "WindowSizeSend=\n"
                          "WindowSplitter1=\n"
                          "WindowSplitter2=\n"
                          "WindowStateGroupList=\n"
                          "WindowStateGroupViewer=\n"
                          "WindowStateMain=\n"
                          "WindowStateMsgViewer=\n"
                          "WindowStateSend=\n"
                          "WindowTextColour=16744192\n"
                          "end\n"));
    QVERIFY(!file.contains('\r'));
}

// Uses values that are easily lost on the way: a leading blank, non-Latin text, negative numbers
// and 2147483647, the largest signed 32-bit integer.
void TestSettings::roundTrip()
{
    QVERIFY(Config::read(false));
    Config::setString(ConfigKey::QuotePrefix, QStringLiteral(" > "));
    Config::setString(ConfigKey::SafeExtensions, QString::fromUtf8(".txt, .\xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82"));
    Config::setInt(ConfigKey::DisabledConfirmations, -1);
    Config::setInt(ConfigKey::CharacterSet, 2147483647);
    Config::setBool(ConfigKey::Online, false);
    Config::setString(ConfigKey::GroupTabs, QStringLiteral("3,17,-2"));
    QVERIFY(Config::write(true));
    const QByteArray first = get(QStringLiteral("Config"));

    Config::resetStateForTesting();
    QVERIFY(Config::read(false));
    QCOMPARE(Config::getString(ConfigKey::QuotePrefix), QStringLiteral(" > "));
    QCOMPARE(Config::getInt(ConfigKey::DisabledConfirmations), -1);
    QCOMPARE(Config::getInt(ConfigKey::CharacterSet), 2147483647);
    QCOMPARE(Config::getBool(ConfigKey::Online), false);
    // Sets the value it already has, just to mark the settings dirty, so that the following write
    // compares the values read back with the file.
    Config::setBool(ConfigKey::Online, false);
    QVERIFY(Config::write(true));
    QCOMPARE(get(QStringLiteral("Config")), first);
    // The backup was made by the read above, which found a clean file. It therefore equals the
    // first save.
    QCOMPARE(get(QStringLiteral("Config.backup")), first);
}

// A text value takes one line of the file. A line break inside it would start a new line that the
// next read could take for a key or for the end, so breaks have to be replaced before writing.
void TestSettings::lineBreakInTextCannotForgeLines()
{
    QVERIFY(Config::read(false));
    // A version text from a server answer, say, with an embedded key line and a false end.
    Config::setString(ConfigKey::LastKnownVersion, QStringLiteral("9.99\nTempDir=/elsewhere\r\nend"));
    QVERIFY(Config::write(true));
    const QByteArray file = get(QStringLiteral("Config"));
    // One line for each key and one for "end". Written unchanged, the two line feeds in the text
    // would make it 208. Adding or removing a key changes the expected number.
    QCOMPARE(file.count('\n'), 206);

    Config::resetStateForTesting();
    QVERIFY(Config::read(false));
    QCOMPARE(Config::getString(ConfigKey::TempDir), QString(""));
    // The lone LF and the CR LF pair each turn into a single blank.
    QCOMPARE(Config::getString(ConfigKey::LastKnownVersion), QStringLiteral("9.99 TempDir=/elsewhere end"));
    QCOMPARE(Config::getString(ConfigKey::WindowStateSend), QString(""));
}

// An empty piece is skipped, but a piece that is no base-10 number stays as 0, so "a,3" gives two
// numbers and "0x10" gives 0, not 16.
void TestSettings::stringToIntList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("empty") << "" << QList<int>{};
    QTest::newRow("three numbers") << "250,80,7" << QList<int>{250, 80, 7};
    QTest::newRow("empty pieces skipped") << ",1,,2," << QList<int>{1, 2};
    QTest::newRow("non-number is 0") << "a,3" << QList<int>{0, 3};
    QTest::newRow("negative") << "-4,7" << QList<int>{-4, 7};
    QTest::newRow("hexadecimal is not base 10") << "0x10" << QList<int>{0};
}

void TestSettings::stringToIntList()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    // The leading :: is needed: inside this class the plain name means the test slot, which hides
    // the free function. The same holds for intListToString below.
    const IntList list = ::stringToIntList(text);
    QCOMPARE(QList<int>(list.begin(), list.end()), expected);
}

void TestSettings::intListToString_data()
{
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QList<int>{} << "";
    QTest::newRow("one") << QList<int>{1} << "1";
    QTest::newRow("several, no blanks") << QList<int>{-1, 20, 0} << "-1,20,0";
}

void TestSettings::intListToString()
{
    QFETCH(QList<int>, list);
    QFETCH(QString, expected);
    IntList linked;
    for (int number : list)
        linked.append(number);
    QCOMPARE(::intListToString(linked), expected);

    // The setter stores the list as the same comma-separated text. Without a flush argument it
    // marks the settings dirty and writes no file.
    Config::setIntList(ConfigKey::GroupTabs, linked);
    QCOMPARE(Config::getString(ConfigKey::GroupTabs), expected);
    QVERIFY(Config::isDirty());
    QVERIFY(!QFile::exists(path(QStringLiteral("Config"))));
}

// A rectangle needs exactly four numbers; any other count gives a null QRect. Empty pieces are
// dropped before counting, so "10,,20,300,400" is still four numbers.
void TestSettings::getRect_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("empty") << "" << QRect();
    QTest::newRow("three numbers") << "1,2,3" << QRect();
    QTest::newRow("five numbers") << "1,2,3,4,5" << QRect();
    QTest::newRow("four numbers") << "10,20,300,400" << QRect(10, 20, 300, 400);
    QTest::newRow("empty piece skipped") << "10,,20,300,400" << QRect(10, 20, 300, 400);
    QTest::newRow("off the left of the screen") << "-5,-6,100,50" << QRect(-5, -6, 100, 50);
}

void TestSettings::getRect()
{
    QFETCH(QString, text);
    QFETCH(QRect, expected);
    Config::setString(ConfigKey::WindowSizeSend, text);
    const QRect rect = Config::getRect(ConfigKey::WindowSizeSend);
    QCOMPARE(rect, expected);
    QCOMPARE(rect.isNull(), expected.isNull());
}

// The last two numbers are width and height, not the right and bottom edges. For this rectangle
// the edges would be 1015 and 797, since QRect counts the last pixel as inside.
void TestSettings::setRectStoresLeftTopWidthHeight()
{
    Config::setRect(ConfigKey::WindowSizeMain, QRect(QPoint(-8, 30), QSize(1024, 768)));
    QCOMPARE(Config::getString(ConfigKey::WindowSizeMain), QStringLiteral("-8,30,1024,768"));
    QCOMPARE(Config::getRect(ConfigKey::WindowSizeMain), QRect(-8, 30, 1024, 768));
}

// With no file this reads the default description. family() returns the requested name, so the
// test does not depend on the font being installed.
void TestSettings::readFont()
{
    QVERIFY(Config::read(false));
    const QFont font = Config::readFont();
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QCOMPARE(font.pointSize(), 8);
}

// The own font applies only if the switch is on and a description is given. Otherwise the
// application's font is returned.
void TestSettings::appFont_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("custom");

    QTest::newRow("override with a font") << true << "Serif,14" << true;
    QTest::newRow("override but no font") << true << "" << false;
    QTest::newRow("font without override") << false << "Serif,14" << false;
}

void TestSettings::appFont()
{
    QFETCH(bool, override);
    QFETCH(QString, description);
    QFETCH(bool, custom);

    QVERIFY(Config::read(false));
    Config::setBool(ConfigKey::OverrideSystemFont, override);
    Config::setString(ConfigKey::AppFont, description);
    const QFont font = Config::appFont();
    if (custom) {
        QCOMPARE(font.family(), QStringLiteral("Serif"));
        QCOMPARE(font.pointSize(), 14);
    } else {
        QCOMPARE(font, QGuiApplication::font());
    }
}

// Has the same two conditions as appFont(), but falls back to the font of the ReadFont key instead
// of the application's.
void TestSettings::printerFont_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");

    QTest::newRow("override with a font") << true << "Serif,14" << "Serif" << 14;
    QTest::newRow("override but no font: the viewer's font") << true << "" << "Mono" << 9;
    QTest::newRow("font without override: the viewer's font") << false << "Serif,14" << "Mono" << 9;
}

void TestSettings::printerFont()
{
    QFETCH(bool, override);
    QFETCH(QString, description);
    QFETCH(QString, family);
    QFETCH(int, pointSize);

    QVERIFY(Config::read(false));
    // Differs from the default, Courier New at 8 points, so the fallback rows prove that the
    // current setting is used and not the built-in one.
    Config::setString(ConfigKey::ReadFont, QStringLiteral("Mono,9"));
    Config::setBool(ConfigKey::OverridePrinterFont, override);
    Config::setString(ConfigKey::PrinterFont, description);
    const QFont font = Config::printerFont();
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSize(), pointSize);
}

// Each specific layout falls back to one generic key. The getters ending in Main fall back to
// ToolbarGroupList, those ending in Group to ToolbarGroupView and those ending in Message to
// ToolbarMessageView, whichever window the first part of the name refers to.
void TestSettings::toolbarFallbacks_data()
{
    QTest::addColumn<TextGetter>("getter");
    QTest::addColumn<ConfigKey>("specific");
    QTest::addColumn<ConfigKey>("generic");
    QTest::addColumn<QString>("genericDefault");

    const QString main = QStringLiteral("MN L t sAd");
    const QString group = QStringLiteral("VC D G Ug RrFf");
    const QString message = QStringLiteral("p<>n");
    QTest::newRow("MainMain") << &Config::toolbarMainMain << ConfigKey::ToolbarMainMain << ConfigKey::ToolbarGroupList << main;
    QTest::newRow("GroupListMain") << &Config::toolbarGroupListMain << ConfigKey::ToolbarGroupListMain << ConfigKey::ToolbarGroupList << main;
    QTest::newRow("GroupViewMain") << &Config::toolbarGroupViewMain << ConfigKey::ToolbarGroupViewMain << ConfigKey::ToolbarGroupList << main;
    QTest::newRow("MessageViewMain") << &Config::toolbarMessageViewMain << ConfigKey::ToolbarMessageViewMain << ConfigKey::ToolbarGroupList << main;
    QTest::newRow("MainGroup") << &Config::toolbarMainGroup << ConfigKey::ToolbarMainGroup << ConfigKey::ToolbarGroupView << group;
    QTest::newRow("GroupListGroup") << &Config::toolbarGroupListGroup << ConfigKey::ToolbarGroupListGroup << ConfigKey::ToolbarGroupView << group;
    QTest::newRow("GroupViewGroup") << &Config::toolbarGroupViewGroup << ConfigKey::ToolbarGroupViewGroup << ConfigKey::ToolbarGroupView << group;
    QTest::newRow("MessageViewGroup") << &Config::toolbarMessageViewGroup << ConfigKey::ToolbarMessageViewGroup << ConfigKey::ToolbarGroupView << group;
    QTest::newRow("MainMessage") << &Config::toolbarMainMessage << ConfigKey::ToolbarMainMessage << ConfigKey::ToolbarMessageView << message;
    QTest::newRow("GroupListMessage") << &Config::toolbarGroupListMessage << ConfigKey::ToolbarGroupListMessage << ConfigKey::ToolbarMessageView << message;
    QTest::newRow("GroupViewMessage") << &Config::toolbarGroupViewMessage << ConfigKey::ToolbarGroupViewMessage << ConfigKey::ToolbarMessageView << message;
    QTest::newRow("MessageViewMessage") << &Config::toolbarMessageViewMessage << ConfigKey::ToolbarMessageViewMessage << ConfigKey::ToolbarMessageView << message;
}

// The order of the steps matters: once the specific key has a text it hides the generic one, so
// the generic default and its change must be checked first. The getter looks the keys up on each
// call and keeps no earlier result.
void TestSettings::toolbarFallbacks()
{
    QFETCH(TextGetter, getter);
    QFETCH(ConfigKey, specific);
    QFETCH(ConfigKey, generic);
    QFETCH(QString, genericDefault);

    QVERIFY(Config::read(false));
    QCOMPARE(getter(), genericDefault);
    Config::setString(generic, QStringLiteral("changed generic"));
    QCOMPARE(getter(), QStringLiteral("changed generic"));
    Config::setString(specific, QStringLiteral("own layout"));
    QCOMPARE(getter(), QStringLiteral("own layout"));
}

// Pairs each plain getter with the key it must return. Note that defaultDirectoryName belongs to
// the key DefaultDirectory, where the names differ.
void TestSettings::textGetters_data()
{
    QTest::addColumn<TextGetter>("getter");
    QTest::addColumn<ConfigKey>("key");

    QTest::newRow("attributionText") << &Config::attributionText << ConfigKey::AttributionText;
    QTest::newRow("attributionTextPersonal") << &Config::attributionTextPersonal << ConfigKey::AttributionTextPersonal;
    QTest::newRow("calendarView") << &Config::calendarView << ConfigKey::CalendarView;
    QTest::newRow("calendarWorkTimes") << &Config::calendarWorkTimes << ConfigKey::CalendarWorkTimes;
    QTest::newRow("defaultDirectoryName") << &Config::defaultDirectoryName << ConfigKey::DefaultDirectory;
    QTest::newRow("defaultKeymap") << &Config::defaultKeymap << ConfigKey::DefaultKeymap;
    QTest::newRow("dictionaryLanguage") << &Config::dictionaryLanguage << ConfigKey::DictionaryLanguage;
    QTest::newRow("keyServer") << &Config::keyServer << ConfigKey::KeyServer;
    QTest::newRow("quotePrefix") << &Config::quotePrefix << ConfigKey::QuotePrefix;
    QTest::newRow("safeExtensions") << &Config::safeExtensions << ConfigKey::SafeExtensions;
}

void TestSettings::textGetters()
{
    QFETCH(TextGetter, getter);
    QFETCH(ConfigKey, key);
    QVERIFY(Config::read(false));
    // The row's name makes the text different for each getter, so one that returned another key's
    // value would not match.
    const QString unique = QStringLiteral("value of ") + QString::fromLatin1(QTest::currentDataTag());
    Config::setString(key, unique);
    QCOMPARE(getter(), unique);
}

// The generated main() creates the application object before the tests run, which the font tests
// need. The class is declared in a source file, so the moc output has to be included here by hand.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
