#pragma once

#include <QByteArray>
#include <QString>

// The registry the program reads and writes, kept as a file of its own ($SORVELLE_REGISTRY,
// else $XDG_CONFIG_HOME/halcotrine/registry.ini; layout in registryfile.h). Key paths use
// "\" between their parts, as the callers write them; "/" belongs to a part (content types
// such as "message/rfc822" are key names). Key and value names match without regard to
// case. Every change rewrites the whole file crash-safely.
enum class RegistryRoot { LocalMachine, CurrentUser, ClassesRoot };

// Value types, numbered as the callers pass them; None stands for a value that is not there.
enum class RegistryType { None = 0, String = 1, ExpandString = 2, Binary = 3, Dword = 4 };

// The program's own key under LocalMachine.
inline constexpr const char *programRegistryKey = "Software\\halcotrine\\Orvane";

// False when the key does not exist (or the file cannot be read); true otherwise, with out
// empty when the value does not exist. Expandable strings come back with every %NAME% of a
// set environment variable replaced by its value (unset names stay as they are). Binary and
// dword values read as their bytes up to the first zero byte.
bool readRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, QString &out);

// The raw form: type None and empty data when the key exists without the value.
bool readRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                       RegistryType &type, QByteArray &data);

bool setRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, const QString &text);

// Creates the key with its ancestors and sets the value. String types take UTF-8 bytes up
// to the first zero byte; a dword takes exactly 4 bytes, little-endian; binary data is kept
// byte for byte. False for another type, a dword of another size, a key part with control
// characters, or when the file cannot be read or written.
bool setRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                      RegistryType type, const QByteArray &data);

// Deletes the key with all its subkeys; a missing key counts as deleted. An empty path
// (the whole root) is refused with false rather than wiping every key under it.
bool deleteRegistryKey(RegistryRoot root, const QString &keyPath);

// The file in use (resolved on each call, so tests may point it elsewhere).
QString registryFilePath();
