// Paint times of the calendar's views over a seeded calendar of 10,000 events: 2,000
// repeating over ten years (daily, weekly, monthly and ordinal rules, some spanning several
// days), 50 overlapping on one day and the rest single events spread over the ten years.
// Measures offscreen grab() of the month and day views (caches cold after a refresh, and
// warm), the date picker after a month change, and EventList for the 42 dates of a month.
// Prints the median of 20 runs after one warm-up.
#include "calendar/calendargrid_p.h"
#include "calendar/calendarnotifier_p.h"
#include "calendar/datepicker.h"
#include "calendar/event_p.h"
#include "calendar/eventlist_p.h"
#include "toolkit/settings/config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QDate firstDay(2015, 1, 1);

void seed()
{
    CalendarChangeBatch batch;
    QRandomGenerator random(42);
    const char *rules[] = {"D3", "W1D1010100", "W2D0000011", "M1", "O1/0/1", "O4/7/2", "D1"};
    for (int i = 0; i < 10000; ++i) {
        const bool repeating = i < 2000;
        const bool sameDay = i >= 2000 && i < 2050;
        const QDate date = sameDay ? QDate(2020, 6, 17) : firstDay.addDays(random.bounded(3650));
        const int hour = sameDay ? 8 + i % 10 : random.bounded(20);
        auto *event = new Event(0, (i % 9 == 0 && !sameDay) ? EventAllDay : 0);
        const QDateTime start(date, QTime(hour, 15 * random.bounded(4)));
        const int spanDays = (repeating && i % 5 == 0) ? 1 + random.bounded(3) : 0;
        event->setStart(start);
        event->setEnd(start.addSecs(3600 + 1800 * random.bounded(4)).addDays(spanDays));
        event->setSubject(QStringLiteral("Event %1").arg(i));
        if (repeating) {
            event->setStart(QDateTime(firstDay.addDays(random.bounded(60)), start.time()));
            event->setEnd(event->start().addSecs(3600).addDays(spanDays));
            event->setRecurrence(QLatin1String(rules[i % 7]));
            event->setRecurrenceDuration(QStringLiteral("B20241231"));
        } else {
            event->setRecurrenceDuration(QStringLiteral("N"));
        }
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double measure(const std::function<void()> &run)
{
    run();
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Config::resetToDefaults();
    seed();
    std::printf("%lld events\n", qlonglong(eventStore().events().size()));

    MonthCalendarGrid month(nullptr, 6, 6);
    month.resize(1000, 760);
    month.show();
    month.goToDate(QDate(2020, 6, 17), true);
    DayCalendarGrid page(nullptr);
    page.resize(600, 900);
    page.show();
    page.goToDate(QDate(2020, 6, 17), true);
    QCoreApplication::processEvents();

    std::printf("month view, cold (after a refresh): %.2f ms\n",
                measure([&] { month.refresh(); month.viewport()->grab(); }));
    std::printf("month view, warm: %.2f ms\n", measure([&] { month.viewport()->grab(); }));
    std::printf("day view (50 overlapping), cold: %.2f ms\n",
                measure([&] { page.refresh(); page.viewport()->grab(); }));
    std::printf("day view, warm: %.2f ms\n", measure([&] { page.viewport()->grab(); }));

    DatePicker picker(QDate(2020, 6, 17), true, true, nullptr);
    bool forward = true;
    std::printf("picker after a month change: %.2f ms\n", measure([&] {
                    if (forward)
                        picker.next();
                    else
                        picker.prev();
                    forward = !forward;
                }));

    const QDate top(2020, 5, 25);
    std::printf("EventList for 42 dates: %.2f ms\n", measure([&] {
                    for (int d = 0; d < 42; ++d) {
                        EventList list(top.addDays(d));
                        list.setAutoDelete(true);
                    }
                }));
    deleteAllEvents();
    return 0;
}
