// The main window's commands that look after the store as a whole, and the folder tree's
// export and repair that the window's commands reach, on a real store.
#include "mainwindowfixture.h"
#include "../message/messageportfakes.h"

#include "../store/maintenancefixture.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "app/exportdialog.h"
#include "store/binmaintenance.h"
#include "message/messageports.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/storemessagegroups.h"
#include "store/tidy.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/datehelpers.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <functional>
#include <memory>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// A folder tree whose selection is whatever groups the test names.
class SelectingTree : public GroupList
{
public:
    SelectingTree(QWidget *parent, MainWindow *owner) : GroupList(parent, owner) {}
    // Appends to the caller's list, as the override is given a list to fill rather than one to
    // replace.
    void selectedGroups(QList<Group *> &groups) const override { groups += selection; }
    // Claims the focus whatever the real focus is, so a command that asks where the focus lies
    // finds it in the tree.
    bool hasFocusInside() const override { return true; }
    QList<Group *> selection;
};

// Answers the export dialog once its modal loop runs: a format button and OK, or Escape.
void chooseFormat(const QString &button, bool *acted)
{
    // Must be called before the command that opens the dialog, because the modal loop blocks the
    // caller and only a queued timer can act inside it. The flag is written through a pointer when
    // the timer fires, so it has to live until then. It stays false if no visible export dialog
    // was found, which lets the test tell an unanswered dialog from an answered one.
    QTimer::singleShot(0, [button, acted] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<ExportDialog *>(window);
            if (!dialog || !dialog->isVisible())
                continue;
            *acted = true;
            if (button == QLatin1String("Escape")) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            // The format is clicked before OK, since OK ends the dialog with whatever is chosen by
            // then. Button texts are compared whole, so the name passed in must carry its "&"
            // mnemonic, as in "Ctrl-&A separated format".
            for (const QString &text : {button, QStringLiteral("OK")})
                for (QAbstractButton *candidate : dialog->findChildren<QAbstractButton *>())
                    if (candidate->text() == text)
                        candidate->click();
            return;
        }
    });
}

const QString confirmText = QStringLiteral("Please confirm that you want to\nempty the waste basket.");

} // namespace

// Runs window slots directly and checks what they did to the groups and which prompts they raised.
// The store is loaded once and shared by the whole run, while prompts, temporary files and windows
// are made anew. A test therefore has to create its groups through newFolder(), or add them to the
// made list itself, so that cleanup() hands the next test a store without them.
class TestStoreCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyWasteBasket_data();
    void emptyWasteBasket();
    void noWasteBasketAsksNothing();
    void tidyRunsOnADayTheDailyTidyRan();
    void quitDuringTheTidysCompaction();
    void repairCommands_data();
    void repairCommands();
    void repairWithoutTreeDoesNothing();
    void scanForLostGroups();
    void rebuildIdIndex();
    void exportSelectedGroups_data();
    void exportSelectedGroups();
    void exportStartNameIsSafe();
    void exportStartsWhereTheLastExportWent();

private:
    Group *newFolder(const QString &name, Group *parent = nullptr);
    int store(Group *group, const QByteArray &messageId, qint64 daysAgo = 0);
    MainWindow *treeWindow(const QList<Group *> &selection);

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<QTemporaryDir> files;
    // Guarded pointers, because a command under test may delete a group itself, as emptying the
    // waste basket does. Such an entry turns null instead of dangling by the time cleanup() runs.
    QList<QPointer<Group>> made;
    std::unique_ptr<MainWindow> window;
};

void TestStoreCommands::initTestCase()
{
    // Fixes the time zone before anything works with dates, so that message ages in days do not
    // depend on the machine. tzset() makes the C library take up the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
    installMessagePortFakes();
    messageGroups().install(storeForMessages());
    QVERIFY(loadGroups());
    // Later tests store into the waste basket and cleanup() clears it, so a load that leaves none
    // ends the run here.
    QVERIFY(groupStore().wasteBasket());
}

void TestStoreCommands::init()
{
    installClock();
    resetWindowState();
    installAccountAnswers(madeUpAccounts());
    // With automatic repairs off, a group that a test damages is left for the command under test
    // to mend.
    Config::setBool(ConfigKey::AutoRepairs, false, false);
    prompts = std::make_unique<ScriptedPrompts>();
    files = std::make_unique<QTemporaryDir>();
    QVERIFY(files->isValid());
}

