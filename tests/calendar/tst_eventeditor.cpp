// The event editor: rule and duration texts to widgets and back, what OK writes, when the
// alarm is worked out again, locations and categories, and an event destroyed while open.
#include "calendarfixture.h"

#include "calendar/calendarfiles_p.h"
#include "toolkit/dateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace calendarfixture;

namespace {

// OK pressed; the editor has closed and gone.
void pressOk(EventEditor *editor)
{
    QPointer<EventEditor> guard(editor);
    QTest::mouseClick(editor->okButton, Qt::LeftButton);
    // The editor is deleted after the click, possibly only once events run, so this waits with the
    // event loop turning. The caller's own pointer is dangling from here on and must not be used.
    QTRY_VERIFY(!guard);
}

// Gives one digit for each box in the order of dayBoxes, the same form as the seven digits after
// the D in a weekly rule, so the two can be compared directly.
QString checkedDays(const EventEditor *editor)
{
    QString days;
    for (const QCheckBox *box : editor->dayBoxes)
        days += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return days;
}

} // namespace

// Two kinds of ownership occur in these tests. An editor closed through pressOk or Cancel deletes
// itself and is held by a plain pointer; one that is only inspected is held by a unique_ptr.
class TestEventEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init()
    {
        cleanSlate();
        // The fixed clock supplies the default start of a new event, the default "until" date and
        // the substitute for an unreadable one.
        setNow(at("2010-03-10 12:00"));
        for (quint32 id = 1; id <= 4; ++id)
            new EventCategory(id, QStringLiteral("Category %1").arg(id), QColor(Qt::white));
    }
    void cleanup()
    {
        // Restored here and not in the test that changes it, because cleanup also runs after a
        // test has failed halfway.
        useTimeZone("UTC");
        cleanSlate();
    }

    void freshDialog();
    void ruleRoundTrip_data();
    void ruleRoundTrip();
    void weeklyWidgets();
    void ordinalWidgets();
    void durationWidgets();
    void repeatBoxEnablesTab();
    void newEventSavedAtOnce();
    void newAllDayTask();
    void alarmRecomputed_data();
    void alarmRecomputed();
    void completionMakesNextInstance();
    void locations_data();
    void locations();
    void categoryChoice();
    void categoryChoosersFollowCategories();
    void eventDestroyedMeanwhile();
    void focusKeepsStartBeforeEnd();
    void daylightSavingWallClockKept();
};

void TestEventEditor::freshDialog()
{
    QPointer<EventEditor> editor = new EventEditor(nullptr, nullptr);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Event Properties"));
    QVERIFY(editor->sameDateChoice->isChecked());
    QCOMPARE(editor->sameDateInterval->value(), 1);
    QVERIFY(editor->indefinitelyChoice->isChecked());
    QCOMPARE(checkedDays(editor), QStringLiteral("0000000"));
    QCOMPARE(editor->ordinalChooser->currentText(), QStringLiteral("first"));
    QCOMPARE(editor->dayKindChooser->currentText(), QStringLiteral("Monday"));
    QVERIFY(!editor->remindBox->isChecked());
    QCOMPARE(editor->reminderChooser->currentText(), QStringLiteral("0 minutes"));
    // Tab 1 is the recurrence page, which stays closed until the repeat box is ticked.
    QVERIFY(!editor->tabs->isTabEnabled(1));
    QVERIFY(!editor->recurrenceButton->isEnabled());
    QVERIFY(editor->locationChooser);
    // Events have a location and tasks a priority. The chooser that does not apply is null and not
    // just hidden, so code has to test the pointer first.
    QVERIFY(!editor->priorityChooser);
    // The four categories from init() and the empty entry for none.
    QCOMPARE(editor->categoryChooser->count(), 5);
    QCOMPARE(editor->untilField->date(), day("2010-03-10"));
    QCOMPARE(EventEditor::openEditors(), QList<EventEditor *>{editor.data()});
    delete editor;
    // The destructor has to take the editor off this list, which would otherwise keep a dangling
    // pointer.
    QVERIFY(EventEditor::openEditors().isEmpty());
}

