#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>

// Writes data to path + "~", flushes it to the disk and renames it over path, so that a
// crash at any moment leaves either the old file or the new one, never a truncated file.
// With permissions not 0 they are applied before any byte is written; with 0 an existing
// file keeps its own.
bool writeFileSafely(const QString &path, const QByteArray &data,
                     QFileDevice::Permissions permissions = {});

// Replaces target by source. The rename is atomic: a failure leaves both files as they were.
bool replaceFile(const QString &source, const QString &target);

// Copies source to target (target is replaced only once source has been read in full);
// with move set, a rename is tried first and the source is removed after a copy.
bool copyFile(const QString &source, const QString &target, bool move);

// Called with the "~" file's name after it is complete and synced, just before the rename;
// tests kill the process there to prove the old file survives. Empty: no call.
void setBeforeRenameHookForTesting(std::function<void(const QString &)> hook);
