/*
 * Checks the window that manages saved URLs against the global list of URL entries it displays.
 * init() fills the list with four entries, a to d, and the tests address them by row number, so
 * their order matters throughout. The tests work on a URLManager on the stack, select rows and
 * call its slots directly, except oneManager, which goes through showURLManager and the shared
 * instance. Results are read twice where it matters, from the rows and from the list itself, to
 * show that the two agree.
 */
#include "app/savedurls_p.h"
#include "app/urleditor_p.h"
#include "app/urllaunch.h"
#include "app/urlmanager_p.h"

#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/settings/config.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

namespace {

// Reads what the widget shows, with the description in column 0 and the URL in column 1, joined by
// "|".
QStringList rowTexts(const URLManager &manager)
{
    QStringList rows;
    OrvaneListView *list = manager.listView();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
    return rows;
}

// Reads the list behind the window, independent of what any manager displays.
QStringList savedUrls()
{
    QStringList urls;
    for (const URL *entry : urlList())
        urls << entry->url();
    return urls;
}

// The old selection is cleared first, so the rows given are the whole selection. Each row must
// exist: topLevelItem() returns null for an index out of range, and the result is used unchecked.
void selectRows(URLManager &manager, const QList<int> &rows)
{
    manager.listView()->clearSelection();
    for (int row : rows)
        manager.listView()->topLevelItem(row)->setSelected(true);
}

} // namespace

class TestURLManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsFollowTheList();
    void buttonStates_data();
    void buttonStates();
    void removal_data();
    void removal();
    void editAndAdd();
    void editorOfARemovedEntryCloses();
    void launchesInListOrder();
    void oneManager();

private:
    TestEnvironment environment;
    // What the launcher handed to the desktop.
    QStringList opened;
};

void TestURLManager::init()
{
    Config::resetStateForTesting();
    opened.clear();
    setShellLauncherForTesting([this](const QString &, const QStringList &arguments) {
        opened << arguments;
        return true;
    });
    // The pointers are not kept because a new URL enters itself in urlList(), and clearURLs()
    // empties that list in cleanup(). The second entry has no description on purpose, so that the
    // fallback to the URL can be seen in its row.
    new URL(QStringLiteral("http://a.example/"), QStringLiteral("First"));
    new URL(QStringLiteral("http://b.example/"), QString());
    new URL(QStringLiteral("http://c.example/"), QStringLiteral("Third"));
    new URL(QStringLiteral("http://d.example/"), QStringLiteral("Fourth"));
}

void TestURLManager::cleanup()
{
    // The manager goes before the entries, so it does not have to follow the list while that is
    // being emptied. When no manager is open the pointer is null and the delete does nothing.
    delete urlManager();
    clearURLs();
    setShellLauncherForTesting(ShellLauncher());
}

// The manager is never told to refresh: adding, deleting and changing an entry must each reach the
// rows by themselves.
void TestURLManager::rowsFollowTheList()
{
    URLManager manager(nullptr);
    QCOMPARE(manager.windowTitle(), QStringLiteral("URLs"));
    QCOMPARE(manager.listView()->headerItem()->text(0), QStringLiteral("Description"));
    QCOMPARE(manager.listView()->headerItem()->text(1), QStringLiteral("URL"));
    QCOMPARE(rowTexts(manager), QStringList({"First|http://a.example/", "http://b.example/|http://b.example/",
                                             "Third|http://c.example/", "Fourth|http://d.example/"}));

    // A URL deferred while the manager is open shows up at once.
    ScriptedPrompts prompts;
    prompts.text(QStringLiteral("deferred"));
    QVERIFY(deferURL(QStringLiteral("http://e.example/"), nullptr));
    QCOMPARE(rowTexts(manager).last(), QStringLiteral("deferred|http://e.example/"));

    delete urlList().at(1);
    // Four entries plus the deferred one minus the deleted one leaves four.
    QCOMPARE(rowTexts(manager).size(), 4);
    QVERIFY(!rowTexts(manager).contains(QStringLiteral("http://b.example/|http://b.example/")));

    // With the description emptied, column 0 falls back to the new URL.
    urlList().at(0)->set(QStringLiteral("http://a2.example/"), QString());
    QCOMPARE(rowTexts(manager).at(0), QStringLiteral("http://a2.example/|http://a2.example/"));
}

