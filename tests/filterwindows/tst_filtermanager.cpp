// The filters window: which tabs list a filter, removing with its questions, moving, running a
// filter over groups, and the wizard it starts.
#include "windowfixture.h"

#include "filterwindows/filterapplydialog_p.h"
#include "filterwindows/filtereditor_p.h"
#include "filterwindows/filtermanager_p.h"
#include "filterwindows/filterwizard_p.h"

#include "folders/groupedit.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "toolkit/settings/config.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>

using namespace windowfixture;
using namespace maintenancefixture;

// Works the filters window through its lists and buttons. A test makes filters, opens the window
// with openManager(), picks a tab and rows, queues answers for the questions to come and clicks;
// it then compares the rows with filterStore(), since the window and the store must agree. The
// wizard, the editor and the "Use Now" dialog are looked up as children of the manager, which is
// how the tests reach windows that a button opened. Answers must be queued before the click,
// because the questions are asked while it runs.
class TestFilterManager : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startWindowProcess(); }
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void tabs_data();
    void tabs();
    void newFilterJoinsTheEnd();
    void removal_data();
    void removal();
    void listFiltersStay();
    void moves_data();
    void moves();
    void moveChangesOnlyTheCurrentTab();
    void useNowWithoutGroups();
    void useNowRunsOverGroups();
    void addStartsWizard_data();
    void addStartsWizard();
    void wizardFlags_data();
    void wizardFlags();
    void wizardFinishOnlyOnLastPage();
    void dialogsCloseWhenFilterGoes();
};

namespace {

// Callers may ignore the result: the constructor itself enters the filter in the store, where the
// window finds it. Filters are listed in the order they were made.
Filter *filter(const QString &name, quint32 flags)
{
    return new Filter(0, name, FilterExpiry::Never, 0, 0, 0, 0, 0, {}, {}, {}, flags, QString());
}

// There is one window at a time, reached through instance(). Filters made before this call are
// listed on opening, those made after it are added while the window is open.
FilterManager *openManager()
{
    FilterManager::open(nullptr);
    return FilterManager::instance();
}

QStringList tabNames(FilterManager *manager, int tab)
{
    return rowTexts(manager->list(tab));
}

void showTab(FilterManager *manager, int tab)
{
    manager->tabWidget()->setCurrentIndex(tab);
}

// The values are the tab indexes handed to list() and setCurrentIndex(), from MailTab at 0 to
// AllTab at 6, so their order must stay that of the window's tabs.
enum Tab { MailTab, NewsTab, SentMailTab, SentNewsTab, OpenTab, TidyTab, AllTab };

} // namespace

void TestFilterManager::tabs_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QList<int>>("tabs");
    // Two occasions give two rows besides the one in "All", here in tabs 0, 5 and 6.
    QTest::newRow("mail and tidy") << quint32(FilterFlag::ReceivingMail | FilterFlag::Tidy)
                                   << QList<int>{MailTab, TidyTab, AllTab};
    QTest::newRow("news") << quint32(FilterFlag::ReceivingNews) << QList<int>{NewsTab, AllTab};
    QTest::newRow("sending both") << quint32(FilterFlag::SendingMail | FilterFlag::SendingNews)
                                  << QList<int>{SentMailTab, SentNewsTab, AllTab};
    QTest::newRow("opening") << quint32(FilterFlag::Open) << QList<int>{OpenTab, AllTab};
    // Log is an option and not an occasion, so such a filter can be found in "All" only.
    QTest::newRow("no occasion") << quint32(FilterFlag::Log) << QList<int>{AllTab};
}

// A filter has one row in each tab of its occasions and in "All"; destroying it takes every
// row away.
void TestFilterManager::tabs()
{
    QFETCH(quint32, flags);
    QFETCH(QList<int>, tabs);
    Filter *shown = filter(QStringLiteral("Shown"), flags);
    FilterManager *manager = openManager();
    QCOMPARE(manager->tabWidget()->count(), 7);
    QCOMPARE(manager->tabWidget()->tabText(SentNewsTab), QStringLiteral("Sent News"));
    // Goes through every tab, not just the expected ones, so a row turning up in a wrong tab fails
    // too.
    for (int tab = 0; tab < FilterManager::tabCount; ++tab)
        QCOMPARE(tabNames(manager, tab), tabs.contains(tab) ? QStringList{"Shown"} : QStringList());
    delete shown;
    for (int tab = 0; tab < FilterManager::tabCount; ++tab)
        QCOMPARE(manager->list(tab)->topLevelItemCount(), 0);
}

