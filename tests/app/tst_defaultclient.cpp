/*
 * Drives the start-up offer to become the default mail and news client and checks both places it
 * writes: the registry file and the desktop's own entry and associations. A test seeds the current
 * handlers, queues its button presses in ScriptedPrompts, runs registerDefaultClient() or
 * defaultClientStartStep(), and then reads the files or asks the desktop who handles a type. The
 * tests share one environment, so init() wipes the files and restores the variables that a test
 * may have redirected. Answers must be queued before the call, because the prompts consume them
 * while it runs.
 */
#include "app/defaultclient_p.h"

#include "app/desktopentry_p.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "xdgdesktop.h"

#include "toolkit/platform/registry.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

namespace {

// Compared word for word, and the only thing by which questions() tells a mail prompt from a news
// prompt. The name in it is the display name that initTestCase() sets.
const char *const mailQuestion = "Sorvelle is not currently set up as your default mail client.\n"
                                 "Do you want to make it your default?";
const char *const newsQuestion = "Sorvelle is not currently set up as your default news client.\n"
                                 "Do you want to make it your default?";
const QStringList mailTypes{"x-scheme-handler/mailto", "message/rfc822"};
const QStringList newsTypes{"x-scheme-handler/news", "x-scheme-handler/nntp", "x-scheme-handler/snews"};

// A missing file reads as a marker, not as empty, so a before and after comparison also notices
// when a file is created, even one with nothing in it.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// True when our entry handles all the given types; the loop stops at the first other answer. A
// false result therefore means that at least one type is not ours, not that none is.
bool namesUs(const QStringList &types)
{
    for (const QString &type : types)
        if (xdgDefault(type) != QLatin1String(desktopEntryName))
            return false;
    return true;
}

// Returns an empty string for a valid entry. Text printed with a zero exit code is returned too,
// so a mere warning fails the callers, and a failing run that prints nothing gets a fallback text
// so that it cannot pass for valid.
QString validate(const QString &path)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validator.waitForFinished(20000))
        return QStringLiteral("desktop-file-validate hung");
    const QString output = QString::fromUtf8(validator.readAll()).trimmed();
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("desktop-file-validate failed") : output;
    return output;
}

} // namespace

class TestDefaultClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void questions_data();
    void questions();
    void acceptingBothWritesTheEntries();
    void existingMailtoKeyIsReplacedWhole();
    void declinedQuestionComesBackAtNextStart();
    void installedEntryIsKeptOrShadowed_data();
    void installedEntryIsKeptOrShadowed();
    void execProgramQuoting_data();
    void execProgramQuoting();
    void unwritableRegistryFails();
    void unwritableDesktopEntryFails();
    void portableConfigurationLeavesRegistryAlone();

private:
    // "-" nothing, "ours" our entry and the default, "other" another program's entry and
    // the default, "missing" the default names our entry but there is none.
    void seedHandler(const QString &state, const QStringList &types, QByteArray &mimeApps);
    // Another program handles everything, so that both questions come.
    void seedOtherClient();

    TestEnvironment environment;
    QString executable;
};

void TestDefaultClient::initTestCase()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvelle"));
    executable = QCoreApplication::applicationFilePath();
    isolateDesktop(environment);
}

