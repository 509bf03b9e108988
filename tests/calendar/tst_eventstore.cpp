// The event and category stores: ids, copies, birthday entries, notifications, look-ups,
// recent locations, and the display order of the occurrence lists.
#include "calendarfixture.h"

#include "calendar/eventlist_p.h"

#include <QTest>

#include <random>

using namespace calendarfixture;

// Checks the shared event, category and recent-location stores, the change notifications and the
// occurrence lists. Events and categories enter their store on construction and leave it on
// deletion, so tests create them with a bare new and may drop the pointer. Birthday entries are
// the exception and stay outside the store. Because the stores, their last ids and dirty flags are
// shared, a clean slate is made around each test. Where a test measures one step, it clears the
// flag or creates the signal spy just before that step. EventList's constructor argument decides
// whether a list starts with one date's occurrences, the tasks or nothing.
class TestEventStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    // A failed check returns from the test function at once, so clearing up has to happen here
    // rather than at the end of each test.
    void cleanup() { cleanSlate(); }

    void newIds();
    void copyTakesNewId();
    void destroyingNotifies();
    void birthdayEntryIsNotStored();
    void categoryIds();
    void categoryLookups();
    void destroyedCategoryLeavesEventIds();
    void recentLocations();
    void orderOfOneDate();
    void occurrencesOfOneEventByDate();
    void sortSurvivesManyTies();
    void taskList();
    void autoDeleteOwnsBirthdays();
    void hasEventsOn();
    void batchGivesOneNotice();
};

// Id 0 asks for the next free id, so 41 gives 42. Any other id is kept as given and leaves the
// counter alone: after an event with id 100 the last id is still 42. Categories behave
// differently, see categoryIds.
void TestEventStore::newIds()
{
    eventStore().setLastId(41);
    auto *made = new Event(0, 0);
    QCOMPARE(made->id(), 42u);
    QCOMPARE(eventStore().lastId(), 42u);
    auto *read = new Event(100, 0);
    QCOMPARE(read->id(), 100u);
    QCOMPARE(eventStore().lastId(), 42u);
    QCOMPARE(eventStore().events(), (QList<Event *>{made, read}));
    QVERIFY(eventStore().isDirty());
}

void TestEventStore::copyTakesNewId()
{
    Event *original = storedEvent("2010-03-01 10:00", "2010-03-01 11:00", EventAllDay,
                                  QStringLiteral("W1D1000000"), QStringLiteral("A5"));
    original->setSubject(QStringLiteral("Choir"));
    original->setLocation(QStringLiteral("Hall"));
    original->setReminderText(QStringLiteral("1 hour"));
    original->setCategoryId(2);
    auto *copy = new Event(*original);
    // The copy must equal the counter as well as differ from the original, which shows that it
    // drew a fresh id. It is also appended to the store like a newly made event.
    QVERIFY(copy->id() != original->id());
    QCOMPARE(copy->id(), eventStore().lastId());
    QCOMPARE(copy->subject(), original->subject());
    QCOMPARE(copy->location(), original->location());
    QCOMPARE(copy->start(), original->start());
    QCOMPARE(copy->end(), original->end());
    QCOMPARE(copy->flags(), original->flags());
    QCOMPARE(copy->recurrence(), original->recurrence());
    QCOMPARE(copy->recurrenceDuration(), original->recurrenceDuration());
    QCOMPARE(copy->reminder(), original->reminder());
    QCOMPARE(copy->categoryId(), 2);
    QCOMPARE(eventStore().events().last(), copy);
    // The copy repeats as the original does.
    QDate start;
    // Equal recurrence strings alone would not show that the copy can use them. 8 March is a week
    // after its only stored date, so it can be found there only by repeating.
    QVERIFY(copy->occursOn(day("2010-03-08"), start));
}

void TestEventStore::destroyingNotifies()
{
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    // Cleared after the event is stored, so that only the deletion can set it again. The spies
    // come later for the same reason.
    eventStore().setDirty(false);
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);
    QSignalSpy destroyed(&calendarNotifier(), &CalendarNotifier::eventDestroyed);
    delete event;
    QVERIFY(eventStore().events().isEmpty());
    QVERIFY(eventStore().isDirty());
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(destroyed.size(), 1);
}