void TestFilterManager::newFilterJoinsTheEnd()
{
    // Made as b before a, so that a list sorted by name would fail the comparison below.
    filter(QStringLiteral("b"), FilterFlag::ReceivingMail);
    filter(QStringLiteral("a"), FilterFlag::ReceivingMail);
    FilterManager *manager = openManager();
    Filter *made = filter(QStringLiteral("c"), FilterFlag::ReceivingMail);
    QCOMPARE(tabNames(manager, MailTab), (QStringList{"b", "a", "c"}));
    // The new filter is row 2, and column 1 holds its description, which must be filled in for a
    // row added while the window is open as well.
    QCOMPARE(manager->list(MailTab)->topLevelItem(2)->text(1), made->description());
    // A filter of the search alone is nobody's to list.
    Filter search{SearchForm{}};
    QCOMPARE(tabNames(manager, AllTab), (QStringList{"b", "a", "c"}));
}

void TestFilterManager::removal_data()
{
    // Each number answers one question: 1 removes, 2 removes all selected, 3 does not remove, 0
    // closes the box. The sign carries the tick, which is why -3 means "don't remove" with the box
    // ticked.
    QTest::addColumn<QList<int>>("answers"); // negative: box ticked
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("silenced");
    QTest::newRow("remove each") << QList<int>{1, 1, 1} << QStringList{} << 3 << false;
    QTest::newRow("all selected at the first") << QList<int>{2} << QStringList{} << 1 << false;
    // Refusing one filter does not end the run: a goes, b stays, and c is still asked about.
    QTest::newRow("don't remove the middle") << QList<int>{1, 3, 1} << QStringList{"b"} << 3 << false;
    // The answer applies to a alone, while the tick silences the questions after it: b and c go
    // unasked, leaving a after a single question.
    QTest::newRow("ticked and don't remove") << QList<int>{-3} << QStringList{"a"} << 1 << true;
    // Closing a box counts as a no for that filter only, so the other two questions still come.
    QTest::newRow("closed") << QList<int>{0, 0, 0} << QStringList{"a", "b", "c"} << 3 << false;
}

void TestFilterManager::removal()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, left);
    QFETCH(int, questions);
    QFETCH(bool, silenced);
    for (const char *name : {"a", "b", "c"})
        filter(QString::fromLatin1(name), FilterFlag::ReceivingMail);
    FilterManager *manager = openManager();
    showTab(manager, MailTab);
    selectRows(manager->list(MailTab), {0, 1, 2});
    // qAbs() gives the button and the sign says whether the box is ticked, so -3 is queued as
    // button 3 with a tick.
    for (int answer : answers)
        prompts->button(qAbs(answer), answer < 0);
    manager->removeButton()->click();
    // All three views must agree: the tab used, the "All" tab, and the store itself.
    QCOMPARE(tabNames(manager, MailTab), left);
    QCOMPARE(tabNames(manager, AllTab), left);
    QCOMPARE(filterNames(), left);
    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), qsizetype(questions));
    QCOMPARE(asked.first().text, QStringLiteral("Please confirm that you wish to remove the filter 'a'."));
    // The tick is kept in the configuration as bit 0x80 of the disabled confirmations, so it
    // outlasts the removal that set it.
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x80), silenced);

    // "&All Selected" lasts for one removal; a tick for all later ones.
    if (left.isEmpty() || !silenced)
        return;
    // Only the ticked row gets this far, with a still left. Now a and d are removed without a
    // question, so the total of boxes asked stays at 1.
    filter(QStringLiteral("d"), FilterFlag::ReceivingMail);
    selectRows(manager->list(MailTab), {0, 1});
    manager->removeButton()->click();
    QVERIFY(filterStore().filters().isEmpty());
    QCOMPARE(prompts->requests(PromptKind::MsgBox).size(), qsizetype(1));
}

