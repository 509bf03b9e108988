#pragma once

#include <QtGlobal>

// Asks the system to acknowledge the next segments on the connected TCP socket at once
// instead of delaying the acknowledgement. A server that writes a reply in several pieces
// with Nagle's algorithm on (INN's nnrpd does) otherwise waits for that delayed
// acknowledgement on every reply, about 40 ms on Linux. The mode is temporary: set it
// again after each command. Does nothing where the system has no such option.
void requestQuickAck(qintptr socketDescriptor);
