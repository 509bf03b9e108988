#pragma once

#include <QByteArray>
#include <QString>

// The desktop entry through which the desktop starts the program and hands it mailto: and
// news: URLs (and message files): "sorvelle.desktop", installed with the program and, for
// a program run from elsewhere (a build tree), written into the user's own applications
// directory with the running executable's absolute path.
inline constexpr const char *desktopEntryName = "sorvelle.desktop";

// The entry's text with exec as its program; "%u" hands the URL to the "-url" option.
QByteArray desktopEntryText(const QString &exec);

// exec quoted as the desktop entry rules want a program path in the Exec key.
QString desktopExecProgram(const QString &exec);

// The program an entry's Exec key starts (its first word, quoting undone), or empty; the
// text is a desktop entry file as read from the disk.
QString desktopEntryProgram(const QByteArray &entry);

// The entry the desktop finds first ($XDG_DATA_HOME/applications, then each
// $XDG_DATA_DIRS/applications), or empty.
QString findDesktopEntry();

// Makes sure the entry the desktop finds starts executable: nothing to do when it already
// does (an installed program), else the user's own copy is written. False when it cannot
// be written.
bool ensureDesktopEntry(const QString &executable);
