/*
 * Drives a list view with synthetic mouse and drag events and checks selection, renaming,
 * dragging, dropping, opening of branches and colours. init() builds a new window for each test,
 * holding a line edit and a tree of Alpha with two children, Beta, and Gamma with one. The view is
 * a ScriptedView, whose hooks answer from fields the test sets and record their calls for it to
 * compare. Mouse tests aim with textPoint(), and drag tests go through sendDrag(). All branches
 * start closed, which several tests rely on.
 */
#include "toolkit/greyselectiondelegate.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/orvanelistviewitem.h"

#include "scriptedprompts.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// A view whose hooks answer from the test and record what reached them; its drags never
// start a drag loop.
class ScriptedView : public OrvaneListView
{
public:
    using OrvaneListView::OrvaneListView;

    bool canAcceptDrop(QDropEvent *, QTreeWidgetItem *item) override
    {
        // A null item means the pointer is over no row; acceptView answers for that case alone and
        // does not affect rows.
        return item ? acceptedItems.contains(item) : acceptView;
    }
    void handleDrop(QDropEvent *, QTreeWidgetItem *item) override { drops.append(item); }
    QDrag *makeDragObject(int &dragMode) override
    {
        // Counted before the check, so a request that yields no drag still shows up in dragsMade.
        ++dragsMade;
        if (!giveDrag)
            return nullptr;
        // The mode goes back to the view through the reference, and the view derives from it the
        // actions it offers to execDrag().
        dragMode = mode;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(QStringLiteral("rows"));
        drag->setMimeData(data);
        return drag;
    }
    void dragFinished() override { ++finished; }
    Qt::DropAction execDrag(QDrag *, Qt::DropActions actions) override
    {
        offered.append(actions);
        // Stands for what the drop target did; the view decides from it whether to call
        // dragFinished().
        return result;
    }
    // Drops are delivered only to the target the platform's drag manager knows, which a
    // synthetic enter does not register.
    void deliverDrop(QDropEvent *event) { dropEvent(event); }
    // state() is protected in the base class, so the tests need this way to see whether an editor
    // is open.
    bool editing() const { return state() == QAbstractItemView::EditingState; }

    QList<QTreeWidgetItem *> acceptedItems;
    bool acceptView = false;
    QList<QTreeWidgetItem *> drops;
    int dragsMade = 0;
    bool giveDrag = true;
    int mode = 0;
    Qt::DropAction result = Qt::IgnoreAction;
    QList<Qt::DropActions> offered;
    int finished = 0;
};

// A row that records how renaming ended.
class RenamedRow : public OrvaneListViewItem
{
public:
    using OrvaneListViewItem::OrvaneListViewItem;
    // Neither override calls the base class, yet renameEnds() still expects the new text after
    // Return: the text must reach the row without help from okRename().
    void okRename(int column) override { ended.append(QStringLiteral("ok %1").arg(column)); }
    void cancelRename(int column) override { ended.append(QStringLiteral("cancel %1").arg(column)); }
    QStringList ended;
};

class TestListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pressOnSelectionKeepsItForDrag();
    void clickWithoutMoveSelectsAlone();
    void secondClickRenames();
    void renameEnds_data();
    void renameEnds();
    void rightPress_data();
    void rightPress();
    void middlePress();
    void ctrlClickToggles();
    void decorationGoesToBase();
    void dragThreshold();
    void dragModes_data();
    void dragModes();
    void noDragObject();
    void refusedActions_data();
    void refusedActions();
    void autoOpenAfterRest();
    void autoOpenRestartsOnAnotherRow();
    void noAutoOpenWithoutDrag();
    void leaveRestoresCurrent();
    void dropReachesHook();
    void greySelectionWhenUnfocused();
    void openTreeMarks();
    void openToRoot();
    void lastChildRemovesExpandMark();
    void selectionHelpers();
    void selectedCountFromRanges_data();
    void selectedCountFromRanges();

