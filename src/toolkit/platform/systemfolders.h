#pragma once

#include <QString>

// Kind 1: the user's documents folder; 2: the roaming application-data folder
// ($XDG_CONFIG_HOME); 3: the local application-data folder ($XDG_DATA_HOME). Any other kind,
// or a folder that cannot be found, gives the empty text. With create set a missing folder
// is made.
QString specialFolder(int kind, bool create);

// The full path of the running executable; false when it is not known.
bool executablePath(QString &out);

// A path under the installation directory (the registry's "InstallDir"); empty when unset.
QString installPath(const QString &relative);

// An installed program keeps its data in "share/sorvelle" beside the "bin" directory of its
// executable. When the registry's "InstallDir" is unset, or names no directory, and that
// directory exists, it is recorded there, as an installer would have written it; false
// when nothing was written.
bool recordInstallDirectory();