// Rules are D with an interval, W with an interval and seven day digits, M with an interval for
// the same date, and O with ordinal, kind of day and interval. Durations are N for no end, A with
// a count and B with a last date. The written columns differ from the first two where the widgets
// cannot show the stored value, so merely opening and saving such an event changes it.
void TestEventEditor::ruleRoundTrip_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("ruleWritten");
    QTest::addColumn<QString>("durationWritten");
    QTest::newRow("W2D1010100") << "W2D1010100" << "N" << "W2D1010100" << "N";
    QTest::newRow("W1D0000000") << "W1D0000000" << "N" << "W1D0000000" << "N";
    QTest::newRow("O4/8/2, A10") << "O4/8/2" << "A10" << "O4/8/2" << "A10";
    QTest::newRow("O4/7/1") << "O4/7/1" << "N" << "O4/7/1" << "N";
    QTest::newRow("D3, B20100105") << "D3" << "B20100105" << "D3" << "B20100105";
    QTest::newRow("M1") << "M1" << "N" << "M1" << "N";
    QTest::newRow("M12") << "M12" << "A1" << "M12" << "A1";
    // Nothing is recognised, so the widgets keep the defaults of a fresh dialog: same date, every
    // 1.
    QTest::newRow("unknown first character") << "Q7" << "N" << "M1" << "N";
    // The interval field runs from 1 to 366, and a value outside is pulled to the nearer end.
    QTest::newRow("D0 shown as 1") << "D0" << "N" << "D1" << "N";
    QTest::newRow("D999 shown as 366") << "D999" << "N" << "D366" << "N";
    // Too many digits for a number count as too large and end at the top of the range, not at 1.
    QTest::newRow("number too long") << "D99999999999999999999" << "N" << "D366" << "N";
    QTest::newRow("Dx") << "Dx" << "N" << "D1" << "N";
    // Weeks stop at 52, but the day digits are kept.
    QTest::newRow("W60 shown as 52") << "W60D0000001" << "N" << "W52D0000001" << "N";
    // With three digits instead of seven the whole pattern is dropped, so the interval falls back
    // to 1 as well.
    QTest::newRow("weekly, pattern broken") << "W2D101" << "N" << "W1D0000000" << "N";
    // Only the ordinal falls back, to 0 for "first"; the kind of day 2 and the interval 1 survive.
    QTest::newRow("ordinal out of the chooser") << "O9/2/1" << "N" << "O0/2/1" << "N";
    // Without a rule the duration is still read and written, so a count is not lost while
    // repeating is off.
    QTest::newRow("no rule, count kept") << "" << "A5" << "" << "A5";
    QTest::newRow("A0 shown as 1") << "D1" << "A0" << "D1" << "A1";
    // The count field runs from 1 to 1000000.
    QTest::newRow("count too large") << "D1" << "A99999999" << "D1" << "A1000000";
    // The date written instead is the test clock's today.
    QTest::newRow("B unreadable") << "D1" << "Bxyz" << "D1" << "B20100310";
    QTest::newRow("unknown duration") << "D1" << "X" << "D1" << "N";
    QTest::newRow("empty duration") << "D1" << "" << "D1" << "N";
}

void TestEventEditor::ruleRoundTrip()
{
    QFETCH(QString, rule);
    QFETCH(QString, duration);
    QFETCH(QString, ruleWritten);
    QFETCH(QString, durationWritten);
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00", 0, rule, duration);
    event->setRecurrenceDuration(duration);
    auto *editor = new EventEditor(event, nullptr);
    // Any rule text ticks the box, even one that cannot be understood, such as Q7.
    QCOMPARE(editor->repeatBox->isChecked(), !rule.isEmpty());
    // No widget is touched between opening and OK, so a difference can come only from reading the
    // texts into the widgets and writing them back.
    pressOk(editor);
    QCOMPARE(event->recurrence(), ruleWritten);
    QCOMPARE(event->recurrenceDuration(), durationWritten);
}

