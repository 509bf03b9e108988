/*
 * Checks the task list widget with the clock held at 12 May 2010, 10:00. Events made by task()
 * reach a TaskPad either when the pad fills itself on construction or through a later refill.
 * Refills after a tick, a delete or a refresh are queued, so tests run processEvents() before they
 * read the changed rows. Rows are read back by text, by event pointer or, for their colours, from
 * a grabbed image. Confirmations and menus are answered by ScriptedPrompts, whose answers must be
 * set up before the action that opens them.
 */
#include "viewfixture.h"

#include "scriptedprompts.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/taskpad_p.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>

using namespace calendarfixture;
using namespace viewfixture;

namespace {

// Constructing the event is enough for a pad to list it, so most callers drop the returned
// pointer. The start is the same for all tasks, which leaves the due time as the only date that
// can affect order and looks.
Event *task(const char *due, const QString &subject, bool allDay = false, int percent = 0)
{
    auto *event = new Event(0, EventTask | (allDay ? EventAllDay : 0));
    event->setStart(at("2010-05-01 09:00"));
    event->setEnd(at(due));
    event->setSubject(subject);
    event->setPercentComplete(percent);
    event->setRecurrenceDuration(QStringLiteral("N"));
    return event;
}

QStringList rowSubjects(const TaskPad &pad)
{
    QStringList subjects;
    for (int i = 0; i < pad.topLevelItemCount(); ++i)
        subjects.append(pad.topLevelItem(i)->text(1));
    return subjects;
}

// With several rows of the same subject this gives the topmost one; use rowOf() when a particular
// event is meant. Null when no row matches.
TaskPadItem *row(const TaskPad &pad, const QString &subject)
{
    for (int i = 0; i < pad.topLevelItemCount(); ++i)
        if (pad.topLevelItem(i)->text(1) == subject)
            return static_cast<TaskPadItem *>(pad.topLevelItem(i));
    return nullptr;
}

// Compares event pointers, which still tells rows apart once a repeating task has two of the same
// subject.
TaskPadItem *rowOf(const TaskPad &pad, const Event *event)
{
    for (int i = 0; i < pad.topLevelItemCount(); ++i)
        if (static_cast<TaskPadItem *>(pad.topLevelItem(i))->task() == event)
            return static_cast<TaskPadItem *>(pad.topLevelItem(i));
    return nullptr;
}

// Counts in the event store and not in the pad, so a new instance shows here even while the pad's
// refill is still waiting.
int tasksNamed(const QString &subject)
{
    int count = 0;
    for (Event *event : std::as_const(eventStore().events()))
        count += event->isTask() && event->subject() == subject;
    return count;
}

// The colours of a row's "Task" cell: whether any red text and whether a horizontal line
// of text colour runs through its middle.
struct RowLook
{
    bool red = false;
    bool struck = false;
};

// Works on real pixels: it grabs the viewport and scans the part of the row that lies in column 1.
// The selection and the current item are cleared first, since highlight colours would be taken for
// the row's own. Item coordinates are used directly as image coordinates, which needs a device
// pixel ratio of 1.
RowLook lookOf(TaskPad &pad, QTreeWidgetItem *item)
{
    pad.clearSelection();
    pad.setCurrentItem(nullptr);
    // The height of 100000 leaves the row's own top and bottom in force; the intersection only
    // trims the sides to column 1.
    const QRect cell = pad.visualItemRect(item).intersected(
        QRect(pad.header()->sectionViewportPosition(1), 0, pad.header()->sectionSize(1), 100000));
    const QImage image = pad.viewport()->grab().toImage();
    RowLook look;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        // Restarts on each pixel line, because a strike-through shows as many dark pixels on one
        // line, not as many in the whole cell.
        int dark = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                look.red = true;
            // Red text counts as dark too: pure red has a qGray of 255 * 11 / 32 = 87. A struck
            // row would therefore be found in either colour.
            if (qGray(c.rgb()) < 128)
                ++dark;
        }
        // Letters leave gaps; a strike-through runs for most of the text's width.
        if (dark > QFontMetrics(pad.font()).horizontalAdvance(item->text(1)) * 3 / 4)
            look.struck = true;
    }
    return look;
}

} // namespace

