/*
 * Checks the settings file against the key table: names, order, types and defaults of the stored
 * keys. The tests put a small file in place, let Config read it, write it out again and look at
 * the bytes or at single values. Config keeps its state for the whole process, so init clears it
 * and removes the data folder before each test. The order is fixed by that: first put the file,
 * then read, then write.
 */
#include "messagerecorder.h"
#include "testenvironment.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

// Lets a key be a column of the data table.
Q_DECLARE_METATYPE(ConfigKey)

// The expected files under data/ were written from the key table itself, not from the code.
class TestConfigKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyKeyWrittenOnceInTableOrder();
    void defaultsAndTypes_data();
    void defaultsAndTypes();
    void swappedStoredNames_data();
    void swappedStoredNames();
    void colourReadsBack();
    void foreignKeyKeepsNothingAfterWrite();

private:
    QString configFile() const { return env.defaultConfigDirectory() + QStringLiteral("/Config"); }
    QByteArray writtenFile() const;
    // Makes the folder first, since init has removed it. The file is closed on return, so its
    // bytes are on hand for Config::read.
    void putConfig(const QByteArray &bytes) const;
    // An unreadable file gives an empty array, which defaultsAndTypes rejects before comparing;
    // otherwise a missing data file would look like a wrong result.
    static QByteArray expected(const char *name);

    TestEnvironment env;
};

