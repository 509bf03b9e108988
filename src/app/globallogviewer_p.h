#pragma once

class LogViewer;
class QWidget;

// Shows the "Global Log" viewer, or the one already open. The log file is closed first so
// the viewer reads all of it; lines written while the viewer is open appear in it live.
void showGlobalLog(QWidget *parent);
// The open viewer, or null.
LogViewer *globalLogViewer();