// The list of tasks beside the grid: its order, due texts and looks, ticking and deleting.
class TestTaskPad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test function, and around each data row of
    // those that have a _data slot.
    void init();
    void cleanup();
    void dueTexts_data();
    void dueTexts();
    void sortOrder_data();
    void sortOrder();
    void looks_data();
    void looks();
    void tickingARepeatingTask();
    void untickingMakesNoInstance();
    void deleteConfirmation_data();
    void deleteConfirmation();
    void deleteFromTheMenu();
    void refillAfterAChange();
};

void TestTaskPad::initTestCase()
{
    startTestProcess();
    // lookOf() compares pixel counts with font metrics, so the font must not depend on the
    // desktop's settings.
    useFixedFont();
}

void TestTaskPad::init()
{
    cleanSlate();
    // The due texts and overdue marks expected below are all relative to this moment.
    setNow(at("2010-05-12 10:00"));
}

void TestTaskPad::cleanup()
{
    forgetCalendar();
    // Delivers what is still queued, so that no late event runs in the middle of the next test.
    QCoreApplication::processEvents();
}

void TestTaskPad::dueTexts_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overdue");
    QTest::newRow("all-day, yesterday") << "2010-05-11 00:00" << true << "Call" << "1 day ago" << true;
    // Midnight is ten hours before the clock, yet an all-day task is not overdue on its due day.
    QTest::newRow("all-day, today") << "2010-05-12 00:00" << true << "Call" << "Today" << false;
    QTest::newRow("five minutes ago") << "2010-05-12 09:55" << false << "Call" << "5 mins ago" << true;
    // Exactly one hour ahead is still written in minutes.
    QTest::newRow("in an hour") << "2010-05-12 11:00" << false << "Call" << "60 mins" << false;
    QTest::newRow("no title") << "2010-05-12 11:00" << false << "" << "60 mins" << false;
}

void TestTaskPad::dueTexts()
{
    QFETCH(QString, due);
    QFETCH(bool, allDay);
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(bool, overdue);
    // Must come before the pad: the row is expected straight after construction, without a refill.
    task(qPrintable(due), subject, allDay);
    TaskPad pad(nullptr);
    QCOMPARE(pad.topLevelItemCount(), 1);
    auto *item = static_cast<TaskPadItem *>(pad.topLevelItem(0));
    QCOMPARE(item->text(1), subject.isEmpty() ? QStringLiteral("[no title]") : subject);
    QCOMPARE(item->text(2), text);
    QCOMPARE(item->isOverdue(), overdue);
}

void TestTaskPad::sortOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("rows");
    // Open: "Late" 23:00 and "Day" all-day, both on 20 May; "Early" 14 May. Done: "Done" 13 May.
    QTest::newRow("due ascending") << 2 << int(Qt::AscendingOrder) << QStringList{"Early", "Late", "Day", "Done"};
    // Only the open tasks change places with the direction; the finished one stays last both ways.
    QTest::newRow("due descending") << 2 << int(Qt::DescendingOrder) << QStringList{"Day", "Late", "Early", "Done"};
    // By name alone "Done" would come second, after "Day"; being finished puts it behind the open
    // tasks.
    QTest::newRow("task ascending") << 1 << int(Qt::AscendingOrder) << QStringList{"Day", "Early", "Late", "Done"};
    QTest::newRow("task descending") << 1 << int(Qt::DescendingOrder) << QStringList{"Late", "Early", "Day", "Done"};
}

void TestTaskPad::sortOrder()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, rows);
    task("2010-05-13 08:00", QStringLiteral("Done"), false, 100);
    // Stored as 00:00 but expected after "Late" at 23:00 in ascending order, so an all-day task
    // ranks as the end of its day.
    task("2010-05-20 00:00", QStringLiteral("Day"), true);
    task("2010-05-20 23:00", QStringLiteral("Late"));
    task("2010-05-14 08:00", QStringLiteral("Early"));
    TaskPad pad(nullptr);
    // A new pad is already sorted by due time, ascending. The tasks were created in another order,
    // so creation order cannot pass for it.
    QCOMPARE(rowSubjects(pad), (QStringList{"Early", "Late", "Day", "Done"}));
    pad.sortByColumn(column, Qt::SortOrder(order));
    QCOMPARE(rowSubjects(pad), rows);
    // A refill sorts ascending again by the same column.
    pad.refill();
    pad.sortByColumn(column, Qt::AscendingOrder);
    // Only the last row is compared, as it is the same for both columns.
    QCOMPARE(rowSubjects(pad).last(), QStringLiteral("Done"));
}

