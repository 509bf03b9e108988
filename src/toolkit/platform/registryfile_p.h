#pragma once

#include "toolkit/platform/registry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// The bytes of the registry file. It is read and written by this program only, so it
// follows a .reg-like layout that a person can still read and fix:
//
//   [HKEY_LOCAL_MACHINE\Software\halcotrine\Orvane]
//   "InstallDir"="/opt/sorvelle"
//   "Search"=expand:"%HOME%/bin"
//   "EditFlags"=hex:00,00,01,00
//   "Count"=dword:0000000a
//   @="the key's default value"
//
// One section per key, every ancestor key with a section of its own, sections in key order
// (part by part, case folded), each followed by one empty line. Inside quotes \\, \", \n,
// \r, \t and \xHH stand for a backslash, a quote and control bytes; other bytes are the
// UTF-8 text. Key and value names are matched without regard to case (as the system whose
// registry this stands in for does); the spelling first written is the one kept.
// Lines that do not parse, and sections outside the three roots or with control characters
// in their names, are skipped on reading.

struct RegistryValueData
{
    QString name;
    RegistryType type = RegistryType::None;
    QByteArray data; // string types: UTF-8 without terminator; dword: 4 bytes little-endian
};

struct RegistryKeyData
{
    QString path; // full path including the root name, parts joined by "\"
    QList<RegistryValueData> values;

    const RegistryValueData *findValue(const QString &name) const;
    void setValue(const RegistryValueData &value);
};

class RegistryDocument
{
public:
    static RegistryDocument parse(const QByteArray &bytes);
    QByteArray serialize() const;

    // Paths are full paths ("HKEY_CURRENT_USER\Software\Classes\.eml"), already normalised.
    bool keyExists(const QString &path) const;
    const RegistryKeyData *findKey(const QString &path) const;
    RegistryKeyData &createKey(const QString &path);
    void removeKeyTree(const QString &path);

    static QString normalisePath(const QString &path);
    static bool isRootName(const QString &name);

private:
    static QString orderKey(const QString &path);
    QMap<QString, RegistryKeyData> keys;
};