void TestStoreCommands::cleanup()
{
    // The window goes before the groups, because its tree holds plain pointers to the selected
    // ones.
    window.reset();
    // A scripted answer left over means that a command asked fewer questions than the test
    // prepared for.
    QCOMPARE(prompts->pending(), 0);
    prompts.reset();
    files.reset();
    deleteGroups(made);
    // The Cancel and Escape rows leave their loose message in the basket. Without this clearing,
    // the next row would find two messages where it expects one.
    if (groupStore().wasteBasket())
        groupStore().wasteBasket()->clear(false);
    installNoAccounts();
    resetWindowState();
    setClockForTesting({});
}

Group *TestStoreCommands::newFolder(const QString &name, Group *parent)
{
    auto *group = new Group(name, GroupType::Folder, parent);
    made.append(group);
    return group;
}

// Returns the message's number within the group, which the tests use to look it up later. The
// flush puts the message and index on disk, as some tests then remove index files or drop the
// indexes held in memory.
int TestStoreCommands::store(Group *group, const QByteArray &messageId, qint64 daysAgo)
{
    const int number = storeOn(group, daysAgo, mail(messageId, "Subject of " + messageId));
    group->flush(true);
    return number;
}

// The factory has to be in place before the window is built, since the window's tree comes from
// it. The lambda copies the selection, so the caller's list may be a temporary. On a second call
// the new window is built before the old one is destroyed.
MainWindow *TestStoreCommands::treeWindow(const QList<Group *> &selection)
{
    setGroupListFactory([selection](QWidget *parent, MainWindow *owner) -> GroupList * {
        auto *tree = new SelectingTree(parent, owner);
        tree->selection = selection;
        return tree;
    });
    window = std::make_unique<MainWindow>(WindowLayout::GroupList);
    return window.get();
}

void TestStoreCommands::emptyWasteBasket_data()
{
    QTest::addColumn<int>("answer"); // 1 "&Empty Waste Basket", 2 "Cancel", 0 Escape
    QTest::addColumn<bool>("emptied");
    QTest::newRow("confirmed") << 1 << true;
    QTest::newRow("Cancel") << 2 << false;
    QTest::newRow("Escape") << 0 << false;
}

void TestStoreCommands::emptyWasteBasket()
{
    QFETCH(int, answer);
    QFETCH(bool, emptied);
    Group *basket = groupStore().wasteBasket();
    // One message directly in the basket and one in a folder below it, because emptying has to
    // remove subfolders as well as messages.
    const int loose = store(basket, "<loose@x>");
    Group *folder = newFolder(QStringLiteral("Thrown away"), basket);
    store(folder, "<inside@x>");
    // Tells whether the folder object was deleted without touching the raw pointer, which dangles
    // after a confirmed run.
    const QPointer<Group> folderGuard(folder);
    window = std::make_unique<MainWindow>(WindowLayout::Main);
    prompts->button(answer);

    window->slotEmptyWasteBasket();

    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, confirmText);
    QCOMPARE(asked[0].buttons,
             (QStringList{QStringLiteral("&Empty Waste Basket"), QStringLiteral("Cancel")}));
    // Buttons count from 1, so the default is Cancel and a plain Enter key does not empty the
    // basket.
    QCOMPARE(asked[0].defaultButton, 2);
    QVERIFY(asked[0].checkText.isEmpty());
    QCOMPARE(asked[0].parent, static_cast<QWidget *>(window.get()));

    // The waste basket itself stays a group with its files either way.
    QCOMPARE(groupStore().wasteBasket(), basket);
    QVERIFY(QFileInfo::exists(basket->filePath(QStringLiteral("Group"))));
    QCOMPARE(basket->hasMessage(loose), !emptied);
    // The count is 1 rather than 2 after a refusal, because the other message belongs to the
    // subfolder.
    QCOMPARE(basket->messageCount, emptied ? 0 : 1);
    QCOMPARE(folderGuard.isNull(), emptied);
    QVERIFY(prompts->messages().isEmpty());
}

void TestStoreCommands::noWasteBasketAsksNothing()
{
    window = std::make_unique<MainWindow>(WindowLayout::Main);
    Group *basket = groupStore().wasteBasket();
    groupStore().setWasteBasket(nullptr);
    window->slotEmptyWasteBasket();
    // Put back before the check: a failing QVERIFY returns from the function at once and would
    // leave later tests without a waste basket.
    groupStore().setWasteBasket(basket);
    QVERIFY(prompts->requests().isEmpty());
}

