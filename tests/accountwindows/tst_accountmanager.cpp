// The Accounts window: which tab an account lands on, the buttons per selection, removal
// with its questions and the filter guard, the context menu and the live rows.
#include "accountwindowsfixture.h"

#include "accountwindows/accounteditor_p.h"
#include "accountwindows/accountlistitem_p.h"
#include "accountwindows/accountmanager_p.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/util/showmessage.h"

#include <QIcon>
#include <QPushButton>
#include <QTabWidget>

using namespace accountwindowstest;

// QTest::addColumn and QFETCH pass values through QMetaType, so the list of scripted answers in
// removal_data() has to be a declared metatype.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// With a window already open this hands back that same one, which oneWindowAtATime() relies on.
AccountManager *openManager()
{
    AccountManager::open(nullptr);
    return AccountManager::instance();
}

// Names come in display order, so comparing the result with a literal list checks the sorting as
// well as the contents.
QStringList rowNames(OrvaneListView *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Reads the store rather than the window, so a test can check the accounts and the rows
// independently.
QStringList accountNames()
{
    QStringList names;
    for (Account *account : accountStore().accounts())
        names << account->name();
    return names;
}

// Selects the rows of the list whose names are given, and only those.
void selectNames(OrvaneListView *list, const QStringList &names)
{
    // setSelected(true) only adds to a selection, so the old one has to go first. An empty list of
    // names therefore just clears, and names without a row are ignored.
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        if (names.contains(row->text(0)))
            row->setSelected(true);
    }
}

// Gives the first match, or nullptr if no row has the name. Callers use the result unchecked, so
// they must name a row that exists.
QTreeWidgetItem *rowNamed(OrvaneListView *list, const QString &name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    }
    return nullptr;
}

// Renders the icon at one fixed size and pixel format, because QIcon has no comparison of its own
// while two such images can be compared pixel by pixel.
QImage rowImage(QTreeWidgetItem *row)
{
    const QIcon icon = row->data(0, Qt::DecorationRole).value<QIcon>();
    return icon.pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestAccountManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by name: initTestCase() once at the start, init() and cleanup()
    // around each test, and around each data row of a test that has a _data() slot.
    void initTestCase();
    void init();
    void cleanup();
    void accountsLandOnTheirTab();
    void buttonsFollowTheCurrentTab_data();
    void buttonsFollowTheCurrentTab();
    void removal_data();
    void removal();
    void removalStopsAtAFilterReference();
    void rowOfATypeChangedAccountGoesFromItsOldTab();
    void menuOnAnUnselectedRowActsOnItAlone();
    void enabledEntrySwitchesTheAccountAndItsSlash();
    void rowsComeAndGoWithAccounts();
    void oneWindowAtATime();
    void propertiesOpensAnEditorPerSelectedRow();
    void screenshots();

private:
    // Replaced for every test run. Answers are queued here before the action that asks, since the
    // questions come up while the slot under test is still running.
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestAccountManager::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions.
    QVERIFY(startTestProcess());
}

void TestAccountManager::init()
{
    cleanSlate();
    prompts = std::make_unique<ScriptedPrompts>();
}

void TestAccountManager::cleanup()
{
    // An answer still queued means that an expected question or menu did not come up, so the test
    // fails even if its own checks passed.
    QCOMPARE(prompts->pending(), 0);
    prompts.reset();
    cleanSlate();
}

void TestAccountManager::accountsLandOnTheirTab()
{
    makeAccount("pop", AccountType::POP3, "h");
    makeAccount("offline", AccountType::OfflineIMAP, "h");
    makeAccount("online", AccountType::OnlineIMAP, "h");
    makeAccount("batch", AccountType::Batch, "/tmp/batch");
    makeAccount("smtp", AccountType::SMTP, "h");
    makeAccount("news", AccountType::News, "h");
    // This type belongs on no tab. The comparisons below list every row of each tab, so a stray
    // "none" would fail one of them.
    makeAccount("none", AccountType::None, "h");
    AccountManager *manager = openManager();
    QCOMPARE(manager->tabs()->count(), 3);
    QCOMPARE(manager->tabs()->tabText(0), QStringLiteral("Incoming mail"));
    QCOMPARE(manager->tabs()->tabText(1), QStringLiteral("Outgoing mail"));
    QCOMPARE(manager->tabs()->tabText(2), QStringLiteral("News"));
    // Sorted by name.
    QCOMPARE(rowNames(manager->incomingList()),
             QStringList({"batch", "offline", "online", "pop"}));
    QCOMPARE(rowNames(manager->outgoingList()), QStringList{"smtp"});
    QCOMPARE(rowNames(manager->newsList()), QStringList{"news"});
    QCOMPARE(rowNamed(manager->incomingList(), "pop")->text(1), QStringLiteral("Mail (POP3)"));
    QCOMPARE(rowNamed(manager->newsList(), "news")->text(1), QStringLiteral("News (NNTP)"));
    QCOMPARE(manager->windowTitle(), QStringLiteral("Accounts"));
}

