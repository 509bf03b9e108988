#include "toolkit/util/safewrite.h"

#include "toolkit/platform/filemodes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool syncDescriptor(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Makes the rename itself durable: the new directory entry reaches the disk.
void syncParentDirectory(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    syncDescriptor(fd);
    ::close(fd);
}

bool syncExistingFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = syncDescriptor(fd);
    ::close(fd);
    return synced;
}

std::function<void(const QString &)> &beforeRenameHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

bool renameOver(const QString &source, const QString &target)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    syncParentDirectory(target);
    return true;
}

} // namespace

void setBeforeRenameHookForTesting(std::function<void(const QString &)> hook)
{
    beforeRenameHook() = std::move(hook);
}

bool openPrivateFile(QFile &file, QIODevice::OpenMode mode)
{
    return file.open(mode, privateFileMode);
}

bool writeFileSafely(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    const QString temporary = path + QLatin1Char('~');
    QFile file(temporary);
    if (!openPrivateFile(file, QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A rewrite must not widen the rights of an existing file (a 0600 store would become
    // world-readable under the usual umask), so those carry over unless new ones are given;
    // a new file is the user's alone, whatever the umask.
    if (!permissions)
        permissions = QFileInfo::exists(path) ? QFileInfo(path).permissions() : privateFileMode;
    if (permissions && !file.setPermissions(permissions)) {
        file.close();
        QFile::remove(temporary);
        return false;
    }
    const bool written = file.write(data) == data.size() && file.flush() && syncDescriptor(file.handle());
    file.close();
    if (!written) {
        QFile::remove(temporary);
        return false;
    }
    if (beforeRenameHook())
        beforeRenameHook()(temporary);
    return renameOver(temporary, path);
}

UserFileStaging::UserFileStaging(const QString &path) : target(path)
{
    // A short name of its own: the target's may already take all the bytes a name may have.
    QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.sorvelle-XXXXXX"));
    // mkstemp creates the file exclusively (O_CREAT|O_EXCL, so never through a link), 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(name.constData());
        return;
    }
    staging = QFile::decodeName(name);
}

UserFileStaging::~UserFileStaging()
{
    if (file.isOpen())
        file.close();
    if (!committed && !staging.isEmpty())
        QFile::remove(staging);
}

bool UserFileStaging::commit()
{
    if (!file.isOpen())
        return false;
    const int fd = file.handle();
    // An existing file keeps its rights; a new one gets what the user's umask gives.
    struct stat existing;
    const QByteArray path = QFile::encodeName(target);
    const mode_t mode = ::stat(path.constData(), &existing) == 0 ? mode_t(existing.st_mode & 07777)
                                                                 : userFileMode();
    const bool ready = file.flush() && ::fchmod(fd, mode) == 0 && syncDescriptor(fd);
    file.close();
    if (!ready)
        return false;
    if (beforeRenameHook())
        beforeRenameHook()(staging);
    committed = renameOver(staging, target);
    return committed;
}

bool writeUserFileSafely(const QString &path, const QByteArray &data)
{
    UserFileStaging staging(path);
    if (!staging.isOpen() || staging.device().write(data) != data.size())
        return false;
    return staging.commit();
}

bool replaceFile(const QString &source, const QString &target)
{
    // The writer may not have synced its "~" file; without this a crash after the rename
    // could leave an empty file under the store's name.
    syncExistingFile(source);
    return renameOver(source, target);
}

bool copyFile(const QString &source, const QString &target, bool move)
{
    if (move && renameOver(source, target))
        return true;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = in.size();
    const QByteArray data = in.readAll();
    in.close();
    if (data.size() < size)
        return false;

    if (!writeFileSafely(target, data))
        return false;
    if (move)
        return QFile::remove(source);
    return true;
}
