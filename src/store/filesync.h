#pragma once

#include <functional>

class QFile;

// Hands the file's buffered bytes to the OS and waits until they are on the disk. Appended
// data (bin entries, Index records) must be durable before anything that points at it.
bool syncToDisk(QFile &file);
// Makes the entries of files created in the directory durable.
bool syncDirectory(const QString &path);

// Test support: asked before each sync; false fails that sync as a disk that filled up
// between the write and the fsync does (ENOSPC). An empty hook removes it.
void setSyncHookForTesting(std::function<bool(const QFile &file)> hook);
