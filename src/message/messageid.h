#pragma once

#include <QString>

class Identity;

// A new Message-ID with its angle brackets. when 0 means now, ticks 0 the process's
// processor-time clock; a serial number other than 0 is appended to the local part.
// The compose window passes its own time, ticks and serial so that a saved draft and
// the sent message carry the same id.
QString generateMessageId(const QString &address, const Identity *identity, qint64 when = 0,
                          qint64 ticks = 0, int serialNumber = 0);
