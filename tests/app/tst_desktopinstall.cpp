/*
 * Installs the build tree once into a prefix under the test environment, and the tests then
 * examine that tree as a desktop, a software centre or a reader of the manual would.
 * initTestCase() runs the installation and extracts the manual's text, and the tests share the
 * resulting prefix and text without changing the tree. The checks lean on outside programs:
 * pdftotext, desktop-file-validate, appstreamcli and man. If one of them cannot be started, its
 * test fails and is not skipped.
 */
#include "app/desktopentry_p.h"

#include "mainwindowfixture.h"
#include "testenvironment.h"

#include "toolkit/platform/registry.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// What "cmake --install" leaves for a desktop to find.
class TestDesktopInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void installedEntryIsValidAndMatchesTheWrittenOne();
    void helpUserManualOpensTheInstalledManual();
    void installedManualHoldsItsText_data();
    void installedManualHoldsItsText();
    void installedTreeValidates();
    void manualPageShowsAndNamesWhatTheProgramReads();

private:
    std::unique_ptr<TestEnvironment> environment;
    QString prefix;
    // The words of the installed Manual.pdf, filled by initTestCase() so that pdftotext runs once
    // and not for each data row.
    QString manualText;
};

void TestDesktopInstall::initTestCase()
{
    // The prefix lies under the environment's root, so the environment has to exist before the
    // path is put together.
    environment = std::make_unique<TestEnvironment>();
    prefix = environment->root() + QStringLiteral("/prefix");
    QProcess install;
    // Both output streams are joined, so that the failure text below holds cmake's errors along
    // with its progress lines.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(SORVELLE_CMAKE), {QStringLiteral("--install"), QStringLiteral(SORVELLE_BUILD_DIR),
                                                   QStringLiteral("--prefix"), prefix});
    // The limit is in milliseconds, two minutes here. The wait also returns false when cmake could
    // not be started at all, and a failure in initTestCase() keeps the tests from running.
    QVERIFY(install.waitForFinished(120000));
    // An exit code means something only after a normal exit, so a crash of cmake is ruled out
    // first.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());

    // What a reader of the PDF gets out of it, as one line of words.
    QProcess pdftotext;
    // The "-" sends the extracted text to standard output instead of to a file beside the PDF.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {prefix + QStringLiteral("/share/sorvelle/Manual.pdf"), QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(60000));
    QCOMPARE(pdftotext.exitCode(), 0);
    // simplified() turns line breaks and runs of blanks into single blanks, so a sentence that the
    // PDF breaks over two lines is still found by one contains().
    manualText = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}

void TestDesktopInstall::installedFiles_data()
{
    // Paths are relative to the prefix. The second column is compared both ways, so a data file
    // with an execute bit fails just as a program without one does.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "bin/sorvelle" << true;
    QTest::newRow("desktop entry") << "share/applications/sorvelle.desktop" << false;
    QTest::newRow("picture the entry names") << "share/icons/hicolor/scalable/apps/sorvelle.svg" << false;
    QTest::newRow("AppStream description") << "share/metainfo/org.halcotrine.sorvelle.metainfo.xml" << false;
    QTest::newRow("manual page") << "share/man/man1/sorvelle.1" << false;
    QTest::newRow("British dictionary") << "share/sorvelle/en-gb.dict" << false;
    QTest::newRow("American dictionary") << "share/sorvelle/en-us.dict" << false;
    QTest::newRow("user manual") << "share/sorvelle/Manual.pdf" << false;
}

void TestDesktopInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    // Without the system's word list the dictionary is not expected in the tree, so the row is
    // skipped instead of failing as a missing file.
    if (path.endsWith(QLatin1String("en-gb.dict")) && !QFile::exists(QStringLiteral("/usr/share/dict/british-english")))
        QSKIP("no British word list (wbritish) on this system");
    if (path.endsWith(QLatin1String("en-us.dict")) && !QFile::exists(QStringLiteral("/usr/share/dict/american-english")))
        QSKIP("no American word list (wamerican) on this system");
    const QFileInfo file(prefix + QLatin1Char('/') + path);
    // An empty file counts as not installed.
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(file.filePath()));
    QCOMPARE(file.isExecutable(), executable);
    // The leading slash picks out "bin/sorvelle" alone: "share/sorvelle/en-gb.dict" holds the same
    // word but does not end in it. The sizes are compared, not the bytes.
    if (path.endsWith(QLatin1String("/sorvelle")))
        QCOMPARE(file.size(), QFileInfo(QStringLiteral(SORVELLE_EXECUTABLE)).size());
}

void TestDesktopInstall::installedEntryIsValidAndMatchesTheWrittenOne()
{
    const QString entry = prefix + QStringLiteral("/share/applications/sorvelle.desktop");
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY(validator.waitForFinished(20000));
    const QByteArray output = validator.readAll();
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    QVERIFY2(validator.exitCode() == 0 && output.trimmed().isEmpty(), output.constData());
    // The copy the program writes for itself differs only in naming its own path.
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // This compares byte for byte, line ends and order of keys included, so a change to the
    // installed entry needs the same change in desktopEntryText().
    QCOMPARE(file.readAll(), desktopEntryText(QStringLiteral("sorvelle")));
}

