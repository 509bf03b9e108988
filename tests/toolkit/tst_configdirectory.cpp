/*
 * Pins down which folder is chosen as the configuration directory and how folders below it are
 * made. Each test starts from an init that wipes the places the choice depends on and clears the
 * remembered answer. A test then lays out the sources it wants before it first asks, because a
 * directory once found is kept for the rest of the run. MessageRecorder collects the reports
 * raised meanwhile, which tells a silent choice from a reported failure. The executable path and
 * an environment variable are shared by the whole process, so cleanup puts them back.
 */
#include "messagerecorder.h"
#include "testenvironment.h"

#include "toolkit/platform/registry.h"
#include "toolkit/settings/configdirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TestConfigDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sourcesInOrder_data();
    void sourcesInOrder();
    void registryValueForms_data();
    void registryValueForms();
    void resolvedOncePerRun();
    void undeterminedDirectory();

    void configPathCreatesDirectories_data();
    void configPathCreatesDirectories();
    void configPathFailure();
    void createConfigDirectoriesStopsAtFirstFailure();
    void createDirectoryPathMakesEveryLevel();

private:
    QString executableDir() const { return env.root() + QStringLiteral("/bin"); }
    QString roamingDir() const { return env.configHome() + QStringLiteral("/halcotrine/orvane"); }
    QString localDir() const { return env.defaultConfigDirectory(); }
    // Writes the machine-wide registry value, the source that outranks the others. A failed write
    // marks the running test as failed, but QVERIFY returns only from this helper and not from its
    // caller.
    static void setConfigDir(const QString &value)
    {
        QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                                  QStringLiteral("ConfigDir"), value));
    }

    TestEnvironment env;
    // The value before the test, kept because undeterminedDirectory points the variable at a place
    // that cannot be used.
    QByteArray savedDataHome;
};

void TestConfigDirectory::init()
{
    // Every source that an earlier data row may have left behind has to go, or a higher-ranking
    // one would win in the next row. The folder of the executable is made again, empty, for the
    // rows that put something into it.
    QFile::remove(env.registryFile());
    QDir(env.root() + QStringLiteral("/bin")).removeRecursively();
    QDir(env.configHome() + QStringLiteral("/halcotrine")).removeRecursively();
    QDir(env.dataHome() + QStringLiteral("/halcotrine")).removeRecursively();
    QDir().mkpath(executableDir());
    setExecutablePathForTesting(executableDir() + QStringLiteral("/sorvelle"));
    // Comes after the path is set, so that the next lookup works from the new one.
    resetConfigDirectoryForTesting();
    savedDataHome = qgetenv("XDG_DATA_HOME");
}

void TestConfigDirectory::cleanup()
{
    // Restored here as well as in the test itself, since a failed check there returns before its
    // own restore.
    qputenv("XDG_DATA_HOME", savedDataHome);
    setExecutablePathForTesting(QString());
    resetConfigDirectoryForTesting();
}

void TestConfigDirectory::sourcesInOrder_data()
{
    QTest::addColumn<bool>("registryValue");
    QTest::addColumn<QString>("besideExecutable"); // "", "file" or "directory"
    QTest::addColumn<bool>("roamingExists");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("expectBeside");

    // From here on the rows drop the stronger sources one by one; a losing source is often present
    // as well, to prove the ranking and not just the detection.
    QTest::newRow("registry wins over everything") << true << "file" << true << "registry" << false;
    QTest::newRow("Config file beside executable wins over roaming") << false << "file" << true << "beside" << true;
    // Only the existence of something called Config matters, not whether it is a file.
    QTest::newRow("Config directory beside executable counts") << false << "directory" << false << "beside" << true;
    QTest::newRow("roaming wins over local") << false << "" << true << "roaming" << false;
    QTest::newRow("local chosen without creating it") << false << "" << false << "local" << false;
}

