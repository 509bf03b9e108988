// The day page: all-day bars, the hour scale with the working hours, and the timed entries
// in side-by-side columns.
#include "calendar/calendargrid_p.h"

#include "calendar/event_p.h"
#include "calendar/eventlist_p.h"
#include "toolkit/options/worktimes.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QFontMetrics>
#include <QPainter>

#include <vector>

namespace {

struct Span
{
    QDateTime start;
    QDateTime end;
};

// entry->date is the day the occurrence begins, which may be earlier than the day being painted.
Span spanOf(const EventOccurrence *entry)
{
    return {entry->event->occurrenceStart(entry->date), entry->event->occurrenceEnd(entry->date)};
}

// Whether b overlaps a, a having been placed first.
bool overlaps(const Span &a, const Span &b)
{
    // The end of a is exclusive: an entry starting at 10:00 does not overlap one from 9:00 to
    // 10:00 and can stand below it in the same column.
    return (a.start <= b.start && b.start < a.end) || (a.start <= b.end && b.end < a.end);
}

// The working hours of the date's weekday as fractional hours; 0 to 0 when none.
void workHours(const QDate &date, double &from, double &to)
{
    // Set before the early return, so that a day off leaves an empty range, which paintDay does
    // not shade.
    from = to = 0;
    const WorkWeek week = parseWorkTimes(Config::calendarWorkTimes());
    // dayOfWeek counts from 1 for Monday, so Monday is element 0 of the week.
    const WorkDay &day = week[date.dayOfWeek() - 1];
    if (!day.working)
        return;
    // The times are hours and minutes written as one number: 830 becomes 8 + 30 / 60.0 = 8.5.
    from = day.start / 100 + (day.start % 100) / 60.0;
    to = day.end / 100 + (day.end % 100) / 60.0;
}

// Rounds down to the quarter hour: 13:50 gives 52 + 3 = 55. The last slot of a day is 95.
int quarterSlot(const QTime &time) { return time.hour() * 4 + time.minute() / 15; }

} // namespace

int DayCalendarGrid::scaleWidth() const
{
    return QFontMetrics(gridFont()).horizontalAdvance(QStringLiteral(" 99 "));
}

// Gives each timed entry the lowest column that no overlapping entry placed before it holds.
// Entries from 9 to 11, 10 to 12 and 11 to 13 get columns 0, 1 and 0, and count becomes 2. The
// lanes must have been laid out for the date first, as paintDay does with layoutDate.
QList<QPair<EventOccurrence *, int>> DayCalendarGrid::timedColumns(const QDate &date,
                                                                    int &count) const
{
    QList<QPair<EventOccurrence *, int>> placed;
    QList<Span> spans;
    count = 0;
    const int top = topLaneOf(date);
    // A free lane is skipped here and does not end the search, unlike in the loop for the all-day
    // bars.
    for (int n = 0; n <= top; ++n) {
        EventOccurrence *entry = laneEntry(date, n);
        if (!entry || entry->event->isAllDay())
            continue;
        const Span span = spanOf(entry);
        // The columns of the entries placed before that overlap this one, in one pass.
        std::vector<bool> taken(placed.size() + 1, false);
        for (int i = 0; i < placed.size(); ++i)
            if (placed[i].second < int(taken.size()) && overlaps(spans[i], span))
                taken[placed[i].second] = true;
        int column = 0;
        // Ends without a bounds check: the entries placed so far can take at most placed.size()
        // columns, and taken has one more.
        while (taken[column])
            ++column;
        placed.append({entry, column});
        spans.append(span);
        count = qMax(count, column + 1);
    }
    return placed;
}

