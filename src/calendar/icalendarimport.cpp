#include "calendar/icalendar_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/icalendarentry_p.h"
#include "calendar/icalendarrules_p.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

const ICalendarLoss nested = {"%1 event skipped: it sits inside another entry",
                              "%1 events skipped: they sit inside other entries",
                              "%1 task skipped: it sits inside another entry",
                              "%1 tasks skipped: they sit inside other entries"};
const ICalendarLoss movedRepetition = {
    "%1 moved repetition imported as an entry of its own: the calendar keeps no exceptions, "
    "so it also shows at its first time",
    "%1 moved repetitions imported as entries of their own: the calendar keeps no exceptions, "
    "so each also shows at its first time",
    "%1 moved repetition imported as an entry of its own: the calendar keeps no exceptions, "
    "so it also shows at its first time",
    "%1 moved repetitions imported as entries of their own: the calendar keeps no exceptions, "
    "so each also shows at its first time"};
const ICalendarLoss cancelledRepetition = {
    "%1 cancelled repetition still shows: the calendar keeps no exceptions",
    "%1 cancelled repetitions still show: the calendar keeps no exceptions",
    "%1 cancelled repetition still shows: the calendar keeps no exceptions",
    "%1 cancelled repetitions still show: the calendar keeps no exceptions"};

bool isEntry(icalcomponent_kind kind)
{
    return kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT;
}

// A repetition of another entry that the file moves or cancels: noted for the report, and
// false when the entry is not to be imported at all.
bool importRepetition(icalcomponent *component, bool task, const QString &name,
                      ICalendarReading &reading)
{
    if (!icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY))
        return true;
    ICalendarReading::Repetition repetition;
    repetition.uid = icalText(icalcomponent_get_uid(component));
    repetition.task = task;
    repetition.name = name;
    const bool cancelled = icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;
    repetition.loss = cancelled ? &cancelledRepetition : &movedRepetition;
    reading.repetitions << repetition;
    return !cancelled;
}

// The damaged lines libical left out, as it marks them, named by their entry's summary or
// else by what libical quotes of the line (after the last ": " of its text).
void reportDamage(icalcomponent *component, const QString &summary, ICalendarReading &reading)
{
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        QString name = summary;
        if (name.trimmed().isEmpty()) {
            const QString error = icalText(icalproperty_get_xlicerror(p));
            const qsizetype quote = error.lastIndexOf(QLatin1String(": "));
            name = quote < 0 ? QString() : error.mid(quote + 2);
        }
        reading.report.add("%1 damaged line left out", "%1 damaged lines left out", QString(), name);
    }
}

// Entries at any depth below the root: calendars inside calendars, or inside components of
// other programs, are read like the outermost. Walked with a list of its own, as a file may
// nest components a million deep.
void collect(icalcomponent *root, ICalendarReading &reading)
{
    struct Place
    {
        icalcomponent *component;
        bool insideEntry;
    };
    QList<Place> pending{{root, false}};
    while (!pending.isEmpty()) {
        const Place place = pending.takeLast();
        icalcomponent *component = place.component;
        const icalcomponent_kind kind = icalcomponent_isa(component);
        const bool entry = isEntry(kind);
        if (kind == ICAL_VCALENDAR_COMPONENT || entry)
            reading.sawCalendar = true;
        const QString name = entry ? icalText(icalcomponent_get_summary(component)) : QString();
        reportDamage(component, name, reading);
        if (entry) {
            const bool task = kind == ICAL_VTODO_COMPONENT;
            if (place.insideEntry) {
                reading.lose(nested, task, QString(), name);
            } else if (importRepetition(component, task, name, reading)) {
                EventRecord record;
                if (readICalendarEntry(component, task, record, reading))
                    reading.records << record;
            }
        }
        // Children in reverse, so that they come off the list in the file's order.
        QList<icalcomponent *> children;
        for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
             child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            children << child;
        for (qsizetype i = children.size() - 1; i >= 0; --i) {
            const bool childIsEntry = isEntry(icalcomponent_isa(children.at(i)));
            // An entry's own parts (alarms) hold nothing to import; entries among them do.
            if (entry && !childIsEntry && !place.insideEntry)
                continue;
            pending.append({children.at(i), place.insideEntry || entry});
        }
    }
    // Told only where the repeating entry itself came in: otherwise nothing shows twice.
    for (const ICalendarReading::Repetition &repetition : std::as_const(reading.repetitions)) {
        if (reading.repeatingUids.contains(repetition.uid))
            reading.lose(*repetition.loss, repetition.task, QString(), repetition.name);
    }
}

// icalcomponent_free recurses into the children: a file of components nested a million
// deep would overflow the stack. Taken apart from the leaves up, with a list of our own.
void freeComponentTree(icalcomponent *root)
{
    QList<icalcomponent *> path{root};
    while (!path.isEmpty()) {
        icalcomponent *top = path.last();
        if (icalcomponent *child = icalcomponent_get_first_component(top, ICAL_ANY_COMPONENT)) {
            icalcomponent_remove_component(top, child);
            path.append(child);
        } else {
            path.removeLast();
            icalcomponent_free(top);
        }
    }
}

// Once after an import: what came in, and what could not as it stands. A file with
// nothing to import says so too.
void showImportReport(const QString &path, qsizetype imported, const ImportReport &report)
{
    const QString name = QFileInfo(path).fileName();
    QString text;
    if (imported == 0 && report.isEmpty())
        text = QCoreApplication::translate("ImportReport", "\"%1\" holds no events or tasks.").arg(name);
    else if (imported == 0)
        text = QCoreApplication::translate("ImportReport", "Nothing was imported from \"%1\".").arg(name);
    else
        text = QCoreApplication::translate("ImportReport", "Events and tasks imported from \"%1\": %2.")
                   .arg(name, QString::number(imported));
    if (!report.isEmpty())
        text += QLatin1Char('\n') + report.text();
    showMessage(MessageWarning, "%s", text.toLocal8Bit().constData());
}

} // namespace

QList<EventRecord> eventsFromICalendar(const QByteArray &text, bool *ok, ImportReport *report)
{
    makeIcalErrorsNonFatal();
    ICalendarReading reading;
    // libical reads a C string: the text ends at a NUL byte.
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (root) {
        collect(root, reading);
        freeComponentTree(root);
    }
    if (ok)
        *ok = reading.sawCalendar;
    if (report)
        *report = reading.report;
    return reading.records;
}

void importCalendarFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read file");
        return;
    }
    const QByteArray text = file.readAll();
    file.close();
    bool ok = false;
    ImportReport report;
    const QList<EventRecord> records = eventsFromICalendar(text, &ok, &report);
    if (!ok) {
        showMessage(MessageWarning, "Unable to read file");
        return;
    }
    for (const EventRecord &record : records) {
        auto *event = new Event(0, record.flags);
        event->setStartField(record.start);
        event->setEndField(record.end);
        event->setSubject(record.subject);
        event->setLocation(record.location);
        event->setText(record.text);
        event->setCategoryId(record.category);
        event->setPriority(record.priority);
        event->setPercentComplete(record.completed);
        event->setRecurrence(record.recurrence);
        event->setRecurrenceDuration(record.recurrenceDuration);
    }
    if (!records.isEmpty())
        calendarChanged();
    if (records.isEmpty() || !report.isEmpty())
        showImportReport(path, records.size(), report);
}