// Edit works on exactly one row, while Remove and Launch, the "others", need at least one. Add
// does not depend on the selection, so it has no column.
void TestURLManager::buttonStates_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("others");
    QTest::newRow("none") << QList<int>() << false << false;
    QTest::newRow("one") << QList<int>{2} << true << true;
    QTest::newRow("two") << QList<int>{0, 3} << false << true;
}

void TestURLManager::buttonStates()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, edit);
    QFETCH(bool, others);
    URLManager manager(nullptr);
    selectRows(manager, selected);
    QCOMPARE(manager.editButton()->isEnabled(), edit);
    QCOMPARE(manager.removeButton()->isEnabled(), others);
    QCOMPARE(manager.launchButton()->isEnabled(), others);
    QVERIFY(manager.addButton()->isEnabled());
}

// Answers are button numbers: 1 Remove, 2 All Selected, 3 Don't Remove, and 0 for a closed box.
// Each question uses up one answer and one tick, so the length of the list is also the number of
// questions expected.
void TestURLManager::removal_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("silenced");
    QTest::addColumn<QList<int>>("answers");   // button per question asked
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("silencedAfter");

    // One answer is enough for three rows: "All Selected" removes a, b and c without asking again.
    QTest::newRow("all selected at the first question")
        << QList<int>{0, 1, 2} << false << QList<int>{2} << QList<bool>{false}
        << QStringList("http://d.example/") << false;
    // The answers 1, 3, 1 go to a, b and c in turn, so a and c are removed, and b stays beside the
    // unselected d.
    QTest::newRow("remove, keep, remove")
        << QList<int>{0, 1, 2} << false << QList<int>{1, 3, 1} << QList<bool>{false, false, false}
        << QStringList({"http://b.example/", "http://d.example/"}) << false;
    QTest::newRow("box closed keeps the row")
        << QList<int>{3} << false << QList<int>{0} << QList<bool>{false}
        << QStringList({"http://a.example/", "http://b.example/", "http://c.example/", "http://d.example/"}) << false;
    // The tick only silences later questions. Row a is kept because that was the answer given for
    // it, whereas c and d are then removed unasked, leaving a and b.
    QTest::newRow("ticked and kept, the rest go unasked")
        << QList<int>{0, 2, 3} << false << QList<int>{3} << QList<bool>{true}
        << QStringList({"http://a.example/", "http://b.example/"}) << true;
    QTest::newRow("silenced removes at once")
        << QList<int>{1, 3} << true << QList<int>() << QList<bool>()
        << QStringList({"http://a.example/", "http://c.example/"}) << true;
}

void TestURLManager::removal()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, silenced);
    QFETCH(QList<int>, answers);
    QFETCH(QList<bool>, ticks);
    QFETCH(QStringList, left);
    QFETCH(bool, silencedAfter);

    // 0x1000 is the bit that silences this question. 0x0001 is set in every row as a bystander, to
    // prove below that storing the tick leaves the other bits alone.
    Config::setInt(ConfigKey::DisabledConfirmations, silenced ? 0x1001 : 0x0001);
    URLManager manager(nullptr);
    selectRows(manager, selected);
    ScriptedPrompts prompts;
    for (int i = 0; i < answers.size(); ++i)
        prompts.button(answers.at(i), ticks.at(i));

    manager.slotRemoveURL();
    QCOMPARE(savedUrls(), left);
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.unscripted(), 0);
    // The window must have dropped as many rows as the list lost entries.
    QCOMPARE(rowTexts(manager).size(), left.size());
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x1000), silencedAfter);
    QCOMPARE(Config::getInt(ConfigKey::DisabledConfirmations) & 0x0001, 1);

    const QList<PromptRequest> asked = prompts.requests(PromptKind::MsgBox);
    if (!asked.isEmpty()) {
        // The host letter follows from the row number: row 3 gives 'a' + 3, which is 'd'. This
        // holds only as long as init() creates the entries in alphabetical order.
        QCOMPARE(asked.at(0).text, QStringLiteral("Please confirm that you wish to remove the URL 'http://%1.example/'.")
                                       .arg(QChar('a' + selected.at(0))));
        QCOMPARE(asked.at(0).buttons, QStringList({"&Remove", "&All Selected", "&Don't Remove"}));
        QCOMPARE(asked.at(0).checkText, QStringLiteral("Don't ask me this again"));
        // The third button is the default, so confirming without reading keeps the URL.
        QCOMPARE(asked.at(0).defaultButton, 3);
    }
}