private:
    QPoint textPoint(QTreeWidgetItem *item) const;
    void sendDrag(QEvent::Type type, QTreeWidgetItem *over, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                  bool *accepted = nullptr);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ScriptedPrompts> prompts;
    QWidget *top = nullptr;
    QLineEdit *elsewhere = nullptr;
    ScriptedView *view = nullptr;
    // The tree owns these rows, so they go with the window in cleanup(). A test may delete one
    // itself, since the destructor of a row takes it out of the tree.
    OrvaneListViewItem *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr, *c = nullptr,
                       *c1 = nullptr;
    // Drag events keep only a pointer to their data, so it lives as long as the test object.
    QMimeData mime;
};

void TestListView::initTestCase()
{
    env = std::make_unique<TestEnvironment>();
    mime.setText(QStringLiteral("dragged"));
}

void TestListView::init()
{
    prompts = std::make_unique<ScriptedPrompts>();
    top = new QWidget;
    auto *layout = new QVBoxLayout(top);
    elsewhere = new QLineEdit(top);
    view = new ScriptedView(top, "folders");
    layout->addWidget(elsewhere);
    layout->addWidget(view);
    view->setColumnCount(2);
    // Several tests select more than one row at a time, which the default single selection would
    // not allow.
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDropsEnabled(true);
    a = new OrvaneListViewItem(view, QStringLiteral("Alpha"));
    a1 = new OrvaneListViewItem(a, QStringLiteral("Alpha one"));
    a2 = new OrvaneListViewItem(a, QStringLiteral("Alpha two"));
    b = new OrvaneListViewItem(view, QStringLiteral("Beta"));
    c = new OrvaneListViewItem(view, QStringList{QStringLiteral("Gamma"), QStringLiteral("3")});
    c1 = new OrvaneListViewItem(c, QStringLiteral("Gamma one"));
    top->resize(400, 300);
    top->show();
    // The tests aim at row rectangles, which are dependable only once the window has been laid out
    // and shown.
    QVERIFY(QTest::qWaitForWindowExposed(top));
}

void TestListView::cleanup()
{
    // Takes the view, the line edit and the rows with it. The prompts are checked afterwards, so a
    // prompt raised while the window is torn down also fails the test.
    delete top;
    QCOMPARE(prompts->unscripted(), 0);
    prompts.reset();
}

// A point on the row's text in column 0, 10 pixels in from the cell's left edge and so clear of
// the branch mark. The row must be in an open branch, as a hidden one has no rectangle.
QPoint TestListView::textPoint(QTreeWidgetItem *item) const
{
    const QRect rect = view->visualItemRect(item);
    const int left = view->visualRect(view->indexFromItem(item, 0)).left();
    return QPoint(left + 10, rect.center().y());
}

// Sends one drag event and reports through accepted, if given, whether the view took it. Without a
// row it aims 5 pixels above the bottom of the viewport, below the few rows there are. A leave has
// no answer and reports false.
void TestListView::sendDrag(QEvent::Type type, QTreeWidgetItem *over, Qt::DropActions actions,
                            bool *accepted)
{
    const QPoint pos = over ? textPoint(over) : QPoint(10, view->viewport()->height() - 5);
    bool result = false;
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        result = event.isAccepted();
    } else if (type == QEvent::DragMove) {
        QDragMoveEvent event(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        result = event.isAccepted();
    } else if (type == QEvent::Drop) {
        QDropEvent event(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted drop can only be the doing of the view.
        event.setAccepted(false);
        view->deliverDrop(&event);
        result = event.isAccepted();
    } else {
        QDragLeaveEvent event;
        QApplication::sendEvent(view->viewport(), &event);
    }
    if (accepted)
        *accepted = result;
}

// A press on a row that is already selected must not narrow the selection, or a drag could carry
// only one row. The release that follows the drag, over Gamma, must not narrow it either.
void TestListView::pressOnSelectionKeepsItForDrag()
{
    a->setSelected(true);
    b->setSelected(true);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, textPoint(b));
    QVERIFY(a->isSelected() && b->isSelected());
    QTest::mouseMove(view->viewport(), textPoint(b) + QPoint(0, QApplication::startDragDistance() + 5));
    QCOMPARE(view->dragsMade, 1);
    QVERIFY(a->isSelected() && b->isSelected());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, textPoint(c));
    QVERIFY(a->isSelected() && b->isSelected());
}