void TestStoreCommands::tidyRunsOnADayTheDailyTidyRan()
{
    Group *folder = newFolder(QStringLiteral("Ageing"));
    // With a limit of 7 days, the message of 10 days ago is due for removal and the one of
    // yesterday is not.
    folder->tidyDays = 7;
    const int young = store(folder, "<young@x>", 1);
    const int old = store(folder, "<old@x>", 10);
    // Marks today's tidy as done. The plain call that follows succeeds but leaves the old message,
    // so its later removal can only come from the menu command.
    Config::setInt(ConfigKey::LastTidy, todayNumber(), false);
    QVERIFY(tidyAllGroups(false));
    QVERIFY(folder->hasMessage(old));
    window = std::make_unique<MainWindow>(WindowLayout::Main);

    window->slotToolsTidy();

    QVERIFY(!folder->hasMessage(old));
    QVERIFY(folder->hasMessage(young));
}

// A quit closes every window; one that comes while the tidy compacts a group is served
// between two bins. The window must outlast the tick that runs the tidy, whose frames
// below the compaction may still use it, and go once the tick is over.
void TestStoreCommands::quitDuringTheTidysCompaction()
{
    // Two folders, so that the second is still waiting when the close arrives during the first.
    // The checks at the end show that the tidy carried on with it.
    QList<Group *> folders = {newFolder(QStringLiteral("Ageing")), newFolder(QStringLiteral("Ageing too"))};
    QList<int> old;
    for (Group *folder : std::as_const(folders)) {
        folder->tidyDays = 7;
        // A flagged message of the same day keeps the bin: the compaction rewrites it.
        old.append(storeOn(folder, 10, mail("<old@x>", "Old")));
        storeOn(folder, 10, mail("<kept@x>", "Kept"), false, true);
        folder->flush(true);
    }
    // Held by a guarded pointer and not by the window member, because closing is expected to
    // delete the window and an owning pointer would delete it a second time.
    QPointer<MainWindow> shown = new MainWindow(WindowLayout::Main);
    shown->show();
    bool quitScripted = false;
    // Acts only on the first new bin written. The close is queued rather than called here, so it
    // arrives while the compaction is serving events, just as a user's quit would.
    setCompactionStepHookForTesting([&](CompactionStep step, int) {
        if (step != CompactionStep::NewBinWritten || quitScripted)
            return;
        quitScripted = true;
        QTimer::singleShot(0, [&] {
            if (shown)
                shown->close();
        });
    });
    bool keptThroughTheTidy = false;
    QEventLoop mainLoop;
    // As the housekeeping tick's timer runs the daily tidy from the program's loop.
    QTimer::singleShot(0, &mainLoop, [&] {
        tidyAllGroups(true);
        // Read in the same callback, straight after the tidy returns. A null pointer here would
        // mean that the window was destroyed while the tidy was still on the stack.
        keptThroughTheTidy = !shown.isNull();
        mainLoop.quit();
    });
    mainLoop.exec();
    // The hook refers to locals of this function, so it is removed before any check can return
    // early.
    setCompactionStepHookForTesting({});

    QVERIFY(quitScripted);
    QVERIFY(keptThroughTheTidy);
    // The window may go a little later than the tick, so this keeps serving events until it has
    // gone or the wait times out.
    QTRY_VERIFY(shown.isNull());
    for (qsizetype i = 0; i < folders.size(); ++i)
        QVERIFY(!folders.at(i)->hasMessage(old.at(i)));
}

// The message's fate and the report are separate columns because they vary separately: a completed
// repair may rightly leave a deleted message gone, and a group that is passed over gives no report
// at all.
void TestStoreCommands::repairCommands_data()
{
    QTest::addColumn<QString>("group");   // "folder", "imap", "subscribed", "broken"
    QTest::addColumn<QString>("damage");  // "index" (Index and Overview gone) or "deleted"
    QTest::addColumn<bool>("undelete");
    QTest::addColumn<bool>("present");    // the message afterwards
    QTest::addColumn<QStringList>("reports");
    const QStringList completed{QStringLiteral("Repair of selected groups completed")};
    QTest::newRow("lost index rebuilt") << "folder" << "index" << false << true << completed;
    QTest::newRow("deleted stays deleted") << "folder" << "deleted" << false << false << completed;
    QTest::newRow("undelete brings it back") << "folder" << "deleted" << true << true << completed;
    QTest::newRow("IMAP group only marked") << "imap" << "deleted" << true << false << QStringList();
    QTest::newRow("newly subscribed passed over")
        << "subscribed" << "deleted" << true << false << QStringList();
    QTest::newRow("failed repair is not reported as done")
        << "broken" << "deleted" << true << false
        << QStringList{QStringLiteral("The repair could not finish these groups: Broken")};
}

