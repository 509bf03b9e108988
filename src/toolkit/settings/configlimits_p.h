#pragma once

#include "toolkit/settings/configkey.h"

#include <QStringView>
#include <QtGlobal>

// The values a key can take, checked when "Config" is read: a value outside them was not
// written by the program (a damaged or hand-made file) and gives way to the key's default.
struct ConfigRange
{
    qint64 minimum = INT32_MIN;
    qint64 maximum = INT32_MAX;
};

// An integer key's limits: those of the control that edits it, a colour's 24 bits, a
// group id's sign; a count or size that cannot be 0 without breaking its feature starts at
// 1. Keys with no limit of their own take any 32-bit number.
ConfigRange configRange(ConfigKey key);

// Whether the value text of a "Config" line fits its key: a decimal number within the
// key's range for an integer, exactly "true" or "false" for a flag, and for a text no more
// than a line's worth, in the form its readers parse (number lists, work times).
bool configValueFits(ConfigKey key, QStringView value);

// The longest text value taken; none of the program's own is near it.
inline constexpr qsizetype configTextLimit = 64 * 1024;
