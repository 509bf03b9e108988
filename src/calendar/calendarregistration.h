#pragma once

// Fills the calendar's start-up, tick and quit steps and the address book's birthday notice.
void registerCalendar();
