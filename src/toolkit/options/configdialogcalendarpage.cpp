/*
 * Builds the Calendar page from the stored working times. The text in Config is parsed into a
 * week, each day becomes a row of widgets, and the rows are appended to workDays in week order,
 * from where Apply reads them back by index.
 */
#include "toolkit/options/configdialog.h"

#include "toolkit/dateedit.h"
#include "toolkit/options/worktimes.h"
#include "toolkit/settings/config.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>

void ConfigDialog::buildCalendarPage()
{
    QWidget *page = newPage();
    QGroupBox *box = addGroupBox(page, tr("Working Times"));
    auto *grid = new QGridLayout(box);

    const WorkWeek week = parseWorkTimes(Config::getString(ConfigKey::CalendarWorkTimes));
    const QLocale locale = QLocale::system();
    for (int i = 0; i < int(week.size()); ++i) {
        const WorkDay &day = week[i];
        WorkDayRow row;
        // QLocale counts days from 1 for Monday, so i = 0 gives Monday and i = 6 Sunday.
        row.day = new QCheckBox(locale.dayName(i + 1, QLocale::LongFormat), box);
        row.day->setObjectName(QStringLiteral("WorkDay%1").arg(i));
        row.day->setChecked(day.working);
        row.startLabel = new QLabel(tr("Start:"), box);
        row.start = new TimeEdit(workTimeToTime(day.start), box);
        row.endLabel = new QLabel(tr("End:"), box);
        row.end = new TimeEdit(workTimeToTime(day.end), box);
        row.startLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.endLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(row.day, i, 0);
        grid->addWidget(row.startLabel, i, 1);
        grid->addWidget(row.start, i, 2);
        grid->addWidget(row.endLabel, i, 3);
        grid->addWidget(row.end, i, 4);
        for (QWidget *part : {static_cast<QWidget *>(row.startLabel), static_cast<QWidget *>(row.start),
                              static_cast<QWidget *>(row.endLabel), static_cast<QWidget *>(row.end)}) {
            // Set by hand for the first display, since the box got its tick before toggled was
            // connected.
            part->setEnabled(day.working);
            connect(row.day, &QCheckBox::toggled, part, &QWidget::setEnabled);
        }
        workDays.append(row);
    }
    // The empty sixth column takes the spare width, which keeps the five used ones together.
    grid->setColumnStretch(5, 1);

    addPage(page, tr("Calendar"), 100);
}
