#include "store/filesync.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    const int fd = file.handle();
    if (fd < 0)
        return false;
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}
