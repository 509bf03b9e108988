#include "program/programseams.h"
#include "program/registration.h"

#include "app/orvane.h"

#include "testenvironment.h"
#include "toolkit/util/port.h"
#include "toolkit/util/lifecycle.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTest>

namespace {

// Members the program leaves unset because the subsystem that answers them is not built
// yet, as {"Record.member", "owner"}. Whoever builds one fills its members and deletes their
// rows here; every subsystem is built now, so the list is empty.
struct UnbuiltOwner
{
    const char *member;
    const char *owner;
};

const QList<UnbuiltOwner> unbuiltOwners = {};

QHash<QString, QString> unbuiltTable()
{
    QHash<QString, QString> table;
    for (const UnbuiltOwner &row : unbuiltOwners)
        table.insert(QLatin1String(row.member), QLatin1String(row.owner));
    return table;
}

} // namespace

// The program's own registration, run as main() runs it, against every seam a lower layer
// declares for a higher one.
class TestSeams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRecordNamesAllItsMembers_data();
    void everyRecordNamesAllItsMembers();
    void everySeamIsFilledOrAwaitsItsOwner_data();
    void everySeamIsFilledOrAwaitsItsOwner();
    void tableNamesOnlySeams();
    void everyPortIsInstalled_data();
    void everyPortIsInstalled();
    void desktopKnowsTheProgramByItsEntry();

private:
    QList<HookMembers> seams;
};

// As main() does it: the application object fills its own steps, then the subsystems.
void TestSeams::initTestCase()
{
    registerSubsystems(lifecycle());
    seams = programSeams();
}

void TestSeams::everyRecordNamesAllItsMembers_data()
{
    QTest::addColumn<bool>("covered");
    for (const HookMembers &record : std::as_const(seams))
        QTest::newRow(qPrintable(record.record())) << record.coversRecord();
}

// A member added to a record must be added to its listMembers too, or this check could
// not see whether the program fills it.
void TestSeams::everyRecordNamesAllItsMembers()
{
    QFETCH(bool, covered);
    QVERIFY2(covered, "the record holds members its listMembers does not name");
}

void TestSeams::everySeamIsFilledOrAwaitsItsOwner_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("hasFallback");
    QTest::addColumn<QString>("owner");
    const QHash<QString, QString> table = unbuiltTable();
    for (const HookMembers &record : std::as_const(seams))
        for (const HookMembers::Member &member : record.members())
            QTest::newRow(qPrintable(member.name))
                << member.filled << member.hasFallback << table.value(member.name);
}

void TestSeams::everySeamIsFilledOrAwaitsItsOwner()
{
    QFETCH(bool, filled);
    QFETCH(bool, hasFallback);
    QFETCH(QString, owner);
    if (owner.isEmpty())
        QVERIFY2(filled || hasFallback,
                 "left unset by the registration and not in the table of unbuilt owners");
    else
        QVERIFY2(!filled, qPrintable(QStringLiteral("filled now: delete its row (%1) from the "
                                                    "table of unbuilt owners")
                                         .arg(owner)));
}

void TestSeams::tableNamesOnlySeams()
{
    QSet<QString> known;
    for (const HookMembers &record : std::as_const(seams))
        for (const HookMembers::Member &member : record.members())
            known.insert(member.name);
    const QHash<QString, QString> table = unbuiltTable();
    for (auto row = table.cbegin(); row != table.cend(); ++row)
        QVERIFY2(known.contains(row.key()), qPrintable(row.key() + QStringLiteral(" is no seam")));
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
