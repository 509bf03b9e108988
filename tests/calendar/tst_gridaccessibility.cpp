// What a screen reader finds in the calendar: the grids' days and entries through their
// accessible tree (names, dates, times, summaries, places on the screen), the accessible focus
// following the keyboard and the mouse, and a name on every button of the calendar window,
// the date picker's month buttons among them.
#include "viewfixture.h"

#include "calendar/calendargrid_p.h"
#include "calendar/calendarwindow_p.h"
#include "calendar/datepicker.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>

using namespace calendarfixture;
using namespace viewfixture;

namespace {

QString longDate(const char *text)
{
    return QLocale::system().toString(day(text), QLocale::LongFormat);
}

QString shortTime(const char *text)
{
    return QLocale::system().toString(QTime::fromString(QLatin1String(text), QStringLiteral("hh:mm")),
                                      QLocale::ShortFormat);
}

QAccessibleInterface *dayNamed(QAccessibleInterface *grid, const QString &name)
{
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *day = grid->child(i); day && day->text(QAccessible::Name) == name)
            return day;
    return nullptr;
}

std::unique_ptr<CalendarGrid> makeGrid(const QString &form)
{
    if (form == QLatin1String("month"))
        return std::make_unique<MonthCalendarGrid>(nullptr, 6, 6);
    if (form == QLatin1String("fortnight"))
        return std::make_unique<MonthCalendarGrid>(nullptr, 2, 6);
    if (form == QLatin1String("week"))
        return std::make_unique<WeekCalendarGrid>(nullptr);
    return std::make_unique<DayCalendarGrid>(nullptr);
}

} // namespace

class TestGridAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void daysInView_data();
    void daysInView();
    void entriesOfADay_data();
    void entriesOfADay();
    void focusFollowsKeyboardAndMouse();
    void everyButtonOfTheWindowHasAName();
    void datePickerNamesItsButtonsAndDays();

private:
    // A meeting with a place, an all-day holiday and a birthday on Wednesday 12 May 2010.
    void storeTheDay();
};

void TestGridAccessibility::initTestCase()
{
    startTestProcess();
    useFixedFont();
}

void TestGridAccessibility::init()
{
    cleanSlate();
    setNow(at("2010-05-12 10:00"));
}

void TestGridAccessibility::cleanup()
{
    if (CalendarWindow::instance()) {
        CalendarWindow::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    deleteAllContacts();
    forgetCalendar();
    QCoreApplication::processEvents();
}

void TestGridAccessibility::storeTheDay()
{
    Event *meeting = storedEvent("2010-05-12 09:00", "2010-05-12 10:30");
    meeting->setSubject(QStringLiteral("Budget meeting"));
    meeting->setLocation(QStringLiteral("Room 4"));
    Event *holiday = storedEvent("2010-05-12 00:00", "2010-05-12 00:00", EventAllDay);
    holiday->setSubject(QStringLiteral("Holiday"));
    birthdayContact(QStringLiteral("Ann Example"), day("1980-05-12"));
}

void TestGridAccessibility::daysInView_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("first");
    QTest::newRow("month") << "month" << 42 << longDate("2010-04-26");
    QTest::newRow("fortnight") << "fortnight" << 14 << longDate("2010-05-10");
    QTest::newRow("week") << "week" << 7 << longDate("2010-05-10");
    QTest::newRow("day") << "day" << 1 << longDate("2010-05-12");
}

// The grid is a tree of the days in view, in date order, each named by its date and found
// where it is drawn.
void TestGridAccessibility::daysInView()
{
    QFETCH(QString, form);
    QFETCH(int, days);
    QFETCH(QString, first);
    const auto grid = makeGrid(form);
    sizeViewport(grid.get(), QSize(700, 600));
    grid->goToDate(day("2010-05-12"), true);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid.get());
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Tree);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Calendar"));
    QCOMPARE(face->childCount(), days);
    QCOMPARE(face->child(0)->text(QAccessible::Name), first);
    for (int i = 0; i < days; ++i) {
        QAccessibleInterface *cell = face->child(i);
        QCOMPARE(cell->role(), QAccessible::TreeItem);
        QCOMPARE(cell->parent(), face);
        QCOMPARE(face->indexOfChild(cell), i);
        // Asked again, it is the same one.
        QCOMPARE(face->child(i), cell);
        QVERIFY(!cell->rect().isEmpty());
        QCOMPARE(face->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    }
    QAccessibleInterface *today = dayNamed(face, longDate("2010-05-12"));
    QVERIFY(today);
    QVERIFY(today->state().selected);
    QCOMPARE(today->text(QAccessible::Description), QStringLiteral("Today, No events"));
}

void TestGridAccessibility::entriesOfADay_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("month") << "month";
    QTest::newRow("week") << "week";
    QTest::newRow("day") << "day";
}

