/*
 * Forces written file data and directory entries through to the disk with fsync and reports
 * failure as false. A hook in one static runs between flush and fsync, so a test can fail a sync.
 */
#include "store/filesync.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::function<bool(const QFile &)> &syncHook()
{
    static std::function<bool(const QFile &)> hook;
    return hook;
}

} // namespace

void setSyncHookForTesting(std::function<bool(const QFile &file)> hook)
{
    syncHook() = std::move(hook);
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    if (syncHook() && !syncHook()(file)) {
        errno = ENOSPC;
        return false;
    }
    const int fd = file.handle();
    if (fd < 0)
        return false;
    // A signal can interrupt fsync before it has finished, so EINTR means try again; another error
    // fails the sync.
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool syncDirectory(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result = 0;
    while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    ::close(fd);
    return result == 0;
}
