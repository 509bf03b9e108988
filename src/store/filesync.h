#pragma once

class QFile;

// Hands the file's buffered bytes to the OS and waits until they are on the disk. Appended
// data (bin entries, Index records) must be durable before anything that points at it.
bool syncToDisk(QFile &file);