void TestAccountManager::buttonsFollowTheCurrentTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("removeEnabled");
    QTest::addColumn<bool>("propertiesEnabled");
    QTest::newRow("none selected") << 0 << QStringList() << false << false;
    QTest::newRow("one selected") << 0 << QStringList{"a"} << true << true;
    // Remove works on several rows, but the Properties button wants exactly one.
    QTest::newRow("two selected") << 0 << QStringList{"a", "b"} << true << false;
    // The test leaves "a" and "b" selected on the first tab, and they must not enable the buttons
    // here.
    QTest::newRow("other tab, its own selection empty") << 1 << QStringList() << false << false;
    QTest::newRow("news tab, one selected") << 2 << QStringList{"n"} << true << true;
}

void TestAccountManager::buttonsFollowTheCurrentTab()
{
    QFETCH(int, tab);
    QFETCH(QStringList, selected);
    QFETCH(bool, removeEnabled);
    QFETCH(bool, propertiesEnabled);
    makeAccount("a", AccountType::POP3, "h");
    makeAccount("b", AccountType::POP3, "h");
    makeAccount("s", AccountType::SMTP, "h");
    makeAccount("n", AccountType::News, "h");
    AccountManager *manager = openManager();
    QVERIFY(!manager->removeButton()->isEnabled());
    QVERIFY(!manager->propertiesButton()->isEnabled());
    // A selection on the first tab stays there while another tab is current.
    selectNames(manager->incomingList(), {"a", "b"});
    manager->tabs()->setCurrentIndex(tab);
    // Relies on each tab page being the list view itself. Wrapping a list in a container widget
    // would make this cast invalid. For tab 0 the call replaces the selection made above.
    selectNames(static_cast<OrvaneListView *>(manager->tabs()->currentWidget()), selected);
    QCOMPARE(manager->removeButton()->isEnabled(), removeEnabled);
    QCOMPARE(manager->propertiesButton()->isEnabled(), propertiesEnabled);
}

void TestAccountManager::removal_data()
{
    QTest::addColumn<bool>("silencedBefore");
    // Buttons count from 1 in the order Remove, All Selected, Don't Remove; 0 stands for closing
    // the box. As the sign carries the tick, a closed box can't be ticked.
    QTest::addColumn<QList<int>>("answers"); // button per question; negative: ticked
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<bool>("bitStored");
    // a, b and c selected, d not.
    QTest::newRow("all selected on the first") << false << QList<int>{2} << QStringList{"d"}
                                               << false;
    QTest::newRow("each one removed") << false << QList<int>{1, 1, 1} << QStringList{"d"}
                                      << false;
    // Keeping one account doesn't end the run: "a" goes, "b" stays, and "c" is still asked about
    // and goes.
    QTest::newRow("second kept") << false << QList<int>{1, 3, 1} << QStringList{"b", "d"}
                                 << false;
    QTest::newRow("box closed keeps it") << false << QList<int>{0, 1, 1} << QStringList{"a", "d"}
                                         << false;
    // The tick silences the question for the rest of the same run. "a" is kept as answered, then
    // "b" and "c" are removed unasked, so one answer covers three accounts.
    QTest::newRow("ticked with don't remove") << false << QList<int>{-3} << QStringList{"a", "d"}
                                              << true;
    QTest::newRow("ticked with remove") << false << QList<int>{-1} << QStringList{"d"} << true;
    // No answers are queued, so the test also expects that no box appears.
    QTest::newRow("silenced before") << true << QList<int>{} << QStringList{"d"} << true;
}

