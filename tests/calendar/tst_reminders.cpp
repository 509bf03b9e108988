// Alarms from reminder texts, their firing into "Due Events" as the clock moves, reminding
// again, and rows of events destroyed while the dialog is open.
#include "calendarfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace calendarfixture;

// Drives reminders with a clock the tests set by hand: setReminder works out an alarm from a base
// time and a text, checkAlarms(true) rescans the store for the next one, setNow moves the clock,
// and checkAlarms(false) is the pass that fires what is due. Fired events become rows of the
// dialog that eventAlarm() returns, which is null while none is open. An alarm set by hand is
// followed by a rescan before the clock moves. The store, clock and dialog are shared between
// tests, hence cleanSlate on both sides.
class TestReminders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    // Qt Test calls init and cleanup around each data row as well, and cleanup also after a failed
    // check. The tests can therefore return early and leave their events and dialogs behind.
    void init() { cleanSlate(); }
    void cleanup() { cleanSlate(); }

    void setReminder_data();
    void setReminder();
    void clearingReminder();
    void rescanFindsEarliest();
    void firesWhenClockReachesIt();
    void pastAlarmFiresAtFirstPass();
    void laterRowGoesOnTop();
    void firingAgainRepaintsRow();
    void remindAgain_data();
    void remindAgain();
    void closingChangesNothing();
    void destroyedEventLeavesDialog();
    void rowOpensEditor();
    void rowTexts();
};

// The expected alarm is the base less the text's offset. Where the text gives no usable offset,
// the base itself is expected, not a null alarm.
void TestReminders::setReminder_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alarm");
    QTest::newRow("15 minutes") << "2010-03-05 10:00" << "15 minutes" << "2010-03-05 09:45";
    QTest::newRow("1 hour") << "2010-03-05 10:00" << "1 hour" << "2010-03-05 09:00";
    QTest::newRow("no blank, capital M") << "2010-03-05 10:00" << "15Minutes" << "2010-03-05 09:45";
    QTest::newRow("m is minutes") << "2010-03-05 10:00" << "5 m" << "2010-03-05 09:55";
    QTest::newRow("mo is months") << "2010-03-05 10:00" << "1 mo" << "2010-02-05 10:00";
    QTest::newRow("1 day") << "2010-03-05 14:00" << "1 day" << "2010-03-04 14:00";
    QTest::newRow("2 weeks") << "2010-03-15 14:00" << "2 weeks" << "2010-03-01 14:00";
    // February 2010 has no 31st, so the day is cut to the month's last, the 28th, and does not run
    // over into March.
    QTest::newRow("1 month from 31 March") << "2010-03-31 10:00" << "1 month" << "2010-02-28 10:00";
    QTest::newRow("1 year") << "2012-02-29 10:00" << "1 year" << "2011-02-28 10:00";
    QTest::newRow("0 minutes") << "2010-03-05 10:00" << "0 minutes" << "2010-03-05 10:00";
    // From here on the alarm falls back to the base time. The row above has the same result for
    // another reason: its offset is valid and zero.
    QTest::newRow("leading blank") << "2010-03-05 10:00" << " 15 minutes" << "2010-03-05 10:00";
    QTest::newRow("no number") << "2010-03-05 10:00" << "minutes" << "2010-03-05 10:00";
    QTest::newRow("unknown unit") << "2010-03-05 10:00" << "15 fortnights" << "2010-03-05 10:00";
    QTest::newRow("two words") << "2010-03-05 10:00" << "15 minutes before" << "2010-03-05 10:00";
    QTest::newRow("empty") << "2010-03-05 10:00" << "" << "2010-03-05 10:00";
    // Twenty nines are about 1e20, more than even an unsigned 64-bit number holds (about 1.8e19),
    // so the text yields no number.
    QTest::newRow("number beyond 64 bits") << "2010-03-05 10:00" << "99999999999999999999 minutes" << "2010-03-05 10:00";
    // 2010 less 3000 lies before the year 1; the number itself reads well, it is the resulting
    // date that is refused.
    QTest::newRow("before the year 1") << "2010-03-05 10:00" << "3000 years" << "2010-03-05 10:00";
    // Nine thousand million minutes are about 17,100 years. The count is too big for 32 bits but
    // fits in 64, so this row reaches the date limit by way of minutes.
    QTest::newRow("minutes before the year 1") << "2010-03-05 10:00" << "9000000000 minutes" << "2010-03-05 10:00";
}

