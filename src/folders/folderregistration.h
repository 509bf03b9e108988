#pragma once

// Installs the message lists and the folder tree: the store's list and tree hooks and the
// main window's pane factories.
void registerFolders();