void TestDefaultClient::init()
{
    QFile::remove(environment.registryFile());
    // unwritableRegistryFails() and unwritableDesktopEntryFails() point these two variables at
    // unusable paths and leave them so; setting them again here is what undoes it.
    qputenv("SORVELLE_REGISTRY", QFile::encodeName(environment.registryFile()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(environment.dataHome()));
    QFile::remove(mimeAppsList(environment));
    QDir(environment.dataHome() + QStringLiteral("/applications")).removeRecursively();
    QDir(systemDataDir(environment) + QStringLiteral("/applications")).removeRecursively();
    // Only the system directory is made again, ready for seeded entries; the user's one stays
    // missing, so a registration has to cope without it.
    QDir().mkpath(systemDataDir(environment) + QStringLiteral("/applications"));
    Config::resetToDefaults();
    // Repeated here although the portable test resets it itself, because a failed check there
    // returns before its last line.
    configLocation().setBesideExecutable(false);
}

// Appends lines to mimeApps and leaves writing to the caller, who must have put the group header
// there first and can collect several calls into one file.
void TestDefaultClient::seedHandler(const QString &state, const QStringList &types, QByteArray &mimeApps)
{
    if (state == QLatin1String("-"))
        return;
    // Right for both "ours" and "missing"; the latter matches neither branch below, so its
    // associations name an entry that this call does not write.
    QByteArray entry = desktopEntryName;
    if (state == QLatin1String("ours")) {
        writeTextFile(userDesktopEntry(environment), desktopEntryText(executable));
    } else if (state == QLatin1String("other")) {
        entry = "other.desktop";
        writeTextFile(systemDataDir(environment) + QStringLiteral("/applications/other.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\nMimeType="
                          + types.join(QLatin1Char(';')).toUtf8() + ";\n");
    }
    // For "other" and the mail types this adds x-scheme-handler/mailto=other.desktop and
    // message/rfc822=other.desktop.
    for (const QString &type : types)
        mimeApps += type.toUtf8() + '=' + entry + '\n';
}

void TestDefaultClient::seedOtherClient()
{
    QByteArray mimeApps = "[Default Applications]\n";
    // Both kinds go into one call because each call writes other.desktop with just the types it
    // was given.
    seedHandler(QStringLiteral("other"), mailTypes + newsTypes, mimeApps);
    writeTextFile(mimeAppsList(environment), mimeApps);
}

void TestDefaultClient::questions_data()
{
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("news");
    QTest::addColumn<bool>("askMail");
    QTest::addColumn<bool>("askNews");
    QTest::addColumn<QString>("answers");   // buttons given, in order: "1" Make Default, "2" No, "0" closed
    QTest::addColumn<QString>("questions"); // "m" mail, "n" news, in order
    QTest::addColumn<QString>("written");   // "m", "n": which clients the desktop names as us afterwards

    QTest::newRow("default settings ask only mail") << "-" << "-" << true << false << "2" << "m" << "";
    QTest::newRow("nothing registered asks both") << "-" << "-" << true << true << "22" << "mn" << "";
    QTest::newRow("already the default") << "ours" << "ours" << true << true << "" << "" << "mn";
    QTest::newRow("another mail program") << "other" << "ours" << true << true << "1" << "m" << "mn";
    QTest::newRow("another news program") << "ours" << "other" << true << true << "1" << "n" << "mn";
    // Accepting mail writes the entry, which the news association then finds.
    QTest::newRow("association names a missing entry")
        << "missing" << "missing" << true << true << "1" << "m" << "mn";
    QTest::newRow("mail question switched off") << "-" << "-" << false << false << "" << "" << "";
    // The entry lists every type, so with no other mail program the desktop picks it for
    // mail too: what xdg-open would do, not a registration.
    QTest::newRow("news only") << "-" << "other" << false << true << "1" << "n" << "mn";
    // Declining the first offer must not end the run: the second answer still reaches the news
    // question.
    QTest::newRow("declining mail still asks news") << "other" << "-" << true << true << "21" << "mn" << "n";
    // A closed prompt, 0, is handled like button 2: the offer is declined and the next question
    // still comes.
    QTest::newRow("closing counts as no") << "other" << "-" << true << true << "01" << "mn" << "n";
    QTest::newRow("accept mail decline news") << "-" << "other" << true << true << "12" << "mn" << "m";
}

void TestDefaultClient::questions()
{
    QFETCH(QString, mail);
    QFETCH(QString, news);
    QFETCH(bool, askMail);
    QFETCH(bool, askNews);
    QFETCH(QString, answers);
    QFETCH(QString, questions);
    QFETCH(QString, written);

    QByteArray mimeApps = "[Default Applications]\n";
    seedHandler(mail, mailTypes, mimeApps);
    seedHandler(news, newsTypes, mimeApps);
    writeTextFile(mimeAppsList(environment), mimeApps);
    Config::setBool(ConfigKey::AskDefaultMailClient, askMail);
    Config::setBool(ConfigKey::AskDefaultNewsClient, askNews);
    // Taken after seeding, so a declined offer can be checked for leaving both files byte for byte
    // as they were; an absent registry file must stay absent.
    const QByteArray registryBefore = readAll(environment.registryFile());
    const QByteArray mimeAppsBefore = readAll(mimeAppsList(environment));

    ScriptedPrompts prompts;
    for (const QChar answer : answers)
        prompts.button(answer.digitValue());
    QVERIFY(registerDefaultClient());

    // No unscripted prompt means no question too many, and no pending answer means none too few.
    QCOMPARE(prompts.unscripted(), 0);
    QCOMPARE(prompts.pending(), 0);
    QString asked;
    for (const PromptRequest &request : prompts.requests(PromptKind::MsgBox)) {
        QCOMPARE(request.parent, nullptr);
        QCOMPARE(request.caption, QStringLiteral("Sorvelle"));
        QCOMPARE(request.buttons, (QStringList{"&Make Default", "&No"}));
        QCOMPARE(request.defaultButton, 1);
        // Rebuilds the order as letters, so that mail before news reads as mn; a text that is
        // neither question fails at once.
        if (request.text == QLatin1String(mailQuestion))
            asked += QLatin1Char('m');
        else if (request.text == QLatin1String(newsQuestion))
            asked += QLatin1Char('n');
        else
            QFAIL(qPrintable(request.text));
    }
    QCOMPARE(asked, questions);

    // xdg-mime is slow to ask: one type of each kind here, all of them where both are accepted.
    QCOMPARE(namesUs({mailTypes.first()}), written.contains(QLatin1Char('m')));
    QCOMPARE(namesUs({newsTypes.first()}), written.contains(QLatin1Char('n')));
    if (!answers.contains(QLatin1Char('1'))) {
        QCOMPARE(readAll(environment.registryFile()), registryBefore);
        QCOMPARE(readAll(mimeAppsList(environment)), mimeAppsBefore);
        return;
    }
    // The record the settings read is written for each offer accepted, and only for those.
    const bool mailAccepted = questions.indexOf(QLatin1Char('m')) >= 0
                              && answers.at(questions.indexOf(QLatin1Char('m'))) == QLatin1Char('1');
    // Looks up the answer at the question's position: for questions mn and answers 21, news is at
    // 1 and was accepted, mail is at 0 and was not. The test for a question that was never asked
    // comes first, because at(-1) would be out of range.
    const bool newsAccepted = questions.indexOf(QLatin1Char('n')) >= 0
                              && answers.at(questions.indexOf(QLatin1Char('n'))) == QLatin1Char('1');
    QString name;
    // The name is looked at only after a successful read, so text left from an earlier read cannot
    // count. The result is compared with mailAccepted, which also catches a record written for a
    // declined offer.
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\Mail"), QString(), name)
                 && name == QLatin1String("Orvane"),
             mailAccepted);
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\.eml"), QString(), name),
             mailAccepted);
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\News"), QString(), name)
                 && name == QLatin1String("Orvane"),
             newsAccepted);
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\.nws"), QString(), name),
             newsAccepted);
}

