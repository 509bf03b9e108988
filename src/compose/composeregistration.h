#pragma once

// The compose window's face, what the other subsystems and the program include:
//   composeregistration.h    its registration, the port answers it gives, mailto windows
//   templatesregistration.h  the same for the templates and the spelling checker
//   composeports.h           what it asks of the subsystems above it
//   sendwindow.h             the compose window, and the headers its own pulls in:
//                            composemode.h, composeoptions.h, composeheaders.h,
//                            composerecipients.h, composeattachments.h, composedrafts.h,
//                            bodyscan.h, presendchecks.h, sendwindowactions.h,
//                            sendwindowattachmentview.h, sendwindowheaderfields.h
//   identity.h               one identity; identitylookups.h finds one,
//                            identitynotifier.h tells the windows of changes
//   identityhooks.h          the identities' registration and the port answers they give
//   identitywizard.h         the new-identity wizard
//   templates.h              the templates and their menus
//   spell.h                  the spelling checker's words
// The *_p.h headers beside them are the compose window's own.

#include <QString>
#include <QStringList>

class ComposeWindows;
class SentMailGroups;

// The compose windows follow what an Apply in the options dialog changed. Called once before
// start-up.
void registerComposeWindows();

// A "mailto:" link or the command line's -email and -attach: a new window addressed by the
// URL, with the named files attached.
void composeMailTo(const QString &mailtoUrl, const QStringList &attachments);

class MailToComposing;
// The same windows for the URL launcher, for the program to install in the application's
// port.
MailToComposing &composeWindowsForUrls();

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