// A mailing list's own filter cannot be removed here: alone it leaves "&Remove" disabled, in a
// mixture it is passed over without a word.
void TestFilterManager::listFiltersStay()
{
    Group *folder = keep(new Group(QStringLiteral("List"), GroupType::MailingListFolder));
    // The routing filter is handed to the mailing list below, and that makes it the list's own.
    // The list object is not used again; it only has to exist.
    auto *routing = new Filter(QStringLiteral("List"), {}, folder);
    auto *list = new MailingList(0, QStringLiteral("List"), QStringLiteral("list@example.org"), QString(),
                                 QString(), folder, routing, 0, QString());
    Q_UNUSED(list);
    filter(QStringLiteral("plain"), FilterFlag::ReceivingMail);
    FilterManager *manager = openManager();
    showTab(manager, MailTab);
    QCOMPARE(tabNames(manager, MailTab), (QStringList{"List", "plain"}));
    selectRows(manager->list(MailTab), {0});
    QVERIFY(!manager->removeButton()->isEnabled());
    QVERIFY(manager->propertiesButton()->isEnabled());
    // With two rows selected, Remove is enabled because one of them can go. Properties and "Use
    // Now" are disabled here.
    selectRows(manager->list(MailTab), {0, 1});
    QVERIFY(manager->removeButton()->isEnabled());
    QVERIFY(!manager->propertiesButton()->isEnabled());
    QVERIFY(!manager->useNowButton()->isEnabled());
    // One answer is enough, since only plain is asked about; the count at the end confirms that
    // the list's filter raised no question.
    prompts->button(1);
    manager->removeButton()->click();
    QCOMPARE(filterNames(), QStringList{"List"});
    QCOMPARE(prompts->requests(PromptKind::MsgBox).size(), qsizetype(1));
}

void TestFilterManager::moves_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("order");
    // Each selected row moves one place and the selection keeps its own order: from a, b, c, d,
    // rows 1 and 2 move above a.
    QTest::newRow("two and three up") << "up" << QList<int>{1, 2} << QStringList{"b", "c", "a", "d"};
    // Rows that are apart each pass their own neighbour: b passes a, and d passes c.
    QTest::newRow("apart, up") << "up" << QList<int>{1, 3} << QStringList{"b", "a", "d", "c"};
    // When the first row is selected nothing moves, not even c, which would have room. The same
    // holds for the last row when moving down.
    QTest::newRow("first among the selection") << "up" << QList<int>{0, 2} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("one and two down") << "down" << QList<int>{0, 1} << QStringList{"c", "a", "b", "d"};
    QTest::newRow("last among the selection") << "down" << QList<int>{1, 3} << QStringList{"a", "b", "c", "d"};
}

void TestFilterManager::moves()
{
    QFETCH(QString, button);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, order);
    for (const char *name : {"a", "b", "c", "d"})
        filter(QString::fromLatin1(name), FilterFlag::ReceivingMail);
    FilterManager *manager = openManager();
    showTab(manager, MailTab);
    selectRows(manager->list(MailTab), selected);
    // Making the filters may have marked the store as changed. Clearing the mark lets isDirty()
    // below speak for the move alone.
    filterStore().setDirty(false);
    (button == QLatin1String("up") ? manager->moveUpButton() : manager->moveDownButton())->click();
    QCOMPARE(tabNames(manager, MailTab), order);
    // The filters' own order follows, as the Filters file will hold it.
    QCOMPARE(filterNames(), order);
    // A move that changes nothing must not mark the store: the two rows that expect a, b, c, d
    // also expect it to be unchanged.
    QCOMPARE(filterStore().isDirty(), order != QStringList({"a", "b", "c", "d"}));
}