void TestConfigDirectory::sourcesInOrder()
{
    QFETCH(bool, registryValue);
    QFETCH(QString, besideExecutable);
    QFETCH(bool, roamingExists);
    QFETCH(QString, expected);
    QFETCH(bool, expectBeside);

    // The folder is not made here; the value is expected back although nothing exists at that
    // path.
    const QString registryDir = env.root() + QStringLiteral("/fromregistry");
    if (registryValue)
        setConfigDir(registryDir);
    if (besideExecutable == QLatin1String("file")) {
        // Opening for writing is enough to create the file, which stays empty.
        QFile config(executableDir() + QStringLiteral("/Config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
    } else if (besideExecutable == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(executableDir() + QStringLiteral("/Config")));
    }
    if (roamingExists)
        QVERIFY(QDir().mkpath(roamingDir()));

    // Must exist before the lookup in order to catch what the lookup reports.
    MessageRecorder messages;
    const QString chosen = configDirectory();
    const QString wanted = expected == QLatin1String("registry") ? registryDir
                           : expected == QLatin1String("beside") ? executableDir()
                           : expected == QLatin1String("roaming") ? roamingDir()
                                                                   : localDir();
    QCOMPARE(chosen, wanted);
    QCOMPARE(configLocation().isBesideExecutable(), expectBeside);
    QVERIFY(messages.texts().isEmpty());
    // Choosing the local folder must not create it; that is left to configPath, which makes
    // folders when a path is asked for.
    if (expected == QLatin1String("local"))
        QVERIFY(!QFileInfo::exists(localDir()));
}

void TestConfigDirectory::registryValueForms_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // The quotes have to come off before the trailing separator is looked for, since the last
    // character is a quote until then. Backslashes turn into slashes.
    QTest::newRow("quoted, backslashes, trailing backslash")
        << "\"C:\\Program Files\\Orvane Data\\\"" << "C:/Program Files/Orvane Data";
    // Quotes are removed only as a pair, so a single one at either end counts as part of the path.
    QTest::newRow("quote only at the start is kept") << "\"C:\\Orvane" << "\"C:/Orvane";
    QTest::newRow("quote only at the end is kept") << "C:\\Orvane\"" << "C:/Orvane\"";
    QTest::newRow("only one trailing separator dropped") << "/srv/orvane//" << "/srv/orvane/";
    QTest::newRow("plain path unchanged") << "/srv/orvane" << "/srv/orvane";
    // Here the first and the last character are the same one, so testing both ends without a look
    // at the length would take it for a pair.
    QTest::newRow("a lone quote is not a quoted path") << "\"" << "\"";
}

void TestConfigDirectory::registryValueForms()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    setConfigDir(value);
    QCOMPARE(configDirectory(), expected);
    QVERIFY(!configLocation().isBesideExecutable());
}

void TestConfigDirectory::resolvedOncePerRun()
{
    QCOMPARE(configDirectory(), localDir());
    // A source that appears later in the run does not move the directory.
    setConfigDir(env.root() + QStringLiteral("/later"));
    // Both later sources rank above the local folder and would win in a fresh lookup; only the
    // remembered answer keeps the directory in place.
    QVERIFY(QDir().mkpath(roamingDir()));
    QCOMPARE(configDirectory(), localDir());
}

void TestConfigDirectory::undeterminedDirectory()
{
    // The local folder cannot be made: its place lies below a regular file.
    const QString blocker = env.root() + QStringLiteral("/plainfile");
    {
        // Opening creates the file, and the end of the block closes it before the variable is
        // pointed below it.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));

    MessageRecorder messages;
    QCOMPARE(configDirectory(), QString());
    // Exactly one report is expected, so the lookup must not repeat its message for each source it
    // tries.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to determine configuration directory")});
    QCOMPARE(messages.reports().first().level, 2);

    // No directory must not become a path at the root of the file system.
    QString name = QStringLiteral("Config");
    QVERIFY(!configPath(name, false));
    // The caller's string is emptied here, whereas in configPathFailure, where the directory is
    // known, it keeps the full path.
    QVERIFY(name.isEmpty());

    // The next call tries again and succeeds once the folder can be made.
    qputenv("XDG_DATA_HOME", savedDataHome);
    QCOMPARE(configDirectory(), localDir());
}

void TestConfigDirectory::configPathCreatesDirectories_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<QString>("createdDirectory"); // relative to the configuration directory

    // An empty last column means the configuration directory itself, which does not exist yet at
    // this point.
    QTest::newRow("file at the top makes the configuration directory") << "Config" << false << "";
    QTest::newRow("file below Accounts makes Accounts") << "Accounts/Index" << false << "Accounts";
    QTest::newRow("directory Templates") << "Templates" << true << "Templates";
    // The last part is a file name, so folders are made only down to Groups/12/Bin; in the next
    // row the last part is a folder and is made too.
    QTest::newRow("deep file makes every level") << "Groups/12/Bin/Day" << false << "Groups/12/Bin";
    QTest::newRow("deep directory") << "Accounts/3/Batches" << true << "Accounts/3/Batches";
}

