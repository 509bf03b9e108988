/*
 * Runs the built program as a child process in a fresh environment for each test and judges it
 * from outside, by its exit code, the files it leaves, its log on standard error and its prompt
 * log. init() seeds enough records that start-up asks nothing; tests that want a question or a
 * failure undo part of this before starting. startFirst() launches the main instance and collects
 * its log in firstLog until its own command line appears, and waitForLog() goes on reading into
 * the same buffer. Further starts must hand their arguments to that instance. Tests mostly end it
 * with SIGTERM and then look at what was saved.
 */
#include "httpsfixture.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "xdgdesktop.h"

#include "toolkit/platform/registry.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

// The real program, started twice in a hermetic home.
class TestStartUp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartCreatesConfigurationAndSavesOnTerminate();
    void secondStartHandsOverAndExits();
    void keptSettingsSurviveARestart();
    void terminateWhileStartUpAsks();
    void emptySecondStartDoesNothing();
    void addressAndAttachmentReachTheFirst();
    void staleSocketGivesANormalStart();
    void unusableConfigDirectoryEndsStartUp();
    void unreadableSettingsEndStartUpUnsaved();
    void terminateAfterUpdateOffer();
    void storeIsTheUsersAlone();
    void makeDefaultThenXdgOpenReachesTheFirst_data();
    void makeDefaultThenXdgOpenReachesTheFirst();

private:
    bool startFirst();
    bool waitForLog(const QString &text, int timeoutMs = 30000);
    int secondStart(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment());
    QStringList configLines() const;
    QString configFile() const { return environment->defaultConfigDirectory() + QStringLiteral("/Config"); }
    void withPromptLog();
    void forgetDefaultClient();

    // Both are created in init() and deleted in cleanup() for each test and each data row.
    TestEnvironment *environment = nullptr;
    QProcess *first = nullptr;
    // Reading standard error consumes it, so whatever is read has to be appended here or later
    // searches miss it.
    QString firstLog;
};

void TestStartUp::init()
{
    environment = new TestEnvironment;
    isolateDesktop(*environment);
    firstLog.clear();
    first = new QProcess;
    // Taken after the two calls above, so the copy includes what they have put into this process's
    // environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Switches on the log lines that startFirst() and waitForLog() look for; without them
    // startFirst() would run into its deadline.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sorvelle.instance.debug=true"));
    first->setProcessEnvironment(env);
    first->setProcessChannelMode(QProcess::SeparateChannels);
    // Registered already, so start-up asks no default-client question nobody would answer.
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\Mail"), QString(),
                              QStringLiteral("Orvane")));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\News"), QString(),
                              QStringLiteral("Orvane")));
    seedDefaultClient(*environment, QStringLiteral(SORVELLE_EXECUTABLE));
    // An identity was made once, so start-up runs no new-identity wizard nobody would finish.
    const QString identities = environment->defaultConfigDirectory() + QStringLiteral("/Identities");
    QVERIFY(QDir().mkpath(identities));
    // This file and the account index are closed, and so flushed, when init() returns, before a
    // test starts the program.
    QFile index(identities + QStringLiteral("/Index"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("1\nend\n");
    // An account was made once too, so no first-use account offer waits for an answer.
    const QString accounts = environment->defaultConfigDirectory() + QStringLiteral("/Accounts");
    QVERIFY(QDir().mkpath(accounts));
    QFile accountIndex(accounts + QStringLiteral("/Index"));
    QVERIFY(accountIndex.open(QIODevice::WriteOnly));
    accountIndex.write("1\nend\n");
}

// Not the default client, neither in the record nor on the desktop.
void TestStartUp::forgetDefaultClient()
{
    // Undoes what init() registered, so it has to be called before the program is started.
    QFile::remove(environment->registryFile());
    QFile::remove(mimeAppsList(*environment));
    QFile::remove(userDesktopEntry(*environment));
}

void TestStartUp::cleanup()
{
    // A start-up that failed under a loaded machine says why only in its own output.
    if (QTest::currentTestFailed()) {
        firstLog += QString::fromUtf8(first->readAllStandardError());
        qWarning("program output:\n%s", qPrintable(firstLog));
    }
    // A test that failed early leaves its program running; it has to be gone before its
    // environment is deleted.
    if (first->state() != QProcess::NotRunning) {
        first->kill();
        first->waitForFinished(10000);
    }
    delete first;
    delete environment;
}

// Returns false if the program ends early or takes more than 30 seconds. firstLog is not cleared
// here: a test that starts the program a second time must clear it first, or the line of the
// earlier run is found at once.
bool TestStartUp::startFirst()
{
    // The argument doubles as a marker: its echo in the log tells that start-up has come to an
    // end.
    first->start(QStringLiteral(SORVELLE_EXECUTABLE), {QStringLiteral("-url"), QStringLiteral("file:///nothing/own.txt")});
    if (!first->waitForStarted(10000))
        return false;
    // Start-up is over once the program has handled its own command line.
    QDeadlineTimer deadline(30000);
    // The inner quotes belong to the log, where the text is printed as a quoted string.
    while (!firstLog.contains(QLatin1String("\"-url file:///nothing/own.txt\""))) {
        if (deadline.hasExpired() || first->state() == QProcess::NotRunning)
            return false;
        // The result does not matter: this is a pause of at most 100 ms in which output is
        // collected, and the loop conditions decide what follows.
        first->waitForReadyRead(100);
        firstLog += QString::fromUtf8(first->readAllStandardError());
    }
    return true;
}

// Searches the whole log so far, so a text that came before the call counts as found.
bool TestStartUp::waitForLog(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!firstLog.contains(text)) {
        if (deadline.hasExpired() || first->state() == QProcess::NotRunning)
            return false;
        first->waitForReadyRead(100);
        firstLog += QString::fromUtf8(first->readAllStandardError());
    }
    return true;
}

