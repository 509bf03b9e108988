/*
 * Keeps the calendar's events in a line-based text: a first line with the last id, then "key
 * value" lines closed by "endevent" for each event, and "end" on its own. Loading runs from bytes
 * through parseEventsText to registerEventRecords, which replaces what the event store holds. A
 * main file that ends properly is then copied to the backup, and one without its "end" line gives
 * way to the backup. Saving depends on the store's dirty flag, which is cleared only once the text
 * is written.
 */
#include "calendar/calendarfiles_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/reminders_p.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"
#include "toolkit/util/textfiles.h"
#include "toolkit/util/textlinereader.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString eventsPath(bool backup)
{
    QString name = QStringLiteral("Events");
    if (backup)
        name += QStringLiteral(".backup");
    return configPath(name, false) ? name : QString();
}

// Text that is not a number, is negative or does not fit 32 bits gives 0, so a damaged line cannot
// stop the reading.
quint32 unsignedNumber(QStringView text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

int signedNumber(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// ASCII digits only: digits() subtracts '0', which would give nonsense for the digits of other
// scripts that QChar::isDigit accepts.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Does no checking of its own: the caller must have made sure that count digits stand at from.
int digits(QStringView text, qsizetype from, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (text.at(from + i).unicode() - '0');
    return value;
}

// The first "yyyyMMdd hhmm" anywhere in the text as a local wall-clock time; a text without
// one, or with an impossible date or time, gives a null time.
EventTime findTime(QStringView text)
{
    // Eight date digits, a blank and four clock digits. In "x20240229 0930" the window fails at 0,
    // because the character at 8 is a digit, and fits at 1, giving 2024-02-29 09:30.
    constexpr qsizetype width = 13;
    for (qsizetype at = 0; at + width <= text.size(); ++at) {
        bool fits = text.at(at + 8) == QLatin1Char(' ');
        for (qsizetype i = 0; fits && i < width; ++i)
            fits = i == 8 || isDigit(text.at(at + i));
        if (!fits)
            continue;
        const QDate date(digits(text, at, 4), digits(text, at + 4, 2), digits(text, at + 6, 2));
        const QTime time(digits(text, at + 9, 2), digits(text, at + 11, 2));
        return EventTime::fromWallClock(date, time);
    }
    return EventTime();
}

// Undoes escapeText, and copies the value straight when there is no backslash to resolve.
QString textValue(QStringView value)
{
    return value.contains(QLatin1Char('\\')) ? unescapeText(value.toString(), false)
                                             : value.toString();
}

// A line break left as it is would split the value over two lines, and a bare backslash would be
// taken for an escape by textValue.
bool needsEscaping(const QString &value)
{
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '\n' || u == '\r' || u == '\t')
            return true;
    }
    return false;
}

// value is never negative and has at most width digits.
void appendDigits(QString &out, int value, int width)
{
    // Bounds width at 8; the callers use 4 and 2. The digits are filled in from the right, so 7
    // with width 2 becomes "07", and the length is passed along because there is no terminating
    // NUL.
    char digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out += QLatin1String(digits, width);
}

// "yyyyMMdd hhmm" by hand: the locale's formatter costs more than the rest of a record.
void appendTime(QString &out, const char *key, const EventTime &time)
{
    // A null time writes no line at all, and the reader then leaves that field of the record at
    // its default.
    if (time.isNull())
        return;
    out += QLatin1String(key);
    const int year = time.wallDate.year();
    if (year >= 1 && year <= 9999)
        appendDigits(out, year, 4);
    else // a year that four digits cannot hold is written as Qt always wrote it
        out += time.wallDate.toString(QStringLiteral("yyyy"));
    appendDigits(out, time.wallDate.month(), 2);
    appendDigits(out, time.wallDate.day(), 2);
    out += QLatin1Char(' ');
    // Hours and minutes only, so a time comes back at the whole minute. It is the wall clock that
    // is stored, which findTime turns into an EventTime again.
    appendDigits(out, time.wallTime.hour(), 2);
    appendDigits(out, time.wallTime.minute(), 2);
    out += QLatin1Char('\n');
}

