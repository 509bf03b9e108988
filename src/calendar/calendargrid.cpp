/*
 * Handles what the calendar's grids have in common: scrolling, selection, mouse and keyboard
 * input, and opening, creating or deleting events. Derived classes supply the geometry through
 * dateAt, dateRect, scrollToDate and keyStep, and positions are turned into contents coordinates
 * before they are asked. Entries noted by hitItem are what occurrenceAt searches for clicks, menus
 * and tooltips. A changed scroll bar value leads to sendUpdate, which tells listeners the dates in
 * view.
 */
#include "calendar/calendargrid_p.h"

#include "calendar/calendargridaccessible_p.h"
#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventeditor_p.h"
#include "calendar/eventlist_p.h"
#include "contacts/contacteditor.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace {
} // namespace

CalendarGrid::CalendarGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    current = currentDateTime().date();
    setBaseDate(QDate(current.year(), current.month(), 1).addYears(-1));
    // The member hides the method of that name, hence the qualified call. A font sized in pixels
    // reports -1 points and stays as it is.
    font = QAbstractScrollArea::font();
    if (font.pointSize() >= 10)
        font.setPointSize(font.pointSize() - 2);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(false);
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this,
            &CalendarGrid::slotScrollSliderMoved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sendUpdate(); });
    // Whoever deletes the selected event (a task pad, an editor), the selection goes with it.
    connect(&calendarNotifier(), &CalendarNotifier::eventDestroyed, this, [this](Event *gone) {
        if (gone == selected) {
            selected = nullptr;
            emit selectionChanged();
        }
    });
    connect(&calendarNotifier(), &CalendarNotifier::calendarChanged, this, &CalendarGrid::refresh);
    // The keyboard and the mouse move the current day and the selection: assistive
    // technology follows.
    installCalendarGridAccessibility();
    connect(this, &CalendarGrid::currentChanged, this, [this] { announceCalendarGridFocus(this); });
    connect(this, &CalendarGrid::selectionChanged, this, [this] { announceCalendarGridFocus(this); });
}

CalendarGrid::~CalendarGrid()
{
    hitItems.clear();
    lanes.clear();
    topLane.clear();
    selected = nullptr;
    freeOccurrences();
}

void CalendarGrid::setBaseDate(const QDate &date)
{
    // dayOfWeek is 1 for Monday, so a Monday stays, a Wednesday goes back 2 days and a Sunday 6.
    base = date.addDays(1 - date.dayOfWeek());
}

int CalendarGrid::contentsY() const { return verticalScrollBar()->value(); }
int CalendarGrid::visibleWidth() const { return viewport()->width(); }
int CalendarGrid::visibleHeight() const { return viewport()->height(); }

void CalendarGrid::setContentsPos(int, int y)
{
    // The bar clamps y to its range and signals only a real change, so the viewport is updated
    // here in any case.
    verticalScrollBar()->setValue(y);
    viewport()->update();
}

void CalendarGrid::resizeContents(int height)
{
    contentHeight = height;
    // Contents of 6000 in a viewport of 600 give a range of 0 to 5400; contents shorter than the
    // viewport give 0 to 0.
    verticalScrollBar()->setRange(0, qMax(0, height - visibleHeight()));
}

int CalendarGrid::lineHeight() const { return QFontMetrics(font).height() + 1; }

QPoint CalendarGrid::toContents(const QPoint &viewportPos) const
{
    return viewportPos + QPoint(contentsX(), contentsY());
}

void CalendarGrid::goToDate(const QDate &date, bool realign)
{
    current = date;
    // The scroll comes first because sendUpdate reads the resulting position. It is called
    // outright since a move of the base date alone brings no signal from the bar.
    scrollToDate(current, realign);
    emit currentChanged(current);
    sendUpdate();
}

void CalendarGrid::sendUpdate()
{
    // Both corners lie 4 pixels inside the edges: at a width of 700 the last pixel is 699 and x is
    // 695.
    const QDate first = dateAt(QPoint(contentsX() + 4, contentsY() + 4));
    const QDate last = dateAt(QPoint(contentsX() + visibleWidth() - 5,
                                     contentsY() + visibleHeight() - 5));
    emit rangeChanged(first, last);
}

void CalendarGrid::openEvent(Event *event)
{
    if (!event)
        return;
    if (event->contact()) {
        auto *editor = new ContactEditor(event->contact(), nullptr, this);
        editor->show();
        return;
    }
    (new EventEditor(event, this))->show();
}