void DayCalendarGrid::paintDay(QPainter *painter, const QDate &date, int x, int y, int w, int h,
                               const QString &label)
{
    // Has to come first, since laneEntry and topLaneOf below are asked about this date's lanes.
    layoutDate(date);
    painter->setFont(gridFont());
    const int L = lineHeight();
    const QPalette &pal = palette();
    if (date == currentDateTime().date())
        painter->fillRect(x, y, w, h, QColor(QStringLiteral("red")));
    // Shrinking by a pixel on each side leaves the red fill visible as a frame around today.
    x += 1;
    y += 1;
    w -= 2;
    h -= 2;
    painter->fillRect(x, y, w, h, pal.color(QPalette::Window));
    const bool isCurrent = date == currentDate();
    if (isCurrent)
        painter->fillRect(x, y, w, L + 2, pal.color(QPalette::Highlight));
    painter->setPen(pal.color(isCurrent ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(x, y, w, L + 2), Qt::AlignRight | Qt::AlignVCenter, label);
    // From here on y and h move together, so that each part draws into what the parts above have
    // left.
    y += L + 2;
    h -= L + 2;

    // All-day bars, down to the first free lane.
    bool anyBar = false;
    for (int n = 0;; ++n) {
        EventOccurrence *entry = laneEntry(date, n);
        if (!entry)
            break;
        if (!entry->event->isAllDay())
            continue;
        const bool isSelected = entry->event == selectedEvent();
        const QRect bar(x, y, w, L + 4);
        // Gets the same rectangle that is painted, so the two must change together.
        hitItem(entry, bar, date);
        painter->setPen(Qt::black);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bar.adjusted(0, 0, -1, -1));
        painter->fillRect(bar.adjusted(1, 1, -1, -1),
                          isSelected ? pal.color(QPalette::Highlight)
                                     : entryColour(entry->event, QColor(QStringLiteral("white"))));
        painter->setPen(pal.color(isSelected ? QPalette::HighlightedText : QPalette::Text));
        const QRect textRect = bar.adjusted(2, 2, -3, -4);
        painter->drawText(textRect, Qt::AlignCenter, occurrenceText(entry, date, textRect, false));
        y += L + 4;
        h -= L + 4;
        anyBar = true;
    }
    if (anyBar) {
        // Moves the scale up onto the bottom border of the last bar, so that the two share one
        // line instead of drawing a double one.
        y -= 1;
        h += 1;
    }

    // The hour scale.
    const int W = scaleWidth();
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(x + W, y, w - W - 1, h - 1);
    const QRect inside(x + W + 1, y + 1, w - W - 2, h - 2);
    painter->fillRect(inside, QColor(QStringLiteral("#d0d070")));
    // Kept as a fraction and cut to whole pixels at each line, so that the rounding does not add
    // up: with h = 500 an hour is 20.83 pixels, and the line for 12 still falls at 250.
    const double H = h / 24.0;
    if (date.dayOfWeek() <= 5) {
        double from, to;
        workHours(date, from, to);
        if (to > from)
            painter->fillRect(QRectF(inside.left(), inside.top() + H * from, inside.width(),
                                     (to - from) * H),
                              QColor(QStringLiteral("#ffff80")));
    }
    painter->setPen(Qt::black);
    for (int k = 0; k < 24; ++k) {
        // The end of the last hour needs no line because the frame is already there.
        if (k < 23) {
            const int lineY = int(y + H * (k + 1));
            painter->drawLine(x + (3 * W) / 4, lineY, x + w - 1, lineY);
        }
        painter->drawText(QRect(x, int(y + H * k), W, int(H)), Qt::AlignCenter,
                          QString::asprintf("%02d", k));
    }

    // The timed entries, side by side where they overlap.
    painter->setClipRect(inside);
    int count = 0;
    const QList<QPair<EventOccurrence *, int>> columns = timedColumns(date, count);
    const double slot = h / 96.0;
    // Every column of the day has the same width, even where fewer entries overlap. A day without
    // timed entries would otherwise divide by zero.
    const double C = count > 0 ? double(w - W) / count : 0;
    for (const auto &[entry, column] : columns) {
        const Event *event = entry->event;
        const qint64 span = event->start().date().daysTo(event->end().date());
        const QDate lastDay = entry->date.addDays(span);
        // Each local date-time costs a conversion; a busy day has hundreds of entries.
        const QTime startTime = event->occurrenceStart(entry->date).time();
        const QTime endTime = event->occurrenceEnd(entry->date).time();
        // An entry that began on an earlier day starts at the top, and one that ends on a later
        // day runs to slot 96, the bottom. From 22:00 to 02:00 this gives slots 88 to 96 on the
        // first day and 0 to 8 on the second.
        const int startSlot = entry->date == date ? quarterSlot(startTime) : 0;
        int endSlot = lastDay == date ? quarterSlot(endTime) : 96;
        // A short entry still gets a quarter hour of height: 9:05 to 9:10 is slot 36 at both ends
        // and is drawn from 36 to 37.
        if (endSlot == startSlot)
            endSlot = startSlot + 1;
        const int top = y + int(slot * startSlot);
        const int bottom = y + int(slot * endSlot);
        const int left = x + W + int(C * column);
        const int right = x + W + int(C * (column + 1));
        // The extra pixel makes the right border of one column fall on the left border of the
        // next.
        const QRect box(left, top, right - left + 1, bottom - top + 1);
        hitItem(entry, box, date);
        const bool isSelected = event == selectedEvent();
        painter->setPen(Qt::black);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->fillRect(box.adjusted(1, 1, -1, -1),
                          isSelected ? pal.color(QPalette::Highlight)
                                     : entryColour(event, QColor(QStringLiteral("white"))));
        QString text = tr("%1-%2\n").arg(
            startTime.toString(QStringLiteral("hh:mm")), endTime.toString(QStringLiteral("hh:mm")));
        if (!event->subject().isEmpty()) {
            // With room for fewer than two lines the times give way to the subject. An entry
            // without a subject keeps its times however low the box is.
            if (bottom - top - 2 < 2 * L)
                text.clear();
            text += event->subject();
            if (!event->location().isEmpty())
                text += tr(" (%1)").arg(event->location());
        }
        painter->setPen(pal.color(isSelected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(box.adjusted(2, 2, -3, -3), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // The painter belongs to the caller, whose later drawing must not be cut to this day's scale.
    painter->setClipping(false);
}
