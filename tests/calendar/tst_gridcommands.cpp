/*
 * Checks what a month grid does with mouse clicks, context-menu and tooltip events aimed at a
 * meeting, a birthday or an empty part of one day. Painting fills the grid's hit list, and both
 * the grid and these tests use it to find entries, so the viewport is grabbed before anything is
 * pointed at. Menus and questions are answered from a script, and afterwards the tests compare
 * what was offered, what was asked and what became of the store and the selection. After each test
 * the contact editors, contacts and events are removed.
 */
#include "viewfixture.h"

#include "scriptedprompts.h"

#include "calendar/calendargrid_p.h"
#include "calendar/eventeditor_p.h"
#include "calendar/eventlist_p.h"
#include "contacts/contacteditor.h"
#include "toolkit/dateedit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using namespace calendarfixture;
using namespace viewfixture;

namespace {

// The scripted prompts, noting which actions of each popup menu were enabled.
class MenuRecorder : public ScriptedPrompts
{
public:
    // Takes down the menu's state before handing the request on, so the script still decides the
    // answer. A later menu replaces the list; other kinds of prompt leave it alone.
    PromptAnswer answer(const PromptRequest &request) override
    {
        if (request.kind == PromptKind::Menu && request.menu) {
            enabled.clear();
            for (QAction *action : request.menu->actions())
                if (!action->isSeparator())
                    enabled.append(action->isEnabled() ? QStringLiteral("+") + action->text()
                                                       : QStringLiteral("-") + action->text());
        }
        return ScriptedPrompts::answer(request);
    }
    // The last menu's entries in menu order, ampersands kept and separators skipped. An enabled
    // Delete reads "+&Delete" and a disabled one "-&Delete".
    QStringList enabled;
};

struct Scene
{
    // Not owned by the scene. It sits in the event store, and a test may delete it while the grid
    // is still alive.
    Event *meeting = nullptr;
    std::unique_ptr<MonthCalendarGrid> grid;
};

// A meeting and a birthday on Wednesday 12 May 2010 in a painted month grid.
Scene scene()
{
    Scene s;
    s.meeting = storedEvent("2010-05-12 09:00", "2010-05-12 10:00");
    s.meeting->setSubject(QStringLiteral("Meeting about the long budget"));
    birthdayContact(QStringLiteral("Ann Example"), day("1980-05-12"));
    s.grid = std::make_unique<MonthCalendarGrid>(nullptr, 6, 6);
    sizeViewport(s.grid.get(), QSize(700, 600));
    s.grid->goToDate(day("2010-05-12"), true);
    // Forces a paint without showing the window. Until then the hit list that target() searches
    // has no entries to offer.
    s.grid->viewport()->grab();
    return s;
}

// Where to point in the viewport: at the birthday, the meeting or an empty spot of the date.
QPoint target(const CalendarGrid &grid, const QString &what)
{
    // Hit rectangles and cells are in contents coordinates while mouse events use viewport ones,
    // hence the subtraction at both returns.
    const QPoint offset(grid.contentsX(), grid.contentsY());
    for (const CalendarHitItem &item : grid.hitList()) {
        const bool birthday = item.occurrence->event->contact() != nullptr;
        // With "meeting" this takes the first item without a contact, with "birthday" the first
        // item that has one. With "empty" no item can match, so the loop runs out and a point near
        // the bottom edge of the cell is used.
        if ((what == QLatin1String("birthday")) == birthday && what != QLatin1String("empty"))
            return item.rect.center() - offset;
    }
    const QRect cell = grid.dateRect(day("2010-05-12"));
    return QPoint(cell.center().x(), cell.bottom() - 3) - offset;
}

} // namespace

// What a grid's commands do with the entry under the mouse: the context menu, opening,
// deleting with its confirmation, and tooltips.
class TestGridCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void contextMenu_data();
    void contextMenu();
    void doubleClick_data();
    void doubleClick();
    void deleteConfirmation_data();
    void deleteConfirmation();
    void selectionFollowsDeletionElsewhere();
    void tooltipShowsTheFullText();
};

void TestGridCommands::initTestCase()
{
    startTestProcess();
    useFixedFont();
}

