/*
 * Checks how hQMainWindow finds its actions and sets their shortcuts, and how the shortcut editor
 * works on the window's menu bar. Each test gets a fresh DemoWindow, whose setShortcut passes the
 * call on and records it, so both the resulting shortcuts and the order of the calls can be
 * compared. The editor is opened through the window's slot or built directly on its menu bar, then
 * rows are selected and keys sent. Changes stay in the dialog's rows until it is accepted, when it
 * hands its commands to the window; rejecting it drops them.
 */
#include "toolkit/hqaction.h"
#include "toolkit/hqlineedit_p.h"
#include "toolkit/hqmainwindow.h"
#include "toolkit/shortcuteditor.h"
#include "toolkit/shortcutlineedit_p.h"

#include "scriptedprompts.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

// A window with a small menu bar: File (New, Open, a separator, Recent > Last), Edit (Cut).
class DemoWindow : public hQMainWindow
{
    Q_OBJECT

public:
    DemoWindow()
    {
        // The overloads that take a character also enter the action in customActions. Open and
        // Last have none and stay out of that list.
        newAction = createAction(QStringLiteral("FileNew"), 'N', QIcon(), QStringLiteral("&New..."), this);
        // What follows the tab is only label text: the action starts without a shortcut, and the
        // editor shows its name as plain "Open".
        openAction = createAction(QStringLiteral("FileOpen"), QIcon(), QStringLiteral("&Open\tCtrl+O"), this);
        lastAction = createAction(QStringLiteral("FileLast"), QStringLiteral("&Last"), this);
        cutAction = createAction(QStringLiteral("EditCut"), 'x', QIcon(), QStringLiteral("Cu&t"), this);
        QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(newAction);
        file->addAction(openAction);
        file->addSeparator();
        // The submenu brings an action of its own that has no object name, so the editor later
        // reports it under an empty one.
        QMenu *recent = file->addMenu(QStringLiteral("&Recent"));
        recent->addAction(lastAction);
        QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
        edit->addAction(cutAction);
    }

