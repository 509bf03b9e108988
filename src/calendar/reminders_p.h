#pragma once

#include <QDateTime>
#include <QStringList>

// With rescan, recomputes the event store's next alarm; without, lists every event whose
// alarm has come in the "Due Events" dialog, clears those alarms and rescans. The shell calls
// it without rescan on every fifth tick.
void checkAlarms(bool rescan);

// The reminder texts the editor and the "Due Events" dialog offer, in order, translated.
QStringList reminderTexts();
