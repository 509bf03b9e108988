/*
 * Shows six weeks around one date and lets the user move it by buttons, wheel, keys or mouse. Most
 * moves pass through moveTo, which sets shownDate and has refresh recolour the cells and rewrite
 * the heading. As a popup it is run by getDate, which waits in a local event loop until hideEvent
 * or the destructor calls endWait. The result travels in shownDate and chosen, so both must be set
 * before hide(), which ends the wait.
 */
#include "calendar/datepicker.h"

#include "calendar/eventlist_p.h"
#include "toolkit/images.h"
#include "toolkit/util/clock.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

DatePicker::DatePicker(const QDate &date, bool prevButton, bool nextButton, QWidget *parent)
    : QFrame(parent), shownDate(date), openingDate(date)
{
    init(prevButton, nextButton);
}

DatePicker::DatePicker(const QDate &date, const QPoint &pos, QWidget *parent)
    : QFrame(parent, Qt::Popup), shownDate(date), openingDate(date), popup(true)
{
    init(true, true);
    // QPoint treats (0, 0) as null, so that position is not applied either.
    if (!pos.isNull())
        move(pos);
}

DatePicker::~DatePicker()
{
    // A popup destroyed while getDate waits must not leave its loop running.
    endWait();
}

void DatePicker::init(bool prevButton, bool nextButton)
{
    // openingDate follows, so that Escape returns to today and not to an invalid date.
    if (!shownDate.isValid())
        shownDate = openingDate = currentDateTime().date();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    if (prevButton) {
        auto *button = new QToolButton(this);
        button->setIcon(getIcon(QStringLiteral("smbackwards")));
        button->setToolTip(tr("Previous Month"));
        button->setAccessibleName(button->toolTip());
        button->setAutoRaise(true);
        // Without this a click would take the focus from the picker, and the arrow keys would stop
        // moving the date.
        button->setFocusPolicy(Qt::NoFocus);
        // The date moves before the signal goes out, so a slot that calls date() gets the new
        // month.
        connect(button, &QToolButton::clicked, this, [this] { prev(); emit prevClicked(); });
        top->addWidget(button);
    }
    heading = new QLabel(this);
    heading->setAlignment(Qt::AlignCenter);
    top->addWidget(heading, 1);
    if (nextButton) {
        auto *button = new QToolButton(this);
        button->setIcon(getIcon(QStringLiteral("smforwards")));
        button->setToolTip(tr("Next Month"));
        button->setAccessibleName(button->toolTip());
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this] { next(); emit nextClicked(); });
        top->addWidget(button);
    }
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    const char *const names[] = {QT_TR_NOOP("Sun"), QT_TR_NOOP("Mon"), QT_TR_NOOP("Tue"),
                                 QT_TR_NOOP("Wed"), QT_TR_NOOP("Thu"), QT_TR_NOOP("Fri"),
                                 QT_TR_NOOP("Sat")};
    for (int column = 0; column < 7; ++column) {
        auto *label = new QLabel(tr(names[column]), this);
        label->setAlignment(Qt::AlignCenter);
        label->setMargin(3);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Mid);
        grid->addWidget(label, 0, column);
        weekdayLabels.append(label);
    }
    // Six rows are enough for any month: at most 7 days come before the first and 31 follow, 38 in
    // all. Cell 10 lands in grid row 2, column 3, below the weekday names in row 0.
    for (int cell = 0; cell < 42; ++cell) {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMargin(1);
        label->setAutoFillBackground(true);
        label->setTextFormat(Qt::RichText);
        grid->addWidget(label, 1 + cell / 7, cell % 7);
        dayLabels.append(label);
    }
    layout->addLayout(grid);

    if (popup) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        setLineWidth(2);
    }
    setFocusPolicy(Qt::StrongFocus);
    // Comes last because refresh writes to the heading and the day labels made above.
    refresh();
}

// For a month that starts on a Wednesday back is 3, so cell 0 is the Sunday before and cell 3 the
// first. The cell number is not checked: -1 or 42 gives the day just outside the grid.
QDate DatePicker::cellDate(int cell) const
{
    const QDate first(shownDate.year(), shownDate.month(), 1);
    // The last Sunday before the first; a month starting on a Sunday gets a full week before.
    const int back = first.dayOfWeek() % 7 == 0 ? 7 : first.dayOfWeek() % 7;
    return first.addDays(cell - back);
}

