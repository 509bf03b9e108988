#pragma once

// Today's local date as year * 10000 + month * 100 + day.
int todayNumber();

// The local offset from UTC in minutes, positive east of Greenwich, at the clock's now.
int utcOffsetMinutes();
