/*
 * Drives one calendar window through the calls and menu commands a user would cause, then reads
 * the result back from its current view, the configuration, the event store and the files written.
 * Each test puts its settings, clock and files in place first, because they are read when the
 * window is built or shown. The window instance, the shared shortcut map and the configuration
 * outlive a single test, so init() and cleanup() reset them around each one. Dialogs are answered
 * by scripted prompts that must be queued before the command that opens them.
 */
#include "viewfixture.h"

#include "scriptedprompts.h"

#include "calendar/calendargrid_p.h"
#include "calendar/calendarwidget_p.h"
#include "calendar/calendarwindow_p.h"
#include "calendar/eventlist_p.h"
#include "calendar/taskpad_p.h"
#include "toolkit/hqaction.h"
#include "toolkit/util/textfiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

using namespace calendarfixture;
using namespace viewfixture;

namespace {

// Tells the view by the class of its grid. Month and fortnight share MonthCalendarGrid, so the row
// count separates them: six rows is a month, any other count a fortnight. "day" is the fallback
// for whatever is left, so a new grid class would be reported as a day view until it gets a branch
// here.
QString viewKind(const CalendarWindow *window)
{
    CalendarWidget *view = window->currentView();
    if (!view)
        return QStringLiteral("none");
    if (auto *month = qobject_cast<MonthCalendarGrid *>(view->grid))
        return month->rows() == 6 ? QStringLiteral("month") : QStringLiteral("fortnight");
    if (qobject_cast<WeekCalendarGrid *>(view->grid))
        return QStringLiteral("week");
    return QStringLiteral("day");
}

// Does nothing when no window is open. The QVERIFY returns only from this helper, so after a
// failure the calling test still runs on.
void closeWindow()
{
    if (CalendarWindow::instance()) {
        CalendarWindow::instance()->close();
        // Deferred deletions are not handled by a plain processEvents() call outside the event
        // loop, so they are delivered by hand; otherwise the instance would still be there for the
        // check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(!CalendarWindow::instance());
}

} // namespace

// The calendar window: its views, the setting that remembers the last, the status range,
// shortcuts per keymap style and from the shortcut file, its geometry, and its commands.
class TestCalendarWindow : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs initTestCase() once, and init() and cleanup() around each test and each of its
    // data rows. A slot ending in _data supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheLastView_data();
    void opensOnTheLastView();
    void switchingKeepsTheCurrentDate_data();
    void switchingKeepsTheCurrentDate();
    void statusShowsTheRange();
    void defaultShortcuts_data();
    void defaultShortcuts();
    void shortcutFileOverrides();
    void geometryRestoredOnlyOnScreen_data();
    void geometryRestoredOnlyOnScreen();
    void closeHidesAndReopensTheSameWindow();
    void deleteActsOnTheFocusedPart();
    void importAndExport();
    void viewsFollowChanges();
};

void TestCalendarWindow::initTestCase()
{
    startTestProcess();
    useFixedFont();
}

void TestCalendarWindow::init()
{
    cleanSlate();
    // The map is static and survives the window, so shortcuts from the previous test would
    // otherwise carry over.
    CalendarWindow::sharedShortcuts().clear();
    // Closing a window writes this file, so the cleanup() of one test leaves one behind for the
    // next.
    QFile::remove(configFile(QStringLiteral("ShortcutsCalendar")));
    // Tests that set no clock of their own rely on 12 March 2010 being today.
    setNow(at("2010-03-12 10:00"));
}

void TestCalendarWindow::cleanup()
{
    // The window goes before the calendar it shows. This also runs after a failed test, so a test
    // may return early with its window open.
    closeWindow();
    forgetCalendar();
    QCoreApplication::processEvents();
}

void TestCalendarWindow::opensOnTheLastView_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("view");
    QTest::newRow("M") << "M" << "month";
    QTest::newRow("F") << "F" << "fortnight";
    QTest::newRow("W") << "W" << "week";
    QTest::newRow("D") << "D" << "day";
    // The letters are case-sensitive, and a setting that names no view opens the day view.
    QTest::newRow("lower-case m") << "m" << "day";
    QTest::newRow("other letter") << "X" << "day";
    QTest::newRow("empty") << "" << "day";
}

