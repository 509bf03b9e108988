#pragma once

// Replaces the program's main window with a new one in the layout the settings choose, then
// reopens the tabs saved in "GroupTabs" or shows the inbox (start-up, and the options dialog
// after a change of layout).
void createMainWindow();

// Once a second, while a main window exists: a passing status report gives way to the
// resting text after its six seconds, and the online indicator follows a change of the
// connection (going offline aborts the transfers).
void refreshStatusAndOnlineState();
