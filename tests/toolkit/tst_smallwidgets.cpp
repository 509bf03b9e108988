/*
 * Exercises a wait cursor guard and several small widgets. The cursor tests measure Qt's stack of
 * override cursors through overrideDepth and busy, so a test must leave that stack empty for the
 * next one. The widget tests show real windows where tab geometry or mouse clicks matter, and wait
 * for exposure before using them. init and cleanup give a test function its own ScriptedPrompts.
 */
#include "scriptedprompts.h"
#include "toolkit/hqbuttongroupbox.h"
#include "toolkit/hqlineedit_p.h"
#include "toolkit/hqtabwidget.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/waitcursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// overrideCursor returns null when no override is set, hence the pointer check before shape().
bool busy()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

int overrideDepth()
{
    // Pops every override and pushes them back, counting on the way.
    QList<QCursor> stack;
    while (QApplication::overrideCursor()) {
        // Copies the cursor before the pop invalidates the pointer. Prepending leaves the
        // outermost cursor first, so pushing in list order rebuilds the same stack.
        stack.prepend(*QApplication::overrideCursor());
        QApplication::restoreOverrideCursor();
    }
    for (const QCursor &cursor : stack)
        QApplication::setOverrideCursor(cursor);
    return int(stack.size());
}

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init() { prompts.reset(new ScriptedPrompts); }
    void cleanup() { prompts.reset(); }
    void waitCursorNotStarted();
    void waitCursorNested();
    void waitCursorStartsOnce();
    void waitCursorKeepsOuterCursor();
    void tabWidgetAt_data();
    void tabWidgetAt();
    void buttonGroupBoxSignals();
    void lineEditAndWindowLine();

private:
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestSmallWidgets::waitCursorNotStarted()
{
    {
        WaitCursor guard(false);
        // A guard built with false must leave the cursor alone until it is started.
        QCOMPARE(overrideDepth(), 0);
    }
    QCOMPARE(overrideDepth(), 0);
}

void TestSmallWidgets::waitCursorNested()
{
    {
        WaitCursor outer(true);
        QVERIFY(busy());
        {
            WaitCursor inner(true);
            // A nested guard pushes its own override, so the depth is 2 here. Its end removes one,
            // and the outer wait cursor stays.
            QCOMPARE(overrideDepth(), 2);
        }
        QVERIFY(busy());
        QCOMPARE(overrideDepth(), 1);
    }
    QCOMPARE(overrideDepth(), 0);
}

void TestSmallWidgets::waitCursorStartsOnce()
{
    {
        WaitCursor guard(true);
        // The guard is already running, so this must not push again: the destructor would remove
        // one override and leave the other behind.
        guard.start();
        QCOMPARE(overrideDepth(), 1);
    }
    QCOMPARE(overrideDepth(), 0);
}

void TestSmallWidgets::waitCursorKeepsOuterCursor()
{
    // A cursor set by other code lies below the guard's and must be on top again once the guard is
    // gone.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    {
        WaitCursor guard(true);
        QVERIFY(busy());
    }
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Removes this test's own override; left in place, it would upset the depth counts of other
    // tests.
    QApplication::restoreOverrideCursor();
}

void TestSmallWidgets::tabWidgetAt_data()
{
    QTest::addColumn<int>("where"); // 0, 1: inside that tab; -1: beside the last tab
    QTest::addColumn<int>("page");  // -1: none
    QTest::newRow("first tab") << 0 << 0;
    QTest::newRow("second tab") << 1 << 1;
    QTest::newRow("beside the last tab") << -1 << -1;
}

void TestSmallWidgets::tabWidgetAt()
{
    QFETCH(int, where);
    QFETCH(int, page);
    hQTabWidget tabs(nullptr);
    QWidget *pages[2] = {new QLabel("a"), new QLabel("b")};
    tabs.addTab(pages[0], "Alpha");
    tabs.addTab(pages[1], "Beta");
    tabs.resize(600, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    const QTabBar *bar = tabs.tabBar();
    // For -1 the point lies 20 pixels right of the second tab at the height of its centre; the
    // width of 600 leaves room beside two short tabs.
    const QPoint point = where >= 0 ? bar->tabRect(where).center()
                                    : QPoint(bar->tabRect(1).right() + 20, bar->tabRect(1).center().y());
    QCOMPARE(tabs.widgetAt(point), page >= 0 ? pages[page] : nullptr);
}

void TestSmallWidgets::buttonGroupBoxSignals()
{
    hQButtonGroupBox box("Action", nullptr);
    auto *first = new QRadioButton("First", &box);
    auto *second = new QRadioButton("Second", &box);
    // The ids 4 and 7 differ from the positions 0 and 1, so receiving 7 below proves that the
    // assigned id is reported, not an index.
    box.buttonGroup()->addButton(first, 4);
    box.buttonGroup()->addButton(second, 7);
    box.buttonColumn()->addWidget(first);
    box.buttonColumn()->addWidget(second);
    // The signals are overloaded for id and button, so qOverload has to pick which one the spy
    // watches.
    QSignalSpy clickedId(&box, qOverload<int>(&hQButtonGroupBox::buttonClicked));
    QSignalSpy clickedButton(&box, qOverload<QAbstractButton *>(&hQButtonGroupBox::buttonClicked));
    QSignalSpy pressedId(&box, qOverload<int>(&hQButtonGroupBox::buttonPressed));
    QSignalSpy releasedButton(&box, qOverload<QAbstractButton *>(&hQButtonGroupBox::buttonReleased));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // One click is a press and a release, so the pressed, released and clicked signals are each
    // expected exactly once.
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(clickedId.count(), 1);
    QCOMPARE(clickedId.first().first().toInt(), 7);
    QCOMPARE(clickedButton.count(), 1);
    QCOMPARE(clickedButton.first().first().value<QAbstractButton *>(), second);
    QCOMPARE(pressedId.count(), 1);
    QCOMPARE(releasedButton.count(), 1);
    QCOMPARE(box.buttonGroup()->parent(), &box);
}

void TestSmallWidgets::lineEditAndWindowLine()
{
    QVERIFY(hQLineEdit(true, nullptr).isReadOnly());
    QVERIFY(!hQLineEdit(false, nullptr).isReadOnly());
    hQWindowLine line(nullptr);
    QCOMPARE(line.frameShape(), QFrame::HLine);
    QCOMPARE(line.frameShadow(), QFrame::Sunken);
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