void TestEventEditor::weeklyWidgets()
{
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00", 0, QStringLiteral("W2D1010100"));
    std::unique_ptr<EventEditor> editor(new EventEditor(event, nullptr));
    QVERIFY(editor->weeklyChoice->isChecked());
    QCOMPARE(editor->weeklyInterval->value(), 2);
    QCOMPARE(checkedDays(editor.get()), QStringLiteral("1010100"));
    QVERIFY(editor->tabs->isTabEnabled(1));
    QVERIFY(editor->recurrenceButton->isEnabled());
}

void TestEventEditor::ordinalWidgets()
{
    // The fields pick entries counted from 0: ordinal 4 is "last", kind 8 is "weekend day", and
    // the trailing 2 is the interval.
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00", 0, QStringLiteral("O4/8/2"));
    std::unique_ptr<EventEditor> editor(new EventEditor(event, nullptr));
    QVERIFY(editor->ordinalChoice->isChecked());
    QCOMPARE(editor->ordinalChooser->currentText(), QStringLiteral("last"));
    QCOMPARE(editor->dayKindChooser->currentText(), QStringLiteral("weekend day"));
    QCOMPARE(editor->ordinalInterval->value(), 2);
}

void TestEventEditor::durationWidgets()
{
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00", 0, QStringLiteral("D1"),
                               QStringLiteral("B20100105"));
    std::unique_ptr<EventEditor> until(new EventEditor(event, nullptr));
    QVERIFY(until->untilChoice->isChecked());
    QCOMPARE(until->untilField->date(), day("2010-01-05"));
    // The first editor stays open with the old text; the second reads the event afresh. A count of
    // 0 is below the field's range and shows as 1.
    event->setRecurrenceDuration(QStringLiteral("A0"));
    std::unique_ptr<EventEditor> count(new EventEditor(event, nullptr));
    QVERIFY(count->countChoice->isChecked());
    QCOMPARE(count->countField->value(), 1);
}

void TestEventEditor::repeatBoxEnablesTab()
{
    std::unique_ptr<EventEditor> editor(new EventEditor(nullptr, nullptr));
    editor->repeatBox->setChecked(true);
    QVERIFY(editor->tabs->isTabEnabled(1));
    // The button is a shortcut to the recurrence page and works only while repeating is on.
    QTest::mouseClick(editor->recurrenceButton, Qt::LeftButton);
    QCOMPARE(editor->tabs->currentWidget(), editor->recurrencePage);
    // Touching a pattern's fields selects that pattern.
    editor->dailyInterval->setValue(4);
    QVERIFY(editor->dailyChoice->isChecked());
    // The choices exclude each other, so ticking a day takes the selection away from the daily
    // pattern set just before.
    editor->dayBoxes[3]->setChecked(true);
    QVERIFY(editor->weeklyChoice->isChecked());
    editor->countField->setValue(7);
    QVERIFY(editor->countChoice->isChecked());
    editor->untilField->setDate(day("2011-01-01"));
    QVERIFY(editor->untilChoice->isChecked());
    // Picking a reminder ticks its box in the same way.
    editor->reminderChooser->setCurrentText(QStringLiteral("5 minutes"));
    QVERIFY(editor->remindBox->isChecked());
    editor->repeatBox->setChecked(false);
    QVERIFY(!editor->tabs->isTabEnabled(1));
}

void TestEventEditor::newEventSavedAtOnce()
{
    auto *editor = new EventEditor(nullptr, nullptr);
    editor->titleField->setText(QStringLiteral("Lunch"));
    // Set up after the title is typed, so that only the notifications of the save are counted.
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);
    pressOk(editor);
    QCOMPARE(eventStore().events().size(), 1);
    const Event *event = eventStore().events().first();
    QCOMPARE(event->subject(), QStringLiteral("Lunch"));
    QCOMPARE(event->recurrence(), QString());
    // A rule that was not asked for is stored as empty text, but the duration is still written as
    // N.
    QCOMPARE(event->recurrenceDuration(), QStringLiteral("N"));
    QCOMPARE(event->reminder(), QString());
    QVERIFY(event->alarm().isNull());
    QCOMPARE(event->flags(), 0u);
    // With no time given, the start is the current time of the test clock.
    QCOMPARE(event->start(), at("2010-03-10 12:00"));
    QCOMPARE(event->categoryId(), 0);
    // Saving writes several fields yet announces the change once.
    QCOMPARE(refreshed.size(), 1);
    // Cancel makes nothing.
    auto *cancelled = new EventEditor(nullptr, nullptr);
    QPointer<EventEditor> guard(cancelled);
    QTest::mouseClick(cancelled->cancelButton, Qt::LeftButton);
    QTRY_VERIFY(!guard);
    QCOMPARE(eventStore().events().size(), 1);
}

