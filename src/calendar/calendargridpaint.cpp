// Lane layout, entry texts and the painting of month, fortnight and week cells.
#include "calendar/calendargrid_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/eventlist_p.h"
#include "contacts/contact.h"
#include "contacts/contactstore.h"
#include "toolkit/util/clock.h"

#include <QFontMetrics>
#include <QPainter>

// Monday starts a row and Sunday lies beneath Saturday, so neither continues a bar from the cell
// to its left. This also bounds how far layoutDate goes back.
bool CalendarGrid::hasLeftNeighbour(const QDate &date) const
{
    const int weekday = date.dayOfWeek();
    return weekday >= 2 && weekday <= 6;
}

QDate CalendarGrid::rowStart(const QDate &date) const
{
    return date.addDays(1 - qMin(date.dayOfWeek(), 6));
}

QDate CalendarGrid::rowFirstDate(int row) const { return base.addDays(7 * qint64(row)); }

bool CalendarGrid::isBirthday(const EventOccurrence *entry) const
{
    return entry->event->contact() != nullptr;
}

// Reads the layout without making it: a date not yet laid out, a lane out of range and a gap
// between lanes all give null. Call layoutDate first if the answer matters.
EventOccurrence *CalendarGrid::laneEntry(const QDate &date, int lane) const
{
    const auto it = lanes.constFind(date);
    if (it == lanes.constEnd() || lane < 0 || lane >= it->size())
        return nullptr;
    return it->at(lane);
}

// The date must already have its list in lanes, since the lookup is dereferenced unchecked. The
// result may be one past the last lane, in which case setLane extends the list. With lanes taken,
// empty, taken and freeFrom 0 the answer is 1; once that is filled, the next is 3.
int CalendarGrid::firstFreeLane(const QDate &date, int &freeFrom) const
{
    // Every lane below freeFrom is taken, so the search starts there; a busy day holds
    // hundreds of entries.
    const QList<EventOccurrence *> &dateLanes = *lanes.constFind(date);
    while (freeFrom < dateLanes.size() && dateLanes[freeFrom])
        ++freeFrom;
    return freeFrom;
}

void CalendarGrid::setLane(const QDate &date, int lane, EventOccurrence *entry)
{
    QList<EventOccurrence *> &dateLanes = lanes[date];
    // Lanes skipped on the way are padded with null, so setting lane 2 of an empty day leaves 0
    // and 1 as gaps for later entries.
    while (dateLanes.size() <= lane)
        dateLanes.append(nullptr);
    dateLanes[lane] = entry;
}

void CalendarGrid::placeBirthdays(const QDate &date, int &highest, int &freeFrom)
{
    const QList<Contact *> contacts = contactsWithBirthday(date);
    const int categoryId = eventCategory(1) ? 1 : 0;
    for (Contact *contact : contacts) {
        auto *pseudo = new Event(contact);
        pseudo->setFlag(EventAllDay, true);
        pseudo->setCategoryId(categoryId);
        // The occurrence has no date of its own, so comparing its date with a day's always
        // differs. Code that reads entry->date has to recognise birthdays first, as paintDay does.
        auto *entry = new EventOccurrence(pseudo, QDate(), true);
        ownedOccurrences.push_back(entry);
        const int lane = firstFreeLane(date, freeFrom);
        setLane(date, lane, entry);
        highest = qMax(highest, lane);
    }
}

// Assigns each entry of a date to a lane, once until the next refresh. An all-day event that began
// earlier tries to keep the lane it had on the day to its left, so that its bar runs on at the
// same height; the rest take the first free lane.
void CalendarGrid::layoutDate(const QDate &date)
{
    if (topLane.contains(date))
        return;
    int highest = -1;
    int freeFrom = 0;
    EventList list(date);
    // The occurrences are handed over to ownedOccurrences, which frees them on refresh, so the
    // list must not delete them as well.
    list.setAutoDelete(false);
    bool birthdaysPlaced = false;
    // firstFreeLane and placeBirthdays need this list to exist, even for a day without entries.
    lanes.insert(date, {});
    // The lowest lane of each event on the previous day, made when first needed.
    QHash<const Event *, int> previousLanes;
    bool previousIndexed = false;
    for (EventOccurrence *entry : std::as_const(list)) {
        // Birthdays go in just before the first timed entry, which keeps them with the all-day
        // bars above the timed lines. If there is no timed entry they are placed after the loop.
        if (!birthdaysPlaced && !entry->event->isAllDay()) {
            placeBirthdays(date, highest, freeFrom);
            birthdaysPlaced = true;
        }
        ownedOccurrences.push_back(entry);
        int lane = -1;
        if (hasLeftNeighbour(date) && entry->event->isAllDay()
            && entry->event->start().date() != date) {
            if (!previousIndexed) {
                const QDate previous = date.addDays(-1);
                // Recurses towards the start of the row and stops there at the latest, because
                // hasLeftNeighbour is false for the row's first day. The index is built at most
                // once per date.
                layoutDate(previous);
                const int previousTop = topLane.value(previous, -1);
                // Runs downwards so that, for an event found in two lanes, the last insertion, and
                // so the lowest lane, remains.
                for (int l = previousTop; l >= 0; --l)
                    if (EventOccurrence *other = laneEntry(previous, l))
                        previousLanes.insert(other->event, l);
                previousIndexed = true;
            }
            const auto found = previousLanes.constFind(entry->event);
            // The old lane is used only if still free here. An event that was in lane 2 stays in 2
            // even when 0 and 1 are empty, and later entries fill those.
            if (found != previousLanes.constEnd() && !laneEntry(date, *found))
                lane = *found;
        }
        if (lane < 0)
            lane = firstFreeLane(date, freeFrom);
        setLane(date, lane, entry);
        highest = qMax(highest, lane);
    }
    if (!birthdaysPlaced)
        placeBirthdays(date, highest, freeFrom);
    list.clear();
    // Recorded last, as its presence marks the date as laid out. An empty day stores -1, so loops
    // up to the top lane do not run.
    topLane.insert(date, highest);
}

