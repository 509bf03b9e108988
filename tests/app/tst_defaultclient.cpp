#include "app/defaultclient.h"

#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"

#include "toolkit/platform/registry.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

namespace {

const char *const mailQuestion = "Sorvelle is not currently set up as your default mail client.\n"
                                 "Do you want to make it your default?";
const char *const newsQuestion = "Sorvelle is not currently set up as your default news client.\n"
                                 "Do you want to make it your default?";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// "-" leaves the key out; anything else is the key's default value.
void seed(RegistryRoot root, const QString &key, const QString &value)
{
    if (value != QLatin1String("-"))
        QVERIFY(setRegistryString(root, key, QString(), value));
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
    void unwritableRegistryFails();
    void portableConfigurationLeavesRegistryAlone();

private:
    TestEnvironment environment;
    QString executable;
};

void TestDefaultClient::initTestCase()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvelle"));
    executable = QCoreApplication::applicationFilePath();
}

void TestDefaultClient::init()
{
    QFile::remove(environment.registryFile());
    qputenv("SORVELLE_REGISTRY", QFile::encodeName(environment.registryFile()));
    Config::resetToDefaults();
    configBesideExecutable = false;
}

void TestDefaultClient::questions_data()
{
    QTest::addColumn<QString>("userMail");
    QTest::addColumn<QString>("machineMail");
    QTest::addColumn<QString>("userNews");
    QTest::addColumn<QString>("machineNews");
    QTest::addColumn<bool>("askMail");
    QTest::addColumn<bool>("askNews");
    QTest::addColumn<QString>("answers");   // buttons given, in order: "1" Make Default, "2" No, "0" closed
    QTest::addColumn<QString>("questions"); // "m" mail, "n" news, in order
    QTest::addColumn<QString>("written");   // "m", "n": which clients name us afterwards

    QTest::newRow("default settings ask only mail") << "-" << "-" << "-" << "-" << true << false << "2" << "m" << "";
    QTest::newRow("neither hive names a client") << "-" << "-" << "-" << "-" << true << true << "22" << "mn" << "";
    QTest::newRow("machine-wide Orvane counts") << "-" << "Orvane" << "-" << "Orvane" << true << true << "" << "" << "";
    QTest::newRow("user value wins over machine")
        << "Other" << "Orvane" << "-" << "-" << true << false << "2" << "m" << "";
    QTest::newRow("empty user value is not us") << "" << "Orvane" << "-" << "-" << true << false << "2" << "m" << "";
    QTest::newRow("other case is not us") << "orvane" << "-" << "Orvane" << "-" << true << true << "2" << "m" << "";
    QTest::newRow("already registered") << "Orvane" << "-" << "Orvane" << "-" << true << true << "" << "" << "";
    QTest::newRow("mail question switched off") << "-" << "-" << "-" << "-" << false << false << "" << "" << "";
    QTest::newRow("news only") << "-" << "-" << "Other" << "-" << false << true << "1" << "n" << "n";
    QTest::newRow("declining mail still asks news") << "-" << "-" << "-" << "-" << true << true << "21" << "mn" << "n";
    QTest::newRow("closing counts as no") << "-" << "-" << "-" << "-" << true << true << "01" << "mn" << "n";
    QTest::newRow("accept mail decline news") << "-" << "-" << "-" << "-" << true << true << "12" << "mn" << "m";
}

