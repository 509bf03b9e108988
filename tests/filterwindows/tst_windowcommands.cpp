// The program's way into these windows: the main window's Tools commands and Edit > Search
// Messages, the folder tree's Search Messages, each through the seams the registration fills
// and the port the program installs.
#include "windowfixture.h"

#include "filterwindows/filtermanager_p.h"
#include "filterwindows/junkmanager_p.h"
#include "filterwindows/listmanager_p.h"
#include "filterwindows/search.h"

#include "app/appports.h"
#include "app/mainwindow.h"
#include "filterwindows/filterwindowsregistration.h"
#include "installedport.h"
#include "folders/foldertree.h"
#include "folders/groupedit.h"
#include "store/group.h"
#include "toolkit/hqaction.h"

using namespace windowfixture;

class TestWindowCommands : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startWindowProcess(); }
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void toolsCommands_data();
    void toolsCommands();
    void searchStartsOnTheTreesGroup_data();
    void searchStartsOnTheTreesGroup();

private:
    InstalledPort<FilterWindows> windowsForMainWindow{filterWindows(), filterWindowsForMainWindow()};
};

void TestWindowCommands::toolsCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("filters") << "Filters";
    QTest::newRow("junk") << "JunkFiltering";
    QTest::newRow("mailing lists") << "MailingLists";
}

// Each command shows its one window with the main window as parent; a second time it shows
// the same window again.
void TestWindowCommands::toolsCommands()
{
    QFETCH(QString, action);
    MainWindow window(WindowLayout::Main);
    QAction *command = window.action(action);
    QVERIFY(command && command->isEnabled());
    command->trigger();
    QWidget *shown = nullptr;
    if (action == QLatin1String("Filters"))
        shown = FilterManager::instance();
    else if (action == QLatin1String("JunkFiltering"))
        shown = JunkManager::instance();
    else
        shown = ListManager::instance();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->parentWidget(), &window);
    command->trigger();
    QCOMPARE(window.findChildren<QDialog *>().size(), qsizetype(1));
}

void TestWindowCommands::searchStartsOnTheTreesGroup_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("folder selected") << true;
    QTest::newRow("nothing selected") << false;
}

void TestWindowCommands::searchStartsOnTheTreesGroup()
{
    QFETCH(bool, selected);
    Group *archive = keep(new Group(QStringLiteral("Archive"), GroupType::Folder));
    MainWindow window(WindowLayout::Main);
    auto *tree = qobject_cast<FolderTree *>(window.folderTree());
    QVERIFY(tree);
    tree->view()->clearSelection();
    if (selected)
        tree->rowOf(archive)->setSelected(true);
    window.action(QStringLiteral("Search"))->trigger();
    QCOMPARE(Search::windows().size(), qsizetype(1));
    Search *search = Search::windows().first();
    QCOMPARE(search->parentWidget(), &window);
    QCOMPARE(search->groupEdit()->groups(), selected ? QList<Group *>{archive} : QList<Group *>());

    // The tree's own Search Messages opens another, on the clicked group.
    filterCommands()->openSearch(archive, tree);
    QCOMPARE(Search::windows().size(), qsizetype(2));
    QCOMPARE(Search::windows().last()->groupEdit()->groups(), QList<Group *>{archive});
}

QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