void TestDefaultClient::acceptingBothWritesTheEntries()
{
    seedOtherClient();
    Config::setBool(ConfigKey::AskDefaultNewsClient, true);
    ScriptedPrompts prompts;
    prompts.button(1);
    prompts.button(1);
    QVERIFY(registerDefaultClient());
    QCOMPARE(prompts.pending(), 0);

    QByteArray quotedExe = executable.toUtf8();
    // The backslashes are doubled first; in the other order the ones added before quotes would be
    // doubled as well. A name a"b becomes a\"b this way, and would become a\\"b the other way.
    quotedExe.replace("\\", "\\\\").replace("\"", "\\\"");
    // The whole file is compared, so a missing, extra or reordered key fails, as does a parent key
    // without values that is left out. The command is quoted twice over: its own quotes around the
    // path and %1 are escaped inside the quoted value.
    const QByteArray golden = "[HKEY_CURRENT_USER\\Software]\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes]\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes\\.eml]\n"
                              "@=\"halcotrine.Orvane.1\"\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes\\.nws]\n"
                              "@=\"halcotrine.Orvane.1\"\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes\\mailto]\n"
                              "@=\"URL:MailTo Protocol\"\n"
                              "\"EditFlags\"=hex:02,00,00,00\n"
                              "\"URL Protocol\"=\"\"\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes\\mailto\\DefaultIcon]\n"
                              "@=\"" + quotedExe + "\"\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes\\mailto\\shell]\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes\\mailto\\shell\\open]\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Classes\\mailto\\shell\\open\\command]\n"
                              "@=\"\\\"" + quotedExe + "\\\" -url \\\"%1\\\"\"\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Clients]\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Clients\\Mail]\n"
                              "@=\"Orvane\"\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Clients\\News]\n"
                              "@=\"Orvane\"\n\n";
    QCOMPARE(readAll(environment.registryFile()), golden);

    RegistryType type = RegistryType::None;
    QByteArray data;
    QVERIFY(readRegistryValue(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\mailto"),
                              QStringLiteral("EditFlags"), type, data));
    QCOMPARE(type, RegistryType::Binary);
    // The length is given because the literal contains NULs; without it the array would end after
    // the first byte.
    QCOMPARE(data, QByteArray("\x02\x00\x00\x00", 4));

    // The desktop side: our own entry (no installed one runs this executable), valid, and
    // named as the handler of every type.
    QCOMPARE(readAll(userDesktopEntry(environment)), desktopEntryText(executable));
    QCOMPARE(validate(userDesktopEntry(environment)), QString());
    QVERIFY(namesUs(mailTypes));
    QVERIFY(namesUs(newsTypes));

    // Registered now: the next start asks nothing.
    prompts.clear();
    QVERIFY(registerDefaultClient());
    QVERIFY(prompts.requests().isEmpty());
}

