/*
 * Reads and changes registry values held in one text file. Each operation loads the whole file
 * into a RegistryDocument and finds its key by a full path that starts with the root's name;
 * changes are then written back as a whole. No document is kept between calls, so a later call
 * sees what is in the file by then. Arguments are checked before loading, so a refused change
 * leaves the file alone.
 */
#include "toolkit/platform/registry.h"

#include "toolkit/platform/registryfile_p.h"
#include "toolkit/util/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString fullPath(RegistryRoot root, const QString &keyPath)
{
    QString rootName;
    switch (root) {
    case RegistryRoot::LocalMachine:
        rootName = QStringLiteral("HKEY_LOCAL_MACHINE");
        break;
    case RegistryRoot::CurrentUser:
        rootName = QStringLiteral("HKEY_CURRENT_USER");
        break;
    case RegistryRoot::ClassesRoot:
        rootName = QStringLiteral("HKEY_CLASSES_ROOT");
        break;
    }
    // Surplus separators vanish here: CurrentUser with "\A\\B\" gives "HKEY_CURRENT_USER\A\B", and
    // "\" alone gives just the root name.
    const QString parts = RegistryDocument::normalisePath(keyPath);
    return parts.isEmpty() ? rootName : rootName + QLatin1Char('\\') + parts;
}

// A file that exists but cannot be read is an error: writing over it would lose its keys.
bool loadDocument(RegistryDocument &document)
{
    QFile file(registryFilePath());
    if (!file.exists()) {
        // No file yet means an empty registry, so the first write can start from it.
        document = RegistryDocument();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    document = RegistryDocument::parse(file.readAll());
    // readAll gives no sign of a failure part-way; without this test a shortened document could be
    // saved over the full file.
    return file.error() == QFileDevice::NoError;
}

bool saveDocument(const RegistryDocument &document)
{
    const QString path = registryFilePath();
    // On a first run the directory may not exist yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return writeFileSafely(path, document.serialize());
}

// Section headers end at the line end, so names that hold line breaks cannot be stored.
bool isStorableName(const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// The bytes are cut before decoding, so nothing after the first zero reaches the text.
QString textUpToZero(const QByteArray &data)
{
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

// Copies the text piece by piece, replacing a name between two "%" when that variable is set.
// Inserted values are not scanned again, so a "%" inside one starts no further expansion.
QString expandEnvironment(const QString &text)
{
    QString out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('%'), pos);
        if (open < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, open - pos);
        const qsizetype close = text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) {
            // A "%" without a partner is ordinary text.
            out += text.mid(open);
            break;
        }
        const QString name = text.mid(open + 1, close - open - 1);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            out += qEnvironmentVariable(name.toLocal8Bit().constData());
            pos = close + 1;
        } else {
            // Not a variable: the "%" stays, and the closing one may open the next name.
            out += QLatin1Char('%') + name;
            // With B unset and HOME set to "/h", "a%B%HOME%" first gives "a%B"; the second "%"
            // then opens HOME, and the result is "a%B/h".
            pos = close;
        }
    }
    return out;
}

} // namespace

QString registryFilePath()
{
    const QByteArray env = qgetenv("SORVELLE_REGISTRY");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/halcotrine/registry.ini");
}

bool readRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                       RegistryType &type, QByteArray &data)
{
    // Cleared first, so a caller finds no old contents after a failure.
    type = RegistryType::None;
    data.clear();
    RegistryDocument document;
    if (!loadDocument(document))
        return false;
    const QString path = fullPath(root, keyPath);
    if (!document.keyExists(path))
        return false;
    // A root exists even without an entry of its own, so findKey may return null although
    // keyExists said yes.
    if (const RegistryKeyData *key = document.findKey(path)) {
        if (const RegistryValueData *value = key->findValue(valueName)) {
            type = value->type;
            data = value->data;
        }
    }
    return true;
}

bool readRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, QString &out)
{
    out.clear();
    RegistryType type = RegistryType::None;
    QByteArray data;
    if (!readRegistryValue(root, keyPath, valueName, type, data))
        return false;
    out = textUpToZero(data);
    if (type == RegistryType::ExpandString)
        out = expandEnvironment(out);
    return true;
}

bool setRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                      RegistryType type, const QByteArray &data)
{
    // This range test relies on the numbering of RegistryType: String to Dword are consecutive,
    // and None lies below them.
    if (type < RegistryType::String || type > RegistryType::Dword)
        return false;
    if (type == RegistryType::Dword && data.size() != 4)
        return false;
    // Only the key path needs this test: value names are written in quotes with their control
    // characters escaped.
    if (!isStorableName(keyPath))
        return false;
    RegistryDocument document;
    if (!loadDocument(document))
        return false;
    RegistryValueData value{valueName, type, data};
    if (type == RegistryType::String || type == RegistryType::ExpandString) {
        // Strings are stored without their terminator: "ab\0" keeps two bytes, and anything after
        // the zero is dropped.
        const qsizetype end = data.indexOf('\0');
        if (end >= 0)
            value.data.truncate(end);
    }
    document.createKey(fullPath(root, keyPath)).setValue(value);
    return saveDocument(document);
}

bool setRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, const QString &text)
{
    // The added zero is cut off again by setRegistryValue, as is any text after a zero inside the
    // string.
    return setRegistryValue(root, keyPath, valueName, RegistryType::String, text.toUtf8() + '\0');
}

bool deleteRegistryKey(RegistryRoot root, const QString &keyPath)
{
    if (RegistryDocument::normalisePath(keyPath).isEmpty())
        return false;
    RegistryDocument document;
    if (!loadDocument(document))
        return false;
    const QString path = fullPath(root, keyPath);
    // Nothing to delete, so the file is not rewritten.
    if (!document.keyExists(path))
        return true;
    document.removeKeyTree(path);
    return saveDocument(document);
}
