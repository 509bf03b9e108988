#pragma once

// Makes the message viewer the message pane of every window.
void registerViewer();