void TestReminders::setReminder()
{
    QFETCH(QString, base);
    QFETCH(QString, text);
    QFETCH(QString, alarm);
    auto *event = new Event(0, 0);
    // Cleared after the event is made, so that the final check can be met only by setReminder,
    // including in rows where the alarm equals the base.
    eventStore().setDirty(false);
    // The byte array from toLatin1 lives until the end of the statement, so its pointer holds for
    // the call to at().
    event->setReminder(at(base.toLatin1().constData()), text);
    QCOMPARE(event->alarm(), at(alarm.toLatin1().constData()));
    QVERIFY(eventStore().isDirty());
}

void TestReminders::clearingReminder()
{
    auto *event = new Event(0, 0);
    event->setReminder(at("2010-03-05 10:00"), QStringLiteral("5 minutes"));
    // It is the null base that clears the alarm. An empty text with a valid base sets the alarm to
    // that base, as the "empty" row shows.
    event->setReminder(QDateTime(), QString());
    QVERIFY(event->alarm().isNull());
}

void TestReminders::rescanFindsEarliest()
{
    // The event with the later alarm is made first, so order of creation cannot give the right
    // answer by chance.
    Event *later = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    later->setReminder(later->start(), QStringLiteral("5 minutes"));
    Event *earlier = storedEvent("2010-03-04 10:00", "2010-03-04 11:00");
    earlier->setReminder(earlier->start(), QStringLiteral("1 day"));
    // Starts before both others but has no reminder: the scan must go by alarms, not by starts.
    // The earliest alarm is 4 March 10:00 less a day.
    storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    checkAlarms(true);
    QCOMPARE(eventStore().nextAlarm(), at("2010-03-03 10:00"));
    delete earlier;
    // The destructor's refresh rescans.
    QCOMPARE(eventStore().nextAlarm(), at("2010-03-05 09:55"));
    delete later;
    QVERIFY(eventStore().nextAlarm().isNull());
}

void TestReminders::firesWhenClockReachesIt()
{
    Event *event = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    event->setReminderText(QStringLiteral("15 minutes"));
    // The offset is counted from the base passed in, here the event's own start, which gives
    // 09:45.
    event->setReminder(event->start(), event->reminder());
    checkAlarms(true);

    // One minute early nothing may fire; at 09:45 exactly the alarm is due, so the comparison
    // includes equality.
    setNow(at("2010-03-05 09:44"));
    checkAlarms(false);
    QVERIFY(!eventAlarm());

    setNow(at("2010-03-05 09:45"));
    // Reset just before the pass, so that a dirty store afterwards is the work of the firing and
    // not of the setup.
    eventStore().setDirty(false);
    checkAlarms(false);
    QVERIFY(eventAlarm());
    QCOMPARE(eventAlarm()->list->topLevelItemCount(), 1);
    QCOMPARE(eventAlarm()->findItem(event)->event(), event);
    // Fired once: cleared, the text kept, the change to be saved.
    QVERIFY(event->alarm().isNull());
    QCOMPARE(event->reminder(), QStringLiteral("15 minutes"));
    QVERIFY(eventStore().isDirty());
    QVERIFY(eventStore().nextAlarm().isNull());
    QCOMPARE(eventAlarm()->windowTitle(), QStringLiteral("Due Events - Sorvelle"));
}

void TestReminders::pastAlarmFiresAtFirstPass()
{
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    // The alarm is 28 February 10:00, ten days before the clock set below. Being that late does
    // not stop it from firing.
    event->setReminder(event->start(), QStringLiteral("1 day"));
    checkAlarms(true);
    setNow(at("2010-03-10 12:00"));
    checkAlarms(false);
    QVERIFY(eventAlarm());
    QVERIFY(eventAlarm()->findItem(event));
}

