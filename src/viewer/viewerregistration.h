#pragma once

// The viewer's face, what the other subsystems and the program include:
//   viewerregistration.h    its registration and the port answers it gives
//   viewerports.h           what it asks of the subsystems above it
//   messageviewer.h         the message viewer and its text pane
//   messageedit.h           the shared rich-text editor (viewer pane, compose body)
//   messagehighlighter.h    quote, signature and link colouring of a document
//   quotelevel.h            the quote depth of a line
//   texttohtml.h            plain message text as rich text for printing
//   attachmenticondrag.h    what a drag of attachment icons carries
// The *_p.h headers beside them are the viewer's own.

// Makes the message viewer the message pane of every window; the viewers follow the options.
void registerViewer();

class MessageBouncing;
// The bounce window that sends at once, for the program to install in the filters' port.
MessageBouncing &bounceWindowsForFilters();

class ViewerWindows;
// The stand-alone message windows and the bounce window the message lists reach, for the
// program to install in the folders' port.
ViewerWindows &viewerWindowsForLists();

class MessageIdViewing;
// The viewer a clicked Message-ID shows in, for the program to install in the application's
// port.
MessageIdViewing &viewersForUrls();
