#pragma once

#include <QByteArray>
#include <QString>

// The registry the program reads and writes, kept as an INI file ($SORVELLE_REGISTRY, else
// $XDG_CONFIG_HOME/halcotrine/registry.ini). Key paths use "\" between their parts, as the
// callers write them.
enum class RegistryRoot { LocalMachine, CurrentUser, ClassesRoot };

// Value types, numbered as the callers pass them.
enum RegistryType { RegistryString = 1, RegistryExpandString = 2, RegistryBinary = 3, RegistryDword = 4 };

// The program's own key under LocalMachine.
inline constexpr const char *programRegistryKey = "Software\\halcotrine\\Orvane";

bool readRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, QString &out);
bool setRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, const QString &text);
bool setRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName, int type,
                      const QByteArray &data);
bool deleteRegistryKey(RegistryRoot root, const QString &keyPath);

// The INI file in use (resolved on each call, so tests may point it elsewhere).
QString registryFilePath();
