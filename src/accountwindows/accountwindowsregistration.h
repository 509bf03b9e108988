#pragma once

// The account windows' face, what the other subsystems and the program include:
//   accountwindowsregistration.h  their registration and the port answers they give
// The *_p.h headers beside it are the account windows' own.

// Puts the account windows into the program: the first-use offer and File > New > Account run
// the wizard, Tools > Accounts opens the manager, and the transfer errors window and the
// folder tree open the editor. Called once before start-up.
void registerAccountWindows();

class AccountWindows;
// The Accounts window the main window opens, for the program to install in the
// application's port.
AccountWindows &accountManagerForMainWindow();

class AccountEditing;
// The account editor of the folder tree's account rows, for the program to install in the
// folders' port.
AccountEditing &accountEditorsForFolders();

class AccountCreation;
// The account wizard, for the program to install in the accounts' port.
AccountCreation &accountWizardForAccounts();

class AccountEditors;
// The account editor, for the program to install in the "Transfer Errors" window's port.
AccountEditors &accountEditorsForTransfer();
