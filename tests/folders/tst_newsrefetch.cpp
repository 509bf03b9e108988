// The newsgroup subscription window's "&Refetch List" end to end: a news account on a
// private INN server on 127.0.0.1, the real NNTP client, the group lists and the caches.
#include "innserver.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "folderportfakes.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "../transfer/transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsregistration.h"
#include "accounts/transferclients.h"
#include "folders/folderregistration.h"
#include "folders/subswindow_p.h"
#include "message/messageports.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/nntpfetcher.h"
#include "transfer/nntpregistration.h"
#include "transfer/transferregistration.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Every row of a subscription list, children under their parents: full name → description.
QMap<QString, QString> rowsOf(QTreeWidget *list)
{
    QMap<QString, QString> rows;
    // The iterator also visits rows under closed parents, so nothing has to be expanded first. The
    // cast is unchecked: each item in the list must be a SubsWindowItem.
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        auto *entry = static_cast<SubsWindowItem *>(*it);
        // Keyed by full name, so the result doesn't depend on the order the list shows its rows
        // in.
        rows.insert(entry->fullName, entry->text(1));
    }
    return rows;
}

} // namespace

// Qt Test runs initTestCase once before the test slot and cleanupTestCase once after it. The test
// relies on the server, settings and registrations made there.
class TestNewsRefetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refetchShowsTheServersGroups();

private:
    // The subsystems above the folders, answering as a program without them would.
    FakeFolderPorts ports;
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<InnServer> inn;
};

void TestNewsRefetch::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    Config::resetToDefaults();
    // These settings come after resetToDefaults(), which would otherwise undo them.
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Config::setBool(ConfigKey::SilentTransferErrors, true);
    installMessagePortFakes();
    messageGroups().install(storeForMessages());
    QVERIFY(loadGroups());
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    installTransferHooks();
    registerNntpClient();
    // The ports have to be emplaced before addNews() can be reached through them;
    // cleanupTestCase() empties the holder again.
    transferTestPorts().emplace();
    transferTestPorts()->addNews();
    NNTPFetcher::setResponseTimeoutForTesting(10000);
    registerFolders();
    listRows().install(messageListsForStore());

    inn = std::make_unique<InnServer>();
    inn->addGroup(QStringLiteral("comp.lang.c"), QStringLiteral("The C language"));
    inn->addGroup(QStringLiteral("comp.lang.c++"), QStringLiteral("The C++ language"));
    // Added without a description, so its row is expected to have an empty second column.
    inn->addGroup(QStringLiteral("alt.test"));
    QVERIFY2(inn->start(), qPrintable(inn->log()));
}

void TestNewsRefetch::cleanupTestCase()
{
    // Iterates over a copy, so a window's destructor may change the list of open windows without
    // disturbing the loop.
    qDeleteAll(QList<SubsWindow *>(SubsWindow::openWindows()));
    QTest::qWait(0);
    // Objects handed to deleteLater() are destroyed here, before the fetchers and accounts go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (Fetcher *fetcher : QList<Fetcher *>(Fetcher::fetchers()))
        delete fetcher;
    deleteAllAccounts();
    clearTransferClientsForTesting();
    transferTestPorts().reset();
    // The server goes last, once the windows, fetchers and accounts that could use it are gone.
    inn.reset();
}

void TestNewsRefetch::refetchShowsTheServersGroups()
{
    // The port is read from the server that initTestCase() started, not fixed in the test.
    auto *account = new Account(QStringLiteral("News"), AccountType::News, QStringLiteral("localhost"),
                                inn->port(), QString(), QString(), AccountFlag::Logging, 0, 0, 0,
                                0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 0);
    SubsWindow *window = SubsWindow::showSubscriptions(nullptr, nullptr);
    QVERIFY(window);
    // Nothing fetched yet.
    QVERIFY(rowsOf(window->allView()).isEmpty());

    // Nine rows: the three groups added to the server, INN's own three, and the parents alt, comp
    // and comp.lang, which exist only because group names are split at their dots.
    const QMap<QString, QString> first = {{"alt", ""},
                                          {"alt.test", ""},
                                          {"comp", ""},
                                          {"comp.lang", ""},
                                          {"comp.lang.c", "The C language"},
                                          {"comp.lang.c++", "The C++ language"},
                                          // INN's own groups
                                          {"control", ""},
                                          {"control.cancel", ""},
                                          {"junk", ""}};
    // A group the server gains between two refetches shows after the second only.
    for (const bool second : {false, true}) {
        if (second)
            QVERIFY2(inn->createGroup(QStringLiteral("misc.fresh"), QStringLiteral("Just made")),
                     qPrintable(inn->log()));
        // click() does nothing on a disabled button, so this is checked first. In the second round
        // it also shows that the first refetch left the button usable.
        QVERIFY(window->refetchButton()->isEnabled());
        window->refetchButton()->click();
        // Nothing to click while the list is on its way.
        QVERIFY(!window->isEnabled());
        // Waiting runs the event loop, which lets the transfer proceed, and ends as soon as the
        // window is enabled again. After 30 seconds the test fails and prints the server's log.
        QVERIFY2(QTest::qWaitFor([&] { return window->isEnabled(); }, 30000),
                 qPrintable(inn->log()));
        // An enabled window isn't enough: the account must also have no transfer still counted as
        // running.
        QCOMPARE(account->runningTransfers, 0);
        QMap<QString, QString> expected = first;
        if (second) {
            // One new group adds two rows, since misc had no row before: nine become eleven.
            expected.insert("misc", "");
            expected.insert("misc.fresh", "Just made");
        }
        // Comparing whole maps catches missing rows, unexpected rows and wrong descriptions alike.
        QCOMPARE(rowsOf(window->allView()), expected);
    }
}

QTEST_MAIN(TestNewsRefetch)
#include "tst_newsrefetch.moc"