    // The base class calls this virtual for each entry it applies, so the record shows what was
    // asked for, including names that match no action.
    void setShortcut(const QString &name, const QKeySequence &key) override
    {
        hQMainWindow::setShortcut(name, key);
        calls.append({name, key});
    }
    // Covers just two of the four actions and goes through setShortcut, so defaults land in the
    // record too. Tests clear the record before they compare it.
    void setDefaultShortcuts() override
    {
        ++defaults;
        setShortcut(QStringLiteral("FileNew"), QKeySequence(Qt::CTRL | Qt::Key_N));
        setShortcut(QStringLiteral("EditCut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    }

    using hQMainWindow::customActions;
    using hQMainWindow::setShortcuts;
    using hQMainWindow::slotEditShortcuts;
    using hQMainWindow::toolBars;

    hQAction *newAction, *openAction, *lastAction, *cutAction;
    ShortcutList calls;
    int defaults = 0;
};

class TestMainWindowBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void actionsFoundByLowerCaseName();
    void laterActionOfSameNameWins();
    void customActionsHaveCodes();
    void toolBarsInCreationOrder();
    void applyShortcuts();
    void setShortcutsList();
    void closingDeletesWindow();
    void editorOpensOnce();
    void editorRowsGrouped();
    void editorRowsFlat();
    void keyCapture_data();
    void keyCapture();
    void listKeys_data();
    void listKeys();
    void headingTakesNoKeys();
    void selectingRowTakesSharedKey();
    void keyFieldCapturesEveryKey();
    void cancelChangesNothing();

private:
    // Finds the first row with this text in the name column, at whatever depth, so it works for
    // grouped and flat lists. Returns null if there is none.
    QTreeWidgetItem *row(hQShortcutDialog *dialog, const QString &text) const;

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ScriptedPrompts> prompts;
    // A guarded pointer, because a closed window deletes itself. It is then null, and the delete
    // in cleanup() does nothing.
    QPointer<DemoWindow> window;
};

void TestMainWindowBase::initTestCase()
{
    env = std::make_unique<TestEnvironment>();
}

void TestMainWindowBase::init()
{
    prompts = std::make_unique<ScriptedPrompts>();
    window = new DemoWindow;
}

void TestMainWindowBase::cleanup()
{
    // The window goes first, so a prompt raised while it is torn down is still counted by the
    // check below.
    delete window.data();
    QCOMPARE(prompts->unscripted(), 0);
    prompts.reset();
}

QTreeWidgetItem *TestMainWindowBase::row(hQShortcutDialog *dialog, const QString &text) const
{
    for (QTreeWidgetItemIterator it(dialog->commandList()); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

void TestMainWindowBase::actionsFoundByLowerCaseName()
{
    // Lookup uses the lower-case name, while the object name keeps the spelling it was created
    // with.
    QCOMPARE(window->action(QStringLiteral("filenew")), window->newAction);
    QCOMPARE(window->newAction->objectName(), QStringLiteral("FileNew"));
    QVERIFY(window->newAction->shortcut().isEmpty());
    // Naming the base class steps around the recording override, so this tests the lookup alone.
    window->hQMainWindow::setShortcut(QStringLiteral("FILENEW"), QKeySequence(Qt::Key_F2));
    QCOMPARE(window->newAction->shortcut(), QKeySequence(Qt::Key_F2));
    // An unknown name is passed over without harm.
    window->hQMainWindow::setShortcut(QStringLiteral("NoSuchAction"), QKeySequence(Qt::Key_F3));
    // An empty sequence is a real value here: it removes the shortcut.
    window->hQMainWindow::setShortcut(QStringLiteral("fileNEW"), QKeySequence());
    QVERIFY(window->newAction->shortcut().isEmpty());
}

void TestMainWindowBase::laterActionOfSameNameWins()
{
    // In lower case both names are "filenew", so the twin takes over the entry. The first action
    // lives on as a child of the window but no longer gets shortcuts by that name.
    hQAction *twin = window->createAction(QStringLiteral("FILENEW"), QStringLiteral("Twin"), window, true);
    QVERIFY(twin->isCheckable());
    window->hQMainWindow::setShortcut(QStringLiteral("FileNew"), QKeySequence(Qt::Key_F4));
    QCOMPARE(twin->shortcut(), QKeySequence(Qt::Key_F4));
    QVERIFY(window->newAction->shortcut().isEmpty());
    QCOMPARE(window->newAction->parent(), window.data());
}

void TestMainWindowBase::customActionsHaveCodes()
{
    // In order of creation, with the case of each code kept.
    const QList<QPair<hQAction *, char>> expected = {{window->newAction, 'N'}, {window->cutAction, 'x'}};
    QCOMPARE(window->customActions, expected);
}

void TestMainWindowBase::toolBarsInCreationOrder()
{
    QToolBar *first = window->createToolBar(QStringLiteral("Main"), QStringLiteral("unused"));
    QToolBar *second = window->createToolBar(QStringLiteral("Message"));
    QCOMPARE(window->toolBars, (QList<QToolBar *>{first, second}));
    // The one name given serves as both object name and window title.
    QCOMPARE(second->objectName(), QStringLiteral("Message"));
    QCOMPARE(second->windowTitle(), QStringLiteral("Message"));
    QCOMPARE(window->toolBarArea(first), Qt::TopToolBarArea);
}

void TestMainWindowBase::applyShortcuts()
{
    // An empty map means that nothing was saved, so the defaults are applied.
    window->applyShortcuts({});
    QCOMPARE(window->defaults, 1);
    QCOMPARE(window->newAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));

    window->calls.clear();
    // A filled map changes just the actions it names and skips the defaults. New therefore keeps
    // Ctrl+N from the first call, while the empty sequence takes the key away from Cut.
    window->applyShortcuts({{"fileopen", QKeySequence(Qt::Key_F5)}, {"EditCut", QKeySequence()},
                            {"Unknown", QKeySequence(Qt::Key_F6)}});
    QCOMPARE(window->defaults, 1);
    QCOMPARE(window->newAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(window->openAction->shortcut(), QKeySequence(Qt::Key_F5));
    QVERIFY(window->cutAction->shortcut().isEmpty());
    // Key order of the map: case-sensitive ascending.
    QCOMPARE(window->calls.size(), 3);
    // Upper case sorts before lower, giving E, U, f. The unknown name is still passed to
    // setShortcut.
    QCOMPARE(window->calls.at(0).first, QStringLiteral("EditCut"));
    QCOMPARE(window->calls.at(1).first, QStringLiteral("Unknown"));
    QCOMPARE(window->calls.at(2).first, QStringLiteral("fileopen"));
}

void TestMainWindowBase::setShortcutsList()
{
    // A null list, or none at all, asks for the defaults. An empty list is different: it changes
    // nothing and does not touch the defaults.
    window->setShortcuts(static_cast<const ShortcutList *>(nullptr));
    QCOMPARE(window->defaults, 1);
    window->setShortcuts();
    QCOMPARE(window->defaults, 2);
    const ShortcutList empty;
    window->calls.clear();
    window->setShortcuts(&empty);
    QCOMPARE(window->defaults, 2);
    QVERIFY(window->calls.isEmpty());
    // Pairs are applied in list order and duplicates are kept, so F7 is set first and F8 then
    // replaces it.
    const ShortcutList pairs = {{"FileLast", QKeySequence(Qt::Key_F7)}, {"FileLast", QKeySequence(Qt::Key_F8)}};
    window->setShortcuts(&pairs);
    QCOMPARE(window->lastAction->shortcut(), QKeySequence(Qt::Key_F8));
    QCOMPARE(window->calls, pairs);
}

void TestMainWindowBase::closingDeletesWindow()
{
    QPointer<hQAction> action = window->newAction;
    window->show();
    window->close();
    // The deletion is deferred, so events have to run before the pointer turns null. The actions
    // are children of the window and go with it.
    QTRY_VERIFY(window.isNull());
    QVERIFY(action.isNull());
}

void TestMainWindowBase::editorOpensOnce()
{
    window->applyShortcuts({});
    window->slotEditShortcuts();
    QPointer<hQShortcutDialog> first = window->openShortcutDialog();
    QVERIFY(first);
    // A second request must reuse the open dialog, not stack another one on top of it.
    window->slotEditShortcuts();
    QCOMPARE(window->openShortcutDialog(), first.data());
    QCOMPARE(window->findChildren<hQShortcutDialog *>().size(), 1);
    QVERIFY(!first->isModal());

    // Drops the calls made for the defaults, so the record holds only what accepting the dialog
    // sends.
    window->calls.clear();
    first->accept();
    // Every listed command once, in list order, headings skipped; the submenu's own
    // action is a command row too, under the empty name its menu gives it.
    const ShortcutList expected = {{"FileNew", QKeySequence(Qt::CTRL | Qt::Key_N)},
                                   {"FileOpen", QKeySequence()},
                                   {"", QKeySequence()},
                                   {"FileLast", QKeySequence()},
                                   {"EditCut", QKeySequence(Qt::CTRL | Qt::Key_X)}};
    QCOMPARE(window->calls, expected);
    // The accepted dialog deletes itself, and the window must forget it, or the next request would
    // find a dead one instead of opening a new dialog.
    QTRY_VERIFY(first.isNull());
    QVERIFY(!window->openShortcutDialog());
    window->slotEditShortcuts();
    QVERIFY(window->openShortcutDialog());
    window->openShortcutDialog()->close();
}

void TestMainWindowBase::editorRowsGrouped()
{
    window->applyShortcuts({});
    auto *dialog = new hQShortcutDialog(window->menuBar(), window);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    QVERIFY(dialog->groupingBox()->isChecked());
    QTreeWidget *list = dialog->commandList();
    QCOMPARE(list->topLevelItemCount(), 2);
    QTreeWidgetItem *file = list->topLevelItem(0);
    QCOMPARE(file->text(0), QStringLiteral("File"));
    QVERIFY(!file->isExpanded());
    // File has four entries, but the separator gets no row, which leaves New, Open and Recent. The
    // "&" marks are gone from the names.
    QCOMPARE(file->childCount(), 3);
    QCOMPARE(file->child(0)->text(0), QStringLiteral("New"));
    QCOMPARE(file->child(0)->text(1), QStringLiteral("Ctrl+N"));
    QCOMPARE(file->child(1)->text(0), QStringLiteral("Open"));
    QCOMPARE(file->child(2)->text(0), QStringLiteral("Recent"));
    QCOMPARE(file->child(2)->childCount(), 1);
    QCOMPARE(file->child(2)->child(0)->text(0), QStringLiteral("Last"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Edit"));
    dialog->close();
}

void TestMainWindowBase::editorRowsFlat()
{
    auto *dialog = new hQShortcutDialog(window->menuBar(), window);
    // Unchecking the box rebuilds the list without the File and Edit headings. Recent remains
    // because a submenu's action counts as a command.
    dialog->groupingBox()->setChecked(false);
    QTreeWidget *list = dialog->commandList();
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts << list->topLevelItem(i)->text(0);
        QCOMPARE(list->topLevelItem(i)->childCount(), 0);
    }
    // The flat list is sorted by name, not by menu position.
    QCOMPARE(texts, (QStringList{"Cut", "Last", "New", "Open", "Recent"}));
    dialog->close();
}

void TestMainWindowBase::keyCapture_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");

    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << "Ctrl+N";
    // The order of the modifier names is fixed and does not follow the order in which they are
    // combined here.
    QTest::newRow("Ctrl+Shift+Alt+F5")
        << int(Qt::Key_F5) << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)
        << "Ctrl+Alt+Shift+F5";
    // Meta is dropped and the rest of the combination kept, so the press is not refused.
    QTest::newRow("Meta left out") << int(Qt::Key_A) << int(Qt::MetaModifier | Qt::ControlModifier)
                                   << "Ctrl+A";
    QTest::newRow("keypad left out") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5";
    // A modifier by itself is no shortcut yet and gives empty text. The editor then leaves the
    // current key as it is, as the "Shift alone" row below shows.
    QTest::newRow("bare Shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "";
    QTest::newRow("bare Control") << int(Qt::Key_Control) << int(Qt::ControlModifier) << "";
    QTest::newRow("bare Alt") << int(Qt::Key_Alt) << int(Qt::AltModifier) << "";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "Esc";
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << "PgDown";
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "Ctrl+Del";
}

void TestMainWindowBase::keyCapture()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QCOMPARE(capturedKeyText(key, Qt::KeyboardModifiers(modifiers)), text);
}

// Each row starts from New on Ctrl+N and Cut on Ctrl+X, with New selected, and gives the keys both
// should have after one key press.
void TestMainWindowBase::listKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QString>("cutKey");

    // A key belongs to one command at a time: giving it to New takes it away from Cut.
    QTest::newRow("Ctrl+X taken from Cut") << int(Qt::Key_X) << int(Qt::ControlModifier) << "Ctrl+X" << "";
    QTest::newRow("Ctrl+N stays unique") << int(Qt::Key_N) << int(Qt::ControlModifier) << "Ctrl+N" << "Ctrl+X";
    // Delete and Backspace clear the key only when pressed without a modifier. With one they are
    // ordinary keys, as two rows below check.
    QTest::newRow("Delete clears") << int(Qt::Key_Delete) << 0 << "" << "Ctrl+X";
    QTest::newRow("Backspace clears") << int(Qt::Key_Backspace) << 0 << "" << "Ctrl+X";
    QTest::newRow("Ctrl+Delete is a key") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "Ctrl+Del" << "Ctrl+X";
    QTest::newRow("Shift+Backspace is a key") << int(Qt::Key_Backspace) << int(Qt::ShiftModifier) << "Shift+Backspace" << "Ctrl+X";
    // Page Down, Escape and Return would normally scroll the list or end the dialog. Here the list
    // takes them as shortcuts.
    QTest::newRow("Page Down is a key") << int(Qt::Key_PageDown) << 0 << "PgDown" << "Ctrl+X";
    QTest::newRow("Escape is a key") << int(Qt::Key_Escape) << 0 << "Esc" << "Ctrl+X";
    QTest::newRow("Return is a key") << int(Qt::Key_Return) << 0 << "Return" << "Ctrl+X";
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "Ctrl+N" << "Ctrl+X";
}

void TestMainWindowBase::listKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, newKey);
    QFETCH(QString, cutKey);
    window->applyShortcuts({});
    window->show();
    window->slotEditShortcuts();
    QPointer<hQShortcutDialog> dialog = window->openShortcutDialog();
    QTreeWidget *list = dialog->commandList();
    // Selecting the row is what fills the name field and enables the key field, and it decides
    // which command receives the key.
    row(dialog, QStringLiteral("New"))->setSelected(true);
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("New"));
    QVERIFY(dialog->keyField()->isEnabled());
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Escape and Return must not have closed the dialog, and the check further down makes sure
    // that no key moved the selection.
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(row(dialog, QStringLiteral("New"))->text(1), newKey);
    QCOMPARE(row(dialog, QStringLiteral("Cut"))->text(1), cutKey);
    QVERIFY(row(dialog, QStringLiteral("New"))->isSelected());

    window->calls.clear();
    dialog->accept();
    // Accepting carries the row texts over to the actions. An empty text yields an empty sequence,
    // which means no shortcut.
    QCOMPARE(window->newAction->shortcut(), QKeySequence::fromString(newKey));
    QCOMPARE(window->cutAction->shortcut(), QKeySequence::fromString(cutKey));
}

