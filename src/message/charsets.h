#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One row of the charset table: the names written into "charset=" parameters and encoded
// words, with the MIB numbers the settings and menus store.
struct CharsetEntry
{
    int mib;
    const char *name;
};

// The table in search order (several names may share a MIB; the first one wins).
const QList<CharsetEntry> &charsetTable();

QString charsetName(int mib);
int charsetMib(const QString &name);
int charsetForText(const QString &text);

// Conversions by charset name; empty optionals when no codec of that name exists.
// Codecs are always found by name, never by MIB: the MIB numbers of the table are not
// those of the codec registry.
bool hasCharsetCodec(const QString &name);
std::optional<QString> decodeCharset(const QByteArray &bytes, const QString &name);
std::optional<QByteArray> encodeCharset(const QString &text, const QString &name);
bool canEncodeCharset(const QString &text, const QString &name);
