/*
 * Checks which buttons each window arrangement puts on its main, group and message toolbars, and
 * how a layout text of one-character codes turns into them. A test usually sets configuration
 * keys, builds a window, and compares the text form of a toolbar with an expected string, or
 * refills the toolbar directly with fillToolBar. The last tests follow the customize path: the
 * action opens a dialog holding the current layouts, and the accepted layouts go to the
 * arrangement's own keys and back onto the toolbars. Configuration is shared by the tests, so keys
 * must be set before the window that reads them is built.
 */
#include "mainwindowfixture.h"
#include "testenvironment.h"

#include "toolkit/toolbardialog.h"

#include <QComboBox>
#include <QtTest>

class TestMainWindowToolbars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultToolbars_data();
    void defaultToolbars();
    void layoutKeys_data();
    void layoutKeys();
    void fillRules_data();
    void fillRules();
    void dropDownButtons();
    void threadingButtonFollowsGrouping();
    void refillReplacesButtons();
    void customizeDialogGetsLayouts();
    void customizeOpensOnce();
    void acceptedLayoutsStored_data();
    void acceptedLayoutsStored();
    void emptiedToolbarFallsBack();

private:
    // Made once in initTestCase and kept until the test object is destroyed, so every test
    // function and data row runs inside the same environment.
    std::unique_ptr<TestEnvironment> environment;
};

void TestMainWindowToolbars::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
}

// Qt Test calls this before each test function and again before each data row, so a layout stored
// by one row does not become the starting point of the next.
void TestMainWindowToolbars::init()
{
    resetWindowState();
}

// The expected strings use one notation throughout: a plain word is an action's name, a label in
// brackets is a drop-down button, and a lone hyphen is a separator. Each row gives the full
// content of all three toolbars in order.
void TestMainWindowToolbars::defaultToolbars_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("mainItems");
    QTest::addColumn<QString>("groupItems");
    QTest::addColumn<QString>("messageItems");

    // Stands for a toolbar the window does not have. It has to differ from the empty string, which
    // is how an existing toolbar without items reads, and it must match the literal used in
    // defaultToolbars.
    const QString absent = QStringLiteral("<none>");
    const QString groupDefault = QStringLiteral(
        "MoveMessage CopyMessage - DeleteMessage - ToggleAllMessages - ToggleRead ToggleFlagged - "
        "[Reply by Mail] ReplyAll Followup Forward");
    QTest::newRow("main") << Arrangement::Main
                          << QStringLiteral("[New Mail Message] PostNews - ToggleAllGroups - "
                                            "[Send and Receive All] - Search AddressBook Calendar")
                          << groupDefault
                          << QStringLiteral("PreviousThread PreviousMessage NextMessage NextThread");
    // Without the message pane the main and group toolbars keep their full contents; only the
    // message toolbar disappears.
    QTest::newRow("main without pane")
        << Arrangement::MainNoPane
        << QStringLiteral("[New Mail Message] PostNews - ToggleAllGroups - [Send and Receive All] - "
                          "Search AddressBook Calendar")
        << groupDefault << absent;
    QTest::newRow("group list") << Arrangement::GroupList
                                << QStringLiteral("[New Mail Message] PostNews - ToggleAllGroups - "
                                                  "[Send and Receive All] - Search AddressBook Calendar")
                                << absent << absent;
    // No folder tree: code L is skipped and its two blanks make one separator.
    QTest::newRow("group view") << Arrangement::GroupView
                                << QStringLiteral("[New Mail Message] PostNews - [Send and Receive All] - "
                                                  "Search AddressBook Calendar")
                                << groupDefault << absent;
    // No list: the group toolbar keeps only what a message window has.
    QTest::newRow("message view")
        << Arrangement::MessageView
        << QStringLiteral("[New Mail Message] PostNews - [Send and Receive All] - Search AddressBook Calendar")
        << QStringLiteral("MoveMessage CopyMessage - DeleteMessage - ToggleRead ToggleFlagged - "
                          "[Reply by Mail] ReplyAll Followup Forward")
        << QStringLiteral("PreviousThread PreviousMessage NextMessage NextThread");
}

