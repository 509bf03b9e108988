// The event editor's fields from the event and back: the rule and duration texts mapped to
// the recurrence tab's widgets, and what OK writes.
#include "calendar/eventeditor_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/recentlocations_p.h"
#include "toolkit/dateedit.h"
#include "toolkit/util/showmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <limits>

namespace {

// A decimal number brought into int's range, 0 when the text is not one; the spin boxes
// then bring it into theirs.
int clampedNumber(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) {
        // Too many digits for 64 bits is still a large number.
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        return digits.match(text).hasMatch() ? std::numeric_limits<int>::max() : 0;
    }
    return int(qBound(qint64(std::numeric_limits<int>::min()), value,
                      qint64(std::numeric_limits<int>::max())));
}

// What a field holds, read as the loader reads a file's times.
EventTime fieldTime(const DateTimeEdit *field)
{
    return EventTime::fromWallClock(field->datePart()->date(), field->timePart()->time());
}

// Keeps the stored wall clock while the moment is the same (a time in a daylight-saving gap
// shows moved and must not come back moved).
void setTimeField(Event *event, const EventTime &time, bool start)
{
    const QDateTime current = start ? event->start() : event->end();
    if (time.moment == current) {
        if (start)
            event->setStart(current);
        else
            event->setEnd(current);
    } else if (start) {
        event->setStartField(time);
    } else {
        event->setEndField(time);
    }
}

// A chooser shows the item at index only when there is one.
void chooseItem(QComboBox *chooser, int index)
{
    if (index >= 0 && index < chooser->count())
        chooser->setCurrentIndex(index);
}

} // namespace

void EventEditor::readEvent()
{
    const Event &e = *editedEvent;
    startField->setDateTime(e.start());
    endField->setDateTime(e.end());
    titleField->setText(e.subject());
    notesField->setPlainText(e.text());
    if (locationChooser)
        locationChooser->setEditText(e.location());
    if (completedField)
        completedField->setValue(e.percentComplete());
    if (priorityChooser)
        chooseItem(priorityChooser, e.priority());
    if (categoryChooser) {
        if (const EventCategory *category = eventCategory(e.categoryId()))
            chooseItem(categoryChooser, categoryChooser->findText(category->name()));
    }
    allDayBox->setChecked(e.isAllDay());

    const QString rule = e.recurrence();
    if (!rule.isEmpty()) {
        repeatBox->setChecked(true);
        const QStringView rest = QStringView(rule).mid(1);
        switch (rule.at(0).unicode()) {
        case 'D':
            dailyChoice->setChecked(true);
            dailyInterval->setValue(clampedNumber(rest));
            break;
        case 'W': {
            weeklyChoice->setChecked(true);
            static const QRegularExpression pattern(QStringLiteral("W(\\d+)D([01]{7})"));
            const QRegularExpressionMatch match = pattern.match(rule);
            if (match.hasMatch()) {
                weeklyInterval->setValue(clampedNumber(match.capturedView(1)));
                const QStringView days = match.capturedView(2);
                for (int i = 0; i < 7; ++i)
                    dayBoxes[i]->setChecked(days.at(i) != QLatin1Char('0'));
            }
            break;
        }
        case 'M':
            sameDateChoice->setChecked(true);
            sameDateInterval->setValue(clampedNumber(rest));
            break;
        case 'O': {
            ordinalChoice->setChecked(true);
            static const QRegularExpression pattern(QStringLiteral("O(\\d+)/(\\d+)/(\\d+)"));
            const QRegularExpressionMatch match = pattern.match(rule);
            if (match.hasMatch()) {
                chooseItem(ordinalChooser, clampedNumber(match.capturedView(1)));
                chooseItem(dayKindChooser, clampedNumber(match.capturedView(2)));
                ordinalInterval->setValue(clampedNumber(match.capturedView(3)));
            }
            break;
        }
        default:
            break;
        }
    }

    const QString duration = e.recurrenceDuration();
    if (duration == QLatin1String("N")) {
        indefinitelyChoice->setChecked(true);
    } else if (duration.startsWith(QLatin1Char('A'))) {
        countChoice->setChecked(true);
        countField->setValue(clampedNumber(QStringView(duration).mid(1)));
    } else if (duration.startsWith(QLatin1Char('B'))) {
        untilChoice->setChecked(true);
        static const QRegularExpression pattern(QStringLiteral("B(\\d{4})(\\d{2})(\\d{2})"));
        const QRegularExpressionMatch match = pattern.match(duration);
        if (match.hasMatch()) {
            const QDate until(match.capturedView(1).toInt(), match.capturedView(2).toInt(),
                              match.capturedView(3).toInt());
            if (until.isValid())
                untilField->setDate(until);
        }
    }

    if (!e.reminder().isEmpty()) {
        remindBox->setChecked(true);
        reminderChooser->setEditText(e.reminder());
    }
}

