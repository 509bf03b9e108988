#include "program/programseams.h"
#include "program/registration.h"

#include "app/orvane.h"

#include "testenvironment.h"
#include "toolkit/util/port.h"
#include "toolkit/util/lifecycle.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

// The program's own registration, run as main() runs it, against every seam a lower layer
// declares for a higher one.
class TestSeams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySeamIsFilled_data();
    void everySeamIsFilled();
    void everyPortIsInstalled_data();
    void everyPortIsInstalled();
    void desktopKnowsTheProgramByItsEntry();

private:
    QList<ProgramSeam> seams;
};

// As main() does it: the application object fills its own steps, then the subsystems.
void TestSeams::initTestCase()
{
    registerSubsystems(lifecycle());
    seams = programSeams();
}

void TestSeams::everySeamIsFilled_data()
{
    QTest::addColumn<bool>("filled");
    for (const ProgramSeam &seam : std::as_const(seams))
        QTest::newRow(qPrintable(seam.name)) << seam.filled;
}

void TestSeams::everySeamIsFilled()
{
    QFETCH(bool, filled);
    QVERIFY2(filled, "left unset by the registration");
}

void TestSeams::everyPortIsInstalled_data()
{
    QTest::addColumn<bool>("installed");
    for (const PortSlot *port : PortSlot::all())
        QTest::newRow(port->name()) << port->isInstalled();
}

// Every port a linked subsystem declares, found by the ports themselves: one added and not
// installed by the program shows here as a row of its own (and stops the program starting).
void TestSeams::everyPortIsInstalled()
{
    QFETCH(bool, installed);
    QVERIFY2(installed, "nothing installed in this port by the registration");
}

// The application object names the desktop entry that is installed, "sorvelle.desktop", so
// that a Wayland compositor matches the windows to it.
void TestSeams::desktopKnowsTheProgramByItsEntry()
{
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("sorvelle"));
    QVERIFY(QFile::exists(QStringLiteral(SORVELLE_SOURCE_DIR "/src/app/") + QGuiApplication::desktopFileName()
                          + QStringLiteral(".desktop")));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("sorvelle"));
}

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    Orvane app(argc, argv);
    TestSeams test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_seams.moc"