void TestDefaultClient::existingMailtoKeyIsReplacedWhole()
{
    const QString mailto = QStringLiteral("Software\\Classes\\mailto");
    // Leaves what another program might have: a named value on the key, a second verb, and a
    // ddeexec below the open verb that we also write. Merging our entries into these would keep
    // all three.
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, mailto, QStringLiteral("FriendlyTypeName"), "Other"));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, mailto + QStringLiteral("\\shell\\print\\command"),
                              QString(), QStringLiteral("other.exe /p")));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, mailto + QStringLiteral("\\shell\\open\\ddeexec"),
                              QString(), QStringLiteral("[open]")));

    ScriptedPrompts prompts;
    prompts.button(1);
    QVERIFY(registerDefaultClient());

    QString value;
    QVERIFY(!readRegistryString(RegistryRoot::CurrentUser, mailto + QStringLiteral("\\shell\\print"), QString(), value));
    QVERIFY(!readRegistryString(RegistryRoot::CurrentUser, mailto + QStringLiteral("\\shell\\open\\ddeexec"),
                                QString(), value));
    // The key exists again, so the read succeeds, but it gives an empty text and not Other.
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, mailto, QStringLiteral("FriendlyTypeName"), value));
    QCOMPARE(value, QString());
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, mailto + QStringLiteral("\\shell\\open\\command"),
                               QString(), value));
    QCOMPARE(value, QLatin1Char('"') + executable + QStringLiteral("\" -url \"%1\""));
}

void TestDefaultClient::declinedQuestionComesBackAtNextStart()
{
    ScriptedPrompts prompts;
    // Two starts take one answer each, since with default settings only mail is asked. Declining
    // is not remembered, so the setting stays on, and none of the three files is created.
    prompts.button(2);
    prompts.button(2);
    QVERIFY(registerDefaultClient());
    QVERIFY(registerDefaultClient());
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 2);
    QVERIFY(Config::getBool(ConfigKey::AskDefaultMailClient));
    QVERIFY(!QFile::exists(environment.registryFile()));
    QVERIFY(!QFile::exists(mimeAppsList(environment)));
    QVERIFY(!QFile::exists(userDesktopEntry(environment)));
}

void TestDefaultClient::installedEntryIsKeptOrShadowed_data()
{
    QTest::addColumn<QString>("exec");        // "%self": the running executable's path
    QTest::addColumn<bool>("onPath");         // the executable's directory on $PATH
    QTest::addColumn<bool>("userCopy");

    QTest::newRow("installed entry runs this program") << "%self -url %u" << false << false;
    QTest::newRow("installed entry found through PATH") << "%name -url %u" << true << false;
    // This one names a real program but not the running one, so an entry of our own must come
    // before it.
    QTest::newRow("installed entry runs another copy") << "/bin/true -url %u" << false << true;
    QTest::newRow("name not on PATH") << "%name -url %u" << false << true;
}

void TestDefaultClient::installedEntryIsKeptOrShadowed()
{
    QFETCH(QString, exec);
    QFETCH(bool, onPath);
    QFETCH(bool, userCopy);
    exec.replace(QLatin1String("%self"), executable);
    exec.replace(QLatin1String("%name"), QFileInfo(executable).fileName());
    const QByteArray installed = "[Desktop Entry]\nType=Application\nName=Sorvelle\nExec=" + exec.toUtf8()
                                 + "\nMimeType=x-scheme-handler/mailto;x-scheme-handler/news;\n";
    // Desktop entries in the user's data directory take precedence over system ones of the same
    // name, so writing a user copy hides this one without touching it.
    writeTextFile(systemDataDir(environment) + QStringLiteral("/applications/sorvelle.desktop"), installed);
    seedOtherClient();
    const QByteArray path = qgetenv("PATH");
    if (onPath)
        qputenv("PATH", QFile::encodeName(QFileInfo(executable).absolutePath()) + ':' + path);

    Config::setBool(ConfigKey::AskDefaultNewsClient, true);
    ScriptedPrompts prompts;
    prompts.button(1);
    prompts.button(1);
    // Both results are held until PATH is restored, because a failing QVERIFY returns at once and
    // would leave the changed PATH to later tests.
    const bool registered = registerDefaultClient();
    // Asked with the same PATH: the desktop resolves the entry's program through it too.
    const bool named = namesUs({mailTypes.first(), newsTypes.first()});
    qputenv("PATH", path);
    QVERIFY(registered);
    QVERIFY(named);

    QCOMPARE(QFile::exists(userDesktopEntry(environment)), userCopy);
    if (userCopy)
        QCOMPARE(readAll(userDesktopEntry(environment)), desktopEntryText(executable));
}