void TestConfigDirectory::configPathCreatesDirectories()
{
    QFETCH(QString, name);
    QFETCH(bool, isDirectory);
    QFETCH(QString, createdDirectory);

    // configPath replaces the name with the full path in place, so the relative form is kept for
    // the compare.
    const QString relative = name;
    MessageRecorder messages;
    QVERIFY(configPath(name, isDirectory));
    QCOMPARE(name, localDir() + QLatin1Char('/') + relative);
    const QString created = createdDirectory.isEmpty() ? localDir()
                                                       : localDir() + QLatin1Char('/') + createdDirectory;
    QVERIFY(QFileInfo(created).isDir());
    // Only the folders are made; the file itself is left to whoever opens it.
    if (!isDirectory)
        QVERIFY(!QFileInfo::exists(name));
    QVERIFY(messages.texts().isEmpty());
}

void TestConfigDirectory::configPathFailure()
{
    QVERIFY(QDir().mkpath(localDir()));
    {
        // A regular file takes the name that the folder needs, so the folder cannot be made.
        QFile file(localDir() + QStringLiteral("/Accounts"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    MessageRecorder messages;
    QString name = QStringLiteral("Accounts/Index");
    QVERIFY(!configPath(name, false));
    QCOMPARE(name, localDir() + QStringLiteral("/Accounts/Index"));
    // The report names the folder that could not be made, not the file that was asked for.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to create configuration directory - ")
                                           + localDir() + QStringLiteral("/Accounts")});
    QCOMPARE(messages.reports().first().level, 2);
}

void TestConfigDirectory::createConfigDirectoriesStopsAtFirstFailure()
{
    // First the good case, starting without any configuration directory: both folders must appear.
    QVERIFY(createConfigDirectories());
    QVERIFY(QFileInfo(localDir() + QStringLiteral("/Accounts")).isDir());
    QVERIFY(QFileInfo(localDir() + QStringLiteral("/Groups")).isDir());

    // The Groups folder made above has to be gone, or its absence further down would prove
    // nothing.
    QVERIFY(QDir(localDir()).removeRecursively());
    QVERIFY(QDir().mkpath(localDir()));
    {
        QFile file(localDir() + QStringLiteral("/Accounts"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    MessageRecorder messages;
    QVERIFY(!createConfigDirectories());
    QCOMPARE(messages.texts().size(), 1);
    // Accounts is attempted first; a missing Groups together with a single report shows that the
    // work stopped there.
    QVERIFY(!QFileInfo::exists(localDir() + QStringLiteral("/Groups")));
}

void TestConfigDirectory::createDirectoryPathMakesEveryLevel()
{
    const QString base = env.root() + QStringLiteral("/levels");
    QVERIFY(QDir().mkpath(base));
    QVERIFY(createDirectoryPath(base + QStringLiteral("/a/b/c/d")));
    QVERIFY(QFileInfo(base + QStringLiteral("/a/b/c/d")).isDir());
    // Asking again for a path that already exists is a success, not an error.
    QVERIFY(createDirectoryPath(base + QStringLiteral("/a/b/c/d")));
    // The trailing slash must not count as one more, nameless level.
    QVERIFY(createDirectoryPath(base + QStringLiteral("/e/f/")));
    QVERIFY(QFileInfo(base + QStringLiteral("/e/f")).isDir());

    // A regular file in the way of a level makes the whole path fail.
    {
        QFile file(base + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(!createDirectoryPath(base + QStringLiteral("/file/g/h")));
    // Existing is not enough: the last level must be a directory, and here it is a regular file.
    QVERIFY(!createDirectoryPath(base + QStringLiteral("/file")));
}

QTEST_GUILESS_MAIN(TestConfigDirectory)
#include "tst_configdirectory.moc"
