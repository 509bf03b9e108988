#pragma once

// Shared by the identity tests: a temporary configuration, recorded reports and a clean
// identity list for every case.
#include "messagerecorder.h"
#include "nocontacts.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "compose/identitiesstore_p.h"
#include "compose/identity.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

namespace identityfixture {

struct Process
{
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    int wizardRuns = 0;
};

inline Process &process()
{
    static Process p;
    return p;
}

// Construct in initTestCase: the temporary HOME, default settings, no real wizard.
inline void startTestProcess()
{
    process().environment = std::make_unique<TestEnvironment>();
    process().messages = std::make_unique<MessageRecorder>();
    resetConfigDirectoryForTesting();
    Config::resetToDefaults();
    installNoContacts();
    setFirstIdentityRunner([] {
        ++process().wizardRuns;
        return nullptr;
    });
}

inline QString configFile(const QString &name)
{
    return configDirectory() + QLatin1Char('/') + name;
}

inline QString indexPath() { return configFile(QStringLiteral("Identities/Index")); }
inline QString backupPath() { return indexPath() + QStringLiteral(".backup"); }

inline void forgetIdentities()
{
    identities().resetForTesting();
}

// No identities in memory, none on disk, no reports, the wizard not yet run.
inline void cleanSlate()
{
    forgetIdentities();
    QDir(configFile(QStringLiteral("Identities"))).removeRecursively();
    QDir().mkpath(configFile(QStringLiteral("Identities")));
    process().messages->clear();
    process().wizardRuns = 0;
}

inline Identity *makeIdentity(const QString &name, const QString &email, int id,
                              quint32 flags = 0)
{
    return new Identity(name, email, QString(), QString(), QString(), flags, 0, 0, QString(),
                        QString(), id);
}

inline QStringList reportTexts() { return process().messages->texts(); }

inline QList<int> reportLevels()
{
    QList<int> levels;
    for (const MessageRecorder::Report &r : process().messages->reports())
        levels << r.level;
    return levels;
}

} // namespace identityfixture
