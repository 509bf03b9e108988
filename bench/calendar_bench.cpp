// The calendar's model at 2,500, 10,000 and 40,000 events, a fifth of them repeating over ten
// years (daily, weekly, monthly and ordinal rules, with and without a count or an end date):
// saveCalendar and loadCalendar (per event; the write is synced, the read makes the backup
// copy, "format" is the "Events" text alone), the notifications one load gives the views, the
// occurrence lists of 366 days, the date picker's question for the same days, and the rescan
// of the next alarm. Prints one row per size and each figure against the first size.
//
// "calendar_bench import [megabytes=1,2.5,10]": importCalendarFile on generated .ics files of
// those sizes (yearly, weekly and monthly rules, exceptions, a zone of the file and an unknown
// one, impossible dates), per event and per megabyte, and each against the first size.
#include "benchhome.h"

#include "calendar/calendarfiles_p.h"
#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventlist_p.h"
#include "calendar/icalendar_p.h"
#include "calendar/reminders_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <libical/ical.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Only every fifth event draws one of these ten forms, each with equal chance, so the larger sizes
// use them all many times over.
const char *const ruleForms[] = {"D1", "D3", "W1D1010100", "W2D0000011", "M1", "M3", "O0/0/1",
                                 "O4/7/1", "O1/8/2", "W1D1111100"};
// "N" stands here twice, so two draws in five leave the rule without a bound. It is also the value
// that seed() gives to events that do not repeat.
const char *const durationForms[] = {"N", "N", "A10", "A150", "B20181231"};
const char *const reminders[] = {"", "", "15 minutes", "1 hour", "1 day"};

// Empties the calendar and fills it with n events. Apart from n, all variation comes from the
// index and the generator passed in, so the same generator state gives the same calendar. A draw
// added or removed anywhere in the loop shifts every later event and makes new figures
// incomparable with earlier ones.
void seed(int n, std::mt19937 &random)
{
    deleteAllEvents();
    // The ids restart as well, so the calendar of one size does not depend on the sizes that ran
    // before it.
    eventStore().setLastId(0);
    const QDateTime first(QDate(2010, 1, 1), QTime(0, 0));
    for (int i = 0; i < n; ++i) {
        // One event in ten on average is a task, one is an all-day event and the other eight carry
        // no flag.
        const int kind = int(random() % 10);
        auto *event = new Event(0, kind == 0 ? EventTask : (kind == 1 ? EventAllDay : 0));
        // Starts lie on quarter hours: 96 steps of 900 seconds make up a day. Draws of 10 and 38,
        // for instance, give 11 January 2010 at 9:30. The 3,650 days end shortly before 2020.
        const QDateTime start = first.addDays(int(random() % 3650)).addSecs(900 * int(random() % 96));
        event->setStart(start);
        // Lengths run from one to six half hours, so the end always lies after the start.
        event->setEnd(start.addSecs(1800 * (1 + int(random() % 6))));
        event->setSubject(QStringLiteral("Event number %1 of the bench").arg(i));
        if (random() % 3 == 0)
            event->setLocation(QStringLiteral("Room %1").arg(random() % 40));
        if (random() % 4 == 0)
            event->setText(QStringLiteral("Notes\nwith two lines and a\ttab"));
        event->setCategoryId(int(random() % 5));
        // Goes by the index and not by a draw, so the share is exact: 500 of 2,500 events repeat.
        if (i % 5 == 0) {
            event->setRecurrence(QLatin1String(ruleForms[random() % std::size(ruleForms)]));
            event->setRecurrenceDuration(QLatin1String(durationForms[random() % std::size(durationForms)]));
        } else {
            event->setRecurrenceDuration(QStringLiteral("N"));
        }
        const QString reminder = QLatin1String(reminders[random() % std::size(reminders)]);
        event->setReminderText(reminder);
        // Comes last because dueTime() is asked of the event as it stands, with its start, end and
        // rule already in place.
        if (!reminder.isEmpty())
            event->setReminder(event->dueTime(), reminder);
    }
}

// Takes the shortest of the rounds, since interruptions by other work can only lengthen a round.
// All that run does is timed, preparation included, and run must bear being repeated on the state
// it leaves behind.
template <class F>
double bestMs(int rounds, F &&run)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The units differ: format, save and load are microseconds per event, lists and picker are
// milliseconds for all 366 days, and rescan is microseconds for one call. The closing table of
// main() relies on this when it divides by the number of events.
struct Row
{
    int n;
    double format, save, load, lists, picker, rescan;
    int notices;
};

