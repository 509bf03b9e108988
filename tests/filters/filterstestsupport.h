/*
 * Gives a filter test a known process state and byte access to files in the configuration
 * directory. start() fixes the time zone, replaces the environment and message recorder, then
 * resets the configuration directory and the settings. The helpers turn a bare name into a path
 * through configFile(), so a test calls start() before them.
 */
#pragma once

// Shared by the filter tests: a hermetic configuration directory, recorded message boxes,
// a fixed clock and the file helpers.
#include "messagerecorder.h"
#include "testenvironment.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QFile>
#include <QString>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace filterstest {

struct Process
{
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;

    void start(const char *zone = "UTC")
    {
        qputenv("TZ", zone);
        tzset();
        environment = std::make_unique<TestEnvironment>();
        messages = std::make_unique<MessageRecorder>();
        resetConfigDirectoryForTesting();
        Config::resetToDefaults();
    }
};

inline QString configFile(const QString &name)
{
    QString path = name;
    configPath(path, false);
    return path;
}

inline QByteArray readBytes(const QString &name)
{
    // A file that can't be opened reads as an empty array, just like an empty one.
    QFile file(configFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(configFile(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline void removeFile(const QString &name)
{
    QFile::remove(configFile(name));
}

} // namespace filterstest