void TestEventStore::birthdayEntryIsNotStored()
{
    Event *stored = storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    const quint32 last = eventStore().lastId();
    eventStore().setDirty(false);
    // The cast selects the constructor for birthday entries. Such an entry has id 0, uses up no id
    // and leaves the store clean.
    auto *birthday = new Event(static_cast<Contact *>(nullptr));
    QCOMPARE(birthday->id(), 0u);
    QCOMPARE(eventStore().lastId(), last);
    QCOMPARE(eventStore().events(), QList<Event *>{stored});
    QVERIFY(!eventStore().isDirty());
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);
    delete birthday;
    QCOMPARE(eventStore().events(), QList<Event *>{stored});
    // Deleting a birthday entry still marks the store dirty and sends the change notice, although
    // the entry was never in the list.
    QVERIFY(eventStore().isDirty());
    QCOMPARE(refreshed.size(), 1);
}

void TestEventStore::categoryIds()
{
    eventCategoryStore().setLastId(4);
    eventCategoryStore().setDirty(false);
    // An explicit id above the counter raises it, so 4 becomes 7, while the lower id 2 leaves it
    // at 7. Id 0 then takes 8. Creating a category with its id given does not dirty the store.
    auto *read = new EventCategory(7, QStringLiteral("Read"), QColor(Qt::white));
    QCOMPARE(eventCategoryStore().lastId(), 7u);
    QVERIFY(!eventCategoryStore().isDirty());
    auto *low = new EventCategory(2, QStringLiteral("Low"), QColor(Qt::white));
    QCOMPARE(eventCategoryStore().lastId(), 7u);
    auto *made = new EventCategory(0, QStringLiteral("Made"), QColor(Qt::white));
    QCOMPARE(made->id(), 8u);
    QCOMPARE(eventCategoryStore().lastId(), 8u);
    QVERIFY(eventCategoryStore().isDirty());
    QCOMPARE(eventCategoryStore().categories(), (QList<EventCategory *>{read, low, made}));
}

void TestEventStore::categoryLookups()
{
    new EventCategory(3, QStringLiteral("Work"), QColor(Qt::white));
    auto *second = new EventCategory(3, QStringLiteral("Duplicate id"), QColor(Qt::white));
    // With two categories sharing an id, the one created first wins. The second can still be found
    // by its name.
    QCOMPARE(eventCategory(3)->name(), QStringLiteral("Work"));
    // Names are matched with regard to case, and a failed look-up gives null.
    QVERIFY(!eventCategory(QStringLiteral("work")));
    QCOMPARE(eventCategory(QStringLiteral("Work"))->id(), 3u);
    QCOMPARE(eventCategory(QStringLiteral("Duplicate id")), second);
    QVERIFY(!eventCategory(0));
    QVERIFY(!eventCategory(4));
}

void TestEventStore::destroyedCategoryLeavesEventIds()
{
    auto *category = new EventCategory(5, QStringLiteral("Gone"), QColor(Qt::white));
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    event->setCategoryId(5);
    eventCategoryStore().setDirty(false);
    QSignalSpy destroyed(&calendarNotifier(), &CalendarNotifier::categoryDestroyed);
    delete category;
    QVERIFY(eventCategoryStore().isDirty());
    QCOMPARE(destroyed.size(), 1);
    // Events are not touched when their category goes. They keep the stale id, so code that looks
    // up an event's category must be ready for null.
    QCOMPARE(event->categoryId(), 5);
    QVERIFY(!eventCategory(event->categoryId()));
}

void TestEventStore::recentLocations()
{
    for (int i = 1; i <= 10; ++i)
        addRecentLocation(QStringLiteral("Room %1").arg(i));
    QCOMPARE(recentLocationStore().locations().first(), QStringLiteral("Room 10"));
    recentLocationStore().setDirty(false);
    // A location already listed in exactly this spelling changes nothing: it is not moved to the
    // front and the store stays clean.
    addRecentLocation(QStringLiteral("Room 3"));
    QVERIFY(!recentLocationStore().isDirty());
    QCOMPARE(recentLocationStore().locations().first(), QStringLiteral("Room 10"));
    // Another case counts as a new location. It would be the eleventh, so the oldest, Room 1,
    // drops out and the size stays 10.
    addRecentLocation(QStringLiteral("room 3"));
    QVERIFY(recentLocationStore().isDirty());
    QCOMPARE(recentLocationStore().locations().size(), 10);
    QCOMPARE(recentLocationStore().locations().first(), QStringLiteral("room 3"));
    QVERIFY(!recentLocationStore().locations().contains(QStringLiteral("Room 1")));
}