// Below the day, its entries in the order they are painted, each named by its summary and
// described by its date and time, and placed inside the day.
void TestGridAccessibility::entriesOfADay()
{
    QFETCH(QString, form);
    storeTheDay();
    const auto grid = makeGrid(form);
    sizeViewport(grid.get(), QSize(700, 600));
    grid->goToDate(day("2010-05-12"), true);
    grid->viewport()->grab();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid.get());
    QAccessibleInterface *cell = dayNamed(face, longDate("2010-05-12"));
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Today, 3 events"));
    QVERIFY(cell->state().expandable);
    QStringList entries;
    for (int i = 0; i < cell->childCount(); ++i) {
        QAccessibleInterface *entry = cell->child(i);
        QCOMPARE(entry->parent(), cell);
        QCOMPARE(cell->indexOfChild(entry), i);
        QVERIFY(cell->rect().contains(entry->rect()));
        entries << entry->text(QAccessible::Name) + QStringLiteral(" | ") + entry->text(QAccessible::Description);
    }
    const QString date = longDate("2010-05-12");
    QCOMPARE(entries, (QStringList{QStringLiteral("Holiday | %1, all day").arg(date),
                                   QStringLiteral("Birthday of Ann Example | %1, all day").arg(date),
                                   QStringLiteral("Budget meeting, at Room 4 | %1, %2 to %3")
                                       .arg(date, shortTime("09:00"), shortTime("10:30"))}));
}

// The current day holds the accessible focus and moves with the keys; a click on an entry
// gives it the focus. (The focus events a screen reader is sent need a platform that has one.)
void TestGridAccessibility::focusFollowsKeyboardAndMouse()
{
    storeTheDay();
    const auto grid = makeGrid(QStringLiteral("month"));
    sizeViewport(grid.get(), QSize(700, 600));
    grid->goToDate(day("2010-05-11"), true);
    grid->activateWindow();
    grid->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(grid.get()));
    QVERIFY(grid->hasFocus());
    grid->viewport()->grab();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid.get());
    QCOMPARE(face->focusChild()->text(QAccessible::Name), longDate("2010-05-11"));

    QAccessibleInterface *before = face->focusChild();
    QTest::keyClick(grid.get(), Qt::Key_Right);
    QAccessibleInterface *focused = face->focusChild();
    QCOMPARE(focused->text(QAccessible::Name), longDate("2010-05-12"));
    QVERIFY(focused->state().focused);
    QVERIFY(!before->state().focused);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QCOMPARE(face->focusChild()->text(QAccessible::Name), longDate("2010-05-19"));

    // A click on the meeting of the 12th selects it: the entry has the focus, not its day.
    grid->goToDate(day("2010-05-12"), false);
    grid->viewport()->grab();
    QAccessibleInterface *cell = dayNamed(face, longDate("2010-05-12"));
    QAccessibleInterface *meeting = cell->child(2);
    QCOMPARE(meeting->text(QAccessible::Name), QStringLiteral("Budget meeting, at Room 4"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->viewport()->mapFromGlobal(meeting->rect().center()));
    QCOMPARE(face->focusChild(), meeting);
    QVERIFY(meeting->state().selected && meeting->state().focused);
    QVERIFY(!cell->state().focused);
    // Without the focus, nothing in the grid has it.
    grid->clearFocus();
    QVERIFY(!face->focusChild());
    QVERIFY(!meeting->state().focused);
}

void TestGridAccessibility::everyButtonOfTheWindowHasAName()
{
    showCalendarWindow();
    QVERIFY(CalendarWindow::instance());
    const QList<QAbstractButton *> buttons = CalendarWindow::instance()->findChildren<QAbstractButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QAbstractButton *button : buttons) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        QVERIFY(face);
        QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(button->metaObject()->className() + QStringLiteral(" ") + button->objectName()
                            + QStringLiteral(" tooltip '") + button->toolTip() + QLatin1Char('\'')));
    }
}

void TestGridAccessibility::datePickerNamesItsButtonsAndDays()
{
    DatePicker picker(day("2010-05-12"), true, true, nullptr);
    QStringList names;
    for (QAbstractButton *button : picker.findChildren<QAbstractButton *>())
        names << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    QCOMPARE(names, (QStringList{QStringLiteral("Previous Month"), QStringLiteral("Next Month")}));
    QStringList days;
    for (QLabel *label : picker.findChildren<QLabel *>())
        if (!label->accessibleName().isEmpty())
            days << label->accessibleName();
    QCOMPARE(days.size(), 42);
    QVERIFY(days.contains(longDate("2010-05-12")));
    QCOMPARE(days.first(), longDate("2010-04-25"));
    picker.next();
    QVERIFY(picker.findChildren<QLabel *>().constLast()->accessibleName() != days.constLast());
}

QTEST_MAIN(TestGridAccessibility)
#include "tst_gridaccessibility.moc"