void DatePicker::refresh()
{
    const QDate today = currentDateTime().date();
    for (int cell = 0; cell < dayLabels.size(); ++cell) {
        QLabel *label = dayLabels[cell];
        const QDate date = cellDate(cell);
        QPalette palette = label->palette();
        // The label fills itself with the Window brush. Highlight and Base stay as they were, so
        // the next refresh can choose between them again.
        palette.setBrush(QPalette::Window, palette.brush(date == shownDate ? QPalette::Highlight
                                                                           : QPalette::Base));
        label->setPalette(palette);
        const char *colour;
        // The order decides when several cases hold: today stays red even when selected, and a day
        // with events is blue even when it belongs to a neighbouring month. A popup does not look
        // up events at all.
        if (date == today)
            colour = "red";
        else if (date == shownDate)
            colour = "white";
        else if (!popup && hasEventsOn(date))
            colour = "blue";
        else if (date.month() == shownDate.month())
            colour = "black";
        else
            colour = "gray";
        label->setText(QStringLiteral("<font color=\"%1\">%2</font>")
                           .arg(QLatin1String(colour))
                           .arg(date.day()));
        // The cell shows the day of the month alone; a screen reader says the whole date.
        label->setAccessibleName(QLocale::system().toString(date, QLocale::LongFormat));
    }
    heading->setText(QLocale::system().toString(shownDate, QStringLiteral("MMMM yyyy")));
}

// An invalid date leaves the shown one in place, but the cells are still redrawn, which also picks
// up a change of day or of events.
void DatePicker::moveTo(const QDate &date)
{
    if (date.isValid())
        shownDate = date;
    refresh();
}

// addMonths shortens the day to fit: 31 March goes back to 28 or 29 February, and next() then
// gives that day in March, not the 31st.
void DatePicker::prev() { moveTo(shownDate.addMonths(-1)); }
void DatePicker::next() { moveTo(shownDate.addMonths(1)); }
void DatePicker::setDate(const QDate &date) { moveTo(date); }

void DatePicker::endWait()
{
    if (!waiting)
        return;
    // Cleared first, so that the destructor does nothing after a hide has already ended the wait.
    waiting = false;
    if (loop)
        loop->quit();
}

void DatePicker::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    endWait();
}

void DatePicker::wheelEvent(QWheelEvent *event)
{
    // Fine-grained wheels send parts of a notch; they count once they add up to one.
    wheelRemainder += event->angleDelta().y();
    // Three deltas of 50 add up to 150: one step, with 30 carried over. Division rounds towards
    // zero, so the remainder keeps its sign when the wheel turns the other way. A positive step
    // goes back a year.
    const int steps = wheelRemainder / 120;
    wheelRemainder -= steps * 120;
    if (steps != 0)
        moveTo(shownDate.addYears(-steps));
    event->accept();
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A popup also receives presses outside itself. Such a press dismisses it, and with chosen
    // false getDate returns a null date.
    if (!rect().contains(pos)) {
        shownDate = openingDate;
        chosen = false;
        hide();
        return;
    }
    auto *label = qobject_cast<QLabel *>(childAt(pos));
    // Without a label under the mouse the cast gives null, which is not in the list; the heading
    // and the weekday names are not in it either. All of these give -1 and are ignored.
    const int cell = dayLabels.indexOf(label);
    if (cell < 0)
        return;
    shownDate = cellDate(cell);
    chosen = true;
    // A slot may delete the picker, after which no member may be touched.
    QPointer<DatePicker> alive(this);
    emit dateClicked(shownDate);
    if (!alive)
        return;
    if (popup)
        hide();
    else
        refresh();
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: moveTo(shownDate.addDays(-1)); break;
    case Qt::Key_Right: moveTo(shownDate.addDays(1)); break;
    case Qt::Key_Up: moveTo(shownDate.addDays(-7)); break;
    case Qt::Key_Down: moveTo(shownDate.addDays(7)); break;
    case Qt::Key_PageUp: moveTo(shownDate.addMonths(-1)); break;
    case Qt::Key_PageDown: moveTo(shownDate.addMonths(1)); break;
    case Qt::Key_Home: moveTo(shownDate.addYears(-1)); break;
    case Qt::Key_End: moveTo(shownDate.addYears(1)); break;
    case Qt::Key_Escape:
        shownDate = openingDate;
        chosen = false;
        if (popup)
            hide();
        else
            refresh();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // An embedded picker has nothing to confirm, so the key is passed on to the parent. In a
        // popup it accepts the shown date without emitting dateClicked.
        if (!popup) {
            event->ignore();
            return;
        }
        chosen = true;
        hide();
        break;
    default:
        QFrame::keyPressEvent(event);
        return;
    }
}

QDate DatePicker::getDate(QWidget *parent, const QDate &date, const QPoint &pos)
{
    // The parent may be destroyed while the loop runs and take the picker with it; the pointer is
    // then null and the result stays a null date.
    QPointer<DatePicker> picker = new DatePicker(date, pos, parent);
    QEventLoop loop;
    picker->loop = &loop;
    picker->waiting = true;
    picker->show();
    picker->setFocus();
    // If the picker was hidden or destroyed while being shown, the wait is already over, and
    // quitting a loop before exec() has no effect: it would then run with nothing left to end it.
    if (picker && picker->waiting)
        loop.exec();
    QDate result;
    if (picker) {
        // The loop is a local object, so the picker lets go of it before its destructor calls
        // endWait.
        picker->loop = nullptr;
        if (picker->chosen)
            result = picker->shownDate;
        delete picker;
    }
    return result;
}
