// The main window's two identity commands reach whatever the identities installed, with the
// window as parent, and stay harmless while nothing is installed.
#include "mainwindowfixture.h"
#include "testenvironment.h"

#include <QtTest>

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
        QStringList calls;
        QList<QWidget *> parents;
        mainWindowHooks().showIdentityManager = [&](QWidget *parent) {
            calls << QStringLiteral("manager");
            parents << parent;
        };
        mainWindowHooks().createIdentity = [&](QWidget *parent) {
            calls << QStringLiteral("wizard");
            parents << parent;
        };
        std::unique_ptr<MainWindow> window = buildWindow(Arrangement::Main);
        hQAction *command = window->action(action);
        QVERIFY(command);
        QVERIFY(command->isEnabled());
        command->trigger();
        QCOMPARE(calls, QStringList{reached});
        QCOMPARE(parents, QList<QWidget *>{window.get()});
    }

    void withoutHooksNothingHappens()
    {
        std::unique_ptr<MainWindow> window = buildWindow(Arrangement::Main);
        window->action(QStringLiteral("Identities"))->trigger();
        window->action(QStringLiteral("CreateIdentity"))->trigger();
    }
};

QTEST_MAIN(TestIdentityCommands)
#include "tst_identitycommands.moc"
