/*
 * Decides which directory the settings are kept in, builds full paths inside it and creates the
 * directories those paths need. configPath gets the base from configDirectory, which resolves it
 * through resolveConfigDirectory and keeps a non-empty result in the shared ConfigLocation, and
 * then passes the directory it needs to createDirectoryPath. Tightening the directory's rights and
 * logging that are two steps, joined by a flag, because the log's own switch is a setting and is
 * not known until the settings are read.
 */
#include "toolkit/settings/configdirectory.h"

#include "toolkit/platform/filemodes.h"
#include "toolkit/platform/registry.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

ConfigLocation &configLocation()
{
    static ConfigLocation location;
    return location;
}

namespace {

QString &testExecutablePath()
{
    static QString path;
    return path;
}

bool runningExecutablePath(QString &out)
{
    if (!testExecutablePath().isEmpty()) {
        out = testExecutablePath();
        return true;
    }
    return executablePath(out);
}

// Installers write the value the Windows way, often quoted and with a trailing separator.
QString directoryFromRegistryValue(QString value)
{
    // Quotes go first, so that a separator just inside them becomes the last character and is cut
    // below: "C:\Mail\" in quotes ends as C:/Mail.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

// Tries the places in order and takes the first that qualifies: the registry value, the
// executable's directory, the roaming folder, the local folder.
QString resolveConfigDirectory()
{
    QString registryValue;
    if (readRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                           QStringLiteral("ConfigDir"), registryValue)
        && !registryValue.isEmpty())
        return directoryFromRegistryValue(registryValue);

    QString executable;
    if (runningExecutablePath(executable)) {
        const int slash = executable.lastIndexOf(QLatin1Char('/'));
        const QString directory = slash >= 0 ? executable.left(slash) : executable;
        // The executable's directory counts only when it already holds "Config", the name
        // Config::filePath uses for the settings.
        if (QFileInfo::exists(directory + QStringLiteral("/Config"))) {
            configLocation().setBesideExecutable(true);
            return directory;
        }
    }

    const QString roaming = specialFolder(2, false);
    if (!roaming.isEmpty()) {
        const QString directory = roaming + QStringLiteral("/halcotrine/orvane");
        // Taken only if the directory is already there; otherwise the local folder below is used,
        // whether or not its subdirectory exists yet, since configPath creates it.
        if (QFileInfo(directory).isDir())
            return directory;
    }

    const QString local = specialFolder(3, true);
    if (!local.isEmpty())
        return local + QStringLiteral("/halcotrine/orvane");

    showMessage(MessageWarning, "Unable to determine configuration directory");
    return {};
}

} // namespace

QString configDirectory()
{
    ConfigLocation &location = configLocation();
    // An empty result looks the same as not yet resolved, so after a failure each call searches,
    // and shows the message, again.
    if (location.directory().isEmpty())
        location.setDirectory(resolveConfigDirectory());
    return location.directory();
}

bool configPath(QString &name, bool isDirectory)
{
    const QString directory = configDirectory();
    if (directory.isEmpty()) {
        // Without this the name would become a path at the file system's root.
        name.clear();
        return false;
    }
    name = directory + QLatin1Char('/') + name;

    QString needed = name;
    if (!isDirectory) {
        // The name may carry subdirectories: "Groups/a" under /home/u/conf needs
        // /home/u/conf/Groups, while plain "Config" needs only /home/u/conf.
        needed = name.count(QLatin1Char('/')) < 2 ? directory
                                                  : name.left(name.lastIndexOf(QLatin1Char('/')));
    }
    if (createDirectoryPath(needed))
        return true;
    showMessage(MessageWarning, "Unable to create configuration directory - %s",
                QFile::encodeName(needed).constData());
    return false;
}

namespace {

bool &directoryWasTightened()
{
    static bool tightened = false;
    return tightened;
}

} // namespace

bool createConfigDirectories()
{
    QString accounts = QStringLiteral("Accounts");
    if (!configPath(accounts, true))
        return false;
    QString groups = QStringLiteral("Groups");
    if (!configPath(groups, true))
        return false;
    // A directory left open to others by an earlier version is closed, unless it is the
    // installation's own.
    const QString directory = configDirectory();
    // Runs after the configPath calls, which made sure the directory exists. The flag is tested
    // first, so rights beside the executable are never touched.
    if (!configLocation().isBesideExecutable() && tightenPrivateDirectory(directory)) {
        directoryWasTightened() = true;
        qWarning("The configuration directory %s was open to other users; it is now for its owner alone",
                 QFile::encodeName(directory).constData());
    }
    return true;
}

void logConfigDirectoryTightening()
{
    if (!directoryWasTightened())
        return;
    // Cleared before logging, so a second call adds no second entry.
    directoryWasTightened() = false;
    globalLog(QCoreApplication::translate("Config", "The configuration directory %1 was open to other users; it is now for its owner alone")
                  .arg(configDirectory()));
}

bool createDirectoryPath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    // Works upwards until a parent exists: for /a/b/c with only /a present, the call for /a/b
    // makes that level first, then c is made here. A path with a single "/" goes straight to
    // mkdir.
    if (path.count(QLatin1Char('/')) >= 2) {
        const QString parent = path.left(path.lastIndexOf(QLatin1Char('/')));
        if (!QFileInfo(parent).isDir() && !createDirectoryPath(parent))
            return false;
    }
    // With a trailing "/" the parent step has already made this level, and mkdir then
    // reports false for a directory that is there. The store's directories are the user's
    // alone, whatever the umask.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

void setExecutablePathForTesting(const QString &path)
{
    testExecutablePath() = path;
}

void resetConfigDirectoryForTesting()
{
    // Drops the beside-the-executable flag along with the directory, but keeps a path set by
    // setExecutablePathForTesting.
    configLocation() = ConfigLocation();
}
