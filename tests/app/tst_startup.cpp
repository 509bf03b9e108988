#include "testenvironment.h"

#include "toolkit/platform/registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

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

private:
    bool startFirst();
    QStringList configLines() const;

    TestEnvironment *environment = nullptr;
    QProcess *first = nullptr;
    QString firstLog;
};

void TestStartUp::init()
{
    environment = new TestEnvironment;
    firstLog.clear();
    first = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sorvelle.instance.debug=true"));
    first->setProcessEnvironment(env);
    first->setProcessChannelMode(QProcess::SeparateChannels);
    // Registered already, so start-up asks no default-client question nobody would answer.
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\Mail"), QString(),
                              QStringLiteral("Orvane")));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Clients\\News"), QString(),
                              QStringLiteral("Orvane")));
}

void TestStartUp::cleanup()
{
    if (first->state() != QProcess::NotRunning) {
        first->kill();
        first->waitForFinished(10000);
    }
    delete first;
    delete environment;
}

bool TestStartUp::startFirst()
{
    first->start(QStringLiteral(SORVELLE_EXECUTABLE), {QStringLiteral("-url"), QStringLiteral("news:own")});
    if (!first->waitForStarted(10000))
        return false;
    // Start-up is over once the program has handled its own command line.
    QDeadlineTimer deadline(30000);
    while (!firstLog.contains(QLatin1String("\"-url news:own\""))) {
        if (deadline.hasExpired() || first->state() == QProcess::NotRunning)
            return false;
        first->waitForReadyRead(100);
        firstLog += QString::fromUtf8(first->readAllStandardError());
    }
    return true;
}

QStringList TestStartUp::configLines() const
{
    QFile file(environment->defaultConfigDirectory() + QStringLiteral("/Config"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TestStartUp::firstStartCreatesConfigurationAndSavesOnTerminate()
{
    QVERIFY(startFirst());
    const QString dir = environment->defaultConfigDirectory();
    QVERIFY(QFileInfo(dir + QStringLiteral("/Accounts")).isDir());
    QVERIFY(QFileInfo(dir + QStringLiteral("/Groups")).isDir());

    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);

    const QStringList lines = configLines();
    QCOMPARE(lines.size(), 206);
    QCOMPARE(lines.last(), QStringLiteral("end"));
    QCOMPARE(lines.first(), QStringLiteral("AlwaysTrust=false"));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/Config~")));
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
    const QString log = firstLog + QString::fromUtf8(first->readAllStandardError());
    // The first handled its own command line, then the one handed over.
    const int own = log.indexOf(QStringLiteral("\"-url news:own\""));
    const int handed = log.indexOf(QStringLiteral("\"-email a\\\\sb@example.org\""));
    QVERIFY2(own >= 0 && handed > own, qPrintable(log));
}

void TestStartUp::keptSettingsSurviveARestart()
{
    const QString dir = environment->defaultConfigDirectory();
    QVERIFY(QDir().mkpath(dir));
    QFile config(dir + QStringLiteral("/Config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("MainLogSize=77\nQuotePrefix=| \nend\n");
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
    QCOMPARE(backup.readAll(), QByteArray("MainLogSize=77\nQuotePrefix=| \nend\n"));
}

void TestStartUp::terminateWhileStartUpAsks()
{
    // Not yet the default client: start-up asks, and nobody answers.
    QVERIFY(QFile::remove(environment->registryFile()));
    first->start(QStringLiteral(SORVELLE_EXECUTABLE), QStringList());
    QVERIFY(first->waitForStarted(10000));
    const QString socket = environment->runtimeDir() + QStringLiteral("/halcotrine-Orvane-Qt");
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(socket) && !deadline.hasExpired() && first->state() == QProcess::Running)
        QTest::qWait(50);
    QVERIFY(QFile::exists(socket));

    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(configLines().size(), 206);
}

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
