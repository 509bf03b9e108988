#include "store/filesync.h"

#include <QFile>

#include <cerrno>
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
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}