void TestListView::clickWithoutMoveSelectsAlone()
{
    a->setSelected(true);
    b->setSelected(true);
    QSignalSpy clicked(view, &QTreeWidget::itemClicked);
    // With no move in between, the release does what the press put off: Beta alone stays selected,
    // and the click is signalled once.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(b));
    QVERIFY(!a->isSelected());
    QVERIFY(b->isSelected());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).value<QTreeWidgetItem *>(), b);
    QCOMPARE(view->dragsMade, 0);
}

// The first click only selects; a click on the row already selected opens the editor. Renaming has
// to be enabled for the column first.
void TestListView::secondClickRenames()
{
    view->setRenameEnabled(0, true);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(b));
    QVERIFY(b->isSelected());
    QVERIFY(!view->editing());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(b));
    QVERIFY(view->editing());
}

void TestListView::renameEnds_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ended");
    QTest::newRow("Return takes the text") << int(Qt::Key_Return) << "Delta" << "ok 0";
    QTest::newRow("Escape abandons it") << int(Qt::Key_Escape) << "Renamed" << "cancel 0";
}

void TestListView::renameEnds()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, ended);
    // The rows from init() do not record how renaming ended, so this test adds one that does.
    auto *row = new RenamedRow(view, QStringLiteral("Renamed"));
    view->setRenameEnabled(0, true);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(row));
    QVERIFY(view->editing());
    // The editor is found through the keyboard focus, which it must have been given when it
    // opened.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(QStringLiteral("Delta"));
    QTest::keyClick(editor, Qt::Key(key));
    // The end of editing may come only after a turn of the event loop, so this waits. Both rows
    // typed Delta; only Return may put it into the item.
    QTRY_COMPARE(row->ended, QStringList{ended});
    QCOMPARE(row->text(0), text);
}

void TestListView::rightPress_data()
{
    QTest::addColumn<bool>("targetSelected");
    QTest::newRow("unselected row") << false;
    QTest::newRow("selected row") << true;
}

// A right press on an unselected row selects that row alone, while one on a selected row keeps the
// whole selection for the menu. So Alpha stays selected exactly when Beta was selected before.
void TestListView::rightPress()
{
    QFETCH(bool, targetSelected);
    a->setSelected(true);
    b->setSelected(targetSelected);
    QSignalSpy menu(view, &OrvaneListView::contextMenuRequested);
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, textPoint(b));
    // The menu is asked for on the press; no release is sent in this test.
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.at(0).at(0).value<QTreeWidgetItem *>(), b);
    QCOMPARE(menu.at(0).at(2).toInt(), 0);
    QVERIFY(b->isSelected());
    QCOMPARE(a->isSelected(), targetSelected);
}

void TestListView::middlePress()
{
    a->setSelected(true);
    QSignalSpy middle(view, &OrvaneListView::middleClicked);
    QTest::mousePress(view->viewport(), Qt::MiddleButton, {}, textPoint(b));
    // Middle clicks are not reported until they are enabled. After that the press alone reports
    // the row and makes it the only one selected.
    QCOMPARE(middle.size(), 0);
    QTest::mouseRelease(view->viewport(), Qt::MiddleButton, {}, textPoint(b));
    view->setMiddleClickEnabled(true);
    QTest::mousePress(view->viewport(), Qt::MiddleButton, {}, textPoint(c));
    QCOMPARE(middle.size(), 1);
    QCOMPARE(middle.at(0).at(0).value<QTreeWidgetItem *>(), c);
    QVERIFY(c->isSelected());
    QVERIFY(!a->isSelected());
}

void TestListView::ctrlClickToggles()
{
    a->setSelected(true);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, textPoint(b));
    QVERIFY(a->isSelected() && b->isSelected());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, textPoint(a));
    QVERIFY(!a->isSelected() && b->isSelected());
    // Press and release on different rows change nothing.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, textPoint(a));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, textPoint(c));
    QVERIFY(!a->isSelected() && b->isSelected() && !c->isSelected());
}

void TestListView::decorationGoesToBase()
{
    const QRect text = view->visualRect(view->indexFromItem(a, 0));
    // Half an indentation left of the text lies on the branch mark. A press there must open the
    // branch and arm no drag, which the move afterwards checks.
    const QPoint branch(text.left() - view->indentation() / 2, text.center().y());
    QVERIFY(!a->isExpanded());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, branch);
    QVERIFY(a->isExpanded());
    QTest::mouseMove(view->viewport(), branch + QPoint(0, 40));
    QCOMPARE(view->dragsMade, 0);
}

