#include "app/desktopentry.h"

#include "testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

private:
    std::unique_ptr<TestEnvironment> environment;
    QString prefix;
};

void TestDesktopInstall::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    prefix = environment->root() + QStringLiteral("/prefix");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(SORVELLE_CMAKE), {QStringLiteral("--install"), QStringLiteral(SORVELLE_BUILD_DIR),
                                                   QStringLiteral("--prefix"), prefix});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void TestDesktopInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "bin/sorvelle" << true;
    QTest::newRow("desktop entry") << "share/applications/sorvelle.desktop" << false;
    QTest::newRow("picture the entry names") << "share/icons/hicolor/scalable/apps/sorvelle.svg" << false;
    QTest::newRow("British dictionary") << "share/sorvelle/en-gb.dict" << false;
    QTest::newRow("American dictionary") << "share/sorvelle/en-us.dict" << false;
}

void TestDesktopInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    if (path.endsWith(QLatin1String("en-gb.dict")) && !QFile::exists(QStringLiteral("/usr/share/dict/british-english")))
        QSKIP("no British word list (wbritish) on this system");
    if (path.endsWith(QLatin1String("en-us.dict")) && !QFile::exists(QStringLiteral("/usr/share/dict/american-english")))
        QSKIP("no American word list (wamerican) on this system");
    const QFileInfo file(prefix + QLatin1Char('/') + path);
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(file.filePath()));
    QCOMPARE(file.isExecutable(), executable);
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
    QVERIFY2(validator.exitCode() == 0 && output.trimmed().isEmpty(), output.constData());
    // The copy the program writes for itself differs only in naming its own path.
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), desktopEntryText(QStringLiteral("sorvelle")));
}

QTEST_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
