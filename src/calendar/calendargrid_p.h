#pragma once

#include <QAbstractScrollArea>
#include <QDate>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>

#include <vector>

class Event;
class QHelpEvent;
class QPainter;
struct EventOccurrence;

// One entry as last painted: the occurrence, its rectangle in contents coordinates and the
// date of the cell it was painted in.
struct CalendarHitItem
{
    EventOccurrence *occurrence = nullptr;
    QRect rect;
    QDate date;
};

// The scrolling grid of the calendar window: a long vertical strip of dates that starts at a
// movable base date (always a Monday), in one of four forms (month, fortnight, week, day).
// Positions are contents coordinates: the viewport's own plus the scroll bar's value. Going
// to a date outside the strip moves the base date, so the content never grows.
class CalendarGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CalendarGrid(QWidget *parent);
    ~CalendarGrid() override;

    void setBaseDate(const QDate &date);
    QDate baseDate() const { return base; }
    QDate currentDate() const { return current; }
    Event *selectedEvent() const { return selected; }
    const QFont &gridFont() const { return font; }
    int rows() const { return rowCount; }
    int columns() const { return columnCount; }

    void goToDate(const QDate &date, bool realign);
    void openEvent(Event *event);
    void openSelected();
    void deleteSelected();
    EventOccurrence *occurrenceAt(const QPoint &contentsPos) const;

    virtual void scrollToDate(const QDate &date, bool realign) = 0;
    virtual QString dayLabel(const QDate &date) const = 0;
    virtual QDate dateAt(const QPoint &contentsPos) const = 0;
    virtual QRect dateRect(const QDate &date) const = 0;

    // Lane layout and painting.
    void layoutDate(const QDate &date);
    // Forgets every layout and entry; the next paint lays the dates out again.
    void refresh();
    QString occurrenceText(EventOccurrence *entry, const QDate &date, const QRect &rect,
                           bool full) const;
    // The entry in a lane of a laid-out date, null for a free lane; -1 when none is used.
    EventOccurrence *laneEntry(const QDate &date, int lane) const;
    int topLaneOf(const QDate &date) const { return topLane.value(date, -1); }
    const QList<CalendarHitItem> &hitList() const { return hitItems; }

    // The scroll content.
    int contentsX() const { return 0; }
    int contentsY() const;
    int contentsHeight() const { return contentHeight; }
    int visibleWidth() const;
    int visibleHeight() const;
    double rowHeight() const { return double(visibleHeight()) / rowCount; }
    double columnWidth() const { return double(visibleWidth()) / columnCount; }
    void setContentsPos(int x, int y);
    int lineHeight() const;

signals:
    void currentChanged(const QDate &date);
    void rangeChanged(const QDate &first, const QDate &last);
    void selectionChanged();

public slots:
    void slotScrollNextLine();
    void slotScrollPrevLine();
    void slotScrollPrevNextPage();
    void slotScrollSliderMoved(int value = 0);
    void sendUpdate();

protected:
    virtual void paintDay(QPainter *painter, const QDate &date, int x, int y, int w, int h,
                          const QString &label);
    void paintCells(QPainter *painter);
    // Whether the date's cell has a neighbour on its left in the same row of cells.
    virtual bool hasLeftNeighbour(const QDate &date) const;
    // The first date of the row of cells that holds the date.
    virtual QDate rowStart(const QDate &date) const;
    // The first date shown in a row of the strip.
    virtual QDate rowFirstDate(int row) const;
    // Days added to the current date by a navigation key; false for other keys.
    virtual bool keyStep(int key, QDate &date) const = 0;
    // Days the base date moves when the wheel runs past an end of the content.
    virtual int overflowDays() const { return 7; }
    // The new contents and steps after a viewport resize.
    virtual void resizeViewport(const QSize &oldSize, const QSize &newSize) = 0;
    void resizeContents(int height);
    void hitItem(EventOccurrence *entry, const QRect &rect, const QDate &date);
    QColor entryColour(const Event *event, const QColor &none) const;
    bool isBirthday(const EventOccurrence *entry) const;

    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showToolTip(QHelpEvent *event);

    int rowCount = 1;
    int columnCount = 1;

