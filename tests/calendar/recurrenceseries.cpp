// Reads cases "yyyyMMdd hhmm|rule|duration|days" from standard input, one a line, and prints
// for each one line: the dates on which an occurrence of a one-hour event with that start,
// rule and duration begins (occursOn's occurrenceStart, asked for every day from the start
// through days later), the RRULE the export writes for it, and the rule and duration the
// import reads back from that RRULE, separated by TABs. compare_with_dateutil.py checks them.
#include "calendar/event_p.h"
#include "calendar/icalendar_p.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() != 4) {
            out << "bad case\n";
            continue;
        }
        // Date and time apart: a wall clock in a daylight saving gap is no moment of its own.
        const QDate startDate = QDate::fromString(fields.at(0).left(8), QStringLiteral("yyyyMMdd"));
        const QTime startTime = QTime::fromString(fields.at(0).mid(9), QStringLiteral("hhmm"));
        auto *event = new Event(0, 0);
        event->setStartField(EventTime::fromWallClock(startDate, startTime));
        const QDateTime end = event->start().addSecs(3600);
        event->setEndField(EventTime::fromWallClock(end.date(), end.time()));
        const QDateTime start(startDate, startTime);
        event->setRecurrence(fields.at(1));
        event->setRecurrenceDuration(fields.at(2));
        const QDate last = start.date().addDays(fields.at(3).toInt());
        QStringList dates;
        QDate previous;
        for (QDate date = start.date(); date <= last; date = date.addDays(1)) {
            QDate occurrence;
            if (event->occursOn(date, occurrence) && occurrence != previous) {
                dates << occurrence.toString(QStringLiteral("yyyyMMdd"));
                previous = occurrence;
            }
        }
        const QString rrule = rruleForRecurrence(fields.at(1), fields.at(2), start.date(), false);
        QString rule;
        QString duration;
        if (!rrule.isEmpty())
            recurrenceForRrule(rrule, start.date(), start.time(), rule, duration);
        out << dates.join(QLatin1Char(' ')) << '\t' << rrule << '\t' << rule << '\t' << duration
            << '\n';
        delete event;
    }
    return 0;
}