void TestEventStore::orderOfOneDate()
{
    // The longer event is stored first, so the expected order cannot come from the order of
    // storing. With equal starts the earlier end goes first.
    Event *late = storedEvent("2010-03-10 09:00", "2010-03-10 12:00");
    late->setSubject(QStringLiteral("one-off 09:00 longer"));
    Event *oneOff = storedEvent("2010-03-10 09:00", "2010-03-10 10:00");
    oneOff->setSubject(QStringLiteral("one-off 09:00"));
    // Began years ago: its own start sorts it first among the timed entries.
    Event *recurring = storedEvent("2005-01-05 15:00", "2005-01-05 16:00", 0, QStringLiteral("D1"));
    recurring->setSubject(QStringLiteral("recurring 15:00"));
    auto *birthday = new Event(static_cast<Contact *>(nullptr));
    birthday->setFlag(EventAllDay, true);
    birthday->setStart(at("2010-03-10 00:00"));
    birthday->setEnd(at("2010-03-10 00:00"));
    birthday->setSubject(QStringLiteral("birthday"));

    EventList list(day("2010-03-10"));
    list.setAutoDelete(true);
    // The date's own list holds stored events only, so the birthday is added by hand. It lands at
    // the end, and the sort has to bring the all-day entry to the front.
    list.append(new EventOccurrence(birthday, day("2010-03-10"), true));
    list.sort();
    QStringList order;
    for (const EventOccurrence *occurrence : std::as_const(list))
        order << occurrence->event->subject();
    QCOMPARE(order, (QStringList{"birthday", "recurring 15:00", "one-off 09:00",
                                 "one-off 09:00 longer"}));
    // The occurrence carries the date asked for, not the 2005 date on which its event began.
    QCOMPARE(list.at(1)->date, day("2010-03-10"));
}

void TestEventStore::occurrencesOfOneEventByDate()
{
    Event *recurring = storedEvent("2010-03-01 10:00", "2010-03-01 11:00", 0, QStringLiteral("D1"));
    Event *other = storedEvent("2010-03-01 08:00", "2010-03-01 09:00", 0, QStringLiteral("D1"));
    EventList list{EmptyEventList()};
    list.setAutoDelete(true);
    // The dates are out of order and the two events interleaved, so the sort has to order by event
    // start and, within one event, by date.
    for (const char *date : {"2010-03-05", "2010-03-02", "2010-03-04"}) {
        list.append(new EventOccurrence(recurring, day(date)));
        list.append(new EventOccurrence(other, day(date)));
    }
    list.sort();
    QList<QDate> recurringDates;
    for (const EventOccurrence *occurrence : std::as_const(list)) {
        if (occurrence->event == recurring)
            recurringDates << occurrence->date;
    }
    QCOMPARE(recurringDates, (QList<QDate>{day("2010-03-02"), day("2010-03-04"), day("2010-03-05")}));
    QCOMPARE(list.first()->event, other);
    QCOMPARE(EventList::compareItems(list.at(0), list.at(1)) <= 0, true);
}

// Several occurrences of one event beside other events that compare equal to it: the
// order must stay a total one, or the sort runs off the list.
void TestEventStore::sortSurvivesManyTies()
{
    QList<Event *> events;
    for (int i = 0; i < 40; ++i)
        events << storedEvent("2010-03-01 10:00", "2010-03-01 11:00", 0, QStringLiteral("D1"));
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(20261216);
    EventList list{EmptyEventList()};
    list.setAutoDelete(true);
    // 40 events on 30 days make 1200 possible pairs, so 2000 occurrences are bound to include
    // exact duplicates.
    for (int i = 0; i < 2000; ++i)
        list.append(new EventOccurrence(events.at(int(random() % events.size())),
                                        day("2010-03-01").addDays(int(random() % 30))));
    list.sort();
    QCOMPARE(list.size(), 2000);
    for (int i = 1; i < list.size(); ++i) {
        const EventOccurrence *a = list.at(i - 1);
        const EventOccurrence *b = list.at(i);
        // Only neighbours of the same event have a promised order. Equal dates are allowed because
        // of the duplicates.
        if (a->event == b->event)
            QVERIFY(a->date <= b->date);
    }
}