// The installed program records "share/sorvelle" beside its "bin" as its installation
// directory; Help > User Manual hands the manual there to the desktop's opener.
void TestDesktopInstall::helpUserManualOpensTheInstalledManual()
{
    // canonicalPath() resolves the ".." and gives an empty string for a path that does not exist,
    // so the next check also shows that the directory was installed.
    const QString installDir = QDir(prefix + QStringLiteral("/bin/../share/sorvelle")).canonicalPath();
    QVERIFY(!installDir.isEmpty());
    // The installed program is not run here, so the test records the directory itself, under the
    // key where the menu command looks for it.
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                              QStringLiteral("InstallDir"), installDir));
    QStringList launches;
    setShellLauncherForTesting([&launches](const QString &program, const QStringList &arguments) {
        launches << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    });
    QStringList shown;
    setMessageHandler([&shown](QWidget *, int, const QString &text) { shown << text; });
    resetWindowState();
    {
        auto window = buildWindow(Arrangement::GroupList);
        window->action(QStringLiteral("UserManual"))->trigger();
    }
    // Both hooks refer to lists on this function's stack, so they are removed before it returns.
    // That happens ahead of the comparisons because a failing QCOMPARE returns at once.
    setShellLauncherForTesting({});
    setMessageHandler({});
    QVERIFY(deleteRegistryKey(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey)));
    QCOMPARE(launches, QStringList{QStringLiteral("xdg-open ") + installDir + QStringLiteral("/Manual.pdf")});
    // A message would mean that the command reported trouble, even if the launch looked right.
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
}

void TestDesktopInstall::installedManualHoldsItsText_data()
{
    QTest::addColumn<QString>("text");
    // The titles must match the manual's wording exactly, number included, since the search is for
    // plain text with case observed. The title also serves as the row's name.
    for (const char *chapter : {"1. Getting started", "2. Accounts", "3. Reading messages",
                                "4. Composing messages", "5. Usenet news and mailing lists",
                                "6. Filters and junk mail", "7. Searching",
                                "8. Contacts and the address book", "9. Calendar and tasks",
                                "10. Options, keyboard shortcuts and toolbars", "11. Troubleshooting"})
        QTest::newRow(chapter) << QString::fromLatin1(chapter);
    QTest::newRow("implicit TLS ports")
        << "993 for IMAP, 995 for POP3, 563 for news and 465 for SMTP";
    QTest::newRow("the silent server's error")
        << "The server said nothing within 8 seconds of the connection to port 993.";
    QTest::newRow("trusting an authority") << "update-ca-certificates";
}

void TestDesktopInstall::installedManualHoldsItsText()
{
    QFETCH(QString, text);
    QVERIFY2(manualText.contains(text), qPrintable(text));
}

// What a software centre reads: the AppStream description, the desktop entry it launches
// and the entry's picture, checked together as installed.
void TestDesktopInstall::installedTreeValidates()
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    // "--no-net" keeps the validator from looking up the description's links, so the result does
    // not depend on a connection.
    validator.start(QStringLiteral("appstreamcli"), {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), prefix});
    QVERIFY(validator.waitForFinished(60000));
    const QByteArray output = validator.readAll();
    QVERIFY2(validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0, output.constData());
    QFile metainfo(prefix + QStringLiteral("/share/metainfo/org.halcotrine.sorvelle.metainfo.xml"));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    // The component launches the entry the program names as its own (desktopFileName).
    QVERIFY(metainfo.readAll().contains("<launchable type=\"desktop-id\">sorvelle.desktop</launchable>"));
}

// "man -l" shows the page; it names the command line's options, the configuration directory
// and every environment variable the program's sources read.
void TestDesktopInstall::manualPageShowsAndNamesWhatTheProgramReads()
{
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A wide page keeps long option and variable names from being broken at a line end, where the
    // searches below would miss them.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    // An empty value overrides one set by the person running the tests. With formatting kept, the
    // control codes for bold text would land among the words searched for.
    env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    // This locale gives the untranslated section names and output in UTF-8, which is how it is
    // decoded below.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {QStringLiteral("-P"), QStringLiteral("cat"), QStringLiteral("-l"),
                                      prefix + QStringLiteral("/share/man/man1/sorvelle.1")});
    QVERIFY(man.waitForFinished(30000));
    QCOMPARE(man.exitCode(), 0);
    const QString page = QString::fromUtf8(man.readAllStandardOutput());
    // The line breaks on both sides demand a heading alone on its line, so the word "FILES" inside
    // a sentence does not count.
    for (const char *section : {"NAME", "SYNOPSIS", "OPTIONS", "FILES", "ENVIRONMENT"})
        QVERIFY2(page.contains(QLatin1String("\n") + QLatin1String(section) + QLatin1Char('\n')), section);
    for (const char *text : {"-url url", "-email address", "-file message-file", "-attach file",
                             "$XDG_DATA_HOME/halcotrine/orvane/"})
        QVERIFY2(page.contains(QLatin1String(text)), text);

    // Captures the name from calls with a literal argument: qEnvironmentVariableIsSet("SOME_NAME")
    // yields SOME_NAME. A name passed through a constant or written in lower case is not picked
    // up.
    static const QRegularExpression read(
        QStringLiteral("(?:qgetenv|qEnvironmentVariable\\w*|getenv)\\(\\s*\"([A-Z0-9_]+)\""));
    QStringList variables;
    QDirIterator sources(QStringLiteral(SORVELLE_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile source(sources.next());
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(source.readAll());
        for (const QRegularExpressionMatch &match : read.globalMatch(text))
            variables << match.captured(1);
    }
    // Proves that the scan found something. With a wrong source directory or a pattern that no
    // longer matches, the list would be empty and the loop below would pass without checking
    // anything.
    QVERIFY(variables.contains(QStringLiteral("SORVELLE_EXTRA_CA_FILE")));
    for (const QString &variable : std::as_const(variables))
        QVERIFY2(page.contains(variable), qPrintable(variable));
}

QTEST_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
