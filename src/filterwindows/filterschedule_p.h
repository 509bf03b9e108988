#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The filter editor's Schedule page as the filter's schedule text holds it: at most five
// items run together, "D>ddMMyyyy", "D<ddMMyyyy", "T>hhmm", "T<hhmm" and "W" with seven
// "1"/"0" from Monday; a lower-case "d" or "t" means outside those dates or times.
struct FilterScheduleForm
{
    bool dates = false;
    bool outsideDates = false;
    QDate fromDate;
    QDate toDate;
    bool times = false;
    bool outsideTimes = false;
    QTime fromTime;
    QTime toTime;
    bool days = false;
    bool day[7] = {false, false, false, false, false, false, false};
};

QString scheduleText(const FilterScheduleForm &form);
// Fills what the text holds into form, each item found anywhere in the text on its own;
// what it lacks stays as form had it. A date or time that does not exist is left out.
void readScheduleText(const QString &text, FilterScheduleForm &form);