void TestAccountManager::removal()
{
    QFETCH(bool, silencedBefore);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, remaining);
    QFETCH(bool, bitStored);
    if (silencedBefore)
        Config::setInt(ConfigKey::DisabledConfirmations, 0x20);
    for (const char *name : {"a", "b", "c", "d"})
        makeAccount(name, AccountType::POP3, "h");
    // Taken while the account still exists, for the check on the disk at the end. The first
    // account is "a".
    const QString directory = accountStore().accounts().first()->directoryPath();
    AccountManager *manager = openManager();
    selectNames(manager->incomingList(), {"a", "b", "c"});
    // -3 becomes button 3 with the box ticked, 2 becomes button 2 unticked.
    for (int answer : answers)
        prompts->button(qAbs(answer), answer < 0);
    manager->slotRemoveAccount();
    QCOMPARE(accountNames(), remaining);
    QCOMPARE(rowNames(manager->incomingList()), remaining);
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x20), bitStored);
    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    // Catches a question too many or too few. In the silenced row both sizes are 0 and the checks
    // of the first box are skipped.
    QCOMPARE(asked.size(), answers.size());
    if (!asked.isEmpty()) {
        QCOMPARE(asked.first().text,
                 QStringLiteral("Please confirm that you wish to remove the account 'a'."));
        QCOMPARE(asked.first().buttons,
                 QStringList({"&Remove", "&All Selected", "&Don't Remove"}));
        QCOMPARE(asked.first().checkText, QStringLiteral("Don't ask me this again"));
        QCOMPARE(asked.first().defaultButton, 3);
        QCOMPARE(asked.first().parent, manager);
    }
    // A removed account takes its directory with it.
    if (!remaining.contains("a"))
        QVERIFY(!QFileInfo::exists(directory));
}

void TestAccountManager::removalStopsAtAFilterReference()
{
    for (const char *name : {"a", "b", "c"})
        makeAccount(name, AccountType::POP3, "h");
    Account *b = accountStore().accounts().at(1);
    // The clause refers to the account by its id, written as text, not by its name. The pointer
    // isn't kept: the removal has to find the filter without help from the test.
    new Filter(0, "Keep b", 0, 0, 0, 0, 0, 0,
               {FilterClause{FilterConj::And, "Account", 1, QString::number(b->id())}}, {}, {},
               FilterFlag::ReceivingMail, QString());
    AccountManager *manager = openManager();
    selectNames(manager->incomingList(), {"a", "b", "c"});
    // One answer is enough: it removes "a", and "b" is refused before any question about it.
    prompts->button(1);
    manager->slotRemoveAccount();
    // "c" was selected too but survives, so the guard ends the whole run instead of skipping "b".
    // What was removed before it stays removed.
    QCOMPARE(accountNames(), QStringList({"b", "c"}));
    QCOMPARE(prompts->messages(),
             QStringList{"Account 'b' is referenced by filter 'Keep b' and cannot be deleted"});
    QCOMPARE(prompts->requests(PromptKind::MsgBox).size(), 1);
}

void TestAccountManager::rowOfATypeChangedAccountGoesFromItsOldTab()
{
    makeAccount("a", AccountType::POP3, "h");
    Account *b = makeAccount("b", AccountType::POP3, "h");
    makeAccount("c", AccountType::POP3, "h");
    AccountManager *manager = openManager();
    b->setType(AccountType::SMTP);
    // Repainted in place, not moved.
    QCOMPARE(rowNamed(manager->incomingList(), "b")->text(1),
             QStringLiteral("Outgoing mail (SMTP)"));
    QCOMPARE(rowNames(manager->outgoingList()), QStringList());
    selectNames(manager->incomingList(), {"a", "b", "c"});
    Config::setInt(ConfigKey::DisabledConfirmations, 0x20);
    // The row of "b" has to be found on the incoming tab although its type now says outgoing. A
    // lookup by current type would leave the row behind.
    manager->slotRemoveAccount();
    QVERIFY(accountStore().accounts().isEmpty());
    QCOMPARE(manager->incomingList()->topLevelItemCount(), 0);
}

void TestAccountManager::menuOnAnUnselectedRowActsOnItAlone()
{
    for (const char *name : {"a", "b", "c"})
        makeAccount(name, AccountType::POP3, "h");
    AccountManager *manager = openManager();
    selectNames(manager->incomingList(), {"a", "b"});
    // Queued in the order they are used: the menu choice first, then the confirmation it leads to.
    prompts->menu("&Remove");
    prompts->button(1);
    manager->slotShowMenu(rowNamed(manager->incomingList(), "c"), QPoint(10, 10));
    QCOMPARE(accountNames(), QStringList({"a", "b"}));
    // value(0) yields an empty request if no menu was shown, so the comparison below fails instead
    // of an index going out of range.
    const PromptRequest menu = prompts->requests(PromptKind::Menu).value(0);
    QCOMPARE(menu.menuTexts, QStringList({"&Enabled", "&Remove", "&Properties"}));
}

