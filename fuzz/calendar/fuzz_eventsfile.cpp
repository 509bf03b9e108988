// libFuzzer target: arbitrary bytes read as an "Events" file (and as "EventCategories") and
// made into events as the loader does; the calendar's questions about them must answer
// without a crash or a hang, and the events written back and read again must be the same.
#include "calendar/calendarfiles_p.h"
#include "calendar/event_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/eventlist_p.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool sameTime(const EventTime &a, const EventTime &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || (a.wallDate == b.wallDate && a.wallTime == b.wallTime));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    const CategoriesFileContents categories = parseCategoriesText(text);
    const QString categoriesAgain = categoriesFileText(categories.lastId, {});
    (void)categoriesAgain;

    const EventsFileContents contents = parseEventsText(text);
    registerEventRecords(contents);
    const QDate probe(2010, 3, 1);
    for (int i = 0; i < 40; ++i) {
        EventList list(probe.addDays(i * 37));
        list.setAutoDelete(true);
        (void)list.size();
    }
    for (Event *event : QList<Event *>(eventStore().events())) {
        QDate start;
        event->occursOn(event->start().date().addDays(400), start);
        event->setReminder(event->dueTime(), event->reminder());
    }
    const EventStore &store = eventStore();
    const EventsFileContents again = parseEventsText(eventsFileText(store.lastId(), store.events()));
    if (!again.endSeen || again.lastId != store.lastId() || again.records.size() != store.events().size())
        abort();
    for (qsizetype i = 0; i < eventStore().events().size(); ++i) {
        const Event *e = eventStore().events().at(i);
        const EventRecord &r = again.records.at(i);
        if (r.id != e->id() || r.flags != e->flags() || r.subject != e->subject()
            || r.text != e->text() || r.location != e->location() || r.recurrence != e->recurrence()
            || r.recurrenceDuration != e->recurrenceDuration() || r.reminder != e->reminder()
            || r.completed != e->percentComplete() || r.priority != e->priority()
            || !sameTime(r.start, e->startField()) || !sameTime(r.end, e->endField())
            || !sameTime(r.alarm, e->alarmField()))
            abort();
    }
    deleteAllEvents();
    eventStore().setLastId(0);
    return 0;
}
