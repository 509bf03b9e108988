#pragma once

#include <QString>

// The configuration directory as resolved for the run: the directory (empty until resolved)
// and whether it is the one beside the executable (a portable installation; start-up then
// does not offer to become the default mail and news client).
class ConfigLocation
{
public:
    const QString &directory() const { return resolved; }
    void setDirectory(const QString &directory) { resolved = directory; }
    bool isBesideExecutable() const { return besideExecutable; }
    void setBesideExecutable(bool on) { besideExecutable = on; }

private:
    QString resolved;
    bool besideExecutable = false;
};

// The program's one configuration directory.
ConfigLocation &configLocation();

// The configuration directory without a trailing "/", resolved on the first call and kept
// for the run; empty when it cannot be determined (a later call tries again).
QString configDirectory();

// Turns name, in place, into its full path in the configuration directory and makes the
// directory it needs: the path itself with isDirectory, else the file's parent directory.
// False, after a message, when that directory cannot be made; false with name emptied when
// there is no configuration directory at all.
bool configPath(QString &name, bool isDirectory);

// The start-up step that makes the two top directories every store needs, "Accounts" and
// "Groups" (like every directory configPath makes, 0700), after taking group and other
// rights off an existing configuration directory.
bool createConfigDirectories();
// Writes to the global log that the directory had to be tightened; called once the
// settings (and so the log's switch) are read.
void logConfigDirectoryTightening();

// Makes a directory and its missing parents; only "/" separates levels.
bool createDirectoryPath(const QString &path);

// Test hooks: the executable's path as the resolution sees it (empty restores the real one),
// and forgetting the resolved directory so the next call resolves it again.
void setExecutablePathForTesting(const QString &path);
void resetConfigDirectoryForTesting();
