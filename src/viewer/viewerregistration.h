#pragma once

// Makes the message viewer the message pane of every window.
void registerViewer();

class MessageBouncing;
// The bounce window that sends at once, for the program to install in the filters' port.
MessageBouncing &bounceWindowsForFilters();
