#pragma once

#include <QByteArray>
#include <QString>

// The text stores that close with an "end" line and keep a ".backup" copy refresh that copy
// only from a file that read clean: a file whose "end" line is its last line. Bytes after
// it (a file written over, or something appended) leave the copy alone, so that damage one
// start finds cannot reach the copy the next start falls back on.
bool endLineIsLast(const QByteArray &bytes);

// Tells the user, once for the file, that it held bytes after its end: everything
// before them was read, they will be dropped when the store is next written, and the
// backup was kept.
void reportBytesAfterEndLine(const QString &path);