void TestTaskPad::looks_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("struck");
    QTest::newRow("overdue") << "2010-05-11 08:00" << 0 << true << false;
    QTest::newRow("open") << "2010-05-13 08:00" << 0 << false << false;
    QTest::newRow("done") << "2010-05-13 08:00" << 100 << false << true;
    // Being finished outweighs the missed due time: struck through, but not red.
    QTest::newRow("done, once overdue") << "2010-05-11 08:00" << 100 << false << true;
}

void TestTaskPad::looks()
{
    QFETCH(QString, due);
    QFETCH(int, percent);
    QFETCH(bool, red);
    QFETCH(bool, struck);
    task(qPrintable(due), QStringLiteral("Water the plants"), false, percent);
    TaskPad pad(nullptr);
    pad.resize(400, 200);
    // Wide enough for the whole subject. A shortened text would have a shorter strike-through,
    // while lookOf() measures it against the full text.
    pad.header()->resizeSection(1, 250);
    pad.show();
    const RowLook look = lookOf(pad, pad.topLevelItem(0));
    QCOMPARE(look.red, red);
    QCOMPARE(look.struck, struck);
    QCOMPARE(pad.topLevelItem(0)->checkState(0), percent >= 100 ? Qt::Checked : Qt::Unchecked);
}

// The tick makes the next instance, whose change refills the pad after the row's own
// handling has returned; the row is gone only then.
void TestTaskPad::tickingARepeatingTask()
{
    Event *weekly = task("2010-05-12 17:00", QStringLiteral("Report"));
    // Replaces the "N" that task() set, which is what makes this event repeat.
    weekly->setRecurrence(QStringLiteral("W1D0010000"));
    TaskPad pad(nullptr);
    pad.show();
    TaskPadItem *item = row(pad, QStringLiteral("Report"));
    QVERIFY(item);
    item->setCheckState(0, Qt::Checked);
    QCOMPARE(weekly->percentComplete(), 100);
    // The next instance is in the store as soon as the tick returns, although the pad still shows
    // one row.
    QCOMPARE(tasksNamed(QStringLiteral("Report")), 2);
    QVERIFY(pad.refillPending());
    QCOMPARE(pad.topLevelItemCount(), 1); // the refill has not run yet
    QCoreApplication::processEvents();
    QVERIFY(!pad.refillPending());
    QCOMPARE(rowSubjects(pad), (QStringList{"Report", "Report"}));
    // The ticked original has moved to the end, which leaves the new open instance in row 0.
    QCOMPARE(pad.topLevelItem(1)->checkState(0), Qt::Checked);
    // Unticking and ticking the first one again makes no third instance.
    rowOf(pad, weekly)->setCheckState(0, Qt::Unchecked);
    QCoreApplication::processEvents();
    // Looked up again from the event, because a row pointer must not be kept across a refill.
    rowOf(pad, weekly)->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    QCOMPARE(tasksNamed(QStringLiteral("Report")), 2);
}

void TestTaskPad::untickingMakesNoInstance()
{
    Event *weekly = task("2010-05-12 17:00", QStringLiteral("Report"), false, 100);
    weekly->setRecurrence(QStringLiteral("W1D0010000"));
    TaskPad pad(nullptr);
    pad.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(weekly->percentComplete(), 0);
    // Gives queued work its chance to run before the count, so a late second instance would be
    // noticed.
    QCoreApplication::processEvents();
    QCOMPARE(tasksNamed(QStringLiteral("Report")), 1);
}

