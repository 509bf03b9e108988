/*
 * Checks a month calendar in its two forms: embedded, where keys, wheel and clicks move the date,
 * and as a popup, where getDate waits for a choice and returns it, or a null date when dismissed.
 * Embedded cases build the picker on the stack and inspect its 42 cells directly. Popup cases have
 * to queue their input through onPopup before calling getDate, because that call does not return
 * until the popup is finished. Every test starts from an empty store with the clock set to 12 May
 * 2010, which decides the cell coloured as today.
 */
#include "viewfixture.h"

#include "calendar/datepicker.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace calendarfixture;
using namespace viewfixture;

namespace {

// A cell's text is rich text such as <font color="gray">25</font>. The 7 skips the marker color="
// itself, and the cut ends at the next quote, leaving gray. The label has to contain such a tag.
QString colourOf(const QLabel *label)
{
    const QString text = label->text();
    const int start = text.indexOf(QLatin1String("color=\"")) + 7;
    return text.mid(start, text.indexOf(QLatin1Char('"'), start) - start);
}

// Runs action on the next popup picker once getDate has shown it.
void onPopup(std::function<void(DatePicker *)> action)
{
    // A zero timer fires once an event loop runs, which here is the wait inside getDate. The
    // action is captured by value because onPopup has returned by then.
    QTimer::singleShot(0, [action] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *picker = qobject_cast<DatePicker *>(widget); picker && picker->isVisible()) {
                action(picker);
                // Leave at once, since the action may have destroyed the picker and other widgets
                // in the list.
                return;
            }
        QFAIL("no popup picker");
    });
}

} // namespace

// The month calendar beside the grid and as the date fields' popup.
class TestDatePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cells_data();
    void cells();
    void colours_data();
    void colours();
    void keys_data();
    void keys();
    void wheel();
    void clickPicksADay();
    void getDate_data();
    void getDate();
    void getDateReturnsWhenDestroyed();
    void keypadEnterChooses();
};

void TestDatePicker::initTestCase()
{
    startTestProcess();
    useFixedFont();
}

void TestDatePicker::init()
{
    cleanSlate();
    setNow(at("2010-05-12 10:00"));
}

// The grid starts on the last Sunday before the first of the month, so at least one day of the
// previous month is visible. May 2010 begins on a Saturday and gets six leading days, March 2010
// on a Monday and gets one.
void TestDatePicker::cells_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QDate>("firstCell");
    // August 2010 begins on a Sunday: a full week of July comes first.
    QTest::newRow("month begins on Sunday") << day("2010-08-15") << day("2010-07-25");
    QTest::newRow("month begins on Saturday") << day("2010-05-20") << day("2010-04-25");
    QTest::newRow("month begins on Monday") << day("2010-03-02") << day("2010-02-28");
    // 1 February 2012 is a Wednesday, so 29, 30 and 31 January lead.
    QTest::newRow("February of a leap year") << day("2012-02-29") << day("2012-01-29");
}

void TestDatePicker::cells()
{
    QFETCH(QDate, shown);
    QFETCH(QDate, firstCell);
    DatePicker picker(shown, true, true, nullptr);
    QCOMPARE(picker.cellDate(0), firstCell);
    // Qt numbers the days from Monday as 1, so 7 is Sunday.
    QCOMPARE(picker.cellDate(0).dayOfWeek(), 7);
    QCOMPARE(picker.cellDate(41), firstCell.addDays(41));
    QVERIFY(picker.cellLabel(41));
    // The grid has six weeks of seven days, cells 0 to 41; an index past the end gives null.
    QVERIFY(!picker.cellLabel(42));
    const QDate first(shown.year(), shown.month(), 1);
    // The first row holds between one and seven days of the previous month. In August 2010 cell 7
    // is the 1st itself, in May 2010 it is already the 2nd.
    QVERIFY(picker.cellDate(0) < first && picker.cellDate(7) >= first);
    QCOMPARE(picker.cellLabel(0)->text(),
             QStringLiteral("<font color=\"gray\">%1</font>").arg(firstCell.day()));
    QCOMPARE(picker.headingLabel()->text(),
             QLocale::system().toString(shown, QStringLiteral("MMMM yyyy")));
}

