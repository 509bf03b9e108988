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

// Asked by the batch-file account before and after it moves its batch file. Answers true
// unless a hook says otherwise; an empty hook restores that.
bool fileAvailable(const QString &path);
void setFileAvailableHook(std::function<bool(const QString &)> hook);
