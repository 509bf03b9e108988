#pragma once

// Makes the message viewer the message pane of every window.
void registerViewer();

class MessageBouncing;
// The bounce window that sends at once, for the program to install in the filters' port.
MessageBouncing &bounceWindowsForFilters();

class ViewerWindows;
// The stand-alone message windows and the bounce window the message lists reach, for the
// program to install in the folders' port.
ViewerWindows &viewerWindowsForLists();
