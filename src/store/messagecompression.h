#pragma once

#include <QByteArray>

// The stored compressed form of a message body, byte for byte what qCompress gives at its
// default level: the length as 4 big-endian bytes, then the zlib stream (4 zero bytes for an
// empty body). One deflate state is kept per thread and reset between messages: qCompress
// sets up and frees zlib's ~256 KB of state on every call, and glibc hands that memory back
// to the system each time, which made every store cost milliseconds.
QByteArray compressMessage(const QByteArray &message);
