#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <functional>

// The mode of the program's own files: they hold whole messages, addresses and account
// settings, so they are the user's alone whatever the umask.
inline constexpr QFileDevice::Permissions privateFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens a file of the program's own; one it creates gets privateFileMode.
bool openPrivateFile(QFile &file, QIODevice::OpenMode mode);

// Writes data to path + "~", flushes it to the disk and renames it over path, so that a
// crash at any moment leaves either the old file or the new one, never a truncated file.
// With permissions not 0 they are applied before any byte is written; with 0 an existing
// file keeps its own and a new one gets privateFileMode.
bool writeFileSafely(const QString &path, const QByteArray &data,
                     QFileDevice::Permissions permissions = {});

// The same for a file in one of the user's directories (a saved attachment, an export, a
// message file): the new contents are staged in a file of their own, created exclusively
// beside path, so an existing "name~", and a link someone placed there, stay untouched. A
// new file gets the mode the user's own umask gives, an existing one keeps its mode.
bool writeUserFileSafely(const QString &path, const QByteArray &data);

// The staging file of such a write, for a caller that writes in pieces: a new file beside
// path, opened for writing. commit gives it path's mode, syncs it and renames it over path;
// a staging file not committed is removed when the object goes.
class UserFileStaging
{
public:
    explicit UserFileStaging(const QString &path);
    ~UserFileStaging();
    UserFileStaging(const UserFileStaging &) = delete;
    UserFileStaging &operator=(const UserFileStaging &) = delete;

    bool isOpen() const { return file.isOpen(); }
    QFile &device() { return file; }
    const QString &stagingPath() const { return staging; }
    bool commit();

private:
    QString target;
    QString staging;
    QFile file;
    bool committed = false;
};

// Replaces target by source. The rename is atomic: a failure leaves both files as they were.
bool replaceFile(const QString &source, const QString &target);

// Copies source to target (target is replaced only once source has been read in full);
// with move set, a rename is tried first and the source is removed after a copy.
bool copyFile(const QString &source, const QString &target, bool move);

// Called with the "~" file's name after it is complete and synced, just before the rename;
// tests kill the process there to prove the old file survives. Empty: no call.
void setBeforeRenameHookForTesting(std::function<void(const QString &)> hook);