// The key must bring its trailing blank, since the reader splits the line there. An empty value
// writes no line.
void appendText(QString &out, const char *key, const QString &value)
{
    if (value.isEmpty())
        return;
    out += QLatin1String(key);
    out += needsEscaping(value) ? escapeText(value) : value;
    out += QLatin1Char('\n');
}

} // namespace

EventsFileContents parseEventsText(QStringView text)
{
    EventsFileContents contents;
    TextLineReader lines(text);
    QStringView line;
    if (!lines.next(line))
        return contents;
    // Only the first word of the first line counts: "12 abc" gives 12, and a line that starts with
    // no number gives 0.
    contents.lastId = unsignedNumber(line.trimmed().split(QLatin1Char(' ')).value(0));
    EventRecord record;
    bool assembling = false;
    while (lines.next(line)) {
        // The whole line must be "end". The end time of an event has the same key but a value
        // after it, as in "end 20240229 0930", and falls through to the keys below.
        if (line == QLatin1String("end")) {
            contents.endSeen = true;
            return contents;
        }
        if (line == QLatin1String("endevent")) {
            contents.records.append(record);
            // Starts afresh, so that a field missing from the next event does not take over this
            // one's value.
            record = EventRecord();
            assembling = false;
            continue;
        }
        // Splits at the first blank only, so a subject keeps the blanks inside it. A line without
        // a blank holds no value and is passed over.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        const QStringView key = line.left(blank);
        const QStringView value = line.mid(blank + 1);
        if (key == QLatin1String("event"))
            record.id = unsignedNumber(value);
        else if (key == QLatin1String("flags"))
            record.flags = unsignedNumber(value);
        else if (key == QLatin1String("completed"))
            record.completed = signedNumber(value);
        else if (key == QLatin1String("priority"))
            record.priority = signedNumber(value);
        else if (key == QLatin1String("category"))
            record.category = signedNumber(value);
        else if (key == QLatin1String("start"))
            record.start = findTime(value);
        else if (key == QLatin1String("end"))
            record.end = findTime(value);
        else if (key == QLatin1String("alarm"))
            record.alarm = findTime(value);
        else if (key == QLatin1String("subject"))
            record.subject = textValue(value);
        else if (key == QLatin1String("location"))
            record.location = textValue(value);
        else if (key == QLatin1String("reminder"))
            record.reminder = textValue(value);
        else if (key == QLatin1String("recur"))
            record.recurrence = textValue(value);
        else if (key == QLatin1String("recurduration"))
            record.recurrenceDuration = textValue(value);
        else if (key == QLatin1String("text"))
            record.text = textValue(value);
        else
            continue; // "group", "artno" and anything unknown
        // Reached only by a known key, so unknown lines after the last "endevent" do not make up
        // an event.
        assembling = true;
    }
    // A file cut short: the record it was in the middle of still counts.
    if (assembling)
        contents.records.append(record);
    // Getting here means that no "end" line was found; endSeen is not set, and loadEvents acts on
    // that.
    return contents;
}

QString eventsFileText(quint32 lastId, const QList<Event *> &events)
{
    QString text;
    // A guess to spare reallocations, not a limit: ten events reserve 1616 characters, and longer
    // texts still grow.
    text.reserve(16 + events.size() * 160);
    text += QString::number(lastId) + QLatin1Char('\n');
    for (const Event *event : events) {
        text += QLatin1String("event ") + QString::number(event->id());
        // Each of these literals begins with the line break that closes the line before it, so a
        // line added or moved here must keep that pattern.
        text += QLatin1String("\nflags ") + QString::number(event->flags());
        text += QLatin1String("\ncompleted ") + QString::number(event->percentComplete());
        text += QLatin1String("\npriority ") + QString::number(event->priority());
        text += QLatin1String("\ncategory ") + QString::number(event->categoryId());
        text += QLatin1Char('\n');
        appendTime(text, "start ", event->startField());
        appendTime(text, "end ", event->endField());
        appendTime(text, "alarm ", event->alarmField());
        appendText(text, "subject ", event->subject());
        appendText(text, "location ", event->location());
        appendText(text, "recur ", event->recurrence());
        appendText(text, "reminder ", event->reminder());
        appendText(text, "recurduration ", event->recurrenceDuration());
        appendText(text, "text ", event->text());
        text += QLatin1String("endevent\n");
    }
    // The mark of a complete file; without it loadEvents turns to the backup.
    text += QLatin1String("end\n");
    return text;
}

