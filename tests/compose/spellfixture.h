#pragma once

// Shared by the spelling tests: a temporary home whose registry names an installation
// directory of the test's own, recorded reports, and the real word lists of the build
// tree for the runs that need a real dictionary.
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "compose/spell.h"
#include "toolkit/platform/registry.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace spellfixture {

struct Process
{
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<QTemporaryDir> installation;
};

inline Process &process()
{
    static Process p;
    return p;
}

inline void setInstallDirectory(const QString &path)
{
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                              QStringLiteral("InstallDir"), path));
}

// In initTestCase: the temporary home and an empty installation directory of its own.
inline void startProcess()
{
    process().environment = std::make_unique<TestEnvironment>();
    process().messages = std::make_unique<MessageRecorder>();
    process().installation = std::make_unique<QTemporaryDir>();
    resetConfigDirectoryForTesting();
    QVERIFY(!configDirectory().isEmpty());
}

inline QString installed(const QString &name)
{
    return process().installation->path() + QLatin1Char('/') + name;
}

inline QString configFile(const QString &name)
{
    return configDirectory() + QLatin1Char('/') + name;
}

inline bool removePath(const QString &path)
{
    return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
}

// Before each test: defaults, nothing loaded, no dictionaries or user files, no reports.
// With keepDictionary a loaded dictionary stays, without the words added to it.
inline void cleanSlate(bool keepDictionary = false)
{
    Config::resetToDefaults();
    Spell::dictionary().resetForTesting(keepDictionary);
    setInstallDirectory(process().installation->path());
    for (const QString &name : QDir(process().installation->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(removePath(installed(name)));
    for (const QString &name : QDir(configDirectory()).entryList({QStringLiteral("UserWords*")},
                                                                 QDir::Files | QDir::Dirs))
        QVERIFY(removePath(configFile(name)));
    process().messages->clear();
}

inline QStringList reports() { return process().messages->texts(); }

// The lines of a word file in sorted order (the program writes them in no fixed order).
inline QStringList sortedLines(const QString &path)
{
    QStringList lines = QString::fromUtf8(fileBytesOrEmpty(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The build tree's installation directory with the real word lists; empty when the lists
// were not there when the build was configured.
inline QString realDictionaries()
{
    const QString directory = QStringLiteral(SORVELLE_BUILD_DATA_DIR);
    return QFile::exists(directory + QStringLiteral("/en-gb.dict")) ? directory : QString();
}

} // namespace spellfixture