void TestListView::dragThreshold()
{
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, textPoint(b));
    // The distance is the sum of both axes and must be exceeded, not just reached. With a distance
    // of 10 this move is 5 + 5 = 10 and starts nothing; the next, 6 + 5 = 11, starts the drag.
    QTest::mouseMove(view->viewport(), textPoint(b) + QPoint(distance / 2, distance - distance / 2));
    QCOMPARE(view->dragsMade, 0);
    QTest::mouseMove(view->viewport(), textPoint(b) + QPoint(distance / 2 + 1, distance - distance / 2));
    QCOMPARE(view->dragsMade, 1);
    // Disarmed: a further move starts nothing.
    QTest::mouseMove(view->viewport(), textPoint(b) + QPoint(distance * 3, 0));
    QCOMPARE(view->dragsMade, 1);
}

// Modes 1, 2 and 3 offer copy, move and link alone; other values, here 0, 7 and -1, offer copy and
// move together. dragFinished() is due only when the result is a move, so a refused move and a
// finished copy both expect 0.
void TestListView::dragModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("finished");

    const int copyMove = int(Qt::CopyAction | Qt::MoveAction);
    QTest::newRow("copy") << 1 << int(Qt::CopyAction) << int(Qt::CopyAction) << 0;
    QTest::newRow("move, moved") << 2 << int(Qt::MoveAction) << int(Qt::MoveAction) << 1;
    QTest::newRow("move, refused") << 2 << int(Qt::IgnoreAction) << int(Qt::MoveAction) << 0;
    QTest::newRow("link") << 3 << int(Qt::LinkAction) << int(Qt::LinkAction) << 0;
    QTest::newRow("default, copied") << 0 << int(Qt::CopyAction) << copyMove << 0;
    QTest::newRow("default, moved") << 0 << int(Qt::MoveAction) << copyMove << 1;
    QTest::newRow("other mode, moved") << 7 << int(Qt::MoveAction) << copyMove << 1;
    QTest::newRow("other mode, cancelled") << -1 << int(Qt::IgnoreAction) << copyMove << 0;
}

void TestListView::dragModes()
{
    QFETCH(int, mode);
    QFETCH(int, result);
    QFETCH(int, offered);
    QFETCH(int, finished);
    view->mode = mode;
    view->result = Qt::DropAction(result);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, textPoint(a));
    // The 30 pixels have to exceed the start distance, or no drag would begin.
    QTest::mouseMove(view->viewport(), textPoint(a) + QPoint(0, 30));
    QCOMPARE(view->offered.size(), 1);
    QCOMPARE(int(view->offered.first()), offered);
    QCOMPARE(view->finished, finished);
}

// When the hook gives no drag object, the view has asked once and must stop there, with neither
// execDrag() nor dragFinished() called.
void TestListView::noDragObject()
{
    view->giveDrag = false;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, textPoint(a));
    QTest::mouseMove(view->viewport(), textPoint(a) + QPoint(0, 30));
    QCOMPARE(view->dragsMade, 1);
    QVERIFY(view->offered.isEmpty());
    QCOMPARE(view->finished, 0);
}

void TestListView::refusedActions_data()
{
    QTest::addColumn<int>("actions");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("copy") << int(Qt::CopyAction) << true;
    QTest::newRow("move") << int(Qt::MoveAction) << true;
    QTest::newRow("link") << int(Qt::LinkAction) << true;
    QTest::newRow("none") << int(Qt::IgnoreAction) << false;
}

void TestListView::refusedActions()
{
    QFETCH(int, actions);
    QFETCH(bool, accepted);
    view->acceptView = true;
    // The hook agrees to all top-level rows, so a refusal can come only from the offered actions.
    view->acceptedItems = {a, b, c};
    // Each starts as the opposite of the expected answer, so a value that was not written cannot
    // pass.
    bool enter = !accepted, move = !accepted, drop = !accepted;
    sendDrag(QEvent::DragEnter, a, Qt::DropActions(actions), &enter);
    sendDrag(QEvent::DragMove, b, Qt::DropActions(actions), &move);
    QCOMPARE(enter, accepted);
    QCOMPARE(move, accepted);
    // A refused drag must not start the wait that opens a branch.
    QCOMPARE(view->autoOpenPending(), accepted);
    sendDrag(QEvent::Drop, b, Qt::DropActions(actions), &drop);
    Q_UNUSED(drop);
}