void TestEventStore::taskList()
{
    auto *second = new Event(0, EventTask);
    second->setStart(at("2010-03-02 10:00"));
    second->setEnd(at("2010-03-09 10:00"));
    storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    auto *first = new Event(0, EventTask);
    first->setStart(at("2010-03-01 10:00"));
    first->setEnd(at("2010-03-09 10:00"));
    // A list made without an argument gathers the tasks, sorted by start. The later task was
    // stored first, and the ordinary event between them must not appear.
    EventList tasks;
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0)->event, first);
    QCOMPARE(tasks.at(0)->date, day("2010-03-01"));
    QCOMPARE(tasks.at(1)->event, second);
    QVERIFY(!tasks.autoDelete());
    // Switched on only after the default has been checked, so that the list frees the occurrences
    // it made.
    tasks.setAutoDelete(true);
    // Occurrences of one date leave the tasks out.
    EventList date(day("2010-03-02"));
    date.setAutoDelete(true);
    // Both tasks span 2 March and the ordinary event is on 1 March, so an empty list shows that
    // tasks are skipped.
    QVERIFY(date.isEmpty());
}

void TestEventStore::autoDeleteOwnsBirthdays()
{
    Event *stored = storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    QSignalSpy destroyed(&calendarNotifier(), &CalendarNotifier::eventDestroyed);
    {
        EventList list{EmptyEventList()};
        list.setAutoDelete(true);
        list.append(new EventOccurrence(new Event(static_cast<Contact *>(nullptr)), day("2010-03-01"), true));
        list.append(new EventOccurrence(stored, day("2010-03-01")));
    }
    // Two occurrences went with the list but only one event, the birthday. Stored events stay with
    // the store.
    QCOMPARE(destroyed.size(), 1);
    QCOMPARE(eventStore().events(), QList<Event *>{stored});
    {
        // Without auto-delete nothing goes; the owner frees the occurrences itself.
        EventList list{EmptyEventList()};
        auto *occurrence = new EventOccurrence(stored, day("2010-03-01"));
        list.append(occurrence);
        // Empties the list without deleting, so the occurrence is still valid for the delete that
        // follows.
        list.clearOccurrences();
        delete occurrence;
    }
    QCOMPARE(eventStore().events(), QList<Event *>{stored});
}

void TestEventStore::hasEventsOn()
{
    auto *task = new Event(0, EventTask);
    task->setStart(at("2010-03-05 10:00"));
    task->setEnd(at("2010-03-05 10:00"));
    // The leading colons reach the global function, which the test method of the same name would
    // otherwise hide.
    QVERIFY(!::hasEventsOn(day("2010-03-05")));
    storedEvent("2010-03-01 10:00", "2010-03-01 11:00", 0, QStringLiteral("M1"));
    QVERIFY(!::hasEventsOn(day("2010-03-05")));
    QVERIFY(::hasEventsOn(day("2010-04-01")));
}

void TestEventStore::batchGivesOneNotice()
{
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);
    {
        CalendarChangeBatch outer;
        for (int i = 0; i < 5; ++i)
            delete storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
        {
            CalendarChangeBatch inner;
            // The inner batch ends with a change pending, yet nothing may be sent until the
            // outermost one ends.
            calendarChanged();
        }
        QCOMPARE(refreshed.size(), 0);
    }
    QCOMPARE(refreshed.size(), 1);
    {
        // A batch in which nothing changed sends no notice, so the count stays at 1.
        CalendarChangeBatch quiet;
    }
    QCOMPARE(refreshed.size(), 1);
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included below
// it.
QTEST_MAIN(TestEventStore)
#include "tst_eventstore.moc"
