// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): the event editor's
// two tabs for an event and a task, the "Due Events" dialog, the category manager and the
// category editor; the calendar window's four views over overlapping events, with checks of
// where the day columns, bars, working-hours band and today's frame fall.
#include "calendarfixture.h"

#include "calendar/calendargrid_p.h"
#include "calendar/calendarwidget_p.h"
#include "calendar/calendarwindow_p.h"
#include "calendar/eventlist_p.h"
#include "contacts/contact.h"
#include "toolkit/hqaction.h"

#include <QImage>
#include <QLabel>
#include <QProcess>

#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace calendarfixture;

// Shows the calendar's windows over fixed events at a fixed clock and saves a PNG of each through
// shoot(). Test functions run in the order declared and share one store, with no clearing between
// them, so categories from initTestCase serve them all and earlier events remain for later
// functions. calendarViews also reads pixels back from the grid and compares them with the
// geometry the grid reports, in checkDayPage for the day view and checkBars for the other three.
class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
        // A skip in initTestCase skips all the test functions, so an ordinary test run opens no
        // windows here and directory is never used empty.
        if (directory.isEmpty())
            QSKIP("screenshots are taken by scripts/screenshots.sh");
        startTestProcess();
        initImages();
        // Set before windows open, so that texts which count from the current time come out the
        // same in each run.
        setNow(at("2010-03-05 09:40"));
        // No pointer is kept: the categories are reached later by these ids, in setCategoryId and
        // eventCategory. The colour of id 2 is also repeated in checkBars and must change with it.
        new EventCategory(1, QStringLiteral("Birthday"), QColor(Qt::white));
        new EventCategory(2, QStringLiteral("Personal"), QColor(0xcc, 0xee, 0xff));
        new EventCategory(3, QStringLiteral("Work"), QColor(0xff, 0xdd, 0x99));
        new EventCategory(4, QStringLiteral("Meeting"), QColor(0xbb, 0xee, 0xbb));
        recentLocationStore().locations() = {QStringLiteral("Room 4"), QStringLiteral("Town hall")};
    }

    void eventEditor()
    {
        Event *event = storedEvent("2010-03-05 10:00", "2010-03-05 11:30", 0,
                                   QStringLiteral("O4/7/1"), QStringLiteral("A10"));
        event->setSubject(QStringLiteral("Monthly report meeting"));
        event->setLocation(QStringLiteral("Room 4"));
        event->setCategoryId(4);
        event->setReminderText(QStringLiteral("15 minutes"));
        event->setText(QStringLiteral("Bring the figures.\nAsk about the budget."));
        auto *editor = new EventEditor(event, nullptr);
        shoot(editor, QStringLiteral("calendar-event-details.png"));
        // The same window is shot twice; showing it again does nothing, so only the tab differs.
        editor->tabs->setCurrentIndex(1);
        shoot(editor, QStringLiteral("calendar-event-recurrence.png"));
        editor->close();

        Event *task = storedEvent("2010-03-01 09:00", "2010-03-08 17:00", EventTask,
                                  QStringLiteral("W2D1010100"), QStringLiteral("B20101231"));
        task->setSubject(QStringLiteral("Water the plants"));
        task->setPriority(2);
        task->setPercentComplete(50);
        auto *taskEditor = new EventEditor(task, nullptr);
        shoot(taskEditor, QStringLiteral("calendar-task-details.png"));
        taskEditor->tabs->setCurrentIndex(1);
        shoot(taskEditor, QStringLiteral("calendar-task-recurrence.png"));
        taskEditor->close();
    }

    void dueEvents()
    {
        Event *meeting = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
        meeting->setSubject(QStringLiteral("Dentist"));
        auto *task = new Event(0, EventTask | EventAllDay);
        task->setStart(at("2010-03-01 00:00"));
        task->setEnd(at("2010-03-07 00:00"));
        task->setSubject(QStringLiteral("Tax return"));
        // The rows are put in without alarms. With the clock still at 5 March 09:40, one event is
        // 20 minutes ahead and the task is due in two days.
        showEventAlarm(meeting);
        showEventAlarm(task);
        eventAlarm()->remindAgainBox->setChecked(true);
        eventAlarm()->reminderChooser->setCurrentIndex(1);
        shoot(eventAlarm(), QStringLiteral("calendar-due-events.png"));
        eventAlarm()->close();
    }

    void categories()
    {
        showEventCategoryManager(nullptr);
        // The 3 here is a zero-based row of the list, while the 3 passed to eventCategory below is
        // a category id; they need not mean the same category.
        EventCategoryManager::instance()->list->topLevelItem(3)->setSelected(true);
        shoot(EventCategoryManager::instance(), QStringLiteral("calendar-categories.png"));
        auto *editor = new EventCategoryEditor(eventCategory(3), EventCategoryManager::instance());
        shoot(editor, QStringLiteral("calendar-category-editor.png"));
        EventCategoryManager::instance()->close();
    }

    // Three meetings at once, a Wednesday-Friday bar, a Friday-Monday bar, a birthday, a
    // weekly meeting and an overdue task, seen on Wednesday 10 March 2010.
    void calendarViews()
    {
        // Moves today to the day the views are sent to, so the frame around today is in the
        // picture.
        setNow(at("2010-03-10 11:20"));
        const auto timed = [](const char *start, const char *end, const char *subject, int category,
                              const QString &rule = QString()) {
            Event *event = storedEvent(start, end, 0, rule);
            event->setSubject(QLatin1String(subject));
            event->setCategoryId(category);
            return event;
        };
        // All three run between 10:00 and 10:30, so the day page needs three columns side by side.
        timed("2010-03-10 09:00", "2010-03-10 11:00", "Budget", 3);
        timed("2010-03-10 09:30", "2010-03-10 10:30", "Interview", 4);
        timed("2010-03-10 10:00", "2010-03-10 12:00", "Review", 2);
        // 6 January is a Wednesday, and 10 March comes 63 days, or nine weeks, later. The call
        // therefore adds a fourth timed box to the checked day.
        timed("2010-01-06 14:00", "2010-01-06 15:00", "Weekly call", 4, QStringLiteral("W1D0010000"));
        // The end date of an all-day event is included: this bar covers the 10th, 11th and 12th.
        Event *fair = storedEvent("2010-03-10 00:00", "2010-03-12 00:00", EventAllDay);
        fair->setSubject(QStringLiteral("Book fair"));
        fair->setCategoryId(2);
        Event *trip = storedEvent("2010-03-12 00:00", "2010-03-15 00:00", EventAllDay);
        trip->setSubject(QStringLiteral("Trip"));
        trip->setCategoryId(3);
        auto *contact = new Contact(QStringLiteral("Ann Example"), QStringLiteral("ann@example.org"),
                                    QString(), false);
        contact->setBirthday(day("1980-03-11"));
        auto *task = new Event(0, EventTask);
        task->setStart(at("2010-03-01 09:00"));
        // Due the afternoon before the clock's date, which makes it overdue.
        task->setEnd(at("2010-03-09 17:00"));
        task->setSubject(QStringLiteral("Send the invoice"));

        Config::setString(ConfigKey::CalendarView, QStringLiteral("M"));
        showCalendarWindow();
        CalendarWindow *window = CalendarWindow::instance();
        window->resize(1180, 860);
        window->move(20, 20);
        const struct {
            const char *action;
            const char *file;
        } views[] = {{"ViewMonth", "calendar-month.png"},
                     {"ViewFortnight", "calendar-fortnight.png"},
                     {"ViewWeek", "calendar-week.png"},
                     {"ViewDay", "calendar-day.png"}};
        for (const auto &view : views) {
            // Triggering the action changes the current view, so view and grid must be fetched
            // afresh afterwards, not kept from the previous turn.
            window->action(QLatin1String(view.action))->trigger();
            window->currentView()->grid->goToDate(day("2010-03-10"), true);
            // Comes before the geometry is read: shoot waits until the window is exposed and
            // painted, so the grid has its final size.
            shoot(window, QLatin1String(view.file));
            CalendarGrid *grid = window->currentView()->grid;
            const QImage image = grid->viewport()->grab().toImage();
            // dateRect and the hit list use content coordinates, while the image shows only the
            // viewport; taking off the scroll offset maps one to the other. Image pixels match
            // these only at a device pixel ratio of 1.
            const QPoint offset(grid->contentsX(), grid->contentsY());
            // Today's frame is where the geometry puts today's cell.
            const QRect today = grid->dateRect(day("2010-03-10"));
            // Three pixels down the left edge, a point on the frame's side away from its corner.
            QCOMPARE(image.pixelColor(today.topLeft() - offset + QPoint(0, 3)), QColor("red"));
            if (qobject_cast<DayCalendarGrid *>(grid))
                checkDayPage(static_cast<DayCalendarGrid *>(grid), image);
            else
                checkBars(grid, image, fair);
        }
        // The whole screen once, window frame and all, as the X server shows it.
        const QString shot = directory + QStringLiteral("/calendar-screen.png");
        // execute returns a negative value if the program cannot start or crashes, so without the
        // import tool the window is saved instead, lacking its frame.
        if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}) != 0)
            QVERIFY(window->grab().save(shot));
        window->close();
    }