// An .ics file of about megabytes, its events of the kinds real files hold; the number of
// events written.
int writeCalendarFile(const QString &path, double megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    // Defines "Bench Time" at a fixed +0100, which case 2 below refers to. The zone "Nowhere" of
    // case 3 is left without a definition on purpose, as the unknown one.
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n"
               "BEGIN:VTIMEZONE\r\nTZID:Bench Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
               "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n");
    // The loop stops after the first whole event that reaches the target, so the file is slightly
    // larger than asked. 2.5 megabytes give a target of 2,621,440 bytes.
    const qint64 target = qint64(megabytes * 1024 * 1024);
    // The fixed seed and the single draw per event make a smaller file's events the beginning of a
    // larger file's, so sizes differ in amount and not in kind.
    std::mt19937 random(20261217);
    int events = 0;
    while (file.size() < target) {
        const QDate day = QDate(2015, 1, 1).addDays(int(random() % 3650));
        const QString date = day.toString(QStringLiteral("yyyyMMdd"));
        QByteArray event = "BEGIN:VEVENT\r\nUID:" + QByteArray::number(events) + "@bench\r\n"
                           "DTSTAMP:20240101T000000Z\r\nSUMMARY:Bench event " + QByteArray::number(events)
                           + "\r\nDESCRIPTION:Some notes\\nover two lines\r\nLOCATION:Room 4\r\n";
        // Of every ten events, cases 0 to 4 take one each and the default takes five, so monthly
        // rules weigh most in the result.
        switch (events % 10) {
        case 0:
            event += "DTSTART;VALUE=DATE:" + date.toLatin1() + "\r\nRRULE:FREQ=YEARLY\r\n";
            break;
        // The exception names the start itself, so it removes the first of the 20 weekly
        // occurrences and 19 remain.
        case 1:
            event += "DTSTART:" + date.toLatin1() + "T100000\r\nDTEND:" + date.toLatin1()
                + "T110000\r\nRRULE:FREQ=WEEKLY;COUNT=20\r\nEXDATE:" + date.toLatin1() + "T100000\r\n";
            break;
        case 2:
            event += "DTSTART;TZID=Bench Time:" + date.toLatin1() + "T090000\r\nDURATION:PT1H\r\n";
            break;
        case 3:
            event += "DTSTART;TZID=Nowhere:" + date.toLatin1() + "T090000\r\n";
            break;
        // 30 February does not exist. The drawn date goes unused here, but the draw is still made,
        // so the events after it stay the same.
        case 4:
            event += "DTSTART:20240230T100000\r\n";
            break;
        // The drawn start need not be a second Tuesday, so the start and the rule often disagree.
        default:
            event += "DTSTART:" + date.toLatin1() + "T140000\r\nDTEND:" + date.toLatin1()
                + "T150000\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU\r\n";
            break;
        }
        event += "END:VEVENT\r\n";
        file.write(event);
        ++events;
    }
    file.write("END:VCALENDAR\r\n");
    return events;
}