// The rows fix which colour wins. An event's blue beats the gray of a neighbouring month, as on 1
// June, but a popup marks no events, so there the same day stays gray and 3 May stays black.
void TestDatePicker::colours_data()
{
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QDate>("cell");
    QTest::addColumn<QString>("colour");
    // Shown 20 May 2010, today 12 May, events on 3 May and 31 May and 1 June.
    QTest::newRow("today") << false << day("2010-05-12") << "red";
    QTest::newRow("shown date") << false << day("2010-05-20") << "white";
    QTest::newRow("event day") << false << day("2010-05-03") << "blue";
    QTest::newRow("event in the next month") << false << day("2010-06-01") << "blue";
    QTest::newRow("plain day") << false << day("2010-05-04") << "black";
    QTest::newRow("next month") << false << day("2010-06-02") << "gray";
    QTest::newRow("popup, event day") << true << day("2010-05-03") << "black";
    QTest::newRow("popup, next month event") << true << day("2010-06-01") << "gray";
}

void TestDatePicker::colours()
{
    QFETCH(bool, popup);
    QFETCH(QDate, cell);
    QFETCH(QString, colour);
    storedEvent("2010-05-03 09:00", "2010-05-03 10:00");
    // The end of an all-day event names its last day, so this one covers both 31 May and 1 June.
    storedEvent("2010-05-31 00:00", "2010-06-01 00:00", EventAllDay);
    std::unique_ptr<DatePicker> picker;
    // The constructor taking a position makes the popup form; the one with the two flags makes the
    // embedded form.
    if (popup)
        picker = std::make_unique<DatePicker>(day("2010-05-20"), QPoint(), nullptr);
    else
        picker = std::make_unique<DatePicker>(day("2010-05-20"), true, true, nullptr);
    int index = -1;
    for (int i = 0; i < 42; ++i)
        if (picker->cellDate(i) == cell)
            index = i;
    // Still -1 if the date is not in the grid, which would make the colour check meaningless.
    QVERIFY(index >= 0);
    QCOMPARE(colourOf(picker->cellLabel(index)), colour);
}

// Arrows move by a day or a week and may cross into another month. Page Up and Page Down move by a
// month, Home and End by a year back and forward. A day the target month lacks becomes its last:
// 31 January goes to 28 February, or to 29 in 2012, and 29 February 2012 goes back to 28 February
// 2011.
void TestDatePicker::keys_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("to");
    QTest::newRow("Left") << day("2010-05-01") << int(Qt::Key_Left) << day("2010-04-30");
    QTest::newRow("Right") << day("2010-05-31") << int(Qt::Key_Right) << day("2010-06-01");
    QTest::newRow("Up") << day("2010-05-03") << int(Qt::Key_Up) << day("2010-04-26");
    QTest::newRow("Down") << day("2010-05-30") << int(Qt::Key_Down) << day("2010-06-06");
    QTest::newRow("Page Down from 31 January") << day("2010-01-31") << int(Qt::Key_PageDown) << day("2010-02-28");
    QTest::newRow("Page Down from 31 January, leap year") << day("2012-01-31") << int(Qt::Key_PageDown) << day("2012-02-29");
    QTest::newRow("Page Up") << day("2010-03-31") << int(Qt::Key_PageUp) << day("2010-02-28");
    QTest::newRow("Home") << day("2012-02-29") << int(Qt::Key_Home) << day("2011-02-28");
    QTest::newRow("End") << day("2010-05-20") << int(Qt::Key_End) << day("2011-05-20");
    QTest::newRow("Escape returns") << day("2010-05-20") << int(Qt::Key_Escape) << day("2010-05-20");
    QTest::newRow("Return ignored when embedded") << day("2010-05-20") << int(Qt::Key_Return) << day("2010-05-20");
}

void TestDatePicker::keys()
{
    QFETCH(QDate, from);
    QFETCH(int, key);
    QFETCH(QDate, to);
    DatePicker picker(from, true, true, nullptr);
    QSignalSpy clicked(&picker, &DatePicker::dateClicked);
    QTest::keyClick(&picker, Qt::Key(key));
    QCOMPARE(picker.date(), to);
    // Moving by keys does not count as picking a day, so the signal stays silent.
    QCOMPARE(clicked.count(), 0);
    // Escape goes back to the opening date after any moves.
    QTest::keyClick(&picker, Qt::Key_Down);
    // The return is to the opening date and not to the previous one. In the Left row the date runs
    // from 1 May to 30 April, then 7 May, then back to 1 May.
    QTest::keyClick(&picker, Qt::Key_Escape);
    QCOMPARE(picker.date(), from);
}

