#pragma once

#include <QString>
#include <functional>

// The extension with its dot when one to four characters follow the last "."; else empty.
QString fileExtension(const QString &name);
// The part before the last "/"; a path without one is returned whole.
QString dirName(const QString &path);

// Text after / before the last occurrence of separator; the whole text when it is absent.
QString afterLast(const QString &text, const QString &separator);
QString beforeLast(const QString &text, const QString &separator);
// Both halves at once; false when the separator is empty (outputs untouched) or absent.
bool splitAtLast(const QString &text, const QString &separator, QString &before, QString &after);

QString forwardSlashes(const QString &path);

// Replaces the characters that file systems or shells refuse in names.
QString safeFileName(const QString &text);
// The path itself when free, else "base (n).ext" for the first free n from 2.
QString uniqueFileName(const QString &path);

// Characters that reorder the text around them (embeddings, overrides, isolates, marks): in
// a file name they make "invoice<RLO>txt.jar" read as "invoiceraj.txt".
bool isDirectionControl(QChar c);

// A file name that came with a message, fit to be the last element of a path in one of the
// user's directories: safeFileName's mapping, control and direction characters as "_",
// no leading dot (a hidden file, or one a shell reads at login), and at most 240 UTF-8
// bytes with the extension kept, so that uniqueFileName's counter still fits the 255 bytes
// a name may have. Empty when nothing usable is left.
QString messageFileName(const QString &name);

// Asked by the batch-file account before and after it moves its batch file. Answers true
// unless a hook says otherwise; an empty hook restores that.
bool fileAvailable(const QString &path);
void setFileAvailableHook(std::function<bool(const QString &)> hook);
