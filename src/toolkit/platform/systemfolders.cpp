/*
 * Finds the folders the program works with: standard ones through Qt, the running executable, and
 * the installation directory held in the registry. recordInstallDirectory links the last two,
 * deriving the data directory from the executable and writing it where installPath later reads it.
 * Failures come back as an empty text or false.
 */
#include "toolkit/platform/systemfolders.h"

#include "toolkit/platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString specialFolder(int kind, bool create)
{
    QStandardPaths::StandardLocation location;
    switch (kind) {
    case 1:
        location = QStandardPaths::DocumentsLocation;
        break;
    case 2:
        location = QStandardPaths::GenericConfigLocation;
        break;
    case 3:
        location = QStandardPaths::GenericDataLocation;
        break;
    default:
        return {};
    }
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty())
        return {};
    if (create && !QDir().mkpath(folder))
        return {};
    return folder;
}

bool executablePath(QString &out)
{
    // Without an application object Qt cannot tell; the kernel's link still can.
    const QString path = QCoreApplication::instance()
                             ? QCoreApplication::applicationFilePath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (path.isEmpty())
        return false;
    out = path;
    return true;
}

QString installPath(const QString &relative)
{
    QString dir;
    if (!readRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                            QStringLiteral("InstallDir"), dir) || dir.isEmpty())
        return {};
    // A value of "C:\Apps\X" with its quotes becomes C:/Apps/X/ before relative is appended. The
    // length test keeps a lone quote character from counting as both ends.
    if (dir.size() >= 2 && dir.startsWith(QLatin1Char('"')) && dir.endsWith(QLatin1Char('"')))
        dir = dir.mid(1, dir.size() - 2);
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + relative;
}

bool recordInstallDirectory()
{
    QString recorded;
    readRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                       QStringLiteral("InstallDir"), recorded);
    // Going through installPath resolves quotes and backslashes in the recorded value just as
    // later readers will see them.
    if (!recorded.isEmpty() && QFileInfo(installPath(QString())).isDir())
        return false;
    QString executable;
    if (!executablePath(executable))
        return false;
    // For /opt/x/bin/app this gives /opt/x/bin/../share/sorvelle; canonicalPath below reduces it
    // to /opt/x/share/sorvelle, with symbolic links resolved.
    const QString data = QFileInfo(executable).absolutePath() + QStringLiteral("/../share/sorvelle");
    if (!QFileInfo(data).isDir())
        return false;
    return setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                             QStringLiteral("InstallDir"), QDir(data).canonicalPath());
}
