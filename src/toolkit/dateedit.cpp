/*
 * Builds the date, time and combined fields by wrapping Qt's editors and passing their signals
 * outwards: from the inner editor to DateEdit or TimeEdit, and from there to DateTimeEdit. The
 * lostFocus signals take the same path, so an owner can commit a value when editing ends. DateEdit
 * adds a state without a date, kept in a flag beside the editor because QDateEdit itself always
 * holds a date.
 */
#include "toolkit/dateedit.h"

#include "toolkit/changebutton_p.h"
#include "toolkit/fieldports.h"
#include "toolkit/util/clock.h"

#include <QCursor>
#include <QHBoxLayout>

namespace {

QDate today()
{
    // The conversion comes before date() because the day can differ: 23:30 UTC is already the next
    // day at UTC+1.
    return currentDateTime().toLocalTime().date();
}

QHBoxLayout *fieldRow(QWidget *widget, int spacing)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

DateEditWidget::DateEditWidget(QWidget *parent) : QDateEdit(parent) {}

void DateEditWidget::focusOutEvent(QFocusEvent *event)
{
    // Qt's handler runs first so that text still being typed is turned into a value before
    // listeners of lostFocus read it.
    QDateEdit::focusOutEvent(event);
    emit lostFocus();
}

TimeEditWidget::TimeEditWidget(QWidget *parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("hh:mm"));
}

void TimeEditWidget::focusOutEvent(QFocusEvent *event)
{
    QTimeEdit::focusOutEvent(event);
    emit lostFocus();
}

DateEdit::DateEdit(const QDate &date, QWidget *parent)
    : QWidget(parent), field(new DateEditWidget(this)), button(new ChangeButton(true, this))
{
    QHBoxLayout *layout = fieldRow(this, 1);
    layout->addWidget(field);
    layout->addWidget(button);
    // Focus given to the whole field lands on the button, which stays usable when the editor is
    // disabled.
    setFocusProxy(button);
    connect(field, &QDateEdit::dateChanged, this, &DateEdit::valueChanged);
    connect(field, &DateEditWidget::lostFocus, this, &DateEdit::lostFocus);
    connect(button, &QPushButton::clicked, this, &DateEdit::slotButtonPressed);
    setDate(date);
}

void DateEdit::setDate(const QDate &date)
{
    // The flag is set before the editor changes, because the editor's signal runs listeners at
    // once and DateTimeEdit calls date() from there.
    noDate = !date.isValid();
    field->setDate(noDate ? today() : date);
    field->setEnabled(!noDate);
}

QDate DateEdit::date() const
{
    return noDate ? QDate() : field->date();
}

void DateEdit::slotButtonPressed()
{
    const QDate chosen = dateChoices()->pickDate(this, QCursor::pos(), noDate ? today() : field->date());
    if (!chosen.isValid())
        return;
    // This also ends the no-date state and enables the editor.
    setDate(chosen);
    // Owners that commit on focus loss take the picked date.
    emit lostFocus();
}

TimeEdit::TimeEdit(const QTime &time, QWidget *parent)
    : QWidget(parent), field(new TimeEditWidget(this))
{
    QHBoxLayout *layout = fieldRow(this, 1);
    layout->addWidget(field);
    connect(field, &QTimeEdit::timeChanged, this, &TimeEdit::valueChanged);
    connect(field, &TimeEditWidget::lostFocus, this, &TimeEdit::lostFocus);
    setTime(time);
}

// There is no empty state as in DateEdit: an invalid time becomes 00:00. A time of 14:35:20 is
// stored as 14:35:00.
void TimeEdit::setTime(const QTime &time)
{
    // The field shows hours and minutes; seconds it cannot show must not come back.
    field->setTime(time.isValid() ? QTime(time.hour(), time.minute()) : QTime(0, 0));
}

QTime TimeEdit::time() const
{
    return field->time();
}

// Today and the current time just fill the parts until setDateTime at the end puts the real value
// in.
DateTimeEdit::DateTimeEdit(const QDateTime &value, QWidget *parent)
    : QWidget(parent), datePartEdit(new DateEdit(today(), this)),
      timePartEdit(new TimeEdit(currentDateTime().toLocalTime().time(), this))
{
    QHBoxLayout *layout = fieldRow(this, 6);
    layout->addWidget(datePartEdit);
    layout->addWidget(timePartEdit);
    connect(datePartEdit, &DateEdit::valueChanged, this, &DateTimeEdit::slotValueChanged);
    connect(timePartEdit, &TimeEdit::valueChanged, this, &DateTimeEdit::slotValueChanged);
    connect(datePartEdit, &DateEdit::lostFocus, this, &DateTimeEdit::lostFocus);
    connect(timePartEdit, &TimeEdit::lostFocus, this, &DateTimeEdit::lostFocus);
    setDateTime(value);
}

void DateTimeEdit::setDateTime(const QDateTime &value)
{
    // Without blocking, going from 1 May 10:00 to 2 June 12:00 would first report 2 June 10:00.
    // The previous blocking states are restored afterwards, in case a caller had blocked a part
    // already.
    const bool dateWasBlocked = datePartEdit->blockSignals(true);
    const bool timeWasBlocked = timePartEdit->blockSignals(true);
    datePartEdit->setDate(value.date());
    timePartEdit->setTime(value.time());
    datePartEdit->blockSignals(dateWasBlocked);
    timePartEdit->blockSignals(timeWasBlocked);
    emit valueChanged(value);
}

QDateTime DateTimeEdit::dateTime() const
{
    // Without a date the result is invalid, even though the time part still holds a time. The
    // result is in local time, whatever zone the value passed to setDateTime had.
    return QDateTime(datePartEdit->date(), timePartEdit->time());
}

void DateTimeEdit::setTimeEnabled(bool enabled)
{
    // A disabled time part still contributes its time to dateTime().
    timePartEdit->setEnabled(enabled);
}

void DateTimeEdit::slotValueChanged()
{
    emit valueChanged(dateTime());
}
