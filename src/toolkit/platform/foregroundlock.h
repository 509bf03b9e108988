#pragma once

#include <QtGlobal>

// The desktop has no foreground-lock time-out that a program may change: reading it fails
// (so quit has nothing to restore) and setting it does nothing. Raising the new-mail
// pop-up is left to the window manager.
bool readForegroundLockTimeout(quint32 &milliseconds);
void setForegroundLockTimeout(quint32 milliseconds);