void TestMainWindowBase::headingTakesNoKeys()
{
    window->applyShortcuts({});
    auto *dialog = new hQShortcutDialog(window->menuBar(), window);
    dialog->show();
    QTreeWidget *list = dialog->commandList();
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    QVERIFY(!dialog->keyField()->isEnabled());
    QVERIFY(dialog->nameField()->text().isEmpty());
    // On a heading the list keeps its usual navigation. File is collapsed, so one step down lands
    // on Edit, and neither heading gains a key text.
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(list->topLevelItem(1)->isSelected());
    QVERIFY(list->topLevelItem(0)->text(1).isEmpty());
    QVERIFY(list->topLevelItem(1)->text(1).isEmpty());
    dialog->close();
}

void TestMainWindowBase::selectingRowTakesSharedKey()
{
    // Set on the actions directly, so two commands can share a key before the editor opens.
    window->cutAction->setShortcut(QKeySequence(Qt::Key_F2));
    window->openAction->setShortcut(QKeySequence(Qt::Key_F2));
    auto *dialog = new hQShortcutDialog(window->menuBar(), window);
    dialog->show();
    // Selecting a row already claims its key: F2 stays with Cut and vanishes from Open without a
    // key being pressed.
    row(dialog, QStringLiteral("Cut"))->setSelected(true);
    QCOMPARE(dialog->keyField()->text(), QStringLiteral("F2"));
    QCOMPARE(row(dialog, QStringLiteral("Cut"))->text(1), QStringLiteral("F2"));
    QVERIFY(row(dialog, QStringLiteral("Open"))->text(1).isEmpty());
    dialog->close();
}

