/*
 * Gives a calendar grid a tree of accessible objects for days and entries that are not widgets. Qt
 * asks gridFactory for the grid's GridAccessible, which makes day and entry faces on demand,
 * registers them with QAccessible and keeps their ids in two hashes until it is destroyed. The
 * parts hold a date, or a date and a lane, and ask the grid for its current layout at each call,
 * so they keep no pointer to an occurrence. installCalendarGridAccessibility has to run before a
 * grid's face is first queried, because gridFace casts to the type that gridFactory makes.
 */
#include "calendar/calendargridaccessible_p.h"

#include "calendar/calendargrid_p.h"
#include "calendar/event_p.h"
#include "calendar/eventlist_p.h"
#include "contacts/contact.h"
#include "toolkit/util/clock.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QWindow>

namespace {

// Looks texts up in the translation context "CalendarGrid". A count of 0 or more picks the plural
// form and replaces %n; the default of -1 means the text has no count.
QString said(const char *text, int n = -1)
{
    return QCoreApplication::translate("CalendarGrid", text, nullptr, n);
}

// The dates whose cells are in view, as the grid reports its range.
QList<QDate> visibleDays(const CalendarGrid *grid)
{
    // Both probes lie a few pixels inside the viewport's corners, so that a sliver of a
    // neighbouring cell at the edge does not add its date.
    const QDate first = grid->dateAt(QPoint(grid->contentsX() + 4, grid->contentsY() + 4));
    const QDate last = grid->dateAt(
        QPoint(grid->contentsX() + grid->visibleWidth() - 5, grid->contentsY() + grid->visibleHeight() - 5));
    QList<QDate> days;
    // An invalid first date gives an empty list, and the cap of 400 bounds the loop however far
    // apart the two probed dates are.
    for (QDate day = first; day.isValid() && day <= last && days.size() < 400; day = day.addDays(1))
        days << day;
    return days;
}

// The lanes of the date that hold an entry, in lane order: the order in which they are painted.
QList<int> entryLanes(CalendarGrid *grid, const QDate &date)
{
    // The lanes are filled lazily, so the date must be laid out before its lanes are read.
    grid->layoutDate(date);
    QList<int> lanes;
    for (int lane = 0; lane <= grid->topLaneOf(date); ++lane)
        if (grid->laneEntry(date, lane))
            lanes << lane;
    return lanes;
}

QRect onScreen(const CalendarGrid *grid, const QRect &contentsRect)
{
    // Grid rectangles are in contents coordinates; taking off the scroll offset gives viewport
    // coordinates, which can then be mapped to the screen. The size stays as it is.
    const QRect inViewport = contentsRect.translated(-grid->contentsX(), -grid->contentsY());
    return QRect(grid->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

QString longDate(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::LongFormat);
}

class GridAccessible;

// The part of a day or entry that every such face shares: the grid it belongs to, its window,
// no object of its own, nothing to set.
class GridPartAccessible : public QAccessibleInterface
{
public:
    GridPartAccessible(CalendarGrid *grid, const QDate &date) : grid(grid), date(date) {}

    // Without a QObject Qt cannot find these faces by object, which is why GridAccessible
    // registers each one and keeps its id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return grid ? grid->window()->windowHandle() : nullptr;
    }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    GridAccessible *gridFace() const;

    // Becomes null when the grid is destroyed, so a face that is still held can notice this and
    // answer with empty values.
    QPointer<CalendarGrid> grid;
    QDate date;
};

// Stands for whatever occupies one lane of one date, not for a particular occurrence. After a
// refresh the same face may therefore describe a different entry, or be invalid if the lane is now
// empty.
class EntryAccessible : public GridPartAccessible
{
public:
    EntryAccessible(CalendarGrid *grid, const QDate &date, int lane) : GridPartAccessible(grid, date), lane(lane) {}

    // Looks the occurrence up afresh on each call, since CalendarGrid::refresh deletes the
    // occurrences. Don't keep the result beyond the current call.
    EventOccurrence *entry() const
    {
        if (!grid)
            return nullptr;
        grid->layoutDate(date);
        return grid->laneEntry(date, lane);
    }

    bool isValid() const override { return entry() != nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        const EventOccurrence *shown = entry();
        // The comparison is by event, so an event that covers several days is selected on each of
        // them. The focus below is narrowed to the current date, which leaves one day's face
        // holding it.
        s.selected = shown && shown->event == grid->selectedEvent();
        // When the grid is gone, shown is null and selected is false, so the grid is not
        // dereferenced here.
        s.focused = s.selected && grid->hasFocus() && date == grid->currentDate();
        s.invisible = !shown;
        return s;
    }