void TestMainWindowToolbars::defaultToolbars()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, mainItems);
    QFETCH(QString, groupItems);
    QFETCH(QString, messageItems);

    // No layout is set here, so the window has to fall back on the built-in defaults.
    auto window = buildWindow(arrangement);
    QVERIFY(window->mainBar());
    QCOMPARE(toolbarItems(window->mainBar()), mainItems);
    // A missing toolbar is a null pointer, so it is turned into the marker text before comparing.
    // This way a row also fails when a toolbar exists that should not.
    QCOMPARE(window->groupBar() ? toolbarItems(window->groupBar()) : QStringLiteral("<none>"), groupItems);
    QCOMPARE(window->messageBar() ? toolbarItems(window->messageBar()) : QStringLiteral("<none>"),
             messageItems);
    // The same three names are used as keys of the map given to slotToolbarsChanged and as choices
    // in the customize dialog, so changing one here breaks the link between a toolbar and its
    // stored layout.
    QCOMPARE(window->mainBar()->windowTitle(), QStringLiteral("Main Toolbar"));
    QCOMPARE(window->mainBar()->objectName(), QStringLiteral("Main Toolbar"));
    if (window->groupBar())
        QCOMPARE(window->groupBar()->objectName(), QStringLiteral("Group Toolbar"));
    if (window->messageBar())
        QCOMPARE(window->messageBar()->objectName(), QStringLiteral("Message Toolbar"));
}

// Nine of the twelve layout keys have a row. The other three belong to toolbars their arrangement
// does not create: group and message for the group list, and message for the group view.
void TestMainWindowToolbars::layoutKeys_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<ConfigKey>("key");
    QTest::addColumn<int>("toolbar"); // 0 main, 1 group, 2 message

    QTest::newRow("Main main") << Arrangement::Main << ConfigKey::ToolbarMainMain << 0;
    QTest::newRow("Main group") << Arrangement::Main << ConfigKey::ToolbarMainGroup << 1;
    QTest::newRow("Main message") << Arrangement::Main << ConfigKey::ToolbarMainMessage << 2;
    // The main window uses the same key with and without its pane, so a layout edited in one form
    // appears in the other.
    QTest::newRow("Main without pane main") << Arrangement::MainNoPane << ConfigKey::ToolbarMainMain << 0;
    QTest::newRow("GroupList main") << Arrangement::GroupList << ConfigKey::ToolbarGroupListMain << 0;
    QTest::newRow("GroupView main") << Arrangement::GroupView << ConfigKey::ToolbarGroupViewMain << 0;
    QTest::newRow("GroupView group") << Arrangement::GroupView << ConfigKey::ToolbarGroupViewGroup << 1;
    QTest::newRow("MessageView main") << Arrangement::MessageView << ConfigKey::ToolbarMessageViewMain << 0;
    QTest::newRow("MessageView group") << Arrangement::MessageView << ConfigKey::ToolbarMessageViewGroup << 1;
    QTest::newRow("MessageView message") << Arrangement::MessageView << ConfigKey::ToolbarMessageViewMessage << 2;
}

// Each layout reads its own key; the others' keys do not reach it.
void TestMainWindowToolbars::layoutKeys()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(ConfigKey, key);
    QFETCH(int, toolbar);

    // All twelve keys first get a layout that shows only Search, so a toolbar reading the wrong
    // key is recognised by its content rather than by falling back to a default.
    const ConfigKey everyKey[] = {
        ConfigKey::ToolbarMainMain, ConfigKey::ToolbarMainGroup, ConfigKey::ToolbarMainMessage,
        ConfigKey::ToolbarGroupListMain, ConfigKey::ToolbarGroupListGroup,
        ConfigKey::ToolbarGroupListMessage, ConfigKey::ToolbarGroupViewMain,
        ConfigKey::ToolbarGroupViewGroup, ConfigKey::ToolbarGroupViewMessage,
        ConfigKey::ToolbarMessageViewMain, ConfigKey::ToolbarMessageViewGroup,
        ConfigKey::ToolbarMessageViewMessage};
    for (ConfigKey other : everyKey)
        Config::setString(other, QStringLiteral("s"));
    // This must come after the loop, which also writes this key. A and d with a blank between them
    // give "AddressBook - Calendar", which no other key can produce here.
    Config::setString(key, QStringLiteral("A d"));

    auto window = buildWindow(arrangement);
    QToolBar *bars[] = {window->mainBar(), window->groupBar(), window->messageBar()};
    for (int i = 0; i < 3; ++i) {
        // Arrangements lack some toolbars; GroupList, for example, has only the main one, so two
        // of its three entries are null.
        if (!bars[i])
            continue;
        // Checks both directions at once: the toolbar under test shows the distinct layout, and
        // the window's other toolbars still show what their own keys hold.
        QCOMPARE(toolbarItems(bars[i]),
                 i == toolbar ? QStringLiteral("AddressBook - Calendar") : QStringLiteral("Search"));
    }
}

