#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <functional>

// The program's notion of "now". Throttles and time stamps read it, so tests move time
// forward or back without sleeping.
qint64 currentTimeSeconds();
QDateTime currentDateTime();

// Replaces the clock with one that returns the given seconds since the epoch; an empty
// function restores the system clock.
void setClockForTesting(std::function<qint64()> secondsSinceEpoch);