void TestDefaultClient::execProgramQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("execLine");

    QTest::newRow("plain") << "/usr/bin/sorvelle" << "/usr/bin/sorvelle" << QByteArray("Exec=/usr/bin/sorvelle -url %u");
    QTest::newRow("blank") << "/opt/my mail/sorvelle" << "\"/opt/my mail/sorvelle\""
                           << QByteArray("Exec=\"/opt/my mail/sorvelle\" -url %u");
    // A percent sign starts a field code such as %u, so a literal one is doubled; it needs no
    // quotes.
    QTest::newRow("percent sign") << "/opt/100%/sorvelle" << "/opt/100%%/sorvelle"
                                  << QByteArray("Exec=/opt/100%%/sorvelle -url %u");
    // Two layers of escaping. Quoting puts a backslash before the quote, the dollar and the
    // backslash, so c\d becomes c\\d; the entry file's string rules then double each backslash
    // again, giving c\\\\d.
    QTest::newRow("quote, dollar, backslash")
        << "/opt/a\"b$c\\d/sorvelle" << "\"/opt/a\\\"b\\$c\\\\d/sorvelle\""
        << QByteArray("Exec=\"/opt/a\\\\\"b\\\\$c\\\\\\\\d/sorvelle\" -url %u");
}

void TestDefaultClient::execProgramQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, program);
    QFETCH(QByteArray, execLine);
    QCOMPARE(desktopExecProgram(path), program);
    const QByteArray text = desktopEntryText(path);
    QVERIFY2(text.split('\n').contains(execLine), text.constData());
    const QString file = environment.root() + QStringLiteral("/quoting.desktop");
    writeTextFile(file, text);
    QCOMPARE(validate(file), QString());
}

void TestDefaultClient::unwritableRegistryFails()
{
    // The registry file's directory is a plain file, so nothing can be written (even as root).
    const QString blocker = environment.root() + QStringLiteral("/blocker");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("SORVELLE_REGISTRY", QFile::encodeName(blocker + QStringLiteral("/registry.ini")));

    {
        ScriptedPrompts prompts;
        prompts.button(2);
        QVERIFY(registerDefaultClient()); // declining writes nothing, so nothing fails
    }
    {
        ScriptedPrompts prompts;
        prompts.button(1);
        QVERIFY(!registerDefaultClient());
    }
    {
        // Accepted mail fails before the news question.
        Config::setBool(ConfigKey::AskDefaultNewsClient, true);
        ScriptedPrompts prompts;
        // One answer suffices although both questions are on, and the single request below shows
        // that the news offer was not reached.
        prompts.button(1);
        MessageRecorder recorder;
        QVERIFY(!defaultClientStartStep());
        QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
        QCOMPARE(recorder.texts(), QStringList{"Failed to create registry entries"});
        QCOMPARE(recorder.reports().first().level, 2);
    }
}

void TestDefaultClient::unwritableDesktopEntryFails()
{
    // The data home's parent is a plain file: the entry cannot be written, so the desktop
    // could not start the program, and registration must not report success.
    const QString blocker = environment.root() + QStringLiteral("/data-blocker");
    writeTextFile(blocker, "x");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
    ScriptedPrompts prompts;
    prompts.button(1);
    MessageRecorder recorder;
    QVERIFY(!defaultClientStartStep());
    QCOMPARE(recorder.texts(), QStringList{"Failed to create registry entries"});
    // The mail types must not all be left naming an entry that could not be written.
    QVERIFY(!namesUs(mailTypes));
}

void TestDefaultClient::portableConfigurationLeavesRegistryAlone()
{
    // With nothing registered and both questions on, prompts would be due; the portable setting
    // alone suppresses them, and the step still succeeds, because skipping is not a failure.
    configLocation().setBesideExecutable(true);
    Config::setBool(ConfigKey::AskDefaultNewsClient, true);
    ScriptedPrompts prompts;
    MessageRecorder recorder;
    QVERIFY(defaultClientStartStep());
    QVERIFY(prompts.requests().isEmpty());
    QVERIFY(recorder.reports().isEmpty());
    QVERIFY(!QFile::exists(environment.registryFile()));
    QVERIFY(!QFile::exists(mimeAppsList(environment)));
    configLocation().setBesideExecutable(false);
}

QTEST_MAIN(TestDefaultClient)
#include "tst_defaultclient.moc"