void CalendarGrid::freeOccurrences()
{
    // Freeing a birthday entry refreshes every view again; that nested refresh must find
    // nothing left here, and the batch makes all of them one notice.
    std::vector<EventOccurrence *> doomed;
    doomed.swap(ownedOccurrences);
    CalendarChangeBatch batch;
    for (EventOccurrence *entry : doomed)
        delete entry;
}

void CalendarGrid::refresh()
{
    // Until the next paint nothing may be hit: the hit list points at the entries freed here.
    hitItems.clear();
    // Both go together: layoutDate trusts topLane, so a date left there without its lanes would
    // never be laid out again.
    lanes.clear();
    topLane.clear();
    // A birthday's event is made anew with each layout, so a selection of one cannot be carried
    // over. The check reads the event and must therefore come before the occurrences are freed.
    if (selected && selected->contact())
        selected = nullptr;
    freeOccurrences();
    viewport()->update();
}

// Builds the line shown for an entry on one date. Optional parts, the age, end time and location,
// are added while the text still fits the width; full turns the width checks off and gives
// everything.
QString CalendarGrid::occurrenceText(EventOccurrence *entry, const QDate &date, const QRect &rect,
                                     bool full) const
{
    const QFontMetrics metrics(font);
    const auto fits = [&](const QString &text) {
        return full || metrics.horizontalAdvance(text) <= rect.width();
    };
    const Event *event = entry->event;
    QString text;
    if (Contact *contact = event->contact()) {
        text = contact->fullName(false);
        // The age reached in the year of the painted date: a birth year of 1980 painted in 2024
        // gives 44.
        const QString age = tr(" (%1)").arg(date.year() - contact->birthday().year());
        if (fits(text + age))
            text += age;
    } else {
        if (event->isAllDay()) {
            text = event->subject();
        } else {
            const QDateTime start = event->occurrenceStart(entry->date);
            const QDateTime end = event->occurrenceEnd(entry->date);
            const qint64 span = event->start().date().daysTo(event->end().date());
            const QDate lastDay = entry->date.addDays(span);
            // A timed entry that crosses midnight is cut at the day's bounds. From 22:00 to 02:00,
            // the first day shows 22:00-00:00 and the second 00:00-02:00.
            const QString startText = entry->date == date
                                          ? start.time().toString(QStringLiteral("hh:mm"))
                                          : tr("00:00");
            QString endText;
            if (span != 0)
                endText = lastDay == date ? end.time().toString(QStringLiteral("hh:mm "))
                                          : tr("00:00 ");
            else
                endText = end.time().toString(QStringLiteral("hh:mm "));
            const QString both = startText + QLatin1Char('-') + endText + event->subject();
            // An entry without duration, or one whose full span is too wide, shows its start time
            // alone.
            if (event->start() != event->end() && fits(both))
                text = both;
            else
                text = startText + QLatin1Char(' ') + event->subject();
        }
        if (!event->location().isEmpty()) {
            const QString place = tr(" (%1)").arg(event->location());
            if (fits(text + place))
                text += place;
        }
    }
    if (!full && !fits(text)) {
        const QString dots = QStringLiteral("...");
        // If not even the dots fit, the text is returned uncut and the painter's clip limits it.
        if (fits(dots)) {
            while (!text.isEmpty() && !fits(text + dots))
                text.chop(1);
            text += dots;
        }
    }
    return text;
}

QColor CalendarGrid::entryColour(const Event *event, const QColor &none) const
{
    const EventCategory *category = eventCategory(event->categoryId());
    const QColor colour = category ? category->colour() : QColor(Qt::black);
    // Black counts as no colour, the same as a missing category, and gives the caller's fallback.
    return colour == QColor(Qt::black) ? none : colour;
}