void TestFilterManager::moveChangesOnlyTheCurrentTab()
{
    filter(QStringLiteral("a"), FilterFlag::ReceivingMail);
    filter(QStringLiteral("b"), FilterFlag::ReceivingMail);
    FilterManager *manager = openManager();
    showTab(manager, MailTab);
    selectRows(manager->list(MailTab), {1});
    manager->moveUpButton()->click();
    QCOMPARE(tabNames(manager, MailTab), (QStringList{"b", "a"}));
    // The store already has the new order, but the other tabs show it only when the window is
    // opened again.
    QCOMPARE(tabNames(manager, AllTab), (QStringList{"a", "b"}));
    manager->close();
    // The window goes away only once events are processed, so this waits for instance() to become
    // null; otherwise openManager() could return the old window with its old order.
    QTRY_VERIFY(!FilterManager::instance());
    QCOMPARE(tabNames(openManager(), AllTab), (QStringList{"b", "a"}));
}

void TestFilterManager::useNowWithoutGroups()
{
    filter(QStringLiteral("a"), FilterFlag::ReceivingMail);
    FilterManager *manager = openManager();
    showTab(manager, AllTab);
    selectRows(manager->list(AllTab), {0});
    manager->useNowButton()->click();
    // The dialog does not block: click() returns while it is open, so it can be found as a child
    // and worked from here.
    auto *dialog = manager->findChild<FilterApplyDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Use Filter"));
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(reports(), QStringList{"You have not specified any groups to use the filter on"});
    // The refusal leaves the dialog open, so groups can still be added.
    QVERIFY(dialog->isVisible());
}

// "Use Now" runs the filter's actions over the chosen groups' messages and closes.
void TestFilterManager::useNowRunsOverGroups()
{
    Group *first = keep(new Group(QStringLiteral("First"), GroupType::Folder));
    Group *second = keep(new Group(QStringLiteral("Second"), GroupType::Folder));
    const int one = storeOn(first, 0, storefixture::mail("<1@x>", "Invoice"));
    const int two = storeOn(second, 0, storefixture::mail("<2@x>", "Invoice"));
    // The message that must not match shares a group with one that does, so marking the whole
    // group as read would fail the test.
    const int other = storeOn(second, 0, storefixture::mail("<3@x>", "Lunch"));
    new Filter(0, QStringLiteral("Read invoices"), FilterExpiry::Never, 0, 0, 0, 0, 0,
               {FilterClause{1, QStringLiteral("Subject"), 1, QStringLiteral("Invoice")}},
               {FilterAction{FilterActionType::MarkRead, {QString()}}}, {}, FilterFlag::ReceivingMail, QString());
    FilterManager *manager = openManager();
    showTab(manager, MailTab);
    selectRows(manager->list(MailTab), {0});
    manager->useNowButton()->click();
    // The dialog deletes itself after running, so a plain pointer would dangle; the QPointer
    // becomes null, which the last line waits for. The read marks are checked right after the
    // click, as the work is done within it.
    QPointer<FilterApplyDialog> dialog = manager->findChild<FilterApplyDialog *>();
    dialog->groupEdit()->setGroupList({first, second});
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(indexIsRead(first, one));
    QVERIFY(indexIsRead(second, two));
    QVERIFY(!indexIsRead(second, other));
    QTRY_VERIFY(!dialog);
}

void TestFilterManager::addStartsWizard_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("box");
    // "All" has no occasion of its own, so the wizard starts with received mail; the other tabs
    // listed start it with their own box.
    QTest::newRow("All") << int(AllTab) << int(FilterWizard::ReceivingMailBox);
    QTest::newRow("Sent News") << int(SentNewsTab) << int(FilterWizard::SendingNewsBox);
    QTest::newRow("Tidy") << int(TidyTab) << int(FilterWizard::TidyingBox);
    QTest::newRow("News") << int(NewsTab) << int(FilterWizard::ReceivingNewsBox);
}