private:
    // The three meetings at once stand in columns that do not intersect; the band covers
    // 09:00 to 17:00 by default.
    void checkDayPage(DayCalendarGrid *grid, const QImage &image)
    {
        QList<QRect> boxes;
        for (const CalendarHitItem &item : grid->hitList())
            if (!item.occurrence->event->isAllDay() && item.date == day("2010-03-10"))
                boxes.append(item.rect.adjusted(0, 0, -1, -1));
        // Budget, Interview, Review and the weekly call.
        QCOMPARE(boxes.size(), 4);
        // Starting j after i tests each pair once, six pairs for four boxes. Trimming a pixel on
        // the left and right lets neighbours share a border column without counting as an overlap.
        for (int i = 0; i < boxes.size(); ++i)
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes[i].adjusted(1, 0, -1, 0).intersects(boxes[j].adjusted(1, 0, -1, 0)),
                         qPrintable(QStringLiteral("boxes %1 and %2").arg(i).arg(j)));
        const QRect page = grid->dateRect(day("2010-03-10")).translated(0, -grid->contentsY());
        const int right = page.right() - 3;
        QList<int> bars;
        for (const CalendarHitItem &item : grid->hitList())
            if (item.occurrence->event->isAllDay() && item.date == day("2010-03-10"))
                bars.append(item.rect.bottom());
        // The hours begin below the all-day bars. This takes the bottom of the last bar in the hit
        // list, so it relies on the list giving the bars from the top down; with no bars it uses
        // one line height plus 3 pixels.
        const int top = (bars.isEmpty() ? page.top() + grid->lineHeight() + 3 : bars.last() - grid->contentsY());
        // The rest of the page is 24 equal hours. If it were 720 pixels high, an hour would be 30,
        // and 16:30 would lie 495 pixels below top.
        const double hour = (page.bottom() - top) / 24.0;
        // 16:30 is inside the band, 07:30 and 20:30 outside it. None of the four boxes covers
        // these times, so the background shows.
        QCOMPARE(image.pixelColor(right, top + int(hour * 16.5)), QColor("#ffff80"));
        QCOMPARE(image.pixelColor(right, top + int(hour * 7.5)), QColor("#d0d070"));
        QCOMPARE(image.pixelColor(right, top + int(hour * 20.5)), QColor("#d0d070"));
    }

    // The Wednesday-Friday bar runs through the gap between Wednesday and Thursday in the
    // month and fortnight forms; in the week form Thursday continues from Wednesday.
    void checkBars(CalendarGrid *grid, const QImage &image, const Event *fair)
    {
        int lane = -1;
        // topLaneOf gives the highest lane in use, hence the <=. Lanes below it can be empty, so
        // each entry is tested for null before its event is read.
        for (int n = 0; n <= grid->topLaneOf(day("2010-03-11")); ++n)
            if (grid->laneEntry(day("2010-03-11"), n) && grid->laneEntry(day("2010-03-11"), n)->event == fair)
                lane = n;
        QVERIFY(lane >= 0);
        // A bar must keep one lane across its days, or its pieces would not join.
        for (int n = 0; n <= grid->topLaneOf(day("2010-03-10")); ++n)
            if (grid->laneEntry(day("2010-03-10"), n) && grid->laneEntry(day("2010-03-10"), n)->event == fair)
                QCOMPARE(n, lane);
        const QRect thursday = grid->dateRect(day("2010-03-11"));
        // One lane step is passed over at the top of the cell before lane 0. With a line height of
        // 16, lane 0 is sampled 23 pixels down and lane 1 at 43.
        const int y = thursday.top() + (lane + 1) * (grid->lineHeight() + 4) + 3 - grid->contentsY();
        // Thursday's left edge is where a break after Wednesday would show, so the category's
        // colour must already be there.
        QCOMPARE(image.pixelColor(thursday.left(), y), QColor(0xcc, 0xee, 0xff));
    }

    // The window must be exposed before the grab, and the further 200 ms let pending layout and
    // painting finish. A failed check returns from this helper alone: the test is marked as
    // failed, but its caller goes on.
    void shoot(QWidget *window, const QString &name)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(200);
        QVERIFY(window->grab().save(directory + QLatin1Char('/') + name));
    }

    // Must name an existing directory, since saving a pixmap creates none and would make shoot
    // fail.
    QString directory;
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