void TestGridCommands::init()
{
    cleanSlate();
    setNow(at("2010-05-12 10:00"));
}

void TestGridCommands::cleanup()
{
    // Double-clicking a birthday leaves a top-level contact editor open. These go before the
    // contacts are deleted. The widget list is a copy, so deleting inside the loop does not
    // disturb it.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<ContactEditor *>(widget))
            delete widget;
    deleteAllContacts();
    forgetCalendar();
    QCoreApplication::processEvents();
}

void TestGridCommands::contextMenu_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<QStringList>("enabled");
    // Whether anything is selected once the menu has been handled. The empty spot expects nothing,
    // although the meeting was clicked first.
    QTest::addColumn<bool>("selected");
    QTest::newRow("meeting") << "meeting" << QStringList{"+&New Event...", "+&Properties...", "+&Delete"} << true;
    QTest::newRow("birthday") << "birthday" << QStringList{"+&New Event...", "+&Properties...", "-&Delete"} << true;
    QTest::newRow("empty space") << "empty" << QStringList{"+&New Event...", "-&Properties...", "-&Delete"} << false;
}

void TestGridCommands::contextMenu()
{
    QFETCH(QString, over);
    QFETCH(QStringList, enabled);
    QFETCH(bool, selected);
    Scene s = scene();
    // Something selected before: the menu's own position decides.
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, target(*s.grid, QStringLiteral("meeting")));
    MenuRecorder prompts;
    // The answer is scripted before the event is sent, because the recorded entries are compared
    // as soon as sendEvent() returns.
    prompts.menu(QString());
    const QPoint pos = target(*s.grid, over);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, s.grid->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(s.grid->viewport(), &event);
    QCOMPARE(prompts.enabled, enabled);
    QCOMPARE(s.grid->selectedEvent() != nullptr, selected);
    QCOMPARE(prompts.unscripted(), 0);
}

void TestGridCommands::doubleClick_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("opens");
    QTest::newRow("meeting") << "meeting" << "event";
    QTest::newRow("birthday") << "birthday" << "contact";
    QTest::newRow("empty space") << "empty" << "new";
}

void TestGridCommands::doubleClick()
{
    QFETCH(QString, over);
    QFETCH(QString, opens);
    Scene s = scene();
    QTest::mouseDClick(s.grid->viewport(), Qt::LeftButton, {}, target(*s.grid, over));
    int contactEditors = 0;
    // Each contact editor adds one, since the comparison yields a bool.
    for (QWidget *widget : QApplication::topLevelWidgets())
        contactEditors += qobject_cast<ContactEditor *>(widget) != nullptr;
    if (opens == QLatin1String("contact")) {
        QCOMPARE(contactEditors, 1);
        QVERIFY(EventEditor::openEditors().isEmpty());
        return;
    }
    QCOMPARE(contactEditors, 0);
    QCOMPARE(EventEditor::openEditors().size(), 1);
    EventEditor *editor = EventEditor::openEditors().first();
    if (opens == QLatin1String("event")) {
        QCOMPARE(editor->calendarEvent(), s.meeting);
    } else {
        QVERIFY(!editor->calendarEvent() || !eventStore().events().contains(editor->calendarEvent()) || editor->calendarEvent() != s.meeting);
        // A double click on free space starts an all-day event at midnight of the clicked date,
        // although the clock stands at 10:00.
        QVERIFY(editor->allDayBox->isChecked());
        QCOMPARE(editor->startField->dateTime(), at("2010-05-12 00:00"));
    }
}

void TestGridCommands::deleteConfirmation_data()
{
    // The answer's position in the button list, counted from one: 1 is Delete and 2 is Don't
    // Delete. 0 stands for closing the question without choosing.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("delete") << 1 << false << true;
    QTest::newRow("don't delete") << 2 << false << false;
    QTest::newRow("closed") << 0 << false << false;
    QTest::newRow("don't delete, don't ask again") << 2 << true << false;
    QTest::newRow("delete, don't ask again") << 1 << true << true;
}

