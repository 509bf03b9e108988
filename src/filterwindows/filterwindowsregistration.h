#pragma once

// Fills the seams the filters, the folder windows, the viewer and the main window leave for
// the filter, junk, mailing-list and search windows. Called from the program's registration
// after the folder windows have registered theirs.
void registerFilterWindows();