void registerEventRecords(const EventsFileContents &contents)
{
    // Lives until the function returns, so it spans both the deletion and the new events.
    CalendarChangeBatch batch;
    deleteAllEvents();
    eventStore().setDirty(false);
    // New ids start above every id read, whatever the first line says, so that an event
    // without an id, or one made later, never takes an id that a stored one has.
    eventStore().setLastId(contents.lastId);
    // Needs a pass of its own before the first event is made. With 5 on the first line and the ids
    // 3 and 9, the last id is 9 by the time the events are created.
    for (const EventRecord &record : contents.records)
        eventStore().setLastId(qMax(eventStore().lastId(), record.id));
    for (const EventRecord &record : contents.records) {
        auto *event = new Event(record.id, record.flags);
        EventTime end = record.end;
        // A missing end, or one before the start, becomes the start: 10:00 to 09:00 is kept as
        // 10:00 to 10:00.
        if (end.isNull() || end.moment < record.start.moment)
            end = record.start;
        event->setStartField(record.start);
        event->setEndField(end);
        event->setAlarmField(record.alarm);
        event->setSubject(record.subject);
        event->setText(record.text);
        event->setLocation(record.location);
        event->setReminderText(record.reminder);
        event->setRecurrence(record.recurrence);
        event->setRecurrenceDuration(record.recurrenceDuration);
        event->setPriority(record.priority);
        event->setPercentComplete(record.completed);
        // An id without a category becomes 0, so the categories have to be loaded before the
        // events.
        event->setCategoryId(eventCategory(record.category) ? record.category : 0);
    }
}

bool saveEvents()
{
    // Nothing changed counts as success, and the file is not touched.
    if (!eventStore().isDirty())
        return true;
    const QString path = eventsPath(false);
    if (path.isEmpty())
        return false;
    const EventStore &store = eventStore();
    // On failure the dirty flag stays set, so the next call tries again.
    if (!writeTextFileQuietly(path, eventsFileText(store.lastId(), store.events()))) {
        showMessage(MessageWarning, "Unable to write events");
        return false;
    }
    eventStore().setDirty(false);
    return true;
}

bool loadEvents(bool fromBackup)
{
    const QString path = eventsPath(fromBackup);
    if (path.isEmpty())
        return false;
    // Without a main file the backup is tried; with neither, the load still succeeds. The
    // recursion goes one level deep at most, as a call for the backup never calls again.
    if (!QFile::exists(path)) {
        if (!fromBackup)
            return loadEvents(true);
        checkAlarms(true);
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read events");
        return false;
    }
    QStringDecoder decoder(QStringConverter::System);
    // The raw bytes are kept beside the decoded text because endLineIsLast looks at them below.
    const QByteArray bytes = file.readAll();
    file.close();
    const QString text = decoder.decode(bytes);
    const EventsFileContents contents = parseEventsText(text);
    registerEventRecords(contents);
    if (!fromBackup) {
        // What was read stays when there is no backup; the backup's events replace it when
        // there is one.
        if (!contents.endSeen)
            return loadEvents(true);
        // With bytes after the "end" line the backup is left as it was, and the store is marked
        // dirty so that saveEvents writes the file anew. This has to follow registerEventRecords,
        // which clears the flag.
        if (!endLineIsLast(bytes)) {
            reportBytesAfterEndLine(path);
            eventStore().setDirty(true);
        } else if (!copyFile(path, eventsPath(true), false)) {
            // Only a warning: the events themselves are loaded, so the result stays true.
            showMessage(MessageWarning, "Unable to backup events");
        }
    }
    // Runs once per load, since a load that falls back to the backup has returned above and leaves
    // the check to the inner call.
    checkAlarms(true);
    return true;
}