void TestURLManager::editAndAdd()
{
    URLManager manager(nullptr);
    selectRows(manager, {2});
    // The slot returns while the editor is still open, so the editor can be found among the
    // manager's children and filled in from here.
    manager.slotEditURL();
    QList<URLEditor *> editors = manager.findChildren<URLEditor *>();
    QCOMPARE(editors.size(), 1);
    URLEditor *editor = editors.at(0);
    QCOMPARE(editor->windowTitle(), QStringLiteral("URL Properties"));
    QCOMPARE(editor->urlEdit()->text(), QStringLiteral("http://c.example/"));
    QCOMPARE(editor->descriptionEdit()->text(), QStringLiteral("Third"));
    editor->urlEdit()->setText(QStringLiteral("http://c2.example/"));
    editor->descriptionEdit()->setText(QStringLiteral("Third, edited"));
    // Cleared first, so that a dirty store afterwards can only come from accepting the editor.
    savedURLStore().setDirty(false);
    QPointer<URLEditor> watch(editor);
    editor->accept();
    // Accepting only schedules the editor's deletion; sending the deferred deletes carries it out.
    // That clears the QPointer and also leaves the new editor as the only one found after
    // slotAddURL().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch);
    QVERIFY(savedURLStore().isDirty());
    QCOMPARE(rowTexts(manager).at(2), QStringLiteral("Third, edited|http://c2.example/"));

    manager.slotAddURL();
    editors = manager.findChildren<URLEditor *>();
    QCOMPARE(editors.size(), 1);
    editors.at(0)->urlEdit()->setText(QStringLiteral("http://new.example/"));
    editors.at(0)->accept();
    QCOMPARE(savedUrls().last(), QStringLiteral("http://new.example/"));
    QCOMPARE(rowTexts(manager).last(), QStringLiteral("http://new.example/|http://new.example/"));

    // Cancel changes nothing.
    selectRows(manager, {0});
    manager.slotEditURL();
    editors = manager.findChildren<URLEditor *>();
    // The accepted Add editor may still be waiting for its deferred deletion, so there can be more
    // than one child here. The last one is the newest.
    editors.last()->urlEdit()->setText(QStringLiteral("http://changed.example/"));
    editors.last()->reject();
    QCOMPARE(savedUrls().at(0), QStringLiteral("http://a.example/"));
}

// An open editor must not outlive its entry, or accepting it later would write to a deleted
// object. Its unsaved text is dropped, as the remaining list shows.
void TestURLManager::editorOfARemovedEntryCloses()
{
    URLManager manager(nullptr);
    selectRows(manager, {1});
    manager.slotEditURL();
    QPointer<URLEditor> editor = manager.findChildren<URLEditor *>().value(0);
    QVERIFY(editor);
    editor->urlEdit()->setText(QStringLiteral("http://edited.example/"));

    // Silences the confirmation, so the removal needs no scripted answer.
    Config::setInt(ConfigKey::DisabledConfirmations, 0x1000);
    manager.slotRemoveURL();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QCOMPARE(savedUrls(), QStringList({"http://a.example/", "http://c.example/", "http://d.example/"}));
}

// The rows are selected as 3, then 0, but opened as a, then d: the order of the list counts, not
// that of selecting.
void TestURLManager::launchesInListOrder()
{
    URLManager manager(nullptr);
    selectRows(manager, {3, 0});
    manager.slotLaunchURL();
    QCOMPARE(opened, QStringList({"http://a.example/", "http://d.example/"}));
}

void TestURLManager::oneManager()
{
    showURLManager(nullptr);
    QPointer<URLManager> first = urlManager();
    QVERIFY(first);
    // A second call must bring back the window already open instead of making another.
    showURLManager(nullptr);
    QCOMPARE(urlManager(), first.data());
    QVERIFY(first->isVisible());

    first->close();
    // Closing the shared manager deletes it, but only when deferred deletes are processed; after
    // that urlManager() must be null and not point to the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(!urlManager());
    // A closed manager no longer follows the list.
    new URL(QStringLiteral("http://after.example/"), QString());
    // A fresh manager reads the whole list when it is created, so it also shows the entry added
    // while no window was open.
    showURLManager(nullptr);
    QCOMPARE(rowTexts(*urlManager()).last(), QStringLiteral("http://after.example/|http://after.example/"));
}

// The test class is declared in a .cpp file, so the output of moc for it has to be included below.
QTEST_MAIN(TestURLManager)
#include "tst_urlmanager.moc"