void TestStoreCommands::repairCommands()
{
    QFETCH(QString, group);
    QFETCH(QString, damage);
    QFETCH(bool, undelete);
    QFETCH(bool, present);
    QFETCH(QStringList, reports);
    Group *target = nullptr;
    if (group == "imap") {
        // Built by hand because newFolder() only makes plain folders, so it also has to be added
        // to the list that cleanup() deletes.
        target = new Group(QStringLiteral("Remote"), GroupType::IMAPFolder);
        made.append(target);
    } else {
        target = newFolder(group == "broken" ? QStringLiteral("Broken") : QStringLiteral("Kept"));
    }
    if (group == "subscribed")
        target->setFlag(GroupFlag::NewSubscription, true);
    const int number = store(target, "<repair@x>");
    if (damage == "index") {
        // The indexes in memory are dropped before the file is removed; otherwise the lookup below
        // could still be answered from the loaded copy and the damage would not show.
        indexDropAllSlotsForTesting();
        QVERIFY(QFile::remove(target->filePath(QStringLiteral("Index"))));
        QFile::remove(target->filePath(QStringLiteral("Overview")));
        QVERIFY(!target->hasMessage(number));
    } else {
        // Takes the message out of the index but not beyond recovery: the undelete row expects the
        // repair to bring it back, while a plain repair must leave it out.
        QVERIFY(target->deleteMessage(number, false, true, true));
        QVERIFY(target->flush(true));
        QVERIFY(!target->hasMessage(number));
    }
    if (group == "broken") {
        // An Overview that is a directory with something in it cannot be removed.
        const QString overview = target->filePath(QStringLiteral("Overview"));
        QFile::remove(overview);
        QVERIFY(QDir().mkpath(overview + QStringLiteral("/inside")));
    }
    treeWindow({target});

    if (undelete)
        window->slotRepairUndeleteGroups();
    else
        window->slotRepairGroups();

    // Forces the next lookup to read what the repair left on disk instead of an index still in
    // memory.
    indexDropAllSlotsForTesting();
    QCOMPARE(target->hasMessage(number), present);
    QCOMPARE(prompts->messages(), reports);
    // Only the IMAP group ends up marked for a later repair. The mark is absent on the repaired
    // groups, on the one passed over and on the one whose repair failed.
    QCOMPARE(target->hasFlag(GroupFlag::NeedsRepair), group == "imap");
    for (const PromptRequest &report : prompts->requests(PromptKind::Message))
        QCOMPARE(report.parent, static_cast<QWidget *>(window->folderTree()));
    // Removes the obstructing directory again, so that it is not in the way when cleanup() deletes
    // the group.
    if (group == "broken")
        QDir(target->filePath(QStringLiteral("Overview"))).removeRecursively();
}

// This layout has no folder tree and so no selection. The undelete variant is used because it
// would bring the message back if it reached the group after all.
void TestStoreCommands::repairWithoutTreeDoesNothing()
{
    Group *folder = newFolder(QStringLiteral("Untouched"));
    const int number = store(folder, "<untouched@x>");
    QVERIFY(folder->deleteMessage(number, false, true, true));
    window = std::make_unique<MainWindow>(WindowLayout::GroupView);
    window->slotRepairUndeleteGroups();
    QVERIFY(!folder->hasMessage(number));
    QVERIFY(prompts->messages().isEmpty());
}

void TestStoreCommands::scanForLostGroups()
{
    window = std::make_unique<MainWindow>(WindowLayout::Main);
    window->slotScanGroups();
    QCOMPARE(prompts->messages(),
             QStringList{QStringLiteral("There are no lost groups in the database")});
}

void TestStoreCommands::rebuildIdIndex()
{
    Group *folder = newFolder(QStringLiteral("Indexed"));
    const int number = store(folder, "<indexed@x>");
    // Makes the table forget the folder's messages, and the next check proves it, so a later hit
    // must come from the rebuild.
    QVERIFY(messageIdTable().removeGroupIds(folder->id));
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("<indexed@x>")).isEmpty());
    window = std::make_unique<MainWindow>(WindowLayout::Main);

    window->slotRebuildIDIndex();

    const StoredCopyList copies = messageIdTable().findMessagesById(QStringLiteral("<indexed@x>"));
    // Exactly one copy: the rebuild must not enter the same message twice.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().number, number);
}

