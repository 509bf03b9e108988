#pragma once

#include <QString>
#include <QTemporaryDir>

// A hermetic home for one test process: HOME, the XDG directories, the runtime directory
// of the single-instance socket and the registry file all point into a fresh temporary
// directory, and the session bus to a socket that is not there. Construct it before anything resolves a path (in initTestCase at the latest).
class TestEnvironment
{
public:
    TestEnvironment();

    QString root() const { return dir.path(); }
    QString home() const;
    QString configHome() const;   // $XDG_CONFIG_HOME
    QString dataHome() const;     // $XDG_DATA_HOME
    QString runtimeDir() const;   // $XDG_RUNTIME_DIR
    QString registryFile() const; // $SORVELLE_REGISTRY

    // The configuration directory a fresh start chooses: halcotrine/orvane under the data home.
    QString defaultConfigDirectory() const;

private:
    QTemporaryDir dir;
};
