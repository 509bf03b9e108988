#include "calendar/eventlist_p.h"

#include "calendar/event_p.h"

#include <algorithm>
#include <functional>

EventOccurrence::EventOccurrence(Event *event, const QDate &date, bool ownsEvent)
    : ownsEvent(ownsEvent), event(event), date(date)
{
}

EventOccurrence::~EventOccurrence()
{
    if (ownsEvent)
        delete event;
}

EventList::EventList()
{
    for (Event *event : std::as_const(eventStore().events())) {
        if (event->isTask())
            append(new EventOccurrence(event, event->start().date()));
    }
    sort();
}

EventList::EventList(const QDate &date)
{
    QDate occurrenceStart;
    for (Event *event : std::as_const(eventStore().events())) {
        if (!event->isTask() && event->occursOn(date, occurrenceStart))
            append(new EventOccurrence(event, occurrenceStart));
    }
    sort();
}

EventList::EventList(EmptyEventList) {}

EventList::~EventList()
{
    clearOccurrences();
}

void EventList::clearOccurrences()
{
    if (autoDeleting)
        qDeleteAll(*this);
    clear();
}

int EventList::compareItems(const EventOccurrence *a, const EventOccurrence *b)
{
    const Event *x = a->event;
    const Event *y = b->event;
    if (x == y)
        return a->date < b->date ? -1 : (b->date < a->date ? 1 : 0);
    if (x->isAllDay() != y->isAllDay())
        return x->isAllDay() ? -1 : 1;
    if (x->start() != y->start())
        return x->start() < y->start() ? -1 : 1;
    if (x->end() != y->end())
        return x->end() < y->end() ? -1 : 1;
    return 0;
}

void EventList::sort()
{
    // The order above is not transitive where one list holds several occurrences of an
    // event beside another event that compares equal to it, which std::sort does not
    // survive; ties between events are broken by event, then by date, so the order is
    // total and agrees with it wherever it decides.
    std::sort(begin(), end(), [](const EventOccurrence *a, const EventOccurrence *b) {
        const int order = compareItems(a, b);
        if (order != 0)
            return order < 0;
        if (a->event != b->event) {
            if (a->event->id() != b->event->id())
                return a->event->id() < b->event->id();
            return std::less<const Event *>()(a->event, b->event);
        }
        return false;
    });
}

bool hasEventsOn(const QDate &date)
{
    QDate occurrenceStart;
    for (const Event *event : std::as_const(eventStore().events())) {
        if (!event->isTask() && event->occursOn(date, occurrenceStart))
            return true;
    }
    return false;
}
