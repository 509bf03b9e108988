#pragma once

// Fills the calendar's start-up, tick and quit steps and the address book's birthday notice.
void registerCalendar();

class CalendarWindowOpener;
// The calendar window the main window opens, for the program to install in the
// application's port.
CalendarWindowOpener &calendarForMainWindow();