// Blocks until the started program ends and returns its exit code, or -1 if it crashed, did not
// start or ran longer than 30 seconds. An empty environment means that this process's own is
// inherited.
int TestStartUp::secondStart(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess second;
    if (!env.isEmpty())
        second.setProcessEnvironment(env);
    second.start(QStringLiteral(SORVELLE_EXECUTABLE), arguments);
    if (!second.waitForFinished(30000) || second.exitStatus() != QProcess::NormalExit)
        return -1;
    return second.exitCode();
}

// Boxes are logged and closed at once instead of waiting for a user.
void TestStartUp::withPromptLog()
{
    // Adds to the environment init() has set, so the log rules stay; it takes effect only if
    // called before first is started.
    QProcessEnvironment env = first->processEnvironment();
    env.insert(QStringLiteral("SORVELLE_PROMPT_LOG"), environment->root() + QStringLiteral("/prompts.log"));
    first->setProcessEnvironment(env);
}

QStringList TestStartUp::configLines() const
{
    QFile file(environment->defaultConfigDirectory() + QStringLiteral("/Config"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Without this the final newline would yield an empty last line: "a\nend\n" has to give two
    // lines, not three.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TestStartUp::firstStartCreatesConfigurationAndSavesOnTerminate()
{
    QVERIFY(startFirst());
    const QString dir = environment->defaultConfigDirectory();
    // Accounts was seeded by init(), but Groups can only come from the program.
    QVERIFY(QFileInfo(dir + QStringLiteral("/Accounts")).isDir());
    QVERIFY(QFileInfo(dir + QStringLiteral("/Groups")).isDir());

    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    // A process that does not handle SIGTERM is ended by it and reported as a crash, so a normal
    // exit shows that the program shut itself down.
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);

    const QStringList lines = configLines();
    // The count includes the closing "end". It is repeated in terminateWhileStartUpAsks(), so a
    // change in the number of lines saved means changing both.
    QCOMPARE(lines.size(), 206);
    QCOMPARE(lines.last(), QStringLiteral("end"));
    QCOMPARE(lines.first(), QStringLiteral("AlwaysTrust=false"));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/Config~")));
    // The program's data beside its executable (the spelling dictionaries) is where the
    // registry says the installation is.
    QString installDir;
    QVERIFY(readRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                               QStringLiteral("InstallDir"), installDir));
    // For an executable /x/bin/p the expected value is /x/share/sorvelle, with the ".." and any
    // links resolved.
    QCOMPARE(installDir, QDir(QFileInfo(QStringLiteral(SORVELLE_EXECUTABLE)).absolutePath()
                              + QStringLiteral("/../share/sorvelle")).canonicalPath());
}

// Under the usual umask 022 the store, the settings, the groups and their indexes were made
// readable by every user of the machine; a configuration directory left that open is closed
// at start.
void TestStartUp::storeIsTheUsersAlone()
{
    const QString dir = environment->defaultConfigDirectory();
    // The hex digits stand for owner, user, group and other, so this is mode 0755.
    QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x7755)));
    // What init() made carries the modes of this process, so it is remembered and left out of the
    // check.
    QSet<QString> before;
    QDirIterator existing(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (existing.hasNext())
        before.insert(existing.next());

    // The child inherits the umask, so it has to be set before the start. The result is kept in a
    // variable so that the old mask is back before a failing check can leave the function.
    const mode_t saved = ::umask(022);
    const bool started = startFirst();
    ::umask(saved);
    QVERIFY(started);
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    // The rest of the log is fetched after the exit, as the warning may come in either part.
    firstLog += QString::fromUtf8(first->readAllStandardError());
    QVERIFY(firstLog.contains(QLatin1String("was open to other users")));

    // Gives -1 for a path that cannot be examined, which matches no expected mode.
    const auto mode = [](const QString &path) {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    QCOMPARE(mode(dir), 0700);
    QStringList made;
    QDirIterator created(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (created.hasNext()) {
        const QString path = created.next();
        if (before.contains(path))
            continue;
        made << path;
        // Under umask 022 the usual creation modes would come out as 0755 and 0644, so these
        // values need the program to ask for less.
        QCOMPARE(mode(path), QFileInfo(path).isDir() ? 0700 : 0600);
    }
    // The accounts file is seeded by the fixture (so no first-use offer waits), which makes
    // "Accounts" the fixture's own.
    for (const char *expected : {"/Config", "/Accounts", "/Groups"}) {
        const QString path = dir + QLatin1String(expected);
        // Guards against an empty walk: had the program made nothing, the loop above would have
        // passed without checking a thing. Config is not seeded, so it must be among the new
        // entries.
        QVERIFY2(made.contains(path) || before.contains(path), expected);
    }
}

void TestStartUp::secondStartHandsOverAndExits()
{
    QVERIFY(startFirst());

    QProcess second;
    second.start(QStringLiteral(SORVELLE_EXECUTABLE), {QStringLiteral("-email"), QStringLiteral("a b@example.org")});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    // Read once the first has exited, so nothing it logged about the handover can still be on its
    // way.
    const QString log = firstLog + QString::fromUtf8(first->readAllStandardError());
    // The first handled its own command line, then the one handed over.
    const int own = log.indexOf(QStringLiteral("\"-url file:///nothing/own.txt\""));
    // The blank is sent as \s, and the log's quoting doubles the backslash, so the log shows
    // a\\sb.
    const int handed = log.indexOf(QStringLiteral("\"-email a\\\\sb@example.org\""));
    QVERIFY2(own >= 0 && handed > own, qPrintable(log));
}

void TestStartUp::keptSettingsSurviveARestart()
{
    const QString dir = environment->defaultConfigDirectory();
    QVERIFY(QDir().mkpath(dir));
    QFile config(dir + QStringLiteral("/Config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Two settings only, one of them ending in a blank that would be lost if values were trimmed
    // on reading or writing.
    config.write("MainLogSize=77\nQuotePrefix=| \nend\n");
    // Flushes the text to disk before the program reads it.
    config.close();

    QVERIFY(startFirst());
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));

    const QStringList lines = configLines();
    QVERIFY(lines.contains(QStringLiteral("MainLogSize=77")));
    QVERIFY(lines.contains(QStringLiteral("QuotePrefix=| ")));
    // A good read refreshes the backup with the file as it was read.
    QFile backup(dir + QStringLiteral("/Config.backup"));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    // These are the three lines from before the start, not the full file that was written at quit.
    QCOMPARE(backup.readAll(), QByteArray("MainLogSize=77\nQuotePrefix=| \nend\n"));
}

void TestStartUp::terminateWhileStartUpAsks()
{
    // Not yet the default client: start-up asks, and nobody answers.
    forgetDefaultClient();
    // Not through startFirst(): with a question open, the program does not get to the log line it
    // waits for.
    first->start(QStringLiteral(SORVELLE_EXECUTABLE), QStringList());
    QVERIFY(first->waitForStarted(10000));
    // The socket file is the sign, visible from outside, that start-up is under way.
    const QString socket = environment->runtimeDir() + QStringLiteral("/halcotrine-Orvane-Qt");
    QDeadlineTimer deadline(30000);
    // Stops early if the program dies, so that a crash does not use up the 30 seconds.
    while (!QFile::exists(socket) && !deadline.hasExpired() && first->state() == QProcess::Running)
        QTest::qWait(50);
    QVERIFY(QFile::exists(socket));

    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    // Quitting in the middle of start-up still has to save the complete settings.
    QCOMPARE(configLines().size(), 206);
}

void TestStartUp::emptySecondStartDoesNothing()
{
    QVERIFY(startFirst());
    QCOMPARE(secondStart({}), 0);
    // An empty command line is handed over and logged all the same, which is the point from which
    // the log is searched below.
    QVERIFY(waitForLog(QStringLiteral("command line: \"\"")));
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    const QString log = firstLog + QString::fromUtf8(first->readAllStandardError());
    // Nothing was launched for it.
    QVERIFY2(!log.mid(log.indexOf(QStringLiteral("command line: \"\""))).contains(QLatin1String("launched:")),
             qPrintable(log));
}

void TestStartUp::addressAndAttachmentReachTheFirst()
{
    QVERIFY(startFirst());
    // The blank in the file name has to survive the way through the message and back into one
    // attachment.
    const QString file = environment->root() + QStringLiteral("/a report.txt");
    putFile(file, "text\n");

    // The second start has a home of its own: it must not make anything there.
    QTemporaryDir otherHome;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The runtime directory is left as it is, so the second start still finds the socket of the
    // first.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(name), otherHome.path());
    env.insert(QStringLiteral("SORVELLE_REGISTRY"), otherHome.path() + QStringLiteral("/registry.ini"));
    QCOMPARE(secondStart({QStringLiteral("-email"), QStringLiteral("a@b"), QStringLiteral("-attach"), file}, env), 0);
    // Hidden entries count as well, so even a dot file would be noticed.
    QVERIFY(QDir(otherHome.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // Here the address has become a mailto: URL, and the path is whole again with its blank.
    QVERIFY2(waitForLog(QStringLiteral("launched: \"mailto:a@b\" attachments: QList(\"%1\")").arg(file)),
             qPrintable(firstLog));
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
}

void TestStartUp::staleSocketGivesANormalStart()
{
    // What a crashed instance leaves: a socket file nobody listens on.
    const QString socket = environment->runtimeDir() + QStringLiteral("/halcotrine-Orvane-Qt");
    QProcess python;
    // With -c the first extra argument is sys.argv[1]. The script binds without listening and
    // ends, and the file stays behind.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])"),
                  socket});
    QVERIFY(python.waitForFinished(10000));
    QVERIFY(QFileInfo(socket).exists());

    QVERIFY(startFirst());
    // A start that merely ignored the dead file would pass so far; a delivered second command line
    // shows that the new socket works.
    QCOMPARE(secondStart({QStringLiteral("-url"), QStringLiteral("file:///nothing/later.txt")}), 0);
    QVERIFY(waitForLog(QStringLiteral("\"-url file:///nothing/later.txt\"")));
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
}

void TestStartUp::unusableConfigDirectoryEndsStartUp()
{
    // The data home is a file: no configuration directory can be made under it.
    const QString blocker = environment->dataHome();
    // This takes the identity and account indexes seeded by init() along with it.
    QVERIFY(QDir(blocker).removeRecursively());
    putFile(blocker, "not a directory\n");
    // Removes the seeded registry file, so one found after the run could only have been written by
    // the program.
    forgetDefaultClient();
    withPromptLog();

    first->start(QStringLiteral(SORVELLE_EXECUTABLE), QStringList());
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 1);
    // The file in the way must come out untouched, neither removed nor replaced by a directory.
    QCOMPARE(fileBytes(blocker), QByteArray("not a directory\n"));
    QVERIFY(!QFile::exists(environment->registryFile()));
    QVERIFY(QDir(environment->configHome()).isEmpty());
    QVERIFY(QDir(environment->home()).isEmpty());
    const QByteArray prompts = fileBytes(environment->root() + QStringLiteral("/prompts.log"));
    // The directory's own warning, closed by the prompt log; start-up adds nothing to it.
    QVERIFY2(prompts.startsWith("message\tSorvelle\tUnable to ") && prompts.contains("configuration directory")
                 && prompts.count('\n') == 1,
             prompts.constData());
}

void TestStartUp::unreadableSettingsEndStartUpUnsaved()
{
    // "Config" that cannot be read as a file stops start-up at the settings.
    QVERIFY(QDir().mkpath(configFile()));
    withPromptLog();
    first->start(QStringLiteral(SORVELLE_EXECUTABLE), QStringList());
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 1);
    const QByteArray prompts = fileBytes(environment->root() + QStringLiteral("/prompts.log"));
    QVERIFY2(prompts.contains("Unable to read configuration file"), prompts.constData());
    QVERIFY(QFileInfo(configFile()).isDir());
    // Lists plain files only, so the seeded directories do not count; a settings file or backup
    // written after the failed read would show up.
    const QStringList left = QDir(environment->defaultConfigDirectory()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
}

void TestStartUp::terminateAfterUpdateOffer()
{
    HttpsFixture https;
    QVERIFY2(https.makeCertificates(), qPrintable(https.why()));
    const QString base = https.start(HttpsFixture::GoodLeaf);
    QVERIFY2(!base.isEmpty(), qPrintable(https.why()));
    https.setReply(200, "2,2,9.0,9.0\n", 1.5);

    QVERIFY(QDir().mkpath(environment->defaultConfigDirectory()));
    putFile(configFile(), "CheckForUpdates=true\nIgnoreOnlineStatus=true\nOnline=true\nend\n");
    const QString answers = environment->root() + QStringLiteral("/answers");
    // Answers the one box expected in the first run; the label is the one that ends the log line
    // checked below.
    putFile(answers, "&No\n");
    const QString promptLog = environment->root() + QStringLiteral("/prompts.log");
    QProcessEnvironment env = first->processEnvironment();
    // Replaces the rules from init(), so the instance rule has to be repeated or startFirst()
    // would not see its line.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sorvelle.instance.debug=true\nsorvelle.update.debug=true"));
    env.insert(QStringLiteral("SORVELLE_PROMPT_ANSWERS"), answers);
    env.insert(QStringLiteral("SORVELLE_PROMPT_LOG"), promptLog);
    env.insert(QStringLiteral("SORVELLE_EXTRA_CA_FILE"), https.caFile());
    // Sends the update check to the local fixture, whose CA file is given above.
    env.insert(QStringLiteral("SORVELLE_UPDATE_URL"), base);
    first->setProcessEnvironment(env);

    // Started before the program, so the time can only be overstated: under 5000 ms here means
    // under five seconds of running there.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(startFirst());
    QVERIFY2(waitForLog(QStringLiteral("update check done: answered")), qPrintable(firstLog));
    // Before the fifth tick: the new version reaches the file through the quit alone. A
    // machine too loaded to get here in time cannot tell the two apart.
    if (sinceStart.elapsed() >= 5000)
        QSKIP("the offer came after the first five-second save");
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    // One line for one box, its fields parted by tabs: kind, title, text, buttons and the answer
    // given. The line break in the text is written as \n.
    QCOMPARE(fileBytes(promptLog),
             QByteArray("msgbox\tSorvelle\tThere is a newer version of Sorvelle available, V9.0\\nWould you like "
                        "to download it?\t&Download|&View Changes|&No\t&No\n"));
    QStringList lines = configLines();
    QVERIFY(lines.contains(QStringLiteral("LastKnownVersion=9.0")));
    QCOMPARE(lines.last(), QStringLiteral("end"));

    // Again: the same offer stays unannounced and the settings stay as they were.
    const QByteArray bytes = fileBytes(configFile());
    // Removed so that its mere existence after the second run would mean that a box was shown.
    QFile::remove(promptLog);
    // Otherwise both waits below would be met by lines of the first run.
    firstLog.clear();
    QVERIFY(startFirst());
    QVERIFY2(waitForLog(QStringLiteral("update check done: answered")), qPrintable(firstLog));
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(!QFile::exists(promptLog));
    QCOMPARE(fileBytes(configFile()), bytes);
    // One request for each run: the second one did ask the server, so its silence is not due to a
    // skipped check.
    QCOMPARE(https.requestedPaths().size(), 2);
}

void TestStartUp::makeDefaultThenXdgOpenReachesTheFirst_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("mailto") << "mailto:someone@example.test";
    QTest::newRow("news") << "news:comp.lang.c";
}

