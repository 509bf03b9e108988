#pragma once

#include <QDate>
#include <QList>

class Event;

// One occurrence of an event: the event and the date the occurrence begins on. Only the
// views' birthday entries are owned by their occurrence and go with it.
struct EventOccurrence
{
    EventOccurrence(Event *event, const QDate &date, bool ownsEvent = false);
    ~EventOccurrence();
    EventOccurrence(const EventOccurrence &) = delete;
    EventOccurrence &operator=(const EventOccurrence &) = delete;

    bool ownsEvent;
    Event *event;
    QDate date;
};

struct EmptyEventList
{
};

// Occurrences in the calendar's display order: all-day entries first, then by the events'
// own start and end. With auto-delete on, the list destroys its occurrences.
class EventList : public QList<EventOccurrence *>
{
public:
    // Every stored task, dated at its start.
    EventList();
    // Every stored event (no task) that covers the date.
    explicit EventList(const QDate &date);
    // Nothing yet; for a list the owner fills.
    explicit EventList(EmptyEventList);
    ~EventList();
    EventList(const EventList &) = delete;
    EventList &operator=(const EventList &) = delete;

    void setAutoDelete(bool on) { autoDeleting = on; }
    bool autoDelete() const { return autoDeleting; }
    // Removes every occurrence, destroying them with auto-delete on.
    void clearOccurrences();

    void sort();
    // Negative when a comes first: two occurrences of one event by date; an all-day entry
    // before another; then by the events' start, then end (each event's own first
    // occurrence); else equal.
    static int compareItems(const EventOccurrence *a, const EventOccurrence *b);

private:
    bool autoDeleting = false;
};

// Whether any stored event (no task) covers the date.
bool hasEventsOn(const QDate &date);