void TestStoreCommands::exportSelectedGroups_data()
{
    QTest::addColumn<QString>("format"); // the export dialog's button, or "Escape"
    QTest::addColumn<QByteArray>("separator");
    QTest::newRow("rnews") << "#! r&news separated format" << QByteArray("#! rnews ");
    QTest::newRow("Ctrl-A") << "Ctrl-&A separated format" << QByteArray("\x01\n");
    // The empty separator marks the row in which no file may be written.
    QTest::newRow("format cancelled") << "Escape" << QByteArray();
}

void TestStoreCommands::exportSelectedGroups()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, separator);
    Group *first = newFolder(QStringLiteral("First"));
    Group *subscribed = newFolder(QStringLiteral("Subscribed"));
    Group *second = newFolder(QStringLiteral("Second"));
    subscribed->setFlag(GroupFlag::NewSubscription, true);
    store(first, "<a@x>");
    store(subscribed, "<skipped@x>");
    store(second, "<b@x>");
    store(second, "<c@x>");
    const QString path = files->filePath(QStringLiteral("groups.txt"));
    treeWindow({first, subscribed, second});
    prompts->file(PromptKind::SaveFile, path);
    bool acted = false;
    // Queued before the export starts, because slotExport() does not return until the dialog has
    // been answered.
    chooseFormat(format, &acted);

    window->slotExport();

    QVERIFY(acted);
    const QList<PromptRequest> asked = prompts->requests(PromptKind::SaveFile);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].caption, QStringLiteral("Export Groups"));
    QCOMPARE(asked[0].filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    QCOMPARE(asked[0].parent, static_cast<QWidget *>(window->folderTree()));
    // The file name was asked for in this row too, so cancelling the format must leave nothing at
    // the chosen path.
    if (separator.isEmpty()) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    const QByteArray written = fileBytes(path);
    QVERIFY(written.startsWith(separator));
    // One separator for each exported message: one from the first group and two from the second.
    // The newly subscribed group, selected between them, adds none.
    QCOMPARE(written.count(separator), 3);
    QVERIFY(written.indexOf("<a@x>") < written.indexOf("<b@x>"));
    QVERIFY(written.contains("<c@x>"));
    QVERIFY(!written.contains("<skipped@x>"));
}

void TestStoreCommands::exportStartNameIsSafe()
{
    Group *group = newFolder(QStringLiteral("../Q3: plans"));
    treeWindow({group});
    prompts->cancel(PromptKind::SaveFile);
    window->slotExport();
    const QList<PromptRequest> asked = prompts->requests(PromptKind::SaveFile);
    QCOMPARE(asked.size(), 1);
    // Takes the part after the last slash. An uncleaned name would give "Q3: plans" here and leave
    // "/../" in the path, which the last check rules out.
    const QString name = asked[0].startPath.mid(asked[0].startPath.lastIndexOf(QLatin1Char('/')) + 1);
    QCOMPARE(name, safeFileName(QStringLiteral("../Q3: plans")));
    QVERIFY(!asked[0].startPath.contains(QLatin1String("/../")));
}

void TestStoreCommands::exportStartsWhereTheLastExportWent()
{
    Group *one = newFolder(QStringLiteral("Only"));
    store(one, "<only@x>");
    Group *other = newFolder(QStringLiteral("Other"));
    const QString chosen = files->filePath(QStringLiteral("Exports/only.txt"));
    // The directory is made beforehand because the first export really writes its file there.
    QVERIFY(QDir().mkpath(files->filePath(QStringLiteral("Exports"))));
    treeWindow({one});
    prompts->file(PromptKind::SaveFile, chosen);
    bool acted = false;
    chooseFormat(QStringLiteral("UNIX mailbox (&mbox) format"), &acted);
    window->slotExport();
    QVERIFY(acted);
    QVERIFY(fileBytes(chosen).startsWith("From ann@example.org "));

    // With two groups selected the suggested name is the general "messages" and not a group's own,
    // while the directory is the one the first export used.
    treeWindow({one, other});
    prompts->cancel(PromptKind::SaveFile);
    window->slotExport();

    const QList<PromptRequest> asked = prompts->requests(PromptKind::SaveFile);
    // The list of requests covers both exports, so the second one is at index 1.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].startPath, files->filePath(QStringLiteral("Exports/messages")));
}

QTEST_MAIN(TestStoreCommands)
#include "tst_storecommands.moc"
