#pragma once

class CalendarGrid;

// The calendar grids paint their days and entries themselves, so that a screen reader would
// find only a scroll area. Their accessible face is a tree: the days in view, each named by
// its date, and below each day its entries (events, tasks and birthdays), named by their
// summary and described by their date and time. The keyboard's current day, or the selected
// entry on it, holds the accessible focus.

// Makes the grids' accessible face the one assistive technology is given; once a run.
void installCalendarGridAccessibility();

// Tells assistive technology that the grid's focus moved, when the grid has the keyboard focus
// and assistive technology listens.
void announceCalendarGridFocus(CalendarGrid *grid);
