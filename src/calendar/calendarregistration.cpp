#include "calendar/calendarregistration.h"

#include "calendar/calendarfiles_p.h"
#include "calendar/datepicker.h"
#include "calendar/calendarnotifier_p.h"
#include "calendar/calendarwindow_p.h"
#include "app/appports.h"
#include "calendar/reminders_p.h"
#include "contacts/contactevents.h"
#include "toolkit/fieldports.h"
#include "toolkit/util/lifecycle.h"

namespace {

class MainWindowCalendar final : public CalendarWindowOpener
{
public:
    void showCalendar() override { showCalendarWindow(); }
};

class FieldDates final : public DateChoices
{
public:
    QDate pickDate(QWidget *parent, const QPoint &pos, const QDate &initial) override
    {
        return DatePicker::getDate(parent, initial, pos);
    }
};

} // namespace

DateChoices &datePickerForFields()
{
    static FieldDates dates;
    return dates;
}

CalendarWindowOpener &calendarForMainWindow()
{
    static MainWindowCalendar window;
    return window;
}

void registerCalendar()
{
    Lifecycle &shell = lifecycle();
    shell.setStartStep(StartStep::Calendar, QStringLiteral("calendar"), [] { return loadCalendar(); });
    // Before the stores are saved, so that a fired alarm's change is saved in the same pass.
    shell.setTickStep(TickStep::Alarms, QStringLiteral("alarms"), [] { checkAlarms(false); });
    shell.setTickStep(TickStep::Calendar, QStringLiteral("calendar"), [] { saveCalendar(); });
    shell.setQuitStep(QuitStep::Calendar, QStringLiteral("calendar"), [] { saveCalendar(); });
    // A birthday changed: the views, the task pads and the next alarm follow.
    QObject::connect(&contactEvents(), &ContactEvents::birthdaysChanged, [] { calendarChanged(); });
}
