#pragma once

#include <QString>

class Message;

// Whether an arriving mail message is junk: known people pass, then the adaptive test,
// then the basic test of list and addressing signs. With count the verdicts are counted.
bool isJunk(Message &message, int *percent, bool count);
bool isJunkMessage(Message &message, bool count);
bool bayesJunk(Message &message, int *percent);
// The automatic whitelist of addresses the user writes to.
void addKnownSender(const QString &address);
