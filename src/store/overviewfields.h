#pragma once

#include <QtGlobal>

class Group;
class Overview;

// The parts of a summary a test may read.
namespace OverviewField {
enum : quint32 {
    Subject = 0x01,
    From = 0x02,
    MessageId = 0x04,
    References = 0x08,
    To = 0x10,
    Newsgroups = 0x20,
    Sent = 0x40,
    Size = 0x80,
};
}

// Sets the fields asked for (OverviewField bits) of summary as Group::overview(number, false)
// gives them, read straight from the message's Overview line and index record; the others
// are left as they are. False when Group::overview would give no summary. A search tests
// every message of a group this way, decoding the one or two texts its clauses compare,
// and builds the whole summary of a match only.
bool readOverviewFields(Group *group, int number, quint32 fields, Overview *summary);