QString EventEditor::recurrenceText() const
{
    if (!repeatBox->isChecked())
        return QString();
    if (dailyChoice->isChecked())
        return QLatin1Char('D') + QString::number(dailyInterval->value());
    if (weeklyChoice->isChecked()) {
        QString rule = QLatin1Char('W') + QString::number(weeklyInterval->value()) + QLatin1Char('D');
        for (const QCheckBox *box : dayBoxes)
            rule += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return rule;
    }
    if (sameDateChoice->isChecked())
        return QLatin1Char('M') + QString::number(sameDateInterval->value());
    return QStringLiteral("O%1/%2/%3")
        .arg(ordinalChooser->currentIndex())
        .arg(dayKindChooser->currentIndex())
        .arg(ordinalInterval->value());
}

QString EventEditor::durationText() const
{
    if (countChoice->isChecked())
        return QLatin1Char('A') + QString::number(countField->value());
    if (untilChoice->isChecked()) {
        const QDate until = untilField->date();
        if (until.isValid())
            return QLatin1Char('B') + until.toString(QStringLiteral("yyyyMMdd"));
    }
    return QStringLiteral("N");
}

void EventEditor::accept()
{
    if (existing && gone) {
        const QString text = task
            ? tr("This task has been deleted; your changes to it cannot be saved.")
            : tr("This event has been deleted; your changes to it cannot be saved.");
        showMessageTo(this, MessageWarning, "%s", text.toLocal8Bit().constData());
        reject();
        return;
    }
    Event *e = editedEvent;
    if (!e) {
        e = new Event(0, 0);
        e->setFlag(EventTask, task);
    }
    const EventTime start = fieldTime(startField);
    const EventTime end = fieldTime(endField);
    const bool timesChanged = start.moment != e->start() || end.moment != e->end();
    setTimeField(e, start, true);
    setTimeField(e, end, false);
    e->setSubject(titleField->text());
    e->setText(notesField->toPlainText());
    if (locationChooser) {
        const QString location = locationChooser->currentText();
        e->setLocation(location);
        if (!location.isEmpty())
            addRecentLocation(location);
    }
    bool completionChanged = false;
    if (completedField) {
        completionChanged = completedField->value() != e->percentComplete();
        e->setPercentComplete(completedField->value());
    }
    if (priorityChooser)
        e->setPriority(qMax(0, priorityChooser->currentIndex()));
    if (categoryChooser) {
        const EventCategory *category = eventCategory(categoryChooser->currentText());
        e->setCategoryId(category ? int(category->id()) : 0);
    }
    e->setFlag(EventAllDay, allDayBox->isChecked());
    e->setRecurrence(recurrenceText());
    e->setRecurrenceDuration(durationText());

    const QString reminder = remindBox->isChecked() ? reminderChooser->currentText() : QString();
    const bool reminderChanged = reminder != e->reminder();
    e->setReminderText(reminder);
    // Otherwise the alarm stays as it is, a snoozed one included.
    if (timesChanged || reminderChanged) {
        if (reminder.isEmpty())
            e->setReminder(QDateTime(), QString());
        else
            e->setReminder(task ? e->end() : e->start(), reminder);
    }
    if (task && completionChanged)
        e->completeRecurringTask(true);
    calendarChanged();
    QDialog::accept();
}

void EventEditor::refillCategoryChooser()
{
    if (!categoryChooser)
        return;
    const QString shown = categoryChooser->currentText();
    categoryChooser->clear();
    categoryChooser->addItem(QString());
    for (const EventCategory *category : std::as_const(eventCategoryStore().categories()))
        categoryChooser->addItem(category->name());
    // The user's choice stands while its category exists; a removed one gives way to the
    // event's own category.
    QString choice = shown;
    if (!choice.isEmpty() && !eventCategory(choice)) {
        const EventCategory *own = editedEvent ? eventCategory(editedEvent->categoryId()) : nullptr;
        choice = own ? own->name() : QString();
    }
    const int index = choice.isEmpty() ? 0 : categoryChooser->findText(choice);
    categoryChooser->setCurrentIndex(qMax(0, index));
}
