#pragma once

#include "toolkit/settings/configkey.h"

class QWidget;

// The address book's and the picker's position and size, kept in one setting each. A saved
// rectangle is applied when it meets the desktop, or whatever it is with
// "DontCorrectWindowPositions"; one never saved (or of no size) leaves the window as it is.
void loadWindowRect(QWidget *window, ConfigKey key);
void saveWindowRect(const QWidget *window, ConfigKey key);