int runImportBench(const QStringList &sizes)
{
    // Swallows whatever messages the import raises, so they do not mix with the table.
    setMessageHandler([](QWidget *, int, const QString &) {});
    const QString path = benchHome().filePath(QStringLiteral("bench.ics"));
    std::printf("%8s %8s %12s %12s %12s %16s\n", "MB", "events", "import ms", "us/event", "ms/MB",
                "libical parse ms");
    double firstPerEvent = 0;
    for (const QString &size : sizes) {
        const double megabytes = size.toDouble();
        const int events = writeCalendarFile(path, megabytes);
        double ms = 1e300;
        // Three separate calls instead of bestMs(3), because the calendar has to be emptied before
        // each import and that must stay outside the timing. Otherwise the later rounds would
        // import into a calendar that is already filled.
        for (int round = 0; round < 3; ++round) {
            deleteAllEvents();
            ms = std::min(ms, bestMs(1, [&path] { importCalendarFile(path); }));
        }
        // For scale: libical's parse of the same text alone, the tree freed again.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray text = file.readAll();
        // The file is read before the clock starts, so this is parsing and freeing only. The
        // parser needs text ending in a zero byte, which constData() provides.
        const double parse = bestMs(3, [&text] {
            icalcomponent *root = icalparser_parse_string(text.constData());
            icalcomponent_free(root);
        });
        // Milliseconds to microseconds per event: 300 ms for 10,000 events are 30.
        const double perEvent = ms * 1000 / events;
        if (firstPerEvent == 0)
            firstPerEvent = perEvent;
        std::printf("%8.1f %8d %12.1f %12.2f %12.1f %16.1f   per event against the first: %.2f\n",
                    megabytes, events, ms, perEvent, ms / megabytes, parse, perEvent / firstPerEvent);
        std::fflush(stdout);
    }
    deleteAllEvents();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    enterBenchHome();
    QCoreApplication app(argc, argv);
    resetConfigDirectoryForTesting();
    Config::resetToDefaults();
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("import"))
        return runImportBench(QString::fromLatin1(argc > 2 ? argv[2] : "1,2.5,10").split(QLatin1Char(',')));
    QList<int> sizes{2500, 10000, 40000};
    if (argc > 1) {
        sizes.clear();
        for (const QString &size : QString::fromLatin1(argv[1]).split(QLatin1Char(',')))
            sizes << size.toInt();
    }
    int notices = 0;
    // Counts every change signal, those raised while seeding included, which is why the load below
    // sets the counter back itself. The lambda holds a reference to notices, so the variable has
    // to outlive all signals.
    QObject::connect(&calendarNotifier(), &CalendarNotifier::calendarChanged, [&notices] { ++notices; });

    QList<Row> rows;
    std::printf("%8s %12s %12s %12s %10s %14s %14s %12s\n", "events", "format us/e", "save us/e",
                "load us/e", "notices", "366 lists ms", "366 picker ms", "rescan us");
    for (int n : sizes) {
        // Every size starts from the same seed, so the 2,500 events are also the first 2,500 of
        // the larger calendars.
        std::mt19937 random(20261216);
        seed(n, random);
        Row row{};
        row.n = n;
        row.format = bestMs(3, [] {
            const EventStore &store = eventStore();
            (void)eventsFileText(store.lastId(), store.events());
        }) * 1000 / n;
        // The dirty mark is set again in each round, so no round depends on what the previous save
        // did to it. Saving has to come before loading, which reads the file written here.
        row.save = bestMs(3, [] {
            eventStore().setDirty(true);
            saveCalendar();
        }) * 1000 / n;
        // Set to zero in every round, so what remains is the count of the last load alone and not
        // the sum of three.
        row.load = bestMs(3, [&notices] {
            notices = 0;
            loadCalendar();
        }) * 1000 / n;
        row.notices = notices;
        const QDate from(2014, 1, 1);
        // The list is a local of the loop, so its destruction is timed along with its building.
        row.lists = bestMs(3, [&from] {
            for (int d = 0; d < 366; ++d) {
                EventList list(from.addDays(d));
                list.setAutoDelete(true);
                (void)list.size();
            }
        });
        row.picker = bestMs(3, [&from] {
            int busy = 0;
            for (int d = 0; d < 366; ++d)
                busy += hasEventsOn(from.addDays(d)) ? 1 : 0;
            (void)busy;
        });
        // One round makes 100 calls. Dividing by 100 and turning milliseconds into microseconds
        // comes to a factor of 10: 5 ms per round are 50 microseconds per call.
        row.rescan = bestMs(3, [] {
            for (int i = 0; i < 100; ++i)
                checkAlarms(true);
        }) * 10;
        rows << row;
        std::printf("%8d %12.2f %12.2f %12.2f %10d %14.1f %14.1f %12.1f\n", row.n, row.format,
                    row.save, row.load, row.notices, row.lists, row.picker, row.rescan);
    }
    // There is at least one row, because split() returns one element even for an empty argument.
    const Row &base = rows.first();
    std::printf("\nagainst %d events (per event for format, save and load; per event for lists, "
                "picker and rescan):\n", base.n);
    for (const Row &row : rows) {
        // The last three figures are not per event yet, so the growth in events is divided out
        // here. If 10,000 events take 8 ms where 2,500 took 2 ms, the ratio 4 over the scale 4
        // prints 1.00, which means linear growth.
        const double scale = double(row.n) / base.n;
        std::printf("%8d %12.2f %12.2f %12.2f %10s %14.2f %14.2f %12.2f\n", row.n,
                    row.format / base.format, row.save / base.save, row.load / base.load, "",
                    row.lists / base.lists / scale, row.picker / base.picker / scale,
                    row.rescan / base.rescan / scale);
    }
    deleteAllEvents();
    return 0;
}
