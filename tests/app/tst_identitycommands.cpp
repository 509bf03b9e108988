// The main window's two identity commands reach whatever the identities installed, with the
// window as parent.
#include "mainwindowfixture.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

// The identities window and the wizard, noting each call and the parent it was given.
class RecordingIdentityWindows final : public IdentityWindows
{
public:
    // Grows in step with parents, so the same index in both lists belongs to the same call.
    QStringList calls;
    QList<QWidget *> parents;

    void showIdentityManager(QWidget *parent) override
    {
        calls << QStringLiteral("manager");
        parents << parent;
    }
    void createIdentity(QWidget *parent) override
    {
        calls << QStringLiteral("wizard");
        parents << parent;
    }
};

} // namespace

class TestIdentityCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> environment;

private slots:
    void initTestCase()
    {
        environment = std::make_unique<TestEnvironment>();
        resetConfigDirectoryForTesting();
    }

    void init() { resetWindowState(); }

    void commandsReachTheHooks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("reached");
        QTest::newRow("identities window") << "Identities" << "manager";
        QTest::newRow("new identity") << "CreateIdentity" << "wizard";
    }

    void commandsReachTheHooks()
    {
        QFETCH(QString, action);
        QFETCH(QString, reached);
        // A new recorder for each data row, so its lists start empty.
        RecordingIdentityWindows identities;
        // Declared after the recorder and before the window. Locals are destroyed in reverse
        // order, so the window goes first and the recorder last.
        InstalledPort<IdentityWindows> installed(identityWindows(), identities);
        std::unique_ptr<MainWindow> window = buildWindow(Arrangement::Main);
        hQAction *command = window->action(action);
        QVERIFY(command);
        // trigger() does nothing on a disabled action, so a disabled command is reported here
        // rather than as a missing call.
        QVERIFY(command->isEnabled());
        command->trigger();
        // Comparing whole lists also proves that the command made exactly one call and did not
        // reach the other window as well.
        QCOMPARE(identities.calls, QStringList{reached});
        QCOMPARE(identities.parents, QList<QWidget *>{window.get()});
    }
};

QTEST_MAIN(TestIdentityCommands)
#include "tst_identitycommands.moc"
