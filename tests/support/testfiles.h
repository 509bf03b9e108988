#pragma once

#include <QByteArray>
#include <QString>

// The whole file; "<unreadable>" when it cannot be read, so that a missing file never
// compares equal to expected empty content.
QByteArray fileBytes(const QString &path);

// The whole file; empty when it is missing or cannot be read.
QByteArray fileBytesOrEmpty(const QString &path);

// Writes bytes over a file, failing the running test when that does not work.
void putFile(const QString &path, const QByteArray &bytes);