// Each row is one rule of turning a layout text into items. A blank asks for a separator, but it
// is placed only once another item follows, which is why leading, doubled and trailing blanks
// leave no stray separators.
void TestMainWindowToolbars::fillRules_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("layoutText");
    QTest::addColumn<QString>("items");

    QTest::newRow("leading blank adds nothing") << Arrangement::GroupList << " M" << "[New Mail Message]";
    QTest::newRow("two blanks one separator") << Arrangement::GroupList << "M  N" << "[New Mail Message] - PostNews";
    QTest::newRow("trailing blanks add nothing") << Arrangement::GroupList << "sA   " << "Search AddressBook";
    QTest::newRow("L in a folder window") << Arrangement::GroupList << "L" << "ToggleAllGroups";
    // The same code O gives ViewSource in the message window row below, so whether a code places
    // something depends on the window and not only on the letter.
    QTest::newRow("O without a pane places nothing") << Arrangement::GroupList << "O" << "";
    // After M the first blank leaves a separator pending, O places nothing, and the second blank
    // adds nothing to what is pending. N then brings out a single separator.
    QTest::newRow("skipped code keeps the separator pending")
        << Arrangement::GroupList << "M O N" << "[New Mail Message] - PostNews";
    QTest::newRow("skipped code between items") << Arrangement::GroupList << "sOA" << "Search AddressBook";
    QTest::newRow("unknown code") << Arrangement::GroupList << "s?A" << "Search AddressBook";
    // The character's value is 0x20AC, above the one-byte range. It must be skipped like an
    // unknown code and not be cut down to a byte that might match a real one.
    QTest::newRow("character outside Latin-1") << Arrangement::GroupList << QString::fromUtf8("s\u20acA")
                                               << "Search AddressBook";
    // The second s is skipped because its action is already on the toolbar, so the blanks on
    // either side of it merge into one separator.
    QTest::newRow("code twice places the action once") << Arrangement::GroupList << "s s A" << "Search - AddressBook";
    QTest::newRow("T without tabs") << Arrangement::GroupList << "s T A" << "Search - AddressBook";
    QTest::newRow("R without reply") << Arrangement::GroupList << "R" << "";
    QTest::newRow("T with tabs") << Arrangement::GroupView << "T" << "[Toggle Threading]";
    QTest::newRow("L without tree") << Arrangement::GroupView << "s L A" << "Search - AddressBook";
    // S and P stand together, so no separator comes between Save and Print, while each blank
    // before E and O gives one.
    QTest::newRow("message codes") << Arrangement::MessageView << "SP E O" << "Save Print - EditMessage - ViewSource";
    QTest::newRow("empty") << Arrangement::MessageView << "" << "";
}

void TestMainWindowToolbars::fillRules()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, layoutText);
    QFETCH(QString, items);
    auto window = buildWindow(arrangement);
    // The window has already filled this toolbar while being built, so the row also depends on
    // fillToolBar clearing the earlier items first.
    window->fillToolBar(window->mainBar(), layoutText);
    QCOMPARE(toolbarItems(window->mainBar()), items);
}

// Covers the codes that place a button with a menu instead of a plain action, and the two buttons
// the window keeps pointers to.
void TestMainWindowToolbars::dropDownButtons()
{
    auto window = buildWindow(Arrangement::Main);
    // There are no blanks in the text, so the four codes give exactly four actions and the indexes
    // below line up with the menus and labels arrays.
    window->fillToolBar(window->mainBar(), QStringLiteral("MRTt"));
    const QList<QAction *> items = window->mainBar()->actions();
    QCOMPARE(items.size(), 4);
    const char *menus[] = {"SendTemplateMenu", "RespondTemplateMenu", "GroupingMenu",
                           "TransferAccountMenu"};
    const char *labels[] = {"New Mail Message", "Reply by Mail", "Toggle Threading",
                            "Send and Receive All"};
    for (int i = 0; i < 4; ++i) {
        // These buttons are placed through a QWidgetAction, so the button itself is the action's
        // default widget and not one that QToolBar made for the action.
        auto *button = qobject_cast<QToolButton *>(
            qobject_cast<QWidgetAction *>(items.at(i))->defaultWidget());
        QVERIFY(button);
        QCOMPARE(button->text(), QLatin1String(labels[i]));
        QVERIFY(button->menu());
        QCOMPARE(button->menu()->objectName(), QLatin1String(menus[i]));
        // In this mode a click on the button's face runs its action, and only the arrow part opens
        // the menu.
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
    }
    // The window's accessors must return the very widgets on the toolbar, here the second and
    // third items, because other code reaches the buttons through them.
    QCOMPARE(window->replyToolButton(),
             qobject_cast<QWidgetAction *>(items.at(1))->defaultWidget());
    QCOMPARE(window->threadingToolButton(),
             qobject_cast<QWidgetAction *>(items.at(2))->defaultWidget());
    QCOMPARE(window->replyToolButton()->statusTip(),
             QStringLiteral("Compose a reply to this message and send it by mail"));
    QCOMPARE(window->threadingToolButton()->statusTip(),
             QStringLiteral("Toggle threading of messages into conversations"));
}

