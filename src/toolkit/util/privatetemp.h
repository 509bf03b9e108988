#pragma once

#include <QByteArray>
#include <QString>

// Files handed to helper programs (gpg's input and output) live in one directory per run
// that only this user can enter: made by mkdtemp, so 0700 from the start, under
// $XDG_RUNTIME_DIR (a per-user directory) when that exists, else the system temporary
// directory. Empty when it cannot be made; a later call tries again. The directory and
// whatever is left in it go when the application object is destroyed, or at
// removePrivateTempDirectory.
QString privateTempDirectory();

// A fresh name in the private directory; no file is created, so a helper program that
// refuses to overwrite can create its output there itself. Empty, after the warning
// "Unable to create temporary file", when the private directory cannot be made.
QString tempFileName();

// Creates path as a new file that only this user may read and write (an existing file or
// link there is never reused) and writes data into it. A file that could not be written in
// full is removed again. False on failure.
bool writeNewPrivateFile(const QString &path, const QByteArray &data);

// Removes the private directory with everything in it; the next tempFileName makes a new one.
void removePrivateTempDirectory();

// A path for fileName inside a new directory of its own, "orvane." and six random
// characters made by mkdtemp (0700) under the base: the "TempDir" setting when set, else
// $TMPDIR, else /tmp. Only the last 128 characters of fileName are kept. Every call makes
// a new directory. Empty, without a message, when the directory cannot be made.
QString uniqueTempPath(const QString &fileName);