private:
    QPoint toContents(const QPoint &viewportPos) const;
    void selectAt(const QPoint &contentsPos);
    void newEventOn(const QDate &date);
    void freeOccurrences();
    void placeBirthdays(const QDate &date, int &highest, int &freeFrom);
    int firstFreeLane(const QDate &date, int &freeFrom) const;
    void setLane(const QDate &date, int lane, EventOccurrence *entry);

    QDate base;
    QDate current;
    Event *selected = nullptr;
    QFont font;
    int lastScrollValue = 0;
    int contentHeight = 0;
    int wheelRemainder = 0;
    QHash<QDate, QList<EventOccurrence *>> lanes;
    QHash<QDate, int> topLane;
    QList<CalendarHitItem> hitItems;
    std::vector<EventOccurrence *> ownedOccurrences;
};

// The month (6 rows) and fortnight (2 rows) forms: one row per week, Saturday and Sunday
// sharing the last column.
class MonthCalendarGrid : public CalendarGrid
{
    Q_OBJECT

public:
    MonthCalendarGrid(QWidget *parent, int rows, int columns);

    void scrollToDate(const QDate &date, bool realign) override;
    QString dayLabel(const QDate &date) const override;
    QDate dateAt(const QPoint &contentsPos) const override;
    QRect dateRect(const QDate &date) const override;
    QSize sizeHint() const override;

signals:
    void viewportResized(const QSize &size);

protected:
    bool keyStep(int key, QDate &date) const override;
    void resizeViewport(const QSize &oldSize, const QSize &newSize) override;
};

// A week a page in three rows of two cells.
class WeekCalendarGrid : public CalendarGrid
{
    Q_OBJECT

public:
    explicit WeekCalendarGrid(QWidget *parent);

    void scrollToDate(const QDate &date, bool realign) override;
    QString dayLabel(const QDate &date) const override;
    QDate dateAt(const QPoint &contentsPos) const override;
    QRect dateRect(const QDate &date) const override;
    QSize sizeHint() const override;

protected:
    bool hasLeftNeighbour(const QDate &date) const override;
    QDate rowStart(const QDate &date) const override;
    QDate rowFirstDate(int row) const override;
    bool keyStep(int key, QDate &date) const override;
    void resizeViewport(const QSize &oldSize, const QSize &newSize) override;
};

// A day a page: the all-day bars, the hour scale with the working hours and the timed
// entries side by side.
class DayCalendarGrid : public CalendarGrid
{
    Q_OBJECT

public:
    explicit DayCalendarGrid(QWidget *parent);

    void scrollToDate(const QDate &date, bool realign) override;
    QString dayLabel(const QDate &date) const override;
    QDate dateAt(const QPoint &contentsPos) const override;
    QRect dateRect(const QDate &date) const override;
    QSize sizeHint() const override;
    // The columns of the timed entries of a laid-out date, in placement order, and how
    // many there are.
    QList<QPair<EventOccurrence *, int>> timedColumns(const QDate &date, int &count) const;
    // The label column's width.
    int scaleWidth() const;

protected:
    void paintDay(QPainter *painter, const QDate &date, int x, int y, int w, int h,
                  const QString &label) override;
    bool hasLeftNeighbour(const QDate &) const override { return false; }
    QDate rowStart(const QDate &date) const override { return date; }
    QDate rowFirstDate(int row) const override;
    bool keyStep(int key, QDate &date) const override;
    int overflowDays() const override { return 1; }
    void resizeViewport(const QSize &oldSize, const QSize &newSize) override;
};

// Whole-day division that rounds towards minus infinity, for dates before the base.
inline qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