// The threading button takes its checked state from the GroupIntoThreads action when it is
// created. The test refills after changing the action, so it establishes the state of a new
// button, not the live update of an existing one.
void TestMainWindowToolbars::threadingButtonFollowsGrouping()
{
    auto window = buildWindow(Arrangement::GroupView);
    window->fillToolBar(window->mainBar(), QStringLiteral("T"));
    QVERIFY(window->threadingToolButton());
    QVERIFY(window->threadingToolButton()->isCheckable());
    QVERIFY(!window->threadingToolButton()->isChecked());

    window->action(QStringLiteral("GroupIntoThreads"))->setChecked(true);
    window->fillToolBar(window->mainBar(), QStringLiteral("T"));
    QVERIFY(window->threadingToolButton()->isChecked());
}

void TestMainWindowToolbars::refillReplacesButtons()
{
    auto window = buildWindow(Arrangement::GroupView);
    window->fillToolBar(window->mainBar(), QStringLiteral("RT"));
    // A QPointer becomes null when its object is destroyed, which lets the test tell a deleted
    // button from one that was only taken off the toolbar.
    QPointer<QToolButton> firstReply = window->replyToolButton();
    QVERIFY(firstReply);
    window->fillToolBar(window->mainBar(), QStringLiteral("R"));
    // No event loop runs between the refill and this check, so the old button has to be deleted
    // during fillToolBar itself; deferred deletion would still leave it alive here.
    QVERIFY(firstReply.isNull());
    QVERIFY(window->replyToolButton());
    // The second layout has no T, so the window's pointer must be cleared as well, or it would
    // dangle after the button was deleted.
    QVERIFY(!window->threadingToolButton());
    // The buttons of the earlier fill are gone, not merely hidden.
    int buttons = 0;
    // QToolBar creates tool buttons of its own, for instance for plain actions and for its
    // overflow arrow. The slot property picks out the drop-down ones; a leftover from the first
    // fill would bring the count above one.
    for (QToolButton *button : window->mainBar()->findChildren<QToolButton *>())
        if (button->property("slot").isValid())
            ++buttons;
    QCOMPARE(buttons, 1);
    window->fillToolBar(window->mainBar(), QString());
    QVERIFY(!window->replyToolButton());
    QCOMPARE(toolbarItems(window->mainBar()), QString());
}

void TestMainWindowToolbars::customizeDialogGetsLayouts()
{
    // Only the group toolbar gets a stored layout, so the dialog has to show a mix: the stored
    // text for this one and the defaults for the other two.
    Config::setString(ConfigKey::ToolbarMainGroup, QStringLiteral("D"));
    auto window = buildWindow(Arrangement::Main);
    window->action(QStringLiteral("CustomizeToolbars"))->trigger();
    auto *dialog = window->findChild<hQToolBarDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->toolbarBox()->count(), 3);
    QCOMPARE(dialog->toolbarBox()->currentText(), QStringLiteral("Main Toolbar"));
    // This is the layout text behind the default main toolbar: M and N, then L, then t, and
    // finally s, A and d, each group set apart by a blank.
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("MN L t sAd"));
    dialog->slotSelectToolbar(QStringLiteral("Group Toolbar"));
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("D"));
    dialog->slotSelectToolbar(QStringLiteral("Message Toolbar"));
    // The four codes stand for previous thread, previous message, next message and next thread,
    // with no blanks and therefore no separators.
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("p<>n"));
    dialog->reject();
}