    QRect rect() const override
    {
        const EventOccurrence *shown = entry();
        if (!shown)
            return QRect();
        // Where it was last painted, within its own day.
        const QRect cell = grid->dateRect(date);
        // The hit list is filled by painting and emptied by a refresh, so it may have nothing for
        // this entry yet; the whole day cell is then the answer. Entries in lanes below the cell's
        // bottom edge are listed too, hence the intersection with the cell.
        for (const CalendarHitItem &item : grid->hitList())
            if (item.occurrence == shown && item.date == date)
                return onScreen(grid, item.rect.intersected(cell));
        return onScreen(grid, cell);
    }

    QString text(QAccessible::Text t) const override
    {
        const EventOccurrence *shown = entry();
        if (!shown)
            return QString();
        const Event *event = shown->event;
        switch (t) {
        case QAccessible::Name:
            return summary(event);
        case QAccessible::Description:
            return longDate(date) + QStringLiteral(", ") + when(shown);
        default:
            return QString();
        }
    }

private:
    QString summary(const Event *event) const
    {
        // Birthday entries are built from a contact by placeBirthdays, which sets no subject, so
        // they have to be recognised before the subject is used.
        if (const Contact *contact = event->contact())
            return said("Birthday of %1").arg(contact->fullName(false));
        if (event->location().isEmpty())
            return event->subject();
        return said("%1, at %2").arg(event->subject(), event->location());
    }

    QString when(const EventOccurrence *shown) const
    {
        const Event *event = shown->event;
        // This test must come before the times are worked out: a birthday's occurrence carries an
        // invalid date, which has no start or end to ask for.
        if (event->contact() || event->isAllDay())
            return said("all day");
        const QLocale locale = QLocale::system();
        const QDateTime start = event->occurrenceStart(shown->date);
        const QDateTime end = event->occurrenceEnd(shown->date);
        // An entry without duration gives a single time, one within a day gives two times, and one
        // that crosses midnight gives both dates as well, as from 22:00 to 01:00 the next day.
        if (start == end)
            return locale.toString(start.time(), QLocale::ShortFormat);
        if (start.date() == end.date())
            return said("%1 to %2").arg(locale.toString(start.time(), QLocale::ShortFormat),
                                        locale.toString(end.time(), QLocale::ShortFormat));
        return said("%1 to %2").arg(locale.toString(start, QLocale::ShortFormat),
                                    locale.toString(end, QLocale::ShortFormat));
    }

    int lane;
};

class DayAccessible : public GridPartAccessible
{
public:
    using GridPartAccessible::GridPartAccessible;

    bool isValid() const override { return !grid.isNull(); }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override { return grid ? int(entryLanes(grid, date).size()) : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override;
    // Takes screen coordinates, as the entries' rect() does. Space in the cell that no entry
    // covers gives null, so that the day itself remains the hit.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *entry = child(i); entry && entry->rect().contains(x, y))
                return entry;
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!grid)
            return s;
        s.focusable = true;
        s.selectable = true;
        s.selected = date == grid->currentDate();
        // The day yields the focus to its selected entry, matching focusChild, so that the two are
        // not both reported as focused.
        s.focused = s.selected && grid->hasFocus() && !focusedEntryOf(date);
        const bool hasEntries = childCount() > 0;
        s.expandable = hasEntries;
        s.expanded = hasEntries;
        return s;
    }

    QRect rect() const override { return grid ? onScreen(grid, grid->dateRect(date)) : QRect(); }

    QString text(QAccessible::Text t) const override
    {
        if (!grid)
            return QString();
        switch (t) {
        case QAccessible::Name:
            return longDate(date);
        case QAccessible::Description: {
            const int entries = childCount();
            // Zero has a text of its own instead of going through the plural forms of "%n events".
            QString text = entries == 0 ? said("No events") : said("%n events", entries);
            if (date == currentDateTime().date())
                text = said("Today, %1").arg(text);
            return text;
        }
        default:
            return QString();
        }
    }

    // The selected entry when it is on this day, else null.
    QAccessibleInterface *focusedEntryOf(const QDate &day) const;
};

// The root of the tree and the keeper of the part faces. Its children are the days now in view, so
// an index refers to a different date once the grid has scrolled.
class GridAccessible : public QAccessibleWidget
{
public:
    explicit GridAccessible(CalendarGrid *grid) : QAccessibleWidget(grid, QAccessible::Tree) {}

