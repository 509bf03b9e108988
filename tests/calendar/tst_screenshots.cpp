// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): the event editor's
// two tabs for an event and a task, the "Due Events" dialog, the category manager and the
// category editor.
#include "calendarfixture.h"

#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace calendarfixture;

class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
        if (directory.isEmpty())
            QSKIP("screenshots are taken by scripts/screenshots.sh");
        startTestProcess();
        initImages();
        setNow(at("2010-03-05 09:40"));
        new EventCategory(1, QStringLiteral("Birthday"), QColor(Qt::white));
        new EventCategory(2, QStringLiteral("Personal"), QColor(0xcc, 0xee, 0xff));
        new EventCategory(3, QStringLiteral("Work"), QColor(0xff, 0xdd, 0x99));
        new EventCategory(4, QStringLiteral("Meeting"), QColor(0xbb, 0xee, 0xbb));
        recentLocations = {QStringLiteral("Room 4"), QStringLiteral("Town hall")};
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
        eventCategoryManager->list->topLevelItem(3)->setSelected(true);
        shoot(eventCategoryManager, QStringLiteral("calendar-categories.png"));
        auto *editor = new EventCategoryEditor(eventCategory(3), eventCategoryManager);
        shoot(editor, QStringLiteral("calendar-category-editor.png"));
        eventCategoryManager->close();
    }

private:
    void shoot(QWidget *window, const QString &name)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(200);
        QVERIFY(window->grab().save(directory + QLatin1Char('/') + name));
    }

    QString directory;
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
