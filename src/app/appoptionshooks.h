#pragma once

// Gives the options dialog the windows, character sets and store it refreshes and reads.
void registerOptionsHooks();
// Calls applyAppFont on every main window after the fonts settings changed.
void updateMainWindowFonts();
