#include "toolkit/util/tempfiles.h"

#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/privatetemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct TempFileEntry
{
    const void *owner;
    QString path;
};

QList<TempFileEntry> &entries()
{
    static QList<TempFileEntry> list;
    return list;
}

// The private directory createTempFile last put a file in, so that quit can take it away
// once it is empty; it is the one gpg's files use as well.
QString &usedDirectory()
{
    static QString path;
    return path;
}

// A name from outside (an attachment's file name) must not climb out of the directory.
QString leafName(const QString &fileName)
{
    QString name = forwardSlashes(fileName);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("file");
    return name;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

void addTempFile(const void *owner, const QString &path)
{
    entries().append({owner, path});
}

void removeTempFiles(const void *owner)
{
    auto &list = entries();
    for (auto it = list.begin(); it != list.end();) {
        if (!owner || it->owner == owner) {
            // A directory made for one copy is recorded after the file, so it is empty by now.
            if (QFileInfo(it->path).isDir())
                QDir().rmdir(it->path);
            else
                QFile::remove(it->path);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    if (!owner) {
        // Only when empty: a file that could not be deleted is not swept away with it.
        QString &dir = usedDirectory();
        if (!dir.isEmpty())
            QDir().rmdir(dir);
        dir.clear();
    }
}

QString createTempFile(const void *owner, const QString &fileName, const QByteArray &data)
{
    const QString dir = privateTempDirectory();
    if (dir.isEmpty())
        return QString();
    usedDirectory() = dir;

    QString path = dir + QLatin1Char('/') + leafName(fileName);
    int fd = -1;
    // uniqueFileName only checks; O_EXCL makes the claim, and a lost race tries again.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path = uniqueFileName(path);
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return QString();
    }
    if (fd < 0)
        return QString();

    const bool written = writeAll(fd, data);
    if (::close(fd) != 0 || !written) {
        QFile::remove(path);
        return QString();
    }
    addTempFile(owner, path);
    return path;
}

QStringList tempFiles(const void *owner)
{
    QStringList paths;
    for (const TempFileEntry &entry : std::as_const(entries())) {
        if (!owner || entry.owner == owner)
            paths << entry.path;
    }
    return paths;
}
