/*
 * Checks the lookup of special folders, the program's own path and paths below the install folder.
 * Folder kinds are plain numbers, of which 1 to 3 are known here and others must give an empty
 * string. The install tests write an InstallDir value to the registry and compare what installPath
 * makes of it with the expected path.
 */
#include "toolkit/platform/registry.h"
#include "toolkit/platform/systemfolders.h"

#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class SystemFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void specialFolders_data();
    void specialFolders();
    void unknownKinds_data();
    void unknownKinds();
    void executablePathIsThisProgram();
    void installPaths_data();
    void installPaths();

private:
    TestEnvironment env;
};

void SystemFoldersTest::specialFolders_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("documents") << 1 << env.home() + QStringLiteral("/Documents");
    QTest::newRow("roaming application data") << 2 << env.configHome();
    QTest::newRow("local application data") << 3 << env.dataHome();
}

void SystemFoldersTest::specialFolders()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // Starts without the folder, so that the two calls can be told apart: false returns the path
    // and creates nothing, true returns the same path and creates the directory.
    QDir(expected).removeRecursively();
    QCOMPARE(specialFolder(kind, false), expected);
    QVERIFY(!QFileInfo::exists(expected));
    QCOMPARE(specialFolder(kind, true), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void SystemFoldersTest::unknownKinds_data()
{
    QTest::addColumn<int>("kind");
    // 0 and 4 are the direct neighbours of the known range 1 to 3.
    QTest::newRow("zero") << 0;
    QTest::newRow("four") << 4;
    QTest::newRow("negative") << -1;
}

void SystemFoldersTest::unknownKinds()
{
    QFETCH(int, kind);
    QVERIFY(specialFolder(kind, true).isEmpty());
}

void SystemFoldersTest::executablePathIsThisProgram()
{
    // A value that cannot be right, so the test fails if executablePath reports success without
    // setting the path.
    QString path = QStringLiteral("unchanged");
    QVERIFY(executablePath(path));
    // Canonical paths resolve symbolic links, so two spellings of the same program compare equal.
    QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    QVERIFY(QFileInfo(path).isExecutable());
}

void SystemFoldersTest::installPaths_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    // The surrounding quotes go, backslashes become slashes, and one slash joins the folder to the
    // relative part.
    QTest::newRow("quoted with backslashes") << true << "\"\\opt\\sorvelle\"" << "Manual.pdf"
                                             << "/opt/sorvelle/Manual.pdf";
    QTest::newRow("already ends in a slash") << true << "/opt/sorvelle/" << "icons/mail.png"
                                             << "/opt/sorvelle/icons/mail.png";
    QTest::newRow("trailing backslash") << true << "/opt/sorvelle\\" << "x" << "/opt/sorvelle/x";
    // Quotes are removed only as a pair; a single one is kept as part of the path.
    QTest::newRow("quote at one end only") << true << "\"/opt/s" << "x" << "\"/opt/s/x";
    // An empty relative part yields the folder itself with a slash at its end.
    QTest::newRow("empty relative") << true << "/opt/sorvelle" << "" << "/opt/sorvelle/";
    // An empty stored value gives the same empty result as an absent one, not a path starting at
    // "/".
    QTest::newRow("empty value") << true << "" << "Manual.pdf" << "";
    QTest::newRow("no value") << false << "" << "Manual.pdf" << "";
}

void SystemFoldersTest::installPaths()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    // Removes what an earlier row stored; otherwise the "no value" row would still find an
    // InstallDir.
    QFile::remove(env.registryFile());
    if (present)
        QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                                  QStringLiteral("InstallDir"), stored));
    QCOMPARE(installPath(relative), expected);
}

QTEST_GUILESS_MAIN(SystemFoldersTest)
#include "tst_systemfolders.moc"