void TestListView::autoOpenAfterRest()
{
    view->acceptedItems = {a};
    bool accepted = false;
    sendDrag(QEvent::DragEnter, a, Qt::CopyAction | Qt::MoveAction, &accepted);
    QVERIFY(accepted);
    // An accepted enter gives the view the focus, which can be seen only while the window is
    // active.
    QVERIFY(view->hasFocus() || !top->isActiveWindow());
    QVERIFY(view->autoOpenPending());
    QCOMPARE(view->autoOpenInterval(), OrvaneListView::autoOpenDelay);
    QCOMPARE(OrvaneListView::autoOpenDelay, 750);
    QCOMPARE(view->autoOpenItem(), a);
    QVERIFY(!a->isExpanded());
    // Calls the slot by name instead of waiting out the delay. The timer has not fired, so the
    // slot itself must end the wait for the last check to hold.
    QVERIFY(QMetaObject::invokeMethod(view, "slotAutoOpenTimeout"));
    QVERIFY(a->isExpanded());
    QVERIFY(!view->autoOpenPending());
}

void TestListView::autoOpenRestartsOnAnotherRow()
{
    view->acceptedItems = {a, c};
    sendDrag(QEvent::DragEnter, a);
    sendDrag(QEvent::DragMove, c);
    QCOMPARE(view->autoOpenItem(), c);
    QVERIFY(view->autoOpenPending());
    // The current row follows the drag. Alpha, left before its wait was over, must stay closed
    // when the slot runs.
    QCOMPARE(view->currentItem(), c);
    QVERIFY(QMetaObject::invokeMethod(view, "slotAutoOpenTimeout"));
    QVERIFY(c->isExpanded());
    QVERIFY(!a->isExpanded());
    // Resting on the same row does not start another wait.
    sendDrag(QEvent::DragMove, c);
    QVERIFY(!view->autoOpenPending());
    // Over no row the wait stops.
    view->acceptView = true;
    sendDrag(QEvent::DragMove, b);
    // Beta is not among the accepted rows and has no children, yet the wait runs: on a move it
    // depends on the row having changed, not on the hook's answer.
    QVERIFY(view->autoOpenPending());
    sendDrag(QEvent::DragMove, nullptr);
    QVERIFY(!view->autoOpenPending());
    QCOMPARE(view->autoOpenItem(), nullptr);
}

void TestListView::noAutoOpenWithoutDrag()
{
    view->acceptedItems = {a};
    QTest::mouseMove(view->viewport(), textPoint(a));
    QVERIFY(!view->autoOpenPending());
    // A refused enter starts no wait either.
    view->acceptedItems.clear();
    bool accepted = true;
    sendDrag(QEvent::DragEnter, a, Qt::CopyAction, &accepted);
    QVERIFY(!accepted);
    QVERIFY(!view->autoOpenPending());
    // With no row waiting, a timeout that comes anyway must open nothing.
    QVERIFY(QMetaObject::invokeMethod(view, "slotAutoOpenTimeout"));
    QVERIFY(!a->isExpanded());
}

// A drag makes the rows it passes current, so the view has to remember the row that was current at
// the enter. Leaving puts Beta back and forgets the waiting row.
void TestListView::leaveRestoresCurrent()
{
    view->setCurrentItem(b);
    view->acceptedItems = {a, c};
    sendDrag(QEvent::DragEnter, a);
    sendDrag(QEvent::DragMove, c);
    QCOMPARE(view->currentItem(), c);
    sendDrag(QEvent::DragLeave, nullptr);
    QCOMPARE(view->currentItem(), b);
    QVERIFY(!view->autoOpenPending());
    QCOMPARE(view->autoOpenItem(), nullptr);
}

