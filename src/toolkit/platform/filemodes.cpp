#include "toolkit/platform/filemodes.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The umask the program started with, once restrictNewFileModes has replaced it.
mode_t &startingMask()
{
    static mode_t mask = mode_t(-1);
    return mask;
}

} // namespace

void restrictNewFileModes()
{
    const mode_t previous = ::umask(077);
    if (startingMask() == mode_t(-1))
        startingMask() = previous;
}

// The user's own umask: the one the program started with, or the one in force when it has
// not been replaced.
static mode_t userMask()
{
    mode_t mask = startingMask();
    if (mask == mode_t(-1)) {
        mask = ::umask(077);
        ::umask(mask);
    }
    return mask;
}

mode_t userFileMode()
{
    return 0666 & ~userMask();
}

UserFileModes::UserFileModes() : restored(::umask(userMask())) {}

UserFileModes::~UserFileModes()
{
    ::umask(restored);
}

bool tightenPrivateDirectory(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    // lstat: a link in the directory's place is not followed to someone else's directory.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) == 0)
        return false;
    return ::chmod(name.constData(), info.st_mode & 0700) == 0;
}
