#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QWidget;

// The encodings a whole text file may be read or written in. The stores use Local8Bit,
// which is UTF-8 on the systems the program runs on.
enum class TextEncoding { Local8Bit, Latin1, Utf16BigEndian, Utf16LittleEndian, Utf8 };

// Whole-file text I/O; line ends are never translated, so CR LF pairs survive. The loud
// pair warns through showMessageTo ("Unable to read file '%s'", "Unable to write file '%s'");
// a missing file reads as empty without a warning.
QString readTextFile(const QString &path, QWidget *parent = nullptr,
                     TextEncoding encoding = TextEncoding::Local8Bit);
bool writeTextFile(const QString &path, const QString &text, QWidget *parent = nullptr,
                   TextEncoding encoding = TextEncoding::Local8Bit);

// Silent forms in the local 8-bit encoding. Permissions of 0 keep those of an existing file.
QString readTextFileQuietly(const QString &path);
bool writeTextFileQuietly(const QString &path, const QString &text,
                          QFileDevice::Permissions permissions = {});

QByteArray readBinaryFile(const QString &path);
bool writeBinaryFile(const QString &path, const QByteArray &data,
                     QFileDevice::Permissions permissions = {});

// Sorts the lines by UTF-16 code units and rewrites the file with LF line ends; with unique
// set, repeated lines and empty lines are dropped.
bool sortTextFile(const QString &path, bool unique);

// Removes everything below path, hidden files included, and path itself unless
// keepDirectories is set. A missing directory counts as cleared.
bool clearDirectory(const QString &path, bool keepDirectories);