void TestGridCommands::deleteConfirmation()
{
    QFETCH(int, button);
    QFETCH(bool, ticked);
    QFETCH(bool, deleted);
    Scene s = scene();
    Event *second = storedEvent("2010-05-13 09:00", "2010-05-13 10:00");
    calendarChanged();
    // The second event was stored after scene() had painted, so the grid is painted again before
    // the hit list is used.
    s.grid->viewport()->grab();
    ScriptedPrompts prompts;
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, target(*s.grid, QStringLiteral("meeting")));
    QCOMPARE(s.grid->selectedEvent(), s.meeting);
    prompts.button(button, ticked);
    s.grid->deleteSelected();
    QCOMPARE(eventStore().events().contains(s.meeting), !deleted);
    // Declining or closing the question keeps the meeting selected; only a real deletion clears
    // the selection.
    QCOMPARE(s.grid->selectedEvent() == nullptr, deleted);
    QCOMPARE(prompts.last().text,
             QStringLiteral("Please confirm that you wish to delete the event 'Meeting about the long budget'."));
    QCOMPARE(prompts.last().buttons, (QStringList{"&Delete", "Do&n't Delete"}));
    // This bit of the setting switches the question off. It follows the tick box and not the
    // button, so "don't delete" with the tick sets it too.
    QCOMPARE((Config::getInt(ConfigKey::DisabledConfirmations) & 0x80000) != 0, ticked);
    // With the question switched off the next deletion asks nothing.
    s.grid->viewport()->grab();
    const QRect cell = s.grid->dateRect(day("2010-05-13"));
    QPoint secondPos;
    for (const CalendarHitItem &item : s.grid->hitList())
        if (item.occurrence->event == second)
            secondPos = item.rect.center() - QPoint(s.grid->contentsX(), s.grid->contentsY());
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, secondPos);
    QCOMPARE(s.grid->selectedEvent(), second);
    QVERIFY(cell.isValid());
    if (ticked) {
        // No answer is scripted here. The event has to go without a question, even in the row
        // where the first answer was "don't delete", and the count of unscripted prompts at the
        // end confirms it.
        s.grid->deleteSelected();
        QVERIFY(!eventStore().events().contains(second));
    }
    QCOMPARE(prompts.unscripted(), 0);
}

// An event deleted by someone else (an editor, the task pad) leaves no selection behind.
void TestGridCommands::selectionFollowsDeletionElsewhere()
{
    Scene s = scene();
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, target(*s.grid, QStringLiteral("meeting")));
    QCOMPARE(s.grid->selectedEvent(), s.meeting);
    delete s.meeting;
    // No paint lies between the deletion and this check, so the grid has to drop its selection as
    // part of the deletion itself.
    QVERIFY(!s.grid->selectedEvent());
    s.grid->deleteSelected(); // nothing to ask
}

void TestGridCommands::tooltipShowsTheFullText()
{
    Scene s = scene();
    const QPoint pos = target(*s.grid, QStringLiteral("meeting"));
    const QDate date = day("2010-05-12");
    // occurrenceAt() expects contents coordinates, so the scroll offset that target() took off is
    // added back.
    EventOccurrence *entry = s.grid->occurrenceAt(pos + QPoint(s.grid->contentsX(), s.grid->contentsY()));
    QVERIFY(entry);
    const QString full = s.grid->occurrenceText(entry, date, s.grid->dateRect(date), true);
    // Makes sure the cell really is too narrow for the whole text; otherwise the tooltip would
    // show nothing that the cell does not.
    QVERIFY(full != s.grid->occurrenceText(entry, date, s.grid->dateRect(date), false));
    QHelpEvent help(QEvent::ToolTip, pos, s.grid->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(s.grid->viewport(), &help);
    // Polls for a while, because a tooltip need not appear or vanish by the time sendEvent()
    // returns.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), full);
    const QPoint empty = target(*s.grid, QStringLiteral("empty"));
    QHelpEvent none(QEvent::ToolTip, empty, s.grid->viewport()->mapToGlobal(empty));
    QCoreApplication::sendEvent(s.grid->viewport(), &none);
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The class with Q_OBJECT is defined in this source file, so the generated moc file has to be
// included after it.
QTEST_MAIN(TestGridCommands)
#include "tst_gridcommands.moc"