void TestCalendarWindow::opensOnTheLastView()
{
    QFETCH(QString, setting);
    QFETCH(QString, view);
    Config::setString(ConfigKey::CalendarView, setting);
    showCalendarWindow();
    QVERIFY(CalendarWindow::instance());
    QCOMPARE(viewKind(CalendarWindow::instance()), view);
    QCOMPARE(CalendarWindow::instance()->currentView()->grid->currentDate(), day("2010-03-12"));
}

void TestCalendarWindow::switchingKeepsTheCurrentDate_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("letter");
    QTest::newRow("month") << "ViewMonth" << "month" << "M";
    QTest::newRow("fortnight") << "ViewFortnight" << "fortnight" << "F";
    QTest::newRow("day") << "ViewDay" << "day" << "D";
    // The test starts in the week view, so this row triggers the command of the view already open;
    // date, letter and widget count must hold there too.
    QTest::newRow("week") << "ViewWeek" << "week" << "W";
}

void TestCalendarWindow::switchingKeepsTheCurrentDate()
{
    QFETCH(QString, command);
    QFETCH(QString, view);
    QFETCH(QString, letter);
    Config::setString(ConfigKey::CalendarView, QStringLiteral("W"));
    // Today and the grid's date are kept apart on purpose: a switch that built the new view on
    // today would show 20 May instead of 12 March.
    setNow(at("2010-05-20 10:00"));
    showCalendarWindow();
    CalendarWindow::instance()->currentView()->grid->goToDate(day("2010-03-12"), false);
    CalendarWindow::instance()->action(command)->trigger();
    QCOMPARE(viewKind(CalendarWindow::instance()), view);
    QCOMPARE(CalendarWindow::instance()->currentView()->grid->currentDate(), day("2010-03-12"));
    QCOMPARE(Config::calendarView(), letter);
    // The replaced view must be gone by now, or two widgets would be listed.
    QCOMPARE(CalendarWidget::openWidgets().size(), 1);
}

void TestCalendarWindow::statusShowsTheRange()
{
    Config::setString(ConfigKey::CalendarView, QStringLiteral("M"));
    setNow(at("2010-09-15 10:00"));
    showCalendarWindow();
    // 1 September 2010 is a Wednesday, so the grid starts on Monday 30 August; six rows of seven
    // days, 42 in all, end on 10 October.
    QCOMPARE(CalendarWindow::instance()->statusText()->text(), QStringLiteral("30 August 2010 - 10 October 2010"));
    CalendarWindow::instance()->action(QStringLiteral("ViewDay"))->trigger();
    // Moves on one day from the 15th, so the text has to follow navigation within a view as well
    // as the change of view.
    CalendarWindow::instance()->currentView()->grid->goToDate(day("2010-09-16"), false);
    QCOMPARE(CalendarWindow::instance()->statusText()->text(), QStringLiteral("16 September 2010"));
}

void TestCalendarWindow::defaultShortcuts_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("deleteKey");
    QTest::addColumn<QString>("propertiesKey");
    QTest::addColumn<QString>("newTaskKey");
    QTest::addColumn<QString>("todayKey");
    QTest::newRow("default") << "" << "Ctrl+D" << "Alt+Enter" << "Ctrl+Shift+N" << "Ctrl+T";
    QTest::newRow("classic") << "Classic" << "Ctrl+D" << "Alt+Enter" << "Ctrl+K" << "Ctrl+T";
    // Style names are matched without regard to case.
    QTest::newRow("linux, mixed case") << "LiNuX" << "Del" << "" << "Ctrl+Shift+N" << "Ctrl+T";
    QTest::newRow("windows") << "windows" << "Ctrl+D" << "Alt+Enter" << "Ctrl+Shift+N" << "Ctrl+T";
    QTest::newRow("macosx") << "MacOSX" << "Ctrl+Backspace" << "" << "Ctrl+Shift+N" << "Ctrl+T";
    QTest::newRow("unknown style") << "emacs" << "" << "" << "" << "";
}