// The rows show what the answers do: 1 deletes the task asked about, 2 deletes it and the rest of
// the selection without asking further, 3 keeps it, and 0, the closed question, keeps it too. "D"
// is never selected and so is always left.
void TestTaskPad::deleteConfirmation_data()
{
    QTest::addColumn<QList<int>>("buttons"); // answers in row order; negative: ticked
    QTest::addColumn<bool>("disabled");      // the question switched off from the start
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("asked");
    QTest::newRow("delete each") << QList<int>{1, 1, 1} << false << QStringList{"D"} << 3;
    QTest::newRow("keep the second") << QList<int>{1, 3, 1} << false << QStringList{"B", "D"} << 3;
    QTest::newRow("all selected") << QList<int>{2} << false << QStringList{"D"} << 1;
    QTest::newRow("closed keeps") << QList<int>{0, 1, 0} << false << QStringList{"A", "C", "D"} << 3;
    // The tick with "keep" spares "A" only; "B" and "C" are then deleted without a question.
    QTest::newRow("don't ask again, keep this one") << QList<int>{-3} << false << QStringList{"A", "D"} << 1;
    QTest::newRow("switched off") << QList<int>{} << true << QStringList{"D"} << 0;
}

void TestTaskPad::deleteConfirmation()
{
    QFETCH(QList<int>, buttons);
    QFETCH(bool, disabled);
    QFETCH(QStringList, left);
    QFETCH(int, asked);
    if (disabled)
        Config::setInt(ConfigKey::DisabledConfirmations, 0x80000);
    // The letter gives the day: 'A' is due on 2010-05-20, 'D' on 2010-05-23. Due order is thus
    // alphabetical, and rows 0 to 2 are "A" to "C".
    for (const char *name : {"A", "B", "C", "D"})
        task(QByteArray("2010-05-2") + QByteArray(1, char('0' + (name[0] - 'A'))) + " 09:00", QLatin1String(name));
    TaskPad pad(nullptr);
    ScriptedPrompts prompts;
    for (int answer : std::as_const(buttons))
        prompts.button(qAbs(answer), answer < 0);
    for (int i = 0; i < 3; ++i)
        pad.topLevelItem(i)->setSelected(true);
    pad.deleteSelected();
    QCoreApplication::processEvents();
    QCOMPARE(rowSubjects(pad), left);
    QCOMPARE(int(prompts.requests(PromptKind::MsgBox).size()), asked);
    if (asked > 0)
        QCOMPARE(prompts.requests(PromptKind::MsgBox).first().text,
                 QStringLiteral("Please confirm that you wish to delete the task 'A'."));
    // No question came up beyond the scripted ones; the count above catches answers that were
    // never used.
    QCOMPARE(prompts.unscripted(), 0);
    const bool tickedAny = std::any_of(buttons.begin(), buttons.end(), [](int b) { return b < 0; });
    // The tick in the question must set the same bit that switches it off from the start.
    QCOMPARE((Config::getInt(ConfigKey::DisabledConfirmations) & 0x80000) != 0, disabled || tickedAny);
}

// "Delete" in the menu over a row that is not selected deletes the selected rows only.
void TestTaskPad::deleteFromTheMenu()
{
    task("2010-05-20 09:00", QStringLiteral("A"));
    task("2010-05-21 09:00", QStringLiteral("B"));
    TaskPad pad(nullptr);
    pad.show();
    pad.topLevelItem(0)->setSelected(true);
    ScriptedPrompts prompts;
    // Two answers are needed: the menu entry first, then the confirmation it leads to.
    prompts.menu(QStringLiteral("&Delete"));
    prompts.button(1);
    // Opened over "B" while "A" is selected, so the row under the pointer and the selection
    // differ.
    pad.slotContextMenuRequested(pad.topLevelItem(1), QPoint(10, 10), 1);
    QCoreApplication::processEvents();
    QCOMPARE(rowSubjects(pad), QStringList{"B"});
    QCOMPARE(prompts.requests(PromptKind::Menu).first().menuTexts,
             (QStringList{"&New Task...", "&Delete", "&Properties..."}));
    QCOMPARE(prompts.unscripted(), 0);
}

void TestTaskPad::refillAfterAChange()
{
    TaskPad pad(nullptr);
    QCOMPARE(pad.topLevelItemCount(), 0);
    task("2010-05-20 09:00", QStringLiteral("A"));
    task("2010-05-21 09:00", QStringLiteral("B"));
    refreshTaskPads();
    // A second request before the event loop runs must not list the tasks twice.
    refreshTaskPads();
    QVERIFY(pad.refillPending());
    QCoreApplication::processEvents();
    QCOMPARE(rowSubjects(pad), (QStringList{"A", "B"}));
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestTaskPad)
#include "tst_taskpad.moc"
