/*
 * Makes directories that only this user can enter and hands out paths inside them.
 * privateTempDirectory caches one directory in a static path, which tempFileName builds on and
 * removePrivateTempDirectory clears. uniqueTempPath makes a fresh directory per call, outside that
 * cache and its cleanup. tempFileName only picks a name, while writeNewPrivateFile creates a file
 * exclusively at whatever path it is given.
 */
#include "toolkit/util/privatetemp.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdlib>

namespace {

QString &directoryPath()
{
    static QString path;
    return path;
}

// mkdtemp creates the directory with mode 0700 and fails rather than reuse anything.
QString makeDirectory(const QString &templatePath)
{
    // mkdtemp overwrites the six X characters in place, so it needs this writable copy, which then
    // holds the real name.
    QByteArray name = QFile::encodeName(templatePath);
    if (!::mkdtemp(name.data()))
        return QString();
    return QFile::decodeName(name);
}

QString privateBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

bool existsOrDangles(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone, yet that name is taken.
    return info.exists() || info.isSymLink();
}

} // namespace

QString privateTempDirectory()
{
    QString &path = directoryPath();
    // Looks on disk again, so that a directory deleted during the run is replaced.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return path;
    path = makeDirectory(privateBase() + QStringLiteral("/sorvelle-XXXXXX"));
    static bool cleanupRegistered = false;
    // The flag stops a directory made again later from registering the routine twice.
    if (!path.isEmpty() && !cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(removePrivateTempDirectory);
        cleanupRegistered = true;
    }
    return path;
}

QString tempFileName()
{
    const QString dir = privateTempDirectory();
    if (!dir.isEmpty()) {
        // Nobody else can create names in the directory, so a name that is free now stays
        // free until this process uses it.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = QString::number(QRandomGenerator::global()->generate64(), 36);
            const QString path = dir + QStringLiteral("/tmp-") + name;
            if (!existsOrDangles(path))
                return path;
        }
    }
    showMessage(MessageWarning, "%s",
                QCoreApplication::translate("TempFiles", "Unable to create temporary file")
                    .toUtf8()
                    .constData());
    return QString();
}

bool writeNewPrivateFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // NewOnly means this call created the file, so no older file is lost here.
        file.remove();
        return false;
    }
    return true;
}

void removePrivateTempDirectory()
{
    QString &path = directoryPath();
    if (!path.isEmpty())
        QDir(path).removeRecursively();
    path.clear();
}

QString uniqueTempPath(const QString &fileName)
{
    QString base = Config::getString(ConfigKey::TempDir);
    if (base.isEmpty())
        base = qEnvironmentVariable("TMPDIR");
    if (base.isEmpty())
        base = QStringLiteral("/tmp");
    base = forwardSlashes(base);
    // "/data//" becomes "/data", while a lone "/" is kept.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);

    const QString dir = makeDirectory(base + QStringLiteral("/orvane.XXXXXX"));
    if (dir.isEmpty())
        return QString();
    // Cutting from the front spares the extension: a 130-character name loses its first 2
    // characters.
    return dir + QLatin1Char('/') + fileName.right(128);
}
