/*
 * Checks which command shellOpen would launch for a given target, without starting a program.
 * initTestCase installs a launcher that records program and arguments in launches and answers with
 * launchResult, so a test reads back what would have run. init empties that record before a test
 * function or data row starts. Files, folders and URLs are expected to launch; targets that name
 * nothing on disk are expected to return false with nothing recorded.
 */
#include "toolkit/platform/shellopen.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

class ShellOpenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The installed launcher captures this, so it has to be taken out before the test object is
    // destroyed.
    void cleanupTestCase() { setShellLauncherForTesting({}); }
    void init() { launches.clear(); }
    void targets_data();
    void targets();
    void launchFailureIsFalse();

private:
    TestEnvironment env;
    QList<QStringList> launches;
    bool launchResult = true;
};

void ShellOpenTest::initTestCase()
{
    setShellLauncherForTesting([this](const QString &program, const QStringList &arguments) {
        // The program goes first, so a comparison covers the whole command line as one list, such
        // as {"xdg-open", path}.
        launches.append(QStringList{program} + arguments);
        return launchResult;
    });
    // These names have to exist on disk: "-rf" looks like an option and "note:1.txt" like a URL
    // with the scheme "note", yet both must be recognised as files.
    for (const QString &name : {QStringLiteral("report.pdf"), QStringLiteral("-rf"), QStringLiteral("note:1.txt"),
                               QStringLiteral("with space; $(x).txt")}) {
        QFile file(env.home() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Rows with relative names rely on this: "report.pdf" must resolve to home + "/report.pdf".
    QVERIFY(QDir::setCurrent(env.home()));
}

void ShellOpenTest::targets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("argument"); // empty: nothing launched

    const QString home = env.home();
    QTest::newRow("absolute file") << home + "/report.pdf" << true << home + "/report.pdf";
    QTest::newRow("relative file") << "report.pdf" << true << home + "/report.pdf";
    // The absolute path begins with a slash, so the launched program cannot take the name for an
    // option.
    QTest::newRow("file named like an option") << "-rf" << true << home + "/-rf";
    QTest::newRow("file name with a colon") << "note:1.txt" << true << home + "/note:1.txt";
    QTest::newRow("shell characters stay one argument") << "with space; $(x).txt" << true
                                                        << home + "/with space; $(x).txt";
    QTest::newRow("directory") << home << true << home;
    QTest::newRow("web URL") << "https://example.org/a?b=c&d" << true << "https://example.org/a?b=c&d";
    QTest::newRow("mail URL") << "mailto:someone@example.org" << true << "mailto:someone@example.org";
    QTest::newRow("missing file") << home + "/missing.pdf" << false << "";
    QTest::newRow("missing option-like name") << "--help" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void ShellOpenTest::targets()
{
    QFETCH(QString, target);
    QFETCH(bool, result);
    QFETCH(QString, argument);
    launchResult = true;
    QCOMPARE(shellOpen(target), result);
    if (argument.isEmpty()) {
        QVERIFY(launches.isEmpty());
    } else {
        QCOMPARE(launches.size(), 1);
        QCOMPARE(launches.first(), (QStringList{QStringLiteral("xdg-open"), argument}));
    }
}

void ShellOpenTest::launchFailureIsFalse()
{
    launchResult = false;
    QVERIFY(!shellOpen(QStringLiteral("https://example.org/")));
    // One recorded launch shows that the false came from the launcher's answer, not from the
    // target being refused beforehand.
    QCOMPARE(launches.size(), 1);
}

QTEST_GUILESS_MAIN(ShellOpenTest)
#include "tst_shellopen.moc"
