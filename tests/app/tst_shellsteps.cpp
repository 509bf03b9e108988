/*
 * Registers recording closures with the one lifecycle() object in place of real stores, runs its
 * start, tick and quit passes, and compares the recorded names with fixed lists. registerStores()
 * fills three slots for each store in whatever sequence a test hands it, so the sequence that
 * comes out must follow from the step values and not from registration. The closures write to a
 * Journal local to each test, and the lifecycle outlives it, so the slots are cleared before and
 * after each test.
 */
#include "toolkit/util/lifecycle.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

// Fake stores registered with the lifecycle in a shuffled order load, save on the tick
// and save at quit in the program's fixed orders; a failing loader stops everything after it.
class TestShellSteps : public QObject
{
    Q_OBJECT
private slots:
    void init() { lifecycle().clear(); }
    // The hooks hold references to locals of the test that just ended; a later run over them would
    // write into dead objects.
    void cleanup() { lifecycle().clear(); }
    void shuffledStoresKeepTheirOrders_data();
    void shuffledStoresKeepTheirOrders();
    void failingLoaderStopsLaterSteps_data();
    void failingLoaderStopsLaterSteps();
    void quitSavesOnce();
    void clearEmptiesTheSlots();
};

namespace {

struct FakeStore
{
    const char *name;
    StartStep load;
    TickStep tickSave;
    QuitStep quitSave;
};

// The stores of the program, each with its three slots.
const QList<FakeStore> stores{
    {"identities", StartStep::Identities, TickStep::Identities, QuitStep::Identities},
    {"accounts", StartStep::Accounts, TickStep::Accounts, QuitStep::Accounts},
    {"groups", StartStep::GroupsAndMessageIds, TickStep::Groups, QuitStep::Groups},
    {"filters", StartStep::Filters, TickStep::Filters, QuitStep::Filters},
    {"junk", StartStep::JunkFilter, TickStep::JunkFilter, QuitStep::JunkFilter},
    {"contacts", StartStep::Contacts, TickStep::Contacts, QuitStep::Contacts},
    {"mailing lists", StartStep::MailingLists, TickStep::MailingLists, QuitStep::MailingLists},
    {"saved URLs", StartStep::SavedUrls, TickStep::SavedUrls, QuitStep::SavedUrls},
    {"calendar", StartStep::Calendar, TickStep::Calendar, QuitStep::Calendar},
};

// Same sequence as the stores list, so registering in list order could not tell a sorted load from
// an unsorted one; hence the shuffles.
const QStringList loadOrder{"identities", "accounts", "groups", "filters", "junk",
                            "contacts", "mailing lists", "saved URLs", "calendar"};
const QStringList saveOrder{"groups", "accounts", "identities", "filters", "mailing lists",
                            "contacts", "calendar", "saved URLs", "junk"};

struct Journal
{
    QStringList loaded, ticked, quit;
    // Name of the store whose loader reports failure; left unset it matches no store, and each
    // loader returns true.
    QString failing;
};

// The journal is captured by reference and must live until the hooks are cleared or no longer run;
// the name is copied into each closure.
void registerStores(QList<FakeStore> order, Journal &journal)
{
    Lifecycle &hooks = lifecycle();
    for (const FakeStore &store : order) {
        const QString name = QString::fromLatin1(store.name);
        // The name is recorded before the result is decided, so a failing store still shows up as
        // the last one loaded.
        hooks.setStartStep(store.load, name, [&journal, name] {
            journal.loaded << name;
            return name != journal.failing;
        });
        hooks.setTickStep(store.tickSave, name, [&journal, name] { journal.ticked << name; });
        hooks.setQuitStep(store.quitSave, name, [&journal, name] { journal.quit << name; });
    }
}

} // namespace

void TestShellSteps::shuffledStoresKeepTheirOrders_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 7u, 42u, 2026u})
        QTest::newRow(qPrintable(QStringLiteral("shuffle %1").arg(seed))) << seed;
    // Seed 0 never reaches the generator: the test takes it as the sign to reverse the list.
    QTest::newRow("reversed") << 0u;
}