    ~GridAccessible() override
    {
        // Registering a face hands it to Qt's cache, so it is released there by its id and not
        // with a plain delete.
        for (QAccessible::Id id : std::as_const(dayIds))
            QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : std::as_const(entryIds))
            QAccessible::deleteAccessibleInterface(id);
    }

    CalendarGrid *grid() const { return static_cast<CalendarGrid *>(widget()); }

    int childCount() const override { return int(visibleDays(grid()).size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QDate> days = visibleDays(grid());
        return index >= 0 && index < days.size() ? day(days.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares pointers, which works because day() returns the same face for a date each time.
        // A known day that has scrolled out of view gives -1 from indexOf.
        for (auto it = dayIds.cbegin(); it != dayIds.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return int(visibleDays(grid()).indexOf(it.key()));
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint inViewport = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        // Points on the scroll bars or frame are inside the widget but over no day, so they are
        // turned away before the scroll offset is added.
        if (!grid()->viewport()->rect().contains(inViewport))
            return nullptr;
        return day(grid()->dateAt(inViewport + QPoint(grid()->contentsX(), grid()->contentsY())));
    }

    QAccessibleInterface *focusChild() const override
    {
        if (!grid()->hasFocus())
            return nullptr;
        // The current date's face is made even if that date is scrolled out of view, so the focus
        // does not depend on visibleDays.
        DayAccessible *current = day(grid()->currentDate());
        if (QAccessibleInterface *entry = current->focusedEntryOf(grid()->currentDate()))
            return entry;
        return current;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = said("Calendar");
        return text;
    }

    // The faces of a day and an entry are made once and kept, so that assistive technology
    // meets the same one each time it asks.
    DayAccessible *day(const QDate &date) const
    {
        if (const auto found = dayIds.constFind(date); found != dayIds.cend())
            return static_cast<DayAccessible *>(QAccessible::accessibleInterface(*found));
        auto *face = new DayAccessible(grid(), date);
        dayIds.insert(date, QAccessible::registerAccessibleInterface(face));
        return face;
    }

    EntryAccessible *entry(const QDate &date, int lane) const
    {
        const QPair<QDate, int> key(date, lane);
        if (const auto found = entryIds.constFind(key); found != entryIds.cend())
            return static_cast<EntryAccessible *>(QAccessible::accessibleInterface(*found));
        auto *face = new EntryAccessible(grid(), date, lane);
        // The key is the date and lane, so a layout change needs no update here: the face reads
        // its lane again when asked.
        entryIds.insert(key, QAccessible::registerAccessibleInterface(face));
        return face;
    }

private:
    mutable QHash<QDate, QAccessible::Id> dayIds;
    mutable QHash<QPair<QDate, int>, QAccessible::Id> entryIds;
};

// Defined here because the cast needs the complete GridAccessible type. The query returns the
// grid's cached face, or has the factory make one.
GridAccessible *GridPartAccessible::gridFace() const
{
    return grid ? static_cast<GridAccessible *>(QAccessible::queryAccessibleInterface(grid.data())) : nullptr;
}

QAccessibleInterface *EntryAccessible::parent() const
{
    GridAccessible *face = gridFace();
    return face ? face->day(date) : nullptr;
}

QAccessibleInterface *DayAccessible::parent() const
{
    return gridFace();
}

QAccessibleInterface *DayAccessible::child(int index) const
{
    GridAccessible *face = gridFace();
    if (!face)
        return nullptr;
    // Turns the index among occupied lanes into a lane number, so with lanes {0, 2} index 1 asks
    // for the face of lane 2.
    const QList<int> lanes = entryLanes(grid, date);
    return index >= 0 && index < lanes.size() ? face->entry(date, lanes.at(index)) : nullptr;
}

int DayAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface *DayAccessible::focusedEntryOf(const QDate &day) const
{
    if (!grid || !grid->selectedEvent() || day != date)
        return nullptr;
    // The children come in lane order, so the lowest lane with the selected event wins.
    for (int i = 0; i < childCount(); ++i) {
        auto *face = static_cast<EntryAccessible *>(child(i));
        if (face && face->entry() && face->entry()->event == grid->selectedEvent())
            return face;
    }
    return nullptr;
}

QAccessibleInterface *gridFactory(const QString &, QObject *object)
{
    if (auto *grid = qobject_cast<CalendarGrid *>(object))
        return new GridAccessible(grid);
    // Null tells Qt to go on to its other factories for objects that are not calendar grids.
    return nullptr;
}

} // namespace

void installCalendarGridAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(gridFactory);
}

void announceCalendarGridFocus(CalendarGrid *grid)
{
    if (!QAccessible::isActive() || !grid->hasFocus())
        return;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid);
    // The event is sent for the day or entry face and not for the grid widget, since those parts
    // have no QObject that could receive focus events of their own.
    if (QAccessibleInterface *focused = face ? face->focusChild() : nullptr) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}