void TestAccountManager::enabledEntrySwitchesTheAccountAndItsSlash()
{
    Account *account = makeAccount("a", AccountType::POP3, "h");
    AccountManager *manager = openManager();
    QTreeWidgetItem *row = rowNamed(manager->incomingList(), "a");
    const QImage plain = rowImage(row);
    // Two null images compare equal, so without this check the last comparison could pass with no
    // icon at all.
    QVERIFY(!plain.isNull());
    int repaints = 0;
    // dataChanged is what tells a view to repaint, so counting it shows that the open window is
    // updated in place.
    connect(manager->incomingList()->model(), &QAbstractItemModel::dataChanged,
            [&repaints] { ++repaints; });

    prompts->menu("&Enabled");
    manager->slotShowMenu(row, QPoint(10, 10));
    QVERIFY(account->isDisabled());
    QVERIFY(repaints > 0);
    QVERIFY(rowImage(row) != plain);

    // The same entry switches back, and the icon must return to exactly the pixels it had before.
    prompts->menu("&Enabled");
    manager->slotShowMenu(row, QPoint(10, 10));
    QVERIFY(!account->isDisabled());
    QCOMPARE(rowImage(row), plain);
}

void TestAccountManager::rowsComeAndGoWithAccounts()
{
    // Opened while there are no accounts, so every row below can only come from a live update.
    AccountManager *manager = openManager();
    Account *news = makeAccount("fresh news", AccountType::News, "h");
    makeAccount("fresh smtp", AccountType::SMTP, "h");
    QCOMPARE(rowNames(manager->newsList()), QStringList{"fresh news"});
    QCOMPARE(rowNames(manager->outgoingList()), QStringList{"fresh smtp"});
    news->setName("renamed");
    QCOMPARE(rowNames(manager->newsList()), QStringList{"renamed"});
    selectNames(manager->newsList(), {"renamed"});
    manager->tabs()->setCurrentIndex(2);
    QVERIFY(manager->removeButton()->isEnabled());
    // Removed through the account, not the window. The selected row disappears with it, and the
    // Remove button must notice the lost selection.
    news->remove();
    QCOMPARE(manager->newsList()->topLevelItemCount(), 0);
    QVERIFY(!manager->removeButton()->isEnabled());
}

void TestAccountManager::oneWindowAtATime()
{
    makeAccount("a", AccountType::POP3, "h");
    AccountManager *first = openManager();
    QCOMPARE(openManager(), first);
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching a dangling pointer.
    QPointer<AccountManager> closed = first;
    QTest::keyClick(first, Qt::Key_Escape);
    // A deferred delete waits for the event loop, which the test doesn't return to here, so it is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);
    QVERIFY(!AccountManager::instance());
    // A fresh window is built from the list as it is now.
    makeAccount("b", AccountType::POP3, "h");
    AccountManager *second = openManager();
    QCOMPARE(rowNames(second->incomingList()), QStringList({"a", "b"}));
}

void TestAccountManager::propertiesOpensAnEditorPerSelectedRow()
{
    makeAccount("a", AccountType::POP3, "h");
    makeAccount("b", AccountType::POP3, "h");
    makeAccount("c", AccountType::POP3, "h");
    AccountManager *manager = openManager();
    selectNames(manager->incomingList(), {"a", "c"});
    // Called directly because the button is disabled for two rows. The slot itself opens one
    // editor for each.
    manager->slotEditAccount();
    QStringList edited;
    for (AccountEditor *editor : manager->findChildren<AccountEditor *>()) {
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->isModal());
        edited << editor->account()->name();
    }
    // The order in which findChildren() returns the editors is not part of what is tested.
    edited.sort();
    QCOMPARE(edited, QStringList({"a", "c"}));
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): the window with a
// disabled account among the others.
void TestAccountManager::screenshots()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    makeAccount("Home mail", AccountType::POP3, "pop.example.com");
    makeAccount("Work (switched off)", AccountType::OfflineIMAP, "imap.example.com",
                AccountFlag::Disabled);
    makeAccount("Archive", AccountType::OnlineIMAP, "imap.example.org");
    makeAccount("Scanned batches", AccountType::Batch, "/home/user/batch");
    makeAccount("Outgoing", AccountType::SMTP, "smtp.example.com");
    AccountManager *manager = openManager();
    selectNames(manager->incomingList(), {"Home mail"});
    QVERIFY(QTest::qWaitForWindowExposed(manager));
    QTest::qWait(200);
    // save() returns false if the directory doesn't exist, as nothing here creates it, and the
    // test then fails.
    QVERIFY(manager->grab().save(directory + QStringLiteral("/accounts.png")));
}

// The class with Q_OBJECT sits in a .cpp file, so its moc output has to be included here, after
// the class definition.
QTEST_MAIN(TestAccountManager)
#include "tst_accountmanager.moc"
