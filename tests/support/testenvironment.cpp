/*
 * Builds a private directory tree and points the process's environment at it, so that the
 * settings, data and sockets of a test stay apart from the user's. The constructor makes the
 * directories and sets the variables; the accessors derive the same paths from the one temporary
 * directory, which is removed together with the object.
 */
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

TestEnvironment::TestEnvironment()
{
    for (const QString &sub : {QStringLiteral("home"), QStringLiteral("config"),
                               QStringLiteral("data"), QStringLiteral("runtime")})
        QDir(dir.path()).mkpath(sub);
    // The XDG specification wants the runtime directory open to its owner alone, and mkpath()
    // leaves the mode to the umask.
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
    qputenv("SORVELLE_REGISTRY", QFile::encodeName(registryFile()));
    // No session bus: nothing reaches the user's own keyring or desktop services. A test
    // that wants a keyring starts one (keyringserver.h) and points this at its bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(runtimeDir() + QStringLiteral("/no-session-bus")));
}

QString TestEnvironment::home() const { return dir.path() + QStringLiteral("/home"); }
QString TestEnvironment::configHome() const { return dir.path() + QStringLiteral("/config"); }
QString TestEnvironment::dataHome() const { return dir.path() + QStringLiteral("/data"); }
QString TestEnvironment::runtimeDir() const { return dir.path() + QStringLiteral("/runtime"); }
QString TestEnvironment::registryFile() const { return dir.path() + QStringLiteral("/registry.ini"); }

QString TestEnvironment::defaultConfigDirectory() const
{
    // Only named here; the constructor does not create it.
    return dataHome() + QStringLiteral("/halcotrine/orvane");
}
