#pragma once

// The folders' face, what the other subsystems and the program include:
//   folderregistration.h  their registration and the port answers they give
//   folderports.h         the ports the layers above fill (compose, filter windows ...)
//   foldertree.h          the folder tree and its rows
//   groupedit.h           the chosen-groups field with its "Change..." button
//   groupeditfield.h      the options dialog's one-group field
//   groupeditor.h         the folder-properties window
//   grouplistview.h       the list widget of a message list
//   grouppicker.h         the group chooser
//   historyviewer.h       the viewed-message history and its dialog
//   messagelist.h         a message list (with messagerows.h and rowsummary.h it includes)
// The *_p.h headers beside them are the folders' own, and the message list's
// messagelistbuild.h, messagelistmodel.h, messagelistsort.h, messagecolumns.h,
// messagedrops.h and rowsortvalue.h.

// Installs the message lists and the folder tree: what they hear of the store and the
// options dialog, and the main window's pane factories.
void registerFolders();
// A new online IMAP account's row in every open folder tree. Apart from registerFolders, which
// the folder windows' own tests run without it.
void registerFolderAccountRows();

class ListRows;
// The message lists a group fills as it opens, for the program to install in the store's
// port.
ListRows &messageListsForStore();

class FolderWindows;
// The group picker, the history and the subscription window the main window opens, for the
// program to install in the application's port.
FolderWindows &folderWindowsForMainWindow();

class ListCommandDialogs;
// The deadline and export dialogs of the lists' and the viewer's commands, for the program to
// install in the folders' port.
ListCommandDialogs &dialogsForListCommands();

class GroupChoices;
// The options dialog's groups and group fields, for the program to install in the toolkit's
// port.
GroupChoices &groupsForOptions();