void TestMainWindowBase::keyFieldCapturesEveryKey()
{
    auto *dialog = new hQShortcutDialog(window->menuBar(), window);
    dialog->show();
    row(dialog, QStringLiteral("Last"))->setSelected(true);
    hQShortcutLineEdit *field = dialog->keyField();
    // Tab would normally move the focus on; the field has to record it instead.
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(field->text(), QStringLiteral("Tab"));
    // Unlike in the list, Backspace does not clear here but is taken as a key.
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("Backspace"));
    // A lone modifier leaves the previous text standing.
    QTest::keyClick(field, Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(field->text(), QStringLiteral("Backspace"));
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(field->text(), QStringLiteral("Ctrl+Alt+K"));
    // The selected row follows the field at once, with no separate step to apply it.
    QCOMPARE(row(dialog, QStringLiteral("Last"))->text(1), QStringLiteral("Ctrl+Alt+K"));
    dialog->close();
}

void TestMainWindowBase::cancelChangesNothing()
{
    window->applyShortcuts({});
    window->slotEditShortcuts();
    QPointer<hQShortcutDialog> dialog = window->openShortcutDialog();
    row(dialog, QStringLiteral("Open"))->setSelected(true);
    // In the dialog this moves Ctrl+N from New to Open. After the reject, neither half of that
    // move may reach the actions.
    QTest::keyClick(dialog->commandList(), Qt::Key_N, Qt::ControlModifier);
    window->calls.clear();
    dialog->reject();
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(window->calls.isEmpty());
    QCOMPARE(window->newAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QVERIFY(window->openAction->shortcut().isEmpty());
}

QTEST_MAIN(TestMainWindowBase)
#include "tst_mainwindowbase.moc"