void TestDefaultClient::questions()
{
    QFETCH(QString, userMail);
    QFETCH(QString, machineMail);
    QFETCH(QString, userNews);
    QFETCH(QString, machineNews);
    QFETCH(bool, askMail);
    QFETCH(bool, askNews);
    QFETCH(QString, answers);
    QFETCH(QString, questions);
    QFETCH(QString, written);

    seed(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\Mail"), userMail);
    seed(RegistryRoot::LocalMachine, QStringLiteral("Software\\Clients\\Mail"), machineMail);
    seed(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\News"), userNews);
    seed(RegistryRoot::LocalMachine, QStringLiteral("Software\\Clients\\News"), machineNews);
    Config::setBool(ConfigKey::AskDefaultMailClient, askMail);
    Config::setBool(ConfigKey::AskDefaultNewsClient, askNews);
    const QByteArray before = readAll(environment.registryFile());

    ScriptedPrompts prompts;
    for (const QChar answer : answers)
        prompts.button(answer.digitValue());
    QVERIFY(registerDefaultClient());

    QCOMPARE(prompts.unscripted(), 0);
    QCOMPARE(prompts.pending(), 0);
    QString asked;
    for (const PromptRequest &request : prompts.requests(PromptKind::MsgBox)) {
        QCOMPARE(request.parent, nullptr);
        QCOMPARE(request.caption, QStringLiteral("Sorvelle"));
        QCOMPARE(request.buttons, (QStringList{"&Make Default", "&No"}));
        QCOMPARE(request.defaultButton, 1);
        if (request.text == QLatin1String(mailQuestion))
            asked += QLatin1Char('m');
        else if (request.text == QLatin1String(newsQuestion))
            asked += QLatin1Char('n');
        else
            QFAIL(qPrintable(request.text));
    }
    QCOMPARE(asked, questions);

    if (written.isEmpty()) {
        QCOMPARE(readAll(environment.registryFile()), before);
        return;
    }
    QString name;
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\Mail"), QString(), name)
                 && name == QLatin1String("Orvane"),
             written.contains(QLatin1Char('m')));
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\.eml"), QString(), name),
             written.contains(QLatin1Char('m')));
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\News"), QString(), name)
                 && name == QLatin1String("Orvane"),
             written.contains(QLatin1Char('n')));
    QCOMPARE(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\.nws"), QString(), name),
             written.contains(QLatin1Char('n')));
}

void TestDefaultClient::acceptingBothWritesTheEntries()
{
    Config::setBool(ConfigKey::AskDefaultNewsClient, true);
    ScriptedPrompts prompts;
    prompts.button(1);
    prompts.button(1);
    QVERIFY(registerDefaultClient());
    QCOMPARE(prompts.pending(), 0);

    QByteArray quotedExe = executable.toUtf8();
    quotedExe.replace("\\", "\\\\").replace("\"", "\\\"");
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

    int type = 0;
    QByteArray data;
    QVERIFY(readRegistryValue(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\mailto"),
                              QStringLiteral("EditFlags"), type, data));
    QCOMPARE(type, int(RegistryBinary));
    QCOMPARE(data, QByteArray("\x02\x00\x00\x00", 4));

    // Registered now: the next start asks nothing.
    prompts.clear();
    QVERIFY(registerDefaultClient());
    QVERIFY(prompts.requests().isEmpty());
}

void TestDefaultClient::existingMailtoKeyIsReplacedWhole()
{
    const QString mailto = QStringLiteral("Software\\Classes\\mailto");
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
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, mailto, QStringLiteral("FriendlyTypeName"), value));
    QCOMPARE(value, QString());
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, mailto + QStringLiteral("\\shell\\open\\command"),
                               QString(), value));
    QCOMPARE(value, QLatin1Char('"') + executable + QStringLiteral("\" -url \"%1\""));
}

void TestDefaultClient::declinedQuestionComesBackAtNextStart()
{
    ScriptedPrompts prompts;
    prompts.button(2);
    prompts.button(2);
    QVERIFY(registerDefaultClient());
    QVERIFY(registerDefaultClient());
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 2);
    QVERIFY(Config::getBool(ConfigKey::AskDefaultMailClient));
    QVERIFY(!QFile::exists(environment.registryFile()));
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
        prompts.button(1);
        MessageRecorder recorder;
        QVERIFY(!defaultClientStartStep());
        QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
        QCOMPARE(recorder.texts(), QStringList{"Failed to create registry entries"});
        QCOMPARE(recorder.reports().first().level, 2);
    }
}

void TestDefaultClient::portableConfigurationLeavesRegistryAlone()
{
    configBesideExecutable = true;
    Config::setBool(ConfigKey::AskDefaultNewsClient, true);
    ScriptedPrompts prompts;
    MessageRecorder recorder;
    QVERIFY(defaultClientStartStep());
    QVERIFY(prompts.requests().isEmpty());
    QVERIFY(recorder.reports().isEmpty());
    QVERIFY(!QFile::exists(environment.registryFile()));
    configBesideExecutable = false;
}

QTEST_MAIN(TestDefaultClient)
#include "tst_defaultclient.moc"