void TestListView::dropReachesHook()
{
    view->acceptedItems = {b};
    sendDrag(QEvent::DragEnter, b);
    bool accepted = false;
    sendDrag(QEvent::Drop, b, Qt::CopyAction | Qt::MoveAction, &accepted);
    QVERIFY(accepted);
    QCOMPARE(view->drops, (QList<QTreeWidgetItem *>{b}));
    QVERIFY(!view->autoOpenPending());
    // Gamma is not accepted, so the hook must not see this drop; the final list, Beta and then
    // null, shows that it did not.
    sendDrag(QEvent::Drop, c, Qt::CopyAction | Qt::MoveAction, &accepted);
    QVERIFY(!accepted);
    view->acceptView = true;
    // A drop on no row reaches the hook with a null item, provided the view agrees to it.
    sendDrag(QEvent::Drop, nullptr, Qt::CopyAction, &accepted);
    QVERIFY(accepted);
    QCOMPARE(view->drops, (QList<QTreeWidgetItem *>{b, nullptr}));
}

void TestListView::greySelectionWhenUnfocused()
{
    top->activateWindow();
    // The active highlight colour is expected further down, and it applies only in an active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(top));
    b->setSelected(true);
    const QRect rect = view->visualItemRect(b);
    // Near the right edge the row has no text, so the pixel shows the background of the selection
    // alone.
    const QPoint sample(view->viewport()->width() - 4, rect.center().y());

    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    QImage unfocused = view->viewport()->grab().toImage();
    QCOMPARE(unfocused.pixelColor(sample), GreySelectionDelegate::unfocusedHighlight());

    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QImage focused = view->viewport()->grab().toImage();
    QCOMPARE(focused.pixelColor(sample), view->palette().color(QPalette::Active, QPalette::Highlight));

    // Plain rows keep the ordinary colours.
    auto *plain = new QTreeWidgetItem(view, QStringList{QStringLiteral("Plain")});
    plain->setSelected(true);
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    QImage plainRow = view->viewport()->grab().toImage();
    // A plain QTreeWidgetItem must not get the grey, even when selected in the same unfocused
    // view.
    QVERIFY(plainRow.pixelColor(QPoint(sample.x(), view->visualItemRect(plain).center().y()))
            != GreySelectionDelegate::unfocusedHighlight());
}

// Opening by the program leaves a mark, and closing by the program works only on marked branches.
// Alpha was opened by setOpenTree() and closes again. Gamma was already open, gets no mark and
// stays open.
void TestListView::openTreeMarks()
{
    c->setExpanded(true); // opened by the user
    a->setOpenTree(true, true);
    QVERIFY(a->isExpanded());
    QVERIFY(a->isAutoOpened());
    c->setOpenTree(true, false);
    QVERIFY(!c->isAutoOpened());
    c->setOpenTree(false, false);
    QVERIFY(c->isExpanded());
    a->setOpenTree(false, true);
    QVERIFY(!a->isExpanded());
    QVERIFY(!a->isAutoOpened());
}

void TestListView::openToRoot()
{
    auto *deep = new OrvaneListViewItem(a1, QStringLiteral("deep"));
    new OrvaneListViewItem(deep, QStringLiteral("deeper"));
    // With true as the second argument the row itself is left out and only the branches above it
    // open; with false it opens too.
    deep->setOpenToRoot(true, true);
    QVERIFY(!deep->isExpanded());
    QVERIFY(a1->isExpanded() && a->isExpanded());
    deep->setOpenToRoot(true, false);
    QVERIFY(deep->isExpanded());
    QCOMPARE(deep->topLevelItem(), a);
    QCOMPARE(a->topLevelItem(), a);
    // The same path closes again from the row up to the top level, as all three branches were
    // opened by these calls.
    deep->setOpenToRoot(false, false);
    QVERIFY(!deep->isExpanded() && !a1->isExpanded() && !a->isExpanded());
}

