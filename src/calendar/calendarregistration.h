#pragma once

// The calendar's face, what the other subsystems and the program include:
//   calendarregistration.h  its registration and the window the main window opens
//   datepicker.h            the month picker, embedded or as a popup
// The *_p.h headers beside them are the calendar's own.

// Fills the calendar's start-up, tick and quit steps and the address book's birthday notice.
void registerCalendar();

class CalendarWindowOpener;
// The calendar window the main window opens, for the program to install in the
// application's port.
CalendarWindowOpener &calendarForMainWindow();

class DateChoices;
// The date field's popup, for the program to install in the toolkit's port.
DateChoices &datePickerForFields();