void TestEventEditor::newAllDayTask()
{
    // This form of the constructor yields a task with the all-day box already ticked and the time
    // part switched off.
    auto *editor = new EventEditor(true, at("2010-03-12 00:00"), nullptr);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Task Properties"));
    QVERIFY(editor->allDayBox->isChecked());
    QVERIFY(!editor->startField->timePart()->isEnabled());
    QVERIFY(!editor->locationChooser);
    QVERIFY(!editor->categoryChooser);
    QCOMPARE(editor->priorityChooser->count(), 4);
    // The chosen index is itself the priority that gets stored, here 3 out of 0 to 3.
    editor->priorityChooser->setCurrentIndex(3);
    editor->completedField->setValue(25);
    pressOk(editor);
    QCOMPARE(eventStore().events().size(), 1);
    const Event *task = eventStore().events().first();
    QCOMPARE(task->flags(), quint32(EventTask | EventAllDay));
    // An all-day end names the last day at midnight, so a task of one day ends where it starts.
    QCOMPARE(task->end(), at("2010-03-12 00:00"));
    QCOMPARE(task->priority(), 3);
    QCOMPARE(task->percentComplete(), 25);
}

// The alarm is worked out again only when the time or the reminder changes. An empty newTitle or
// newStart leaves that field alone, but an empty newReminder unticks the box, so a row that wants
// the reminder kept has to repeat it. An empty alarm means none.
void TestEventEditor::alarmRecomputed_data()
{
    QTest::addColumn<bool>("task");
    QTest::addColumn<QString>("storedReminder");
    QTest::addColumn<QString>("snoozed");
    QTest::addColumn<QString>("newTitle");
    QTest::addColumn<QString>("newStart");
    QTest::addColumn<QString>("newReminder");
    QTest::addColumn<QString>("alarm");
    // 13:55 is the snoozed time and not the 13:00 that one hour before 14:00 would give, so
    // finding it again shows that nothing was recalculated.
    QTest::newRow("only the title: snooze kept") << false << "1 hour" << "2010-03-05 13:55" << "Renamed" << "" << "1 hour" << "2010-03-05 13:55";
    // One hour before the new start of 14:00 on 6 March; the snooze is lost.
    QTest::newRow("start moved") << false << "1 hour" << "2010-03-05 13:55" << "" << "2010-03-06 14:00" << "1 hour" << "2010-03-06 13:00";
    // One day before the unchanged start on 5 March.
    QTest::newRow("reminder changed") << false << "1 hour" << "2010-03-05 13:55" << "" << "" << "1 day" << "2010-03-04 14:00";
    QTest::newRow("reminder cleared") << false << "1 hour" << "2010-03-05 13:55" << "" << "" << "" << "";
    // The task is due on 8 March at 10:00, and the hour is taken off that and not off its start on
    // 5 March.
    QTest::newRow("task counts from due") << true << "" << "" << "" << "" << "1 hour" << "2010-03-08 09:00";
}

void TestEventEditor::alarmRecomputed()
{
    QFETCH(bool, task);
    QFETCH(QString, storedReminder);
    QFETCH(QString, snoozed);
    QFETCH(QString, newTitle);
    QFETCH(QString, newStart);
    QFETCH(QString, newReminder);
    QFETCH(QString, alarm);
    Event *event = task ? storedEvent("2010-03-05 14:00", "2010-03-08 10:00", EventTask)
                        : storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    event->setReminderText(storedReminder);
    if (!snoozed.isEmpty())
        event->setReminder(at(snoozed.toLatin1().constData()), QString());
    auto *editor = new EventEditor(event, nullptr);
    if (!newTitle.isEmpty())
        editor->titleField->setText(newTitle);
    if (!newStart.isEmpty()) {
        editor->startField->setDateTime(at(newStart.toLatin1().constData()));
        // The end moves along, an hour after the new start, so that the two stay in order.
        editor->endField->setDateTime(at(newStart.toLatin1().constData()).addSecs(3600));
    }
    if (newReminder.isEmpty()) {
        editor->remindBox->setChecked(false);
    } else {
        editor->reminderChooser->setCurrentText(newReminder);
        // Choosing a different text ticks the box by itself; this covers the rows where the text
        // is already the right one.
        editor->remindBox->setChecked(true);
    }
    pressOk(editor);
    QCOMPARE(event->reminder(), newReminder);
    QCOMPARE(event->alarm(), alarm.isEmpty() ? QDateTime() : at(alarm.toLatin1().constData()));
}