void TestCalendarWindow::defaultShortcuts()
{
    QFETCH(QString, style);
    QFETCH(QString, deleteKey);
    QFETCH(QString, propertiesKey);
    QFETCH(QString, newTaskKey);
    QFETCH(QString, todayKey);
    // An empty style is not written, so that row runs on the keymap setting as init() left it.
    if (!style.isEmpty())
        Config::setString(ConfigKey::DefaultKeymap, style);
    showCalendarWindow();
    const auto key = [](const char *name) {
        // PortableText spells keys the same on every platform, which lets the rows hold plain
        // strings.
        return CalendarWindow::instance()->action(QLatin1String(name))->shortcut().toString(QKeySequence::PortableText);
    };
    QCOMPARE(key("Delete"), deleteKey);
    QCOMPARE(key("Properties"), propertiesKey);
    QCOMPARE(key("NewTask"), newTaskKey);
    QCOMPARE(key("GoToday"), todayKey);
    // The resolved key is also stored in the shared map, not just on the action.
    QCOMPARE(CalendarWindow::sharedShortcuts().value(QStringLiteral("Delete")).toString(QKeySequence::PortableText), deleteKey);
}

void TestCalendarWindow::shortcutFileOverrides()
{
    // Each line holds a command, a tab and a key. Delete has nothing after its tab, which removes
    // its shortcut, while a command missing from the file, such as GoToday, keeps its default.
    QVERIFY(writeTextFile(configFile(QStringLiteral("ShortcutsCalendar")),
                          QStringLiteral("NewEvent\tCtrl+E\nDelete\t")));
    showCalendarWindow();
    QCOMPARE(CalendarWindow::instance()->action(QStringLiteral("NewEvent"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    QVERIFY(CalendarWindow::instance()->action(QStringLiteral("Delete"))->shortcut().isEmpty());
    QCOMPARE(CalendarWindow::instance()->action(QStringLiteral("GoToday"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    // Closing writes the map back, edited entries included.
    CalendarWindow::instance()->setShortcut(QStringLiteral("GoToday"), QKeySequence(QStringLiteral("F5")));
    closeWindow();
    QFile file(configFile(QStringLiteral("ShortcutsCalendar")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QLatin1String("GoToday\tF5")));
    QVERIFY(text.contains(QLatin1String("NewEvent\tCtrl+E")));
    // With the map emptied, F5 can only come from the file just written.
    CalendarWindow::sharedShortcuts().clear();
    showCalendarWindow();
    QCOMPARE(CalendarWindow::instance()->action(QStringLiteral("GoToday"))->shortcut(), QKeySequence(QStringLiteral("F5")));
}

void TestCalendarWindow::geometryRestoredOnlyOnScreen_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<bool>("dontCorrect");
    QTest::addColumn<bool>("restored");
    QTest::newRow("on screen") << QRect(40, 50, 610, 470) << false << true;
    // This rectangle ends at x -4391 and y -4531, far outside a screen that starts at 0,0.
    QTest::newRow("off screen") << QRect(-5000, -5000, 610, 470) << false << false;
    QTest::newRow("off screen, not corrected") << QRect(-5000, -5000, 610, 470) << true << true;
}

void TestCalendarWindow::geometryRestoredOnlyOnScreen()
{
    QFETCH(QRect, saved);
    QFETCH(bool, dontCorrect);
    QFETCH(bool, restored);
    Config::setRect(ConfigKey::WindowSizeCalendar, saved);
    Config::setBool(ConfigKey::DontCorrectWindowPositions, dontCorrect);
    // Built directly and never shown: the saved geometry is applied by the constructor, so both
    // settings must be written before it.
    CalendarWindow *window = new CalendarWindow;
    // Position and size must both match to count as restored. For a rejected rectangle it is
    // enough that one differs; where the window lands instead is not checked.
    QCOMPARE(window->pos() == saved.topLeft() && window->size() == saved.size(), restored);
    delete window;
}

// The File menu's Close only hides: the same window comes back on today's date, without
// reading the files again; the close button saves the geometry.
void TestCalendarWindow::closeHidesAndReopensTheSameWindow()
{
    showCalendarWindow();
    CalendarWindow *first = CalendarWindow::instance();
    first->currentView()->grid->goToDate(day("2011-01-05"), false);
    first->action(QStringLiteral("CloseWindow"))->trigger();
    QVERIFY(!first->isVisible());
    // Planted while the window is hidden: if reopening read the file, NewEvent would become Ctrl+E
    // instead of staying Ctrl+N.
    QVERIFY(writeTextFile(configFile(QStringLiteral("ShortcutsCalendar")),
                          QStringLiteral("NewEvent\tCtrl+E")));
    showCalendarWindow();
    QCOMPARE(CalendarWindow::instance(), first);
    QCOMPARE(first->currentView()->grid->currentDate(), day("2010-03-12"));
    QCOMPARE(first->action(QStringLiteral("NewEvent"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    first->resize(633, 488);
    first->move(70, 80);
    // Unlike the CloseWindow command, close() ends in the window being deleted, which
    // closeWindow() verifies.
    closeWindow();
    QCOMPARE(Config::getRect(ConfigKey::WindowSizeCalendar).size(), QSize(633, 488));
}

// Triggers the same Delete command twice with something selected in both the task pad and the
// grid, so that only the keyboard focus decides which event goes.
void TestCalendarWindow::deleteActsOnTheFocusedPart()
{
    ScriptedPrompts prompts;
    // Keeps the deletions from stopping to ask; the unscripted() count at the end shows that no
    // prompt came up.
    Config::setInt(ConfigKey::DisabledConfirmations, 0x80000);
    Event *meeting = storedEvent("2010-03-12 09:00", "2010-03-12 10:00");
    meeting->setSubject(QStringLiteral("Meeting"));
    auto *todo = new Event(0, EventTask);
    todo->setStart(at("2010-03-01 09:00"));
    todo->setEnd(at("2010-03-20 09:00"));
    todo->setSubject(QStringLiteral("Todo"));
    Config::setString(ConfigKey::CalendarView, QStringLiteral("D"));
    showCalendarWindow();
    // A widget has focus only in an active window, so the hasFocus() checks below depend on this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(CalendarWindow::instance()));
    CalendarWidget *view = CalendarWindow::instance()->currentView();
    // Painting fills the hit list, and grab() paints at once; without it first() could be called
    // on an empty list.
    view->grid->viewport()->grab();
    // Hit rectangles are in contents coordinates, the click in viewport coordinates. With a centre
    // at y 500 and the grid scrolled by 300, the click goes to y 200.
    const QPoint pos = view->grid->hitList().first().rect.center()
                       - QPoint(view->grid->contentsX(), view->grid->contentsY());
    QTest::mouseClick(view->grid->viewport(), Qt::LeftButton, {}, pos);
    QCOMPARE(view->grid->selectedEvent(), meeting);
    QVERIFY(CalendarWindow::instance()->action(QStringLiteral("Delete"))->isEnabled());

    view->taskPad->setFocus();
    QVERIFY(view->taskPad->hasFocus());
    view->taskPad->topLevelItem(0)->setSelected(true);
    CalendarWindow::instance()->action(QStringLiteral("Delete"))->trigger();
    QCoreApplication::processEvents();
    // The pointer is only compared, never followed, as the event may already be destroyed.
    QVERIFY(!eventStore().events().contains(todo));
    QVERIFY(eventStore().events().contains(meeting));

    view->grid->setFocus();
    QVERIFY(view->grid->hasFocus());
    // The grid's selection has to survive the deletion made in the task pad, since nothing is
    // clicked again.
    QCOMPARE(view->grid->selectedEvent(), meeting);
    CalendarWindow::instance()->action(QStringLiteral("Delete"))->trigger();
    QVERIFY(!eventStore().events().contains(meeting));
    // The selection must be dropped with its event, or the grid would keep pointing at a deleted
    // one.
    QVERIFY(!view->grid->selectedEvent());
    QCOMPARE(prompts.unscripted(), 0);
}

void TestCalendarWindow::importAndExport()
{
    const QString ics = configFile(QStringLiteral("in.ics"));
    QVERIFY(writeTextFile(ics, QStringLiteral(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\nBEGIN:VEVENT\r\n"
        "UID:1@test\r\nDTSTAMP:20100301T000000Z\r\nDTSTART:20100312T090000\r\n"
        "DTEND:20100312T100000\r\nSUMMARY:Imported\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")));
    showCalendarWindow();
    ScriptedPrompts prompts;
    // Queued first because slotImport() asks for the file and finishes the import before it
    // returns.
    prompts.file(PromptKind::OpenFile, ics);
    CalendarWindow::instance()->slotImport();
    QCOMPARE(prompts.last().caption, QStringLiteral("Import File"));
    // A calendar saved by another program may have no extension at all.
    QVERIFY(filterShowsFile(prompts.last().filter, QStringLiteral("in.ics")));
    QVERIFY(filterShowsFile(prompts.last().filter, QStringLiteral("calendar")));
    QCOMPARE(eventStore().events().size(), 1);
    QCOMPARE(eventStore().events().first()->subject(), QStringLiteral("Imported"));
    // What a file holds that the calendar cannot take in is told once, after the import.
    const QString damaged = configFile(QStringLiteral("damaged.ics"));
    // February 2024 has 29 days even as a leap year, so the only event here is skipped and the
    // store stays at one.
    QVERIFY(writeTextFile(damaged, QStringLiteral(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240230T100000\r\nSUMMARY:Board meeting\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n")));
    prompts.file(PromptKind::OpenFile, damaged);
    CalendarWindow::instance()->slotImport();
    QCOMPARE(eventStore().events().size(), 1);
    // The whole list is compared, so this also proves that the first, good import showed no
    // message.
    QCOMPARE(prompts.messages(), QStringList{"Nothing was imported from \"damaged.ics\".\n1 event "
                                             "skipped: the date 2024-02-30 does not exist (Board meeting)"});

    const QString out = configFile(QStringLiteral("out.ics"));
    prompts.file(PromptKind::SaveFile, out, QStringLiteral("iCalendar Files (*.ics)"));
    CalendarWindow::instance()->slotExport();
    QCOMPARE(prompts.last().caption, QStringLiteral("Export File"));
    QVERIFY(filterShowsFile(prompts.last().filter, QStringLiteral("calendar")));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("SUMMARY:Imported"));
    QCOMPARE(prompts.unscripted(), 0);
}

// A change of the calendar reaches the open view's grid, picker and task pad.
void TestCalendarWindow::viewsFollowChanges()
{
    Config::setString(ConfigKey::CalendarView, QStringLiteral("D"));
    showCalendarWindow();
    CalendarWidget *view = CalendarWindow::instance()->currentView();
    // Paints the empty day first, so the entry found later must come from the change and not from
    // the opening of the window.
    view->grid->viewport()->grab();
    QVERIFY(view->grid->hitList().isEmpty());
    Event *meeting = storedEvent("2010-03-12 09:00", "2010-03-12 10:00");
    auto *todo = new Event(0, EventTask);
    todo->setEnd(at("2010-03-20 09:00"));
    // The order matters: announce the change, let pending events run, then paint again to rebuild
    // the hit list.
    calendarChanged();
    QCoreApplication::processEvents();
    view->grid->viewport()->grab();
    // Only the meeting counts here; the task shows up in the task pad and adds no hit to the grid.
    QCOMPARE(view->grid->hitList().size(), 1);
    QCOMPARE(view->grid->hitList().first().occurrence->event, meeting);
    QCOMPARE(view->taskPad->topLevelItemCount(), 1);
}

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestCalendarWindow)
#include "tst_calendarwindow.moc"