void TestDatePicker::wheel()
{
    DatePicker picker(day("2010-05-20"), true, true, nullptr);
    // Sends a vertical turn in wheel units, where 120 is one notch and one year. The event has to
    // be accepted even when the turn is too small to move the date.
    const auto turn = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&picker, &event);
        QVERIFY(event.isAccepted());
    };
    turn(120); // away from the user: a year back
    QCOMPARE(picker.date(), day("2009-05-20"));
    turn(-240);
    QCOMPARE(picker.date(), day("2011-05-20"));
    // Half a notch changes nothing yet but is remembered; the second half completes 120 and moves
    // the year to 2012.
    turn(-60);
    QCOMPARE(picker.date(), day("2011-05-20"));
    turn(-60);
    QCOMPARE(picker.date(), day("2012-05-20"));
}

void TestDatePicker::clickPicksADay()
{
    DatePicker picker(day("2010-05-20"), true, true, nullptr);
    // Shown first, so that the labels have been laid out and their geometry can be clicked.
    picker.show();
    QSignalSpy clicked(&picker, &DatePicker::dateClicked);
    QLabel *cell = picker.cellLabel(10);
    // The click goes to the picker and not to the label, so the picker has to work out the cell
    // from the position. Cell 10 is 5 May, ten days after 25 April.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, cell->geometry().center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toDate(), picker.cellDate(10));
    QCOMPARE(picker.date(), picker.cellDate(10));
    // The heading is no day.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.headingLabel()->geometry().center());
    QCOMPARE(clicked.count(), 1);
}

void TestDatePicker::getDate_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QDate>("result");
    // From 20 May the two steps right give the 22nd and the step down the 29th, which Return then
    // chooses.
    QTest::newRow("arrows and Return") << "Right Right Down Return" << day("2010-05-29");
    QTest::newRow("Space") << "Space" << day("2010-05-20");
    // The move to 21 May is discarded: a dismissed popup gives a null date and not the last one
    // reached.
    QTest::newRow("arrows and Escape") << "Right Escape" << QDate();
    QTest::newRow("click on a day") << "click" << day("2010-05-13");
    QTest::newRow("click outside") << "outside" << QDate();
}

void TestDatePicker::getDate()
{
    QFETCH(QString, action);
    QFETCH(QDate, result);
    onPopup([action](DatePicker *picker) {
        QVERIFY(picker->isPopup());
        if (action == QLatin1String("click")) {
            for (int i = 0; i < 42; ++i)
                if (picker->cellDate(i) == day("2010-05-13"))
                    QTest::mouseClick(picker, Qt::LeftButton, {},
                                      picker->cellLabel(i)->geometry().center());
            return;
        }
        if (action == QLatin1String("outside")) {
            // Negative coordinates lie outside the picker's own area, which dismisses it.
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(-20, -20));
            return;
        }
        const QMap<QString, Qt::Key> keys = {{"Right", Qt::Key_Right}, {"Down", Qt::Key_Down},
                                             {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape},
                                             {"Space", Qt::Key_Space}};
        for (const QString &name : action.split(QLatin1Char(' ')))
            QTest::keyClick(picker, keys.value(name));
    });
    QCOMPARE(DatePicker::getDate(nullptr, day("2010-05-20"), QPoint(100, 100)), result);
    // Hidden top-level widgets are listed too, so this shows that the popup has been destroyed and
    // not merely closed.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<DatePicker *>(widget));
}

// A popup destroyed with its parent ends the wait instead of leaving the loop running.
void TestDatePicker::getDateReturnsWhenDestroyed()
{
    auto *parent = new QWidget;
    // Runs while getDate is still waiting and takes the popup along as the parent's child, so
    // getDate must not touch the picker afterwards.
    onPopup([parent](DatePicker *) { delete parent; });
    QCOMPARE(DatePicker::getDate(parent, day("2010-05-20"), QPoint()), QDate());
}

// The keypad's Enter chooses like Return.
void TestDatePicker::keypadEnterChooses()
{
    // Qt has separate codes for Key_Enter and Key_Return. The step left makes the result, 19 May,
    // differ from the opening date.
    onPopup([](DatePicker *picker) { QTest::keyClick(picker, Qt::Key_Left); QTest::keyClick(picker, Qt::Key_Enter); });
    QCOMPARE(DatePicker::getDate(nullptr, day("2010-05-20"), QPoint()), day("2010-05-19"));
}

QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