// Left as it is: every OK that changes the completion makes one more instance.
void TestEventEditor::completionMakesNextInstance()
{
    Event *task = storedEvent("2010-03-01 09:00", "2010-03-09 17:00", EventTask, QStringLiteral("D1"));
    auto *editor = new EventEditor(task, nullptr);
    editor->completedField->setValue(50);
    pressOk(editor);
    QCOMPARE(eventStore().events().size(), 2);
    // The new instance is due on 11 March, the day after the test clock's date, and not on 10
    // March, the day after the old due date. It keeps the time of day, 17:00.
    QCOMPARE(eventStore().events().last()->end(), at("2010-03-11 17:00"));
    // The original task stays in the store beside its new instance, so it can be opened again.
    editor = new EventEditor(task, nullptr);
    editor->completedField->setValue(100);
    pressOk(editor);
    QCOMPARE(eventStore().events().size(), 3);
    // The same completion again makes nothing.
    editor = new EventEditor(task, nullptr);
    pressOk(editor);
    QCOMPARE(eventStore().events().size(), 3);
}

// Only a location not yet known changes the list, and it goes to the front. Choosing a known one
// does not move it up, so the list is ordered by first use and not by latest use.
void TestEventEditor::locations_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("new location goes first") << "Garden" << QStringList{"Garden", "Hall", "Office"};
    QTest::newRow("known location keeps its place") << "Office" << QStringList{"Hall", "Office"};
    QTest::newRow("empty changes nothing") << "" << QStringList{"Hall", "Office"};
}

void TestEventEditor::locations()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    recentLocationStore().locations() = {QStringLiteral("Hall"), QStringLiteral("Office")};
    Event *event = storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    auto *editor = new EventEditor(event, nullptr);
    // Two stored locations after an extra entry at index 0, which is why Hall is found at 1.
    QCOMPARE(editor->locationChooser->count(), 3);
    QCOMPARE(editor->locationChooser->itemText(1), QStringLiteral("Hall"));
    // Sets free text without selecting an entry, as typing does, even when the text matches a
    // known location.
    editor->locationChooser->setEditText(typed);
    pressOk(editor);
    QCOMPARE(event->location(), typed);
    QCOMPARE(recentLocationStore().locations(), after);
}

void TestEventEditor::categoryChoice()
{
    Event *event = storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    event->setCategoryId(3);
    auto *editor = new EventEditor(event, nullptr);
    QCOMPARE(editor->categoryChooser->currentText(), QStringLiteral("Category 3"));
    // Entry 0 means no category and is stored as id 0.
    editor->categoryChooser->setCurrentIndex(0);
    pressOk(editor);
    QCOMPARE(event->categoryId(), 0);
    editor = new EventEditor(event, nullptr);
    editor->categoryChooser->setCurrentIndex(editor->categoryChooser->findText(QStringLiteral("Category 2")));
    pressOk(editor);
    QCOMPARE(event->categoryId(), 2);
}