void CalendarGrid::openSelected()
{
    if (selected)
        openEvent(selected);
}

void CalendarGrid::newEventOn(const QDate &date)
{
    (new EventEditor(false, QDateTime(date, QTime(0, 0)), this))->show();
}

void CalendarGrid::deleteSelected()
{
    // An event with a contact is not deleted here; the context menu disables its entry by the same
    // test.
    if (!selected || selected->contact())
        return;
    bool confirmed = true;
    bool ticked = false;
    if (!isConfirmationSilenced(SilencedConfirmation::DeleteEvent))
        confirmed = MsgBox::confirmWithCheck(
            this, tr("Please confirm that you wish to delete the event '%1'.").arg(selected->subject()),
            tr("&Delete"), tr("Do&n't Delete"), tr("Don't ask me this again"), &ticked, 2);
    // The question ran an event loop: the event may have gone meanwhile.
    if (confirmed && selected) {
        // Cleared before the delete, so that the eventDestroyed handler finds no match and
        // selectionChanged is emitted once.
        Event *doomed = selected;
        selected = nullptr;
        delete doomed;
        emit selectionChanged();
    }
    // Stored whatever the answer was; the or keeps the bits of other confirmations.
    if (ticked)
        Config::setInt(ConfigKey::DisabledConfirmations,
                       Config::getInt(ConfigKey::DisabledConfirmations)
                           | confirmationBit(SilencedConfirmation::DeleteEvent));
}

EventOccurrence *CalendarGrid::occurrenceAt(const QPoint &contentsPos) const
{
    const QDate date = dateAt(contentsPos);
    for (const CalendarHitItem &item : hitItems) {
        // The right and bottom edges count too, one pixel more than in QRect::contains: left 10
        // and width 50 accept x from 10 to 60. The date test keeps that pixel out of the next
        // cell. Where entries overlap, the first one noted wins.
        const QRect &r = item.rect;
        const bool inside = contentsPos.x() >= r.left() && contentsPos.x() <= r.left() + r.width()
                            && contentsPos.y() >= r.top() && contentsPos.y() <= r.top() + r.height();
        if (inside && item.date == date)
            return item.occurrence;
    }
    return nullptr;
}

void CalendarGrid::hitItem(EventOccurrence *entry, const QRect &rect, const QDate &date)
{
    hitItems.append({entry, rect, date});
}

bool CalendarGrid::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        QHelpEvent mapped(QEvent::ToolTip, viewport()->mapFrom(this, help->pos()), help->globalPos());
        showToolTip(&mapped);
        return true;
    }
    return QAbstractScrollArea::event(e);
}

bool CalendarGrid::viewportEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ToolTip:
        showToolTip(static_cast<QHelpEvent *>(e));
        return true;
    case QEvent::Paint: {
        QPainter painter(viewport());
        // From here on painting uses contents coordinates: with the bar at 300, contents y 300
        // lands on the viewport's top line. The exposed area is shifted the opposite way to match.
        painter.translate(-contentsX(), -contentsY());
        const QRect area = static_cast<QPaintEvent *>(e)->rect().translated(contentsX(), contentsY());
        painter.fillRect(area, palette().brush(QPalette::Mid));
        paintCells(&painter);
        return true;
    }
    case QEvent::Resize: {
        auto *resize = static_cast<QResizeEvent *>(e);
        setUpdatesEnabled(false);
        resizeViewport(resize->oldSize(), resize->size());
        setUpdatesEnabled(true);
        viewport()->update();
        return QAbstractScrollArea::viewportEvent(e);
    }
    default:
        return QAbstractScrollArea::viewportEvent(e);
    }
}

void CalendarGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CalendarGrid::keyPressEvent(QKeyEvent *e)
{
    // keyStep works on a copy, so current changes only for a key it knows; other keys are ignored
    // and can reach the parent.
    QDate date = current;
    if (!keyStep(e->key(), date)) {
        e->ignore();
        return;
    }
    current = date;
    scrollToDate(current, false);
    emit currentChanged(current);
    sendUpdate();
}

void CalendarGrid::selectAt(const QPoint &contentsPos)
{
    EventOccurrence *entry = occurrenceAt(contentsPos);
    selected = entry ? entry->event : nullptr;
}

void CalendarGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = toContents(e->position().toPoint());
    selectAt(pos);
    setFocus(Qt::MouseFocusReason);
    current = dateAt(pos);
    viewport()->update();
    emit selectionChanged();
}

void CalendarGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = toContents(e->position().toPoint());
    if (EventOccurrence *entry = occurrenceAt(pos))
        openEvent(entry->event);
    else
        newEventOn(dateAt(pos));
}

void CalendarGrid::wheelEvent(QWheelEvent *e)
{
    // Fine-grained wheels send parts of a notch; they count once they add up to one.
    wheelRemainder += e->angleDelta().y();
    // Three deltas of 50 give no step, no step, then one with 30 left over. Turning the wheel up
    // is positive, so the sign is flipped to reach earlier dates.
    const int steps = -(wheelRemainder / 120);
    wheelRemainder %= 120;
    e->accept();
    if (steps == 0)
        return;
    const int dy = steps * visibleHeight();
    const int y = contentsY();
    // A step is a whole page. Past either end the bar stops at its limit and the base date moves
    // instead: at 5400 of 6000 with 600 visible, one step down would need 6600.
    if (y + dy < 0) {
        setContentsPos(0, y + dy);
        base = base.addDays(-overflowDays());
    } else if (y + dy + visibleHeight() > contentHeight) {
        setContentsPos(0, y + dy);
        base = base.addDays(overflowDays());
    } else {
        setContentsPos(0, y + dy);
    }
    viewport()->update();
    // Needed at the ends, where the bar's value stays put and gives no signal although the dates
    // have changed.
    sendUpdate();
}

void CalendarGrid::contextMenuEvent(QContextMenuEvent *e)
{
    // A menu asked for from the keyboard reaches the scroll area itself, a mouse's the viewport.
    const QPoint pos = toContents(e->reason() == QContextMenuEvent::Keyboard
                                      ? viewport()->mapFrom(this, e->pos())
                                      : e->pos());
    selectAt(pos);
    viewport()->update();
    emit selectionChanged();
    const QDate date = dateAt(pos);

    QMenu menu(this);
    QAction *newEvent = menu.addAction(tr("&New Event..."));
    newEvent->setData(3);
    QAction *properties = menu.addAction(tr("&Properties..."));
    properties->setData(1);
    properties->setEnabled(selected != nullptr);
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("&Delete"));
    remove->setData(2);
    remove->setEnabled(selected != nullptr && !selected->contact());

    // The menu runs an event loop in which the grid may be deleted, so alive is checked before a
    // member is used.
    QPointer<CalendarGrid> alive(this);
    QAction *chosen = execPopupMenu(&menu, e->globalPos());
    if (!alive || !chosen)
        return;
    switch (chosen->data().toInt()) {
    case 1: openSelected(); break;
    case 2: deleteSelected(); break;
    case 3: newEventOn(date); break;
    default: break;
    }
}

void CalendarGrid::showToolTip(QHelpEvent *e)
{
    const QPoint pos = toContents(e->pos());
    if (EventOccurrence *entry = occurrenceAt(pos)) {
        const QDate date = dateAt(pos);
        const QRect rect = dateRect(date);
        const QString full = occurrenceText(entry, date, rect, true);
        // The tooltip appears only when the full text differs from the cell's; the empty text
        // below hides one already showing.
        if (full != occurrenceText(entry, date, rect, false)) {
            QToolTip::showText(e->globalPos(), full, this);
            return;
        }
    }
    QToolTip::showText(e->globalPos(), QString(), this);
}

void CalendarGrid::slotScrollSliderMoved(int value) { lastScrollValue = value; }

void CalendarGrid::slotScrollPrevNextPage() { lastScrollValue = verticalScrollBar()->value(); }

void CalendarGrid::slotScrollNextLine()
{
    // A value equal to the recorded one means the line step could not move the bar, so the base
    // date moves instead: 1 day where overflowDays is 1, else 2 days with two columns and 7
    // otherwise.
    if (verticalScrollBar()->value() == lastScrollValue) {
        base = base.addDays(overflowDays() == 1 ? 1 : (columnCount == 2 ? 2 : 7));
        viewport()->update();
    }
    lastScrollValue = verticalScrollBar()->value();
}

void CalendarGrid::slotScrollPrevLine()
{
    if (verticalScrollBar()->value() == lastScrollValue) {
        base = base.addDays(-(overflowDays() == 1 ? 1 : (columnCount == 2 ? 2 : 7)));
        viewport()->update();
    }
    lastScrollValue = verticalScrollBar()->value();
}