// Triggering the action while the dialog is open must not create a second one. Two dialogs could
// each be accepted, and the later would overwrite the layouts of the earlier.
void TestMainWindowToolbars::customizeOpensOnce()
{
    auto window = buildWindow(Arrangement::GroupList);
    window->action(QStringLiteral("CustomizeToolbars"))->trigger();
    window->action(QStringLiteral("CustomizeToolbars"))->trigger();
    QCOMPARE(window->findChildren<hQToolBarDialog *>().size(), 1);
    auto *dialog = window->findChild<hQToolBarDialog *>();
    // A group list window has only its main toolbar to edit.
    QCOMPARE(dialog->toolbarBox()->count(), 1);
    dialog->accept();
    // Accepted once: the main toolbar's text went to its key once, unchanged.
    QCOMPARE(Config::getString(ConfigKey::ToolbarGroupListMain), QStringLiteral("MN L t sAd"));
}

// The arrangements here are those with a group toolbar, because acceptedLayoutsStored reads the
// group toolbar without a null check.
void TestMainWindowToolbars::acceptedLayoutsStored_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<ConfigKey>("mainKey");
    QTest::addColumn<ConfigKey>("groupKey");
    QTest::newRow("main") << Arrangement::Main << ConfigKey::ToolbarMainMain << ConfigKey::ToolbarMainGroup;
    QTest::newRow("group view") << Arrangement::GroupView << ConfigKey::ToolbarGroupViewMain
                                << ConfigKey::ToolbarGroupViewGroup;
    QTest::newRow("message view") << Arrangement::MessageView << ConfigKey::ToolbarMessageViewMain
                                  << ConfigKey::ToolbarMessageViewGroup;
}

// Calls the slot the way an accepted dialog would and checks both results: the texts under the
// arrangement's own keys, and the toolbars of the open window refilled at once.
void TestMainWindowToolbars::acceptedLayoutsStored()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(ConfigKey, mainKey);
    QFETCH(ConfigKey, groupKey);
    auto window = buildWindow(arrangement);
    // The map goes from toolbar name to layout text. The message toolbar is left out on purpose of
    // the check, so the slot must also cope with a map that does not name every toolbar.
    QMap<QString, QString> layouts;
    layouts.insert(QStringLiteral("Main Toolbar"), QStringLiteral("s A"));
    layouts.insert(QStringLiteral("Group Toolbar"), QStringLiteral("D"));
    window->slotToolbarsChanged(layouts);
    QCOMPARE(Config::getString(mainKey), QStringLiteral("s A"));
    QCOMPARE(Config::getString(groupKey), QStringLiteral("D"));
    QCOMPARE(toolbarItems(window->mainBar()), QStringLiteral("Search - AddressBook"));
    QCOMPARE(toolbarItems(window->groupBar()), QStringLiteral("DeleteMessage"));
    // The generic keys are not touched.
    QCOMPARE(Config::getString(ConfigKey::ToolbarGroupList), QStringLiteral("MN L t sAd"));
}

// An emptied layout is stored as empty, but the toolbar shows its default again, so the user
// cannot end up with a blank main toolbar.
void TestMainWindowToolbars::emptiedToolbarFallsBack()
{
    auto window = buildWindow(Arrangement::Main);
    QMap<QString, QString> layouts;
    layouts.insert(QStringLiteral("Main Toolbar"), QString());
    layouts.insert(QStringLiteral("Group Toolbar"), QStringLiteral("D"));
    layouts.insert(QStringLiteral("Message Toolbar"), QStringLiteral("n"));
    window->slotToolbarsChanged(layouts);
    // The key and the display are checked separately: the default is applied when the toolbar is
    // filled and is not written into the configuration.
    QCOMPARE(Config::getString(ConfigKey::ToolbarMainMain), QString());
    QCOMPARE(toolbarItems(window->mainBar()),
             QStringLiteral("[New Mail Message] PostNews - ToggleAllGroups - [Send and Receive All] - "
                            "Search AddressBook Calendar"));
    // A second window built from the stored keys shows that the changes outlive the window they
    // were made in. D gives DeleteMessage and n gives NextThread.
    auto next = buildWindow(Arrangement::Main);
    QCOMPARE(toolbarItems(next->groupBar()), QStringLiteral("DeleteMessage"));
    QCOMPARE(toolbarItems(next->messageBar()), QStringLiteral("NextThread"));
}

QTEST_MAIN(TestMainWindowToolbars)
#include "tst_mainwindowtoolbars.moc"