void CalendarGrid::paintCells(QPainter *painter)
{
    // The hit rectangles belong to the last paint and are rebuilt here by paintDay, in painting
    // order.
    hitItems.clear();
    const double rh = rowHeight();
    const double cw = columnWidth();
    if (rh <= 0 || cw <= 0)
        return;
    const int firstRow = int(contentsY() / rh);
    const bool splitsWeekend = columnCount > 1;
    // One row more than fits is painted, since a scrolled view can show part of a row at the top
    // and at the bottom.
    for (int r = firstRow; r <= firstRow + rowCount; ++r) {
        QDate date = rowFirstDate(r);
        const int y = int(r * rh);
        // Taking the height from the next row's rounded top leaves no gaps or overlaps. With rows
        // of 33.4 the tops are 0, 33, 66 and 100, so the heights are 33, 33 and 34.
        const int h = int((r + 1) * rh) - y;
        for (int c = 0; c < columnCount; ++c) {
            const int x = int(c * cw);
            int w = int((c + 1) * cw) - x;
            if (splitsWeekend && date.dayOfWeek() == 6) {
                paintDay(painter, date, x, y, w - 1, h / 2, dayLabel(date));
                date = date.addDays(1);
                // Sunday takes what is left of the height, so an odd height loses no pixel. The
                // date moves on twice in this branch, as two days share the column.
                paintDay(painter, date, x, y + h / 2, w - 1, h - h / 2, dayLabel(date));
            } else {
                if (c == columnCount - 1 && c != 0)
                    w -= 1;
                paintDay(painter, date, x, y, w, h, dayLabel(date));
            }
            date = date.addDays(1);
        }
    }
}

void CalendarGrid::paintDay(QPainter *painter, const QDate &date, int x, int y, int w, int h,
                            const QString &label)
{
    layoutDate(date);
    painter->setFont(font);
    const int L = lineHeight();
    const QPalette &pal = palette();
    if (date == currentDateTime().date())
        painter->fillRect(x, y, w + 1, h + 1, QColor(QStringLiteral("red")));
    const QColor cellColour = date.month() % 2 == 0 ? pal.color(QPalette::Light)
                                                    : pal.color(QPalette::Window);
    painter->fillRect(x + 1, y + 1, w - 1, h - 1, cellColour);
    const bool isCurrent = date == current;
    if (isCurrent)
        painter->fillRect(x + 1, y + 1, w - 1, L + 4, pal.color(QPalette::Highlight));
    painter->setPen(pal.color(isCurrent ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(x + 2, y + 2, w - 3, h - 4), Qt::AlignRight | Qt::AlignTop, label);

    bool barDrawn = false;
    const int top = topLane.value(date, -1);
    for (int n = 0; n <= top; ++n) {
        EventOccurrence *entry = laneEntry(date, n);
        if (!entry)
            continue;
        // The first line of the cell belongs to the date label, so lane 0 starts one line down.
        // With a line height of 16, lanes 0 and 1 start at 20 and 40.
        const int t = y + (n + 1) * (L + 4);
        // Recorded before the test below, so entries cut off at the bottom still have a place in
        // the hit list.
        hitItem(entry, QRect(x + 1, t + 1, w - 1, L + 4), date);
        // Lanes below the cell would only be painted into the clipped-away area.
        if (t >= y + h)
            continue;
        const bool isSelected = entry->event == selected;
        int bx = x;
        int bw = w;
        if (entry->event->isAllDay()) {
            const QColor colour = entryColour(entry->event, QColor(QStringLiteral("White")));
            // A continued bar is drawn again from its first cell in this row, so that its text is
            // centred over the whole length painted so far. Saturday's cell is half as high and
            // the clip ends with it, so there the bar is widened only if its lane fits in that
            // half.
            if (hasLeftNeighbour(date) && !isBirthday(entry) && entry->date != date
                && (date.dayOfWeek() != 6 || (n + 2) * (L + 4) + 1 <= h)) {
                const QDate from = qMax(entry->date, rowStart(date));
                const int left = dateRect(from).left();
                // For an event that began on Tuesday, painted on Thursday with columns 100 wide,
                // the left edge moves from 300 to 100 and the width grows from 100 to 300.
                bw += bx - left;
                bx = left;
            }
            painter->setClipRect(bx + 1, y, bw - 1, h);
            // Each bar is a black box with a coloured inside that leaves its bottom and sides
            // black, so stacked bars share their edges and just the topmost needs a line above it.
            if (!barDrawn) {
                painter->setPen(Qt::black);
                painter->drawLine(bx + 1, t, bx + bw - 1, t);
                barDrawn = true;
            }
            painter->fillRect(bx + 1, t + 1, bw - 1, L + 4, Qt::black);
            painter->fillRect(bx + 2, t + 1, bw - 3, L + 3,
                              isSelected ? pal.color(QPalette::Highlight) : colour);
        } else {
            painter->setClipRect(x + 1, y + 1, w - 1, h - 1);
            painter->fillRect(x + 1, t + 1, w - 1, L + 4,
                              isSelected ? pal.color(QPalette::Highlight)
                                         : entryColour(entry->event, cellColour));
        }
        const QRect textRect(bx + 3, t + 3, bw - 5, L);
        painter->setPen(pal.color(isSelected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect,
                          (entry->event->isAllDay() ? Qt::AlignHCenter : Qt::AlignLeft)
                              | Qt::AlignVCenter,
                          occurrenceText(entry, date, textRect, false));
    }
    // Each entry sets its own clip, and the last one must not limit the next cell's background and
    // label.
    painter->setClipping(false);
}