void TestReminders::laterRowGoesOnTop()
{
    Event *first = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    first->setReminder(first->start(), QStringLiteral("0 minutes"));
    // Both alarms are 10:00, so one pass fires both, and the event made second must end up in row
    // 0.
    Event *second = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    second->setReminder(second->start(), QStringLiteral("0 minutes"));
    checkAlarms(true);
    setNow(at("2010-03-05 10:00"));
    checkAlarms(false);
    QTreeWidget *list = eventAlarm()->list;
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(static_cast<EventAlarmItem *>(list->topLevelItem(0))->event(), second);
    QCOMPARE(static_cast<EventAlarmItem *>(list->topLevelItem(1))->event(), first);
}

void TestReminders::firingAgainRepaintsRow()
{
    Event *event = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    event->setReminder(event->start(), QStringLiteral("10 minutes"));
    checkAlarms(true);
    setNow(at("2010-03-05 09:50"));
    checkAlarms(false);
    // Firing cleared the alarm, so a new one is set, 09:55, and rescanned while the dialog stays
    // open. The second firing must reuse the event's row, leaving the count at 1.
    event->setReminder(event->start(), QStringLiteral("5 minutes"));
    checkAlarms(true);
    setNow(at("2010-03-05 09:55"));
    checkAlarms(false);
    QCOMPARE(eventAlarm()->list->topLevelItemCount(), 1);
}

// Both rows expect 10:00 less 5 minutes. The new alarm is counted from the event's start and not
// from the clock, even when that puts it in the past.
void TestReminders::remindAgain_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("nextAlarm");
    QTest::newRow("starts in 20 minutes") << "2010-03-05 09:40" << "2010-03-05 09:55";
    QTest::newRow("already started") << "2010-03-05 10:30" << "2010-03-05 09:55";
}

void TestReminders::remindAgain()
{
    QFETCH(QString, now);
    QFETCH(QString, nextAlarm);
    Event *event = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    // The alarm is 09:00, already due at both clock times of the data rows.
    event->setReminder(event->start(), QStringLiteral("1 hour"));
    checkAlarms(true);
    setNow(at(now.toLatin1().constData()));
    checkAlarms(false);
    EventAlarm *dialog = eventAlarm();
    QVERIFY(dialog);
    // Created after the firing, so it counts only what OK causes: a single refresh.
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);
    dialog->remindAgainBox->setChecked(true);
    dialog->reminderChooser->setCurrentText(QStringLiteral("5 minutes"));
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(event->reminder(), QStringLiteral("5 minutes"));
    QCOMPARE(event->alarm(), at(nextAlarm.toLatin1().constData()));
    QCOMPARE(eventStore().nextAlarm(), event->alarm());
    // Retried because the dialog may go away only once the event loop has run.
    QTRY_VERIFY(!eventAlarm());

    // A new alarm in the past fires at the next pass; one still to come when it comes.
    setNow(at("2010-03-05 09:55"));
    // In the second data row the clock has just gone back from 10:30; in both rows it now equals
    // the alarm, which is enough to fire.
    checkAlarms(false);
    QVERIFY(eventAlarm());
}

void TestReminders::closingChangesNothing()
{
    Event *event = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    event->setReminderText(QStringLiteral("1 hour"));
    event->setReminder(event->start(), event->reminder());
    checkAlarms(true);
    setNow(at("2010-03-05 09:30"));
    checkAlarms(false);
    EventAlarm *dialog = eventAlarm();
    dialog->remindAgainBox->setChecked(true);
    dialog->reminderChooser->setCurrentText(QStringLiteral("5 minutes"));
    // Firing marked the store dirty, so the flag is reset here to show that closing adds no
    // change. The choices made above are dropped, as only OK applies them.
    eventStore().setDirty(false);
    dialog->close();
    QTRY_VERIFY(!eventAlarm());
    QCOMPARE(event->reminder(), QStringLiteral("1 hour"));
    QVERIFY(event->alarm().isNull());
    QVERIFY(!eventStore().isDirty());
}

