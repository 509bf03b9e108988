#pragma once

#include <QString>

// Whether the program may go to the network now. With "IgnoreOnlineStatus" set, or when
// the system cannot tell, the "Online" setting decides; otherwise the system's connection
// state does, and a connection in offline mode counts as offline.
bool isOnline();

// The work-offline switch: tells the system (going online first attempts a connection) and
// stores the choice in "Online" for the housekeeping tick to save.
void setOnline(bool online);

// This machine's name for the SMTP greeting and Message-IDs; empty when unknown.
QString localHostName();
