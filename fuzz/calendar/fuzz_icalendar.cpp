// libFuzzer target: arbitrary bytes read as an iCalendar file; the records become events,
// which are exported and read back: as many, with the same titles and start times.
#include "calendar/event_p.h"
#include "calendar/icalendar_p.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\t')))
        text.chop(1);
    return text;
}

// Line breaks are written as LF whatever they were; other control characters but the tab go;
// libical drops the blanks that end a line when it reads one.
QString exported(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n') || u == 0x7f;
    });
    return withoutTrailingBlanks(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<EventRecord> records = eventsFromICalendar(text);
    QList<Event *> events;
    for (const EventRecord &record : records) {
        auto *event = new Event(0, record.flags);
        event->setStartField(record.start);
        event->setEndField(record.end);
        event->setSubject(record.subject);
        event->setRecurrence(record.recurrence);
        event->setRecurrenceDuration(record.recurrenceDuration);
        events << event;
    }
    bool ok = false;
    const QList<EventRecord> again = eventsFromICalendar(eventsToICalendar(events), &ok);
    if (!ok || again.size() != records.size())
        abort();
    for (qsizetype i = 0; i < again.size(); ++i) {
        if (withoutTrailingBlanks(again.at(i).subject) != exported(records.at(i).subject)
            || again.at(i).start.wallDate != records.at(i).start.wallDate
            || again.at(i).start.wallTime != records.at(i).start.wallTime
            || again.at(i).recurrence != records.at(i).recurrence)
            abort();
    }
    qDeleteAll(events);
    eventStore().setLastId(0);
    return 0;
}
