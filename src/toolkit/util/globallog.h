#pragma once

#include <QString>

class LogEcho;
class LogFile;

// One time-stamped line in the program's global "Log" in the configuration directory, kept
// only while "EnableLogging" is on; the file rotates at "MainLogSize" KB. A path or file that
// cannot be made drops the line silently, and the next line tries again.
void globalLog(const QString &text, bool flush = false);

// The open global log, null before its first line and after a failed opening.
LogFile *globalLogFile();
// Closes the file (a viewer is about to read it); the next line reopens it.
void closeGlobalLog();
// The window that shows the global log live, or null; set on the current file and on every
// file made later.
void setGlobalLogEcho(LogEcho *echo);
LogEcho *globalLogEcho();

// Forgets the file object, so the next line resolves the path and the size limit again.
void resetGlobalLogForTesting();
