#pragma once

#include <QString>

#include <sys/types.h>

// The program's own files hold whole messages, addresses and account settings: from
// start-up on, whatever it creates is for the user alone (directories 0700, files 0600).
// Files it writes into the user's directories at the user's request keep the mode the
// user's own umask gives them.
void restrictNewFileModes();
// 0666 less the umask the user started the program with.
mode_t userFileMode();

// While one lives, new files get the user's own umask again: programs the desktop starts
// for the user inherit it.
class UserFileModes
{
public:
    UserFileModes();
    ~UserFileModes();
    UserFileModes(const UserFileModes &) = delete;
    UserFileModes &operator=(const UserFileModes &) = delete;

private:
    mode_t restored;
};

// Takes group and other rights off a directory of the program's. True when they had to be
// taken (the caller says so in the log); false when the directory was tight already, is not
// the user's, or cannot be changed.
bool tightenPrivateDirectory(const QString &path);