void TestStartUp::makeDefaultThenXdgOpenReachesTheFirst()
{
    QFETCH(QString, url);
    // A clean desktop: nothing names the program, another newsreader has news: links; the
    // news question is switched on.
    forgetDefaultClient();
    // Its command does nothing but fail, so a news: link that still went to this entry would not
    // reach the program.
    writeTextFile(systemDataDir(*environment) + QStringLiteral("/applications/reader.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Reader\nExec=/bin/false %u\n"
                  "MimeType=x-scheme-handler/news;\n");
    writeTextFile(mimeAppsList(*environment), "[Default Applications]\nx-scheme-handler/news=reader.desktop\n");
    QVERIFY(QDir().mkpath(environment->defaultConfigDirectory()));
    putFile(configFile(), "ASCIIRawDisplay=true\nend\n");
    const QString answers = environment->root() + QStringLiteral("/answers");
    // One answer for each of the two questions, mail and news.
    putFile(answers, "&Make Default\n&Make Default\n");
    const QString promptLog = environment->root() + QStringLiteral("/prompts.log");
    QProcessEnvironment env = first->processEnvironment();
    env.insert(QStringLiteral("SORVELLE_PROMPT_ANSWERS"), answers);
    env.insert(QStringLiteral("SORVELLE_PROMPT_LOG"), promptLog);
    first->setProcessEnvironment(env);
    // Returns after the program has handled its own command line, by which time both questions
    // must have been answered.
    QVERIFY2(startFirst(), qPrintable(firstLog));
    const QByteArray prompts = fileBytes(promptLog);
    QVERIFY2(prompts.contains("default mail client") && prompts.contains("default news client"),
             prompts.constData());
    QCOMPARE(fileBytes(userDesktopEntry(*environment)), desktopEntryText(QStringLiteral(SORVELLE_EXECUTABLE)));

    // What a browser does with a link: xdg-open finds the entry and starts the program,
    // which hands the URL to the one running. xdg-open wants a display only by name.
    QProcessEnvironment opener = QProcessEnvironment::systemEnvironment();
    if (opener.value(QStringLiteral("DISPLAY")).isEmpty())
        opener.insert(QStringLiteral("DISPLAY"), QStringLiteral(":none"));
    // Inherited by the program that xdg-open starts, which can then run without a display.
    opener.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess xdgOpen;
    xdgOpen.setProcessEnvironment(opener);
    // Puts errors and output into one stream, so the failure message below shows both.
    xdgOpen.setProcessChannelMode(QProcess::MergedChannels);
    xdgOpen.start(QStringLiteral("xdg-open"), {url});
    QVERIFY(xdgOpen.waitForFinished(30000));
    QVERIFY2(xdgOpen.exitStatus() == QProcess::NormalExit && xdgOpen.exitCode() == 0,
             xdgOpen.readAll().constData());
    // The link has to arrive in the running instance as a -url argument; success of xdg-open alone
    // would not show that.
    QVERIFY2(waitForLog(QStringLiteral("command line: \"-url %1\"").arg(url)), qPrintable(firstLog));

    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
}

// The test itself needs no windows; those belong to the child processes.
QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
