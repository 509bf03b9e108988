#pragma once

// Fills the seams the filters, the folder windows, the viewer and the main window leave for
// the filter, junk, mailing-list and search windows. Called from the program's registration
// after the folder windows have registered theirs.
void registerFilterWindows();

class SenderApproval;
// The approved sender list's prompts, for the program to install in the viewer's port.
SenderApproval &approvedSenderPrompts();

class FilterWindows;
// The filter, junk, mailing-list and search windows the main window opens, for the program
// to install in the application's port.
FilterWindows &filterWindowsForMainWindow();