void TestEventEditor::categoryChoosersFollowCategories()
{
    Event *first = storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    first->setCategoryId(2);
    Event *second = storedEvent("2010-03-06 14:00", "2010-03-06 15:00");
    second->setCategoryId(4);
    // Two open editors with different choices, so that a refill which reset or mixed up the
    // choices would show.
    std::unique_ptr<EventEditor> one(new EventEditor(first, nullptr));
    std::unique_ptr<EventEditor> two(new EventEditor(second, nullptr));
    new EventCategory(0, QStringLiteral("Added"), QColor(Qt::red));
    // Four categories, the empty entry and the new one, which comes last at index 5.
    QCOMPARE(one->categoryChooser->count(), 6);
    QCOMPARE(two->categoryChooser->itemText(5), QStringLiteral("Added"));
    QCOMPARE(one->categoryChooser->currentText(), QStringLiteral("Category 2"));
    QCOMPARE(two->categoryChooser->currentText(), QStringLiteral("Category 4"));
    // A category removed while chosen drops out; the editor falls back to none.
    delete eventCategory(4);
    QCOMPARE(two->categoryChooser->findText(QStringLiteral("Category 4")), -1);
    QCOMPARE(two->categoryChooser->currentText(), QString());
    // The other editor's choice still exists and must survive the same refill.
    QCOMPARE(one->categoryChooser->currentText(), QStringLiteral("Category 2"));
}

void TestEventEditor::eventDestroyedMeanwhile()
{
    Event *event = storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    auto *editor = new EventEditor(event, nullptr);
    editor->titleField->setText(QStringLiteral("Never written"));
    // The editor still refers to this event, so it has to drop the pointer here; anything OK did
    // through it later would touch freed memory.
    delete event;
    QVERIFY(editor->eventGone());
    QVERIFY(!editor->calendarEvent());
    // The deletion may have marked the store as changed. Cleared here, the mark shows afterwards
    // that OK wrote nothing.
    eventStore().setDirty(false);
    // OK closes the editor even though it cannot save, and the report tells the user that the
    // changes are lost.
    pressOk(editor);
    QVERIFY(eventStore().events().isEmpty());
    QVERIFY(!eventStore().isDirty());
    QCOMPARE(reportTexts(),
             QStringList{"This event has been deleted; your changes to it cannot be saved."});
}

void TestEventEditor::focusKeepsStartBeforeEnd()
{
    Event *event = storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    std::unique_ptr<EventEditor> editor(new EventEditor(event, nullptr));
    editor->startField->setDateTime(at("2010-03-05 16:00"));
    // Emitted by hand because the correction belongs to leaving the field, and no real focus
    // change takes place here.
    emit editor->startField->lostFocus();
    // The start passed the old end of 15:00, so the end is pulled up to it. The hour's length is
    // not kept; the event becomes zero minutes long.
    QCOMPARE(editor->endField->dateTime(), at("2010-03-05 16:00"));
    editor->endField->setDateTime(at("2010-03-05 13:00"));
    emit editor->endField->lostFocus();
    // Leaving the end field works the other way round: the field just edited wins and the other
    // one follows.
    QCOMPARE(editor->startField->dateTime(), at("2010-03-05 13:00"));
}

// Opened and saved unchanged, an event in a daylight saving gap keeps its time as written.
void TestEventEditor::daylightSavingWallClockKept()
{
    // On 28 March 2010 clocks in this zone go from 02:00 straight to 03:00, so 02:30 does not
    // exist that day and is shown as 03:30.
    useTimeZone("Europe/Berlin");
    auto *event = new Event(0, 0);
    event->setStartField(EventTime::fromWallClock(QDate(2010, 3, 28), QTime(2, 30)));
    event->setEndField(EventTime::fromWallClock(QDate(2010, 3, 28), QTime(4, 0)));
    auto *editor = new EventEditor(event, nullptr);
    QCOMPARE(editor->startField->timePart()->time(), QTime(3, 30));
    pressOk(editor);
    // OK must not write back the displayed 03:30 when the field was not touched; the stored wall
    // time stays 02:30, while start() still resolves to 03:30.
    QCOMPARE(event->startField().wallTime, QTime(2, 30));
    QCOMPARE(event->start().time(), QTime(3, 30));
    // Edited, the field's time is what is kept.
    editor = new EventEditor(event, nullptr);
    editor->startField->timePart()->setTime(QTime(3, 45));
    pressOk(editor);
    QCOMPARE(event->startField().wallTime, QTime(3, 45));
}

QTEST_MAIN(TestEventEditor)
#include "tst_eventeditor.moc"