QByteArray TestConfigKeys::writtenFile() const
{
    QFile file(configFile());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestConfigKeys::putConfig(const QByteArray &bytes) const
{
    QDir().mkpath(env.defaultConfigDirectory());
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray TestConfigKeys::expected(const char *name)
{
    QFile file(QStringLiteral(SORVELLE_SOURCE_DIR "/tests/toolkit/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestConfigKeys::init()
{
    setExecutablePathForTesting(env.root() + QStringLiteral("/bin/sorvelle"));
    resetConfigDirectoryForTesting();
    QDir(env.dataHome() + QStringLiteral("/halcotrine")).removeRecursively();
    Config::resetStateForTesting();
}

void TestConfigKeys::cleanup()
{
    setExecutablePathForTesting(QString());
    resetConfigDirectoryForTesting();
}

void TestConfigKeys::everyKeyWrittenOnceInTableOrder()
{
    QVERIFY(Config::read(false));
    Config::setBool(ConfigKey::Online, true);
    QVERIFY(Config::write(true));

    // Splitting "a=1\nend\n" gives "a=1", "end" and an empty last piece, so the two taken off the
    // end below are that piece and the closing line.
    QList<QByteArray> lines = writtenFile().split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // the file ends with a line feed
    QCOMPARE(lines.size(), configKeyCount + 1);
    QCOMPARE(lines.takeLast(), QByteArray("end"));

    QSet<QByteArray> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray name = lines[i].left(lines[i].indexOf('='));
        QVERIFY2(!seen.contains(name), name.constData());
        seen.insert(name);
        // The position in the file must equal the key's number, so moving a key in the enumeration
        // also moves its line.
        QCOMPARE(name, QByteArray(configKeyInfo(static_cast<ConfigKey>(i)).storedName));
    }
    // A fixed number on purpose: the checks above follow configKeyCount and would not notice a key
    // added or lost. It has to change along with the table.
    QCOMPARE(seen.size(), 205);
}

void TestConfigKeys::defaultsAndTypes_data()
{
    QTest::addColumn<QByteArray>("everyValue"); // "" leaves the defaults
    QTest::addColumn<QByteArray>("expectedFile");

    // "true" survives in text and boolean keys but is no integer; "12" survives in text and
    // integer keys but is no boolean: together they give every key's type.
    QTest::newRow("defaults") << QByteArray() << expected("config-defaults");
    QTest::newRow("every key true") << QByteArray("true") << expected("config-probe-true");
    QTest::newRow("every key 12") << QByteArray("12") << expected("config-probe-12");
}

void TestConfigKeys::defaultsAndTypes()
{
    QFETCH(QByteArray, everyValue);
    QFETCH(QByteArray, expectedFile);
    QVERIFY(!expectedFile.isEmpty());

    // A value its key cannot take is named in a box, and the key keeps its default.
    MessageRecorder messages;
    // Asks for null and not for empty: a null array means that no file is put in place and the
    // defaults apply.
    if (!everyValue.isNull()) {
        QByteArray file;
        for (const QByteArray &line : expectedFile.split('\n')) {
            // The closing "end" line has no equals sign, so indexOf gives -1 and the line is
            // skipped; it is added back once below.
            const int equals = line.indexOf('=');
            if (equals > 0)
                file += line.left(equals) + '=' + everyValue + '\n';
        }
        putConfig(file + "end\n");
    }
    QVERIFY(Config::read(false));
    // Stores the value just read, so the written file still shows what reading left behind.
    Config::setBool(ConfigKey::Online, Config::getBool(ConfigKey::Online));
    QVERIFY(Config::write(true));
    QCOMPARE(writtenFile(), expectedFile);
}

// The three stored names are rotated among the three keys: the name "AskDefaultMailClient" in the
// file belongs to ASCIIRawDisplay, and so on. Matching them up by name would make existing files
// load into the wrong settings.
void TestConfigKeys::swappedStoredNames_data()
{
    QTest::addColumn<QByteArray>("storedName");
    QTest::addColumn<ConfigKey>("key");
    QTest::addColumn<bool>("defaultValue");

    QTest::newRow("source display filter") << QByteArray("AskDefaultMailClient") << ConfigKey::ASCIIRawDisplay << true;
    QTest::newRow("default mail client question") << QByteArray("AskDefaultNewsClient") << ConfigKey::AskDefaultMailClient << true;
    QTest::newRow("default news client question") << QByteArray("ASCIIRawDisplay") << ConfigKey::AskDefaultNewsClient << false;
}

void TestConfigKeys::swappedStoredNames()
{
    QFETCH(QByteArray, storedName);
    QFETCH(ConfigKey, key);
    QFETCH(bool, defaultValue);

    const ConfigKey swapped[] = {ConfigKey::ASCIIRawDisplay, ConfigKey::AskDefaultMailClient,
                                 ConfigKey::AskDefaultNewsClient};
    Config::resetToDefaults();
    QCOMPARE(Config::getBool(key), defaultValue);

    // The opposite of the default is stored, so a value that was never read cannot pass by chance.
    const QByteArray flipped = defaultValue ? "false" : "true";
    putConfig(storedName + '=' + flipped + "\nend\n");
    QVERIFY(Config::read(false));
    for (const ConfigKey other : swapped) {
        // Only the key that owns the stored name may change. The key whose own name looks the same
        // must keep its default.
        if (other == key)
            QCOMPARE(Config::getBool(other), !defaultValue);
        else
            QCOMPARE(Config::getBool(other), configKeyInfo(other).defaultValue == QByteArray("true"));
    }

    Config::setBool(key, !defaultValue);
    QVERIFY(Config::write(true));
    // The line feeds on both sides make this match a whole line and not the tail of a longer name.
    QVERIFY(writtenFile().contains('\n' + storedName + '=' + flipped + '\n'));
}

void TestConfigKeys::colourReadsBack()
{
    // 16744192 is 0xFF7F00: red 255 in the high byte, green 127 in the middle, blue 0.
    putConfig("GListColourBG=16744192\nend\n");
    QVERIFY(Config::read(false));
    QCOMPARE(QColor::fromRgb(QRgb(Config::getInt(ConfigKey::GListColourBG))), QColor(0xFF, 0x7F, 0x00));
    // This key is not in the file, so the same orange has to come from its default.
    QCOMPARE(QColor::fromRgb(QRgb(Config::getInt(ConfigKey::ReadColourQ4))), QColor(0xFF, 0x7F, 0x00));
}

void TestConfigKeys::foreignKeyKeepsNothingAfterWrite()
{
    // The second line is a key outside the table. Reading must accept the file all the same, and
    // writing must drop the line.
    putConfig("AlwaysTrust=true\nPreviewFolderWidth=300\nend\n");
    QVERIFY(Config::read(false));
    Config::setBool(ConfigKey::AlwaysTrust, true);
    QVERIFY(Config::write(true));
    const QByteArray file = writtenFile();
    QVERIFY(!file.contains("PreviewFolderWidth"));
    // Looks for the value too, in case it was stored under another name.
    QVERIFY(!file.contains("300"));
    // One line feed for each key and one for the closing line, so no extra line has slipped in.
    QCOMPARE(file.count('\n'), configKeyCount + 1);
}

// QColor works without a GUI application object, so the plain core one is enough.
QTEST_GUILESS_MAIN(TestConfigKeys)
#include "tst_configkeys.moc"
