#pragma once

// The main window follows what an Apply in the options dialog changed: its layout made anew,
// its fonts, the tray icons. Called once before start-up.
void registerAppOptions();
// Calls applyAppFont on every main window after the fonts settings changed.
void updateMainWindowFonts();