void TestReminders::destroyedEventLeavesDialog()
{
    Event *kept = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    kept->setReminder(kept->start(), QStringLiteral("0 minutes"));
    Event *deleted = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    deleted->setReminder(deleted->start(), QStringLiteral("0 minutes"));
    checkAlarms(true);
    setNow(at("2010-03-05 10:00"));
    checkAlarms(false);
    EventAlarm *dialog = eventAlarm();
    QCOMPARE(dialog->list->topLevelItemCount(), 2);
    delete deleted;
    QCOMPARE(dialog->list->topLevelItemCount(), 1);
    // The event is gone, so its pointer serves only as an address to look up and must not be read
    // through.
    QVERIFY(!dialog->findItem(deleted));
    // Reminding again reaches only the event that is left.
    dialog->remindAgainBox->setChecked(true);
    dialog->reminderChooser->setCurrentText(QStringLiteral("5 minutes"));
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    QCOMPARE(kept->alarm(), at("2010-03-05 09:55"));
}

void TestReminders::rowOpensEditor()
{
    Event *event = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    event->setSubject(QStringLiteral("Dentist"));
    event->setReminder(event->start(), QStringLiteral("0 minutes"));
    checkAlarms(true);
    setNow(at("2010-03-05 10:00"));
    checkAlarms(false);
    EventAlarm *dialog = eventAlarm();
    dialog->slotEditEvent(dialog->list->topLevelItem(0));
    QCOMPARE(EventEditor::openEditors().size(), 1);
    EventEditor *editor = EventEditor::openEditors().first();
    QCOMPARE(editor->calendarEvent(), event);
    // The parent link is what ties the editor to the dialog's life.
    QCOMPARE(editor->parentWidget(), dialog);
    // Editors opened from the dialog close with it.
    dialog->close();
    QTRY_VERIFY(EventEditor::openEditors().isEmpty());
}

void TestReminders::rowTexts()
{
    setNow(at("2010-03-05 09:50"));
    Event *timed = storedEvent("2010-03-05 10:00", "2010-03-05 11:00");
    auto *task = new Event(0, EventTask | EventAllDay);
    task->setStart(at("2010-03-01 00:00"));
    task->setEnd(at("2010-03-07 00:00"));
    task->setSubject(QStringLiteral("Tax return"));
    // Rows are put in directly, without alarms or a pass, so only their texts are under test.
    showEventAlarm(timed);
    showEventAlarm(task);
    EventAlarm *dialog = eventAlarm();
    QCOMPARE(dialog->findItem(timed)->text(0), QStringLiteral("[no title]"));
    QCOMPARE(dialog->findItem(timed)->text(1), QStringLiteral("10 mins"));
    QCOMPARE(dialog->findItem(task)->text(0), QStringLiteral("Tax return"));
    // A task counts towards its end, not its start. From 5 March 09:50 to 7 March 00:00 is less
    // than 48 hours, yet the text gives the difference in dates, 2 days.
    QCOMPARE(dialog->findItem(task)->text(1), QStringLiteral("2 days"));
    // Read as the row paints: the time counts down.
    setNow(at("2010-03-05 09:58"));
    QCOMPARE(dialog->findItem(timed)->text(1), QStringLiteral("2 mins"));
    // Seconds past the due time the event is due now, a minute later a minute ago.
    setNow(at("2010-03-05 10:00").addSecs(5));
    QCOMPARE(dialog->findItem(timed)->text(1), QStringLiteral("Now"));
    setNow(at("2010-03-05 10:01").addSecs(30));
    // 90 seconds past the start read as 1 minute: the part minute is dropped.
    QCOMPARE(dialog->findItem(timed)->text(1), QStringLiteral("1 min ago"));
}

// A class with Q_OBJECT declared in a .cpp file needs its moc output included in that same file,
// after the class.
QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
