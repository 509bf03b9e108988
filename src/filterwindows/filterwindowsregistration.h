#pragma once

// The filter windows' face, what the other subsystems and the program include:
//   filterwindowsregistration.h  their registration and the port answers they give
// The *_p.h headers beside it are the filter windows' own, and the search window's
// search.h and searchresults.h.

// Fills the seams the filters, the viewer and the main window leave for the filter, junk,
// mailing-list and search windows. Called once before start-up.
void registerFilterWindows();

class SenderApproval;
// The approved sender list's prompts, for the program to install in the viewer's port.
SenderApproval &approvedSenderPrompts();

class FilterWindows;
// The filter, junk, mailing-list and search windows the main window opens, for the program
// to install in the application's port.
FilterWindows &filterWindowsForMainWindow();

class FilterCommands;
class GroupFilters;
// The filter, list, approved-sender and search windows the folder tree, the lists and the
// viewer open, and the filters' answers about groups and messages, for the program to
// install in the folders' ports.
FilterCommands &filterWindowsForFolders();
GroupFilters &filtersForFolders();
