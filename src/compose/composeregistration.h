#pragma once

#include <QString>
#include <QStringList>

class ComposeWindows;
class SentMailGroups;

// A "mailto:" link or the command line's -email and -attach: a new window addressed by the
// URL, with the named files attached.
void composeMailTo(const QString &mailtoUrl, const QStringList &attachments);

// The viewer's compose windows and the identities' sent-mail groups, for the program to
// install in the viewer's ports.
ComposeWindows &composeWindowsForViewer();
SentMailGroups &identitySentMailGroups();

class ComposeService;
// The compose windows the filter actions and the mailing lists open, for the program to
// install in the filters' port.
ComposeService &composeWindowsForFilters();

class MessageComposing;
// The main window's new messages and the compose windows its close question counts, for the
// program to install in the application's port.
MessageComposing &composeWindowsForMainWindow();

class IdentityWindows;
// The identities window and the new-identity wizard the main window opens, for the program
// to install in the application's port.
IdentityWindows &identityWindowsForMainWindow();

class ListComposing;
// The compose windows the message lists open on stored messages, for the program to install
// in the folders' port.
ListComposing &composeWindowsForLists();