// An expand mark set by hand must not outlive the children. Gamma loses it with its one child;
// Alpha keeps it after the first deletion and loses it after the second.
void TestListView::lastChildRemovesExpandMark()
{
    c->setExpandable(true);
    QCOMPARE(c->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    delete c1;
    QCOMPARE(c->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    a->setExpandable(true);
    delete a1;
    QCOMPARE(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    delete a2;
    QCOMPARE(a->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TestListView::selectionHelpers()
{
    QCOMPARE(view->selectedItem(false), nullptr);
    c1->setSelected(true); // inside a closed branch
    a2->setSelected(true);
    QCOMPARE(view->selectedCount(), 2);
    // With true the answer is null unless exactly one row is selected. With false it is the first
    // selected row in tree order: Alpha two comes before Gamma one, although that was selected
    // first.
    QCOMPARE(view->selectedItem(true), nullptr);
    QCOMPARE(view->selectedItem(false), a2);
    a2->setSelected(false);
    // A single selected row is found even inside a closed branch.
    QCOMPARE(view->selectedItem(true), c1);

    a->setSelected(true);
    a1->setSelected(true);
    a2->setSelected(true);
    c->setSelected(true);
    b->setSelected(true);
    // Rows below a selected row are dropped from the selection, so that an action on the parent
    // does not meet them twice. Gamma one is still selected from above and goes as well.
    view->deselectNestedItems();
    QVERIFY(a->isSelected() && b->isSelected() && c->isSelected());
    QVERIFY(!a1->isSelected() && !a2->isSelected() && !c1->isSelected());

    view->setSorting(0, false);
    // False sorts downwards, which brings Gamma to the top; column -1 switches sorting off.
    QCOMPARE(view->topLevelItem(0), c);
    view->setSorting(-1);
    QVERIFY(!view->isSortingEnabled());
}

// Ranges as the selection model holds them: (parent row or -1 for the top level, first row,
// last row, first column, last column), merged in.
using SelectionRanges = QList<QList<int>>;

void TestListView::selectedCountFromRanges_data()
{
    QTest::addColumn<SelectionRanges>("ranges");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << SelectionRanges{} << 0;
    QTest::newRow("every top-level row") << SelectionRanges{{-1, 0, 2, 0, 1}} << 3;
    // Rows 0 to 1 and 1 to 2 are four entries, but row 1 is in both, which leaves 3.
    QTest::newRow("overlapping ranges count a row once")
        << SelectionRanges{{-1, 0, 1, 0, 0}, {-1, 1, 2, 0, 0}} << 3;
    // A row counts only when its first column is selected.
    QTest::newRow("a second column only is no row") << SelectionRanges{{-1, 0, 2, 1, 1}} << 0;
    // Alpha and Beta at the top level, two rows under Alpha and one under Gamma make 5. Counting
    // by row number alone would merge rows of different parents.
    QTest::newRow("the same row numbers under two parents")
        << SelectionRanges{{-1, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {2, 0, 0, 0, 0}} << 5;
    QTest::newRow("a range inside another") << SelectionRanges{{0, 0, 1, 0, 0}, {0, 1, 1, 0, 1}} << 2;
}

void TestListView::selectedCountFromRanges()
{
    QFETCH(SelectionRanges, ranges);
    QFETCH(int, count);
    a->setExpanded(true);
    c->setExpanded(true);
    view->clearSelection();
    QAbstractItemModel *model = view->model();
    for (const QList<int> &r : ranges) {
        // An invalid index stands for the top level of the model; other numbers name a top-level
        // row.
        const QModelIndex parent = r[0] < 0 ? QModelIndex() : model->index(r[0], 0);
        const QItemSelection range(model->index(r[1], r[3], parent), model->index(r[2], r[4], parent));
        // Select adds to what is there, so later ranges join the earlier ones instead of replacing
        // them.
        view->selectionModel()->select(range, QItemSelectionModel::Select);
    }
    QCOMPARE(view->selectedCount(), count);
    // The first-match search meets the same rows.
    QCOMPARE(view->anySelectedItem([](QTreeWidgetItem *) { return true; }), count > 0);
    // The search must find Gamma one only when it is selected. Its index is row 0 under top-level
    // row 2, which of the data rows only the one with two parents selects.
    QCOMPARE(view->anySelectedItem([this](QTreeWidgetItem *item) { return item == c1; }),
             view->selectionModel()->isSelected(view->model()->index(0, 0, view->model()->index(2, 0))));
}

QTEST_MAIN(TestListView)
#include "tst_listview.moc"
