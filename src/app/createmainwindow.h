#pragma once

class ShellHooks;

// Replaces the program's main window with a new one in the layout the settings choose, then
// reopens the tabs saved in "GroupTabs" or shows the inbox (start-up, and the options dialog
// after a change of layout).
void createMainWindow();

// Fills the shell's main-window members (making the window, finding it) and the window's
// own update-check hook. main() calls it with the other subsystems' registrations.
void registerMainWindowShellHooks(ShellHooks &hooks);
