#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <functional>

// The program's notion of "now". Throttles and time stamps read it, so tests move time
// forward or back without sleeping.
qint64 currentTimeSeconds();
// The same, read from the time the kernel keeps for its last tick (a few milliseconds
// behind, at a fraction of the cost): for book-keeping read many times a message, such as
// when a cached index was last used, never for a time that is stored or shown.
qint64 currentTimeSecondsCoarse();

// Milliseconds on a monotonic clock, read the same cheap way: for time-outs of seconds
// measured from events that come many times a second. Not moved by the test clock.
qint64 monotonicMillisecondsCoarse();
QDateTime currentDateTime();

// Replaces the clock with one that returns the given seconds since the epoch; an empty
// function restores the system clock.
void setClockForTesting(std::function<qint64()> secondsSinceEpoch);