void TestShellSteps::shuffledStoresKeepTheirOrders()
{
    QFETCH(quint32, seed);
    QList<FakeStore> order = stores;
    if (seed == 0) {
        std::reverse(order.begin(), order.end());
    } else {
        QRandomGenerator random(seed);
        std::shuffle(order.begin(), order.end(), random);
    }
    Journal journal;
    registerStores(order, journal);
    // The settings sit among the stores in both save orders.
    lifecycle().setTickStep(TickStep::Settings, QStringLiteral("settings"), [&] { journal.ticked << "settings"; });
    lifecycle().setQuitStep(QuitStep::Settings, QStringLiteral("settings"), [&] { journal.quit << "settings"; });

    QVERIFY(lifecycle().runStartUp());
    QCOMPARE(journal.loaded, loadOrder);
    // Counts 0 to 5 must give exactly two full rounds of saves; saving on each tick would give
    // six.
    for (int tickCount = 0; tickCount < 6; ++tickCount)
        lifecycle().runTick(tickCount);
    QStringList withSettings = saveOrder;
    // Index 3 puts the settings after groups, accounts and identities and before filters.
    withSettings.insert(3, QStringLiteral("settings"));
    QCOMPARE(journal.ticked, withSettings + withSettings);
    lifecycle().runQuit();
    QCOMPARE(journal.quit, withSettings);
}

void TestShellSteps::failingLoaderStopsLaterSteps_data()
{
    QTest::addColumn<QString>("failing");
    for (const QString &name : loadOrder)
        QTest::newRow(qPrintable(name)) << name;
}

void TestShellSteps::failingLoaderStopsLaterSteps()
{
    QFETCH(QString, failing);
    Journal journal;
    journal.failing = failing;
    QList<FakeStore> order = stores;
    std::shuffle(order.begin(), order.end(), QRandomGenerator(3));
    registerStores(order, journal);
    bool laterStepRan = false;
    // No store uses this slot, so it shows whether start-up went on past the stores, even when
    // calendar, the last of them, fails.
    lifecycle().setStartStep(StartStep::MainWindow, QStringLiteral("main window"), [&] {
        laterStepRan = true;
        return true;
    });

    QVERIFY(!lifecycle().runStartUp());
    QCOMPARE(lifecycle().failedStep(), failing);
    // The failing store itself was tried: for "groups" at index 2 the first three names are
    // expected.
    QCOMPARE(journal.loaded, loadOrder.mid(0, loadOrder.indexOf(failing) + 1));
    QVERIFY(!laterStepRan);
    QVERIFY(journal.ticked.isEmpty());
    QVERIFY(journal.quit.isEmpty());
}

void TestShellSteps::quitSavesOnce()
{
    Journal journal;
    registerStores(stores, journal);
    // Window close, then the termination signal's quit: one save.
    lifecycle().runQuit();
    lifecycle().runQuit();
    // One round although runQuit() ran twice; no settings step is registered here, so the plain
    // list fits.
    QCOMPARE(journal.quit, saveOrder);
    QVERIFY(lifecycle().quitHasRun());
}

void TestShellSteps::clearEmptiesTheSlots()
{
    Lifecycle &hooks = lifecycle();
    // A loader that fails, so the final runStartUp() can succeed only if clear() really dropped
    // it.
    hooks.setStartStep(StartStep::Calendar, QStringLiteral("calendar"), [] { return false; });
    hooks.clear();
    QVERIFY(!hooks.hasStartStep(StartStep::Calendar));
    hooks.setQuitStep(QuitStep::Groups, QStringLiteral("groups"), [] {});
    lifecycle().clear();
    QVERIFY(!hooks.hasQuitStep(QuitStep::Groups));
    QVERIFY(hooks.runStartUp());
}

QTEST_GUILESS_MAIN(TestShellSteps)
#include "tst_shellsteps.moc"
