#include "toolkit/platform/registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

// Provisional INI layer; the typed form replaces it.
namespace {

QString rootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegistryRoot::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case RegistryRoot::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    return {};
}

QString settingsKey(RegistryRoot root, const QString &keyPath, const QString &valueName)
{
    QString key = rootName(root) + QLatin1Char('/') + keyPath;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key + QLatin1Char('/') + valueName;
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

bool readRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, QString &out)
{
    out.clear();
    QSettings ini(registryFilePath(), QSettings::IniFormat);
    out = ini.value(settingsKey(root, keyPath, valueName)).toString();
    return true;
}

bool setRegistryString(RegistryRoot root, const QString &keyPath, const QString &valueName, const QString &text)
{
    QSettings ini(registryFilePath(), QSettings::IniFormat);
    ini.setValue(settingsKey(root, keyPath, valueName), text);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool setRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName, int,
                      const QByteArray &data)
{
    QSettings ini(registryFilePath(), QSettings::IniFormat);
    ini.setValue(settingsKey(root, keyPath, valueName), data);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool deleteRegistryKey(RegistryRoot root, const QString &keyPath)
{
    QSettings ini(registryFilePath(), QSettings::IniFormat);
    QString key = rootName(root) + QLatin1Char('/') + keyPath;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    ini.remove(key);
    ini.sync();
    return ini.status() == QSettings::NoError;
}