void TestFilterManager::addStartsWizard()
{
    QFETCH(int, tab);
    QFETCH(int, box);
    FilterManager *manager = openManager();
    showTab(manager, tab);
    manager->addButton()->click();
    auto *wizard = manager->findChild<FilterWizard *>();
    QVERIFY(wizard && wizard->isVisible());
    // Checks all the boxes, so exactly one may be ticked to begin with.
    for (int i = 0; i < FilterWizard::BoxCount; ++i)
        QCOMPARE(wizard->box(i)->isChecked(), i == box);
}

void TestFilterManager::wizardFlags_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("alsoTicked");
    QTest::addColumn<quint32>("flags");
    QTest::newRow("opening only") << 5 << QList<int>{} << quint32(0x100);
    // Kind 1 gives 0x004 and the extra box adds 0x080, together 0x084. The values are written out
    // instead of using FilterFlag's names, so renumbering a flag shows up here.
    QTest::newRow("mail in and news out") << 1 << QList<int>{FilterWizard::SendingNewsBox} << quint32(0x084);
    // A kind outside the known range does not fail but falls back to received mail, the same 0x004
    // that kind 1 gives.
    QTest::newRow("unknown kind is mail") << 9 << QList<int>{} << quint32(0x004);
}

// "Finish" at once makes the filter with only the ticked occasions, no name and no criteria,
// kept forever, and opens the editor on it.
void TestFilterManager::wizardFlags()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, alsoTicked);
    QFETCH(quint32, flags);
    FilterManager *manager = openManager();
    QPointer<FilterWizard> wizard = new FilterWizard(kind, manager);
    wizard->show();
    for (int box : alsoTicked)
        wizard->box(box)->setChecked(true);
    // accept() is called from the first page, so no later page has been visited and their settings
    // must hold usable defaults.
    wizard->accept();
    QCOMPARE(filterStore().filters().size(), qsizetype(1));
    Filter *made = filterStore().filters().first();
    QCOMPARE(made->flags(), flags);
    QCOMPARE(made->name(), QString());
    QVERIFY(made->criteria().isEmpty());
    QCOMPARE(made->expiry(), int(FilterExpiry::Never));
    QCOMPARE(made->interval(), 0);
    // This is a list of one empty name, not an empty list: the nameless filter still has its row.
    QCOMPARE(tabNames(manager, AllTab), QStringList{QString()});
    auto *editor = manager->findChild<FilterEditor *>();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->filter(), made);
    QTRY_VERIFY(!wizard);
}

void TestFilterManager::wizardFinishOnlyOnLastPage()
{
    FilterWizard wizard(1, nullptr);
    // The wizard must be shown: in a hidden window every button counts as not visible, and the
    // checks in the loop would pass without proving anything.
    wizard.show();
    // There are five pages: the loop checks the first four and moves on each time, ending on the
    // last.
    for (int page = 0; page < 4; ++page) {
        QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
        wizard.next();
    }
    QVERIFY(wizard.button(QWizard::FinishButton)->isVisible());
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
    QCOMPARE(wizard.currentPage()->title(), QStringLiteral("Finish"));
}

// The filter's windows close when it is removed here, and touch it no more.
void TestFilterManager::dialogsCloseWhenFilterGoes()
{
    filter(QStringLiteral("a"), FilterFlag::ReceivingMail);
    FilterManager *manager = openManager();
    showTab(manager, MailTab);
    selectRows(manager->list(MailTab), {0});
    manager->propertiesButton()->click();
    // The editor and the "Use Now" dialog are open together on the same filter, so both have to
    // notice its removal.
    manager->useNowButton()->click();
    QPointer<FilterEditor> editor = manager->findChild<FilterEditor *>();
    QPointer<FilterApplyDialog> dialog = manager->findChild<FilterApplyDialog *>();
    QVERIFY(editor && dialog);
    prompts->button(1);
    manager->removeButton()->click();
    QVERIFY(filterStore().filters().isEmpty());
    // The manager is the parent of both windows and stays open, so it is the loss of the filter
    // that closes them.
    QTRY_VERIFY(!editor && !dialog);
}

// QTEST_MAIN supplies main(). The .moc file is included after it because the class with Q_OBJECT
// is declared in a source file rather than in a header.
QTEST_MAIN(TestFilterManager)
#include "tst_filtermanager.moc"
