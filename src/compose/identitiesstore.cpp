#include "compose/identitiesstore_p.h"

#include "compose/identitiesfile_p.h"
#include "compose/identity.h"
#include "compose/identitywizard.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QFile>

namespace {

bool clearing = false;
bool saveFailureReported = false;

FirstIdentityRunner &firstIdentityRunner()
{
    static FirstIdentityRunner runner;
    return runner;
}

void deleteAllIdentities()
{
    clearing = true;
    const QList<Identity *> doomed = identities().list;
    qDeleteAll(doomed);
    identities().list.clear();
    identities().primary = nullptr;
    clearing = false;
}

void finishLoading()
{
    if (identities().lastId == 0) {
        if (firstIdentityRunner())
            firstIdentityRunner()();
        else
            IdentityWizard::createIdentity(nullptr);
    }
    if (!identities().primary)
        ensurePrimaryIdentity();
}

} // namespace

bool identitiesClearing()
{
    return clearing;
}

void setFirstIdentityRunner(FirstIdentityRunner runner)
{
    firstIdentityRunner() = std::move(runner);
}

bool loadIdentities(bool fromBackup)
{
    QString path = QStringLiteral("Identities/Index");
    if (fromBackup)
        path += QStringLiteral(".backup");
    if (!configPath(path, false))
        return false;

    QFile file(path);
    if (!file.exists()) {
        if (!fromBackup)
            return loadIdentities(true);
        finishLoading();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read identities file");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    deleteAllIdentities();
    identities().modified = false;
    IdentitiesFileContents contents = parseIdentitiesFile(QString::fromLocal8Bit(bytes));
    // Lines without a usable id get fresh ids here, before any identity exists, so that no
    // constructor takes them for new identities and writes the file being read.
    repairIdentityIds(contents);
    identities().lastId = contents.lastIdentityId;
    for (const IdentityEntry &e : std::as_const(contents.entries)) {
        new Identity(e.name, e.email, e.organization, e.signature, e.replyTo, e.flags,
                     e.sentMailFolder, e.sentNewsFolder, e.hostName, e.pgpUserId, e.id);
    }

    bool damagedTail = false;
    if (!fromBackup) {
        if (!contents.endSeen)
            return loadIdentities(true);
        damagedTail = !endLineIsLast(bytes);
        if (damagedTail)
            reportBytesAfterEndLine(path);
        else if (!writeFileSafely(path + QStringLiteral(".backup"), bytes))
            showMessage(MessageWarning, "Unable to backup identities file");
    }
    finishLoading();
    // The identities just read are what the file says: nothing to write back unless the
    // load mended something (a second primary, a fresh id) or the file came from the
    // backup, which leaves the main file to be written anew.
    identities().modified = fromBackup || damagedTail
                            || identitiesFileText(identities().lastId, identities().list).toLocal8Bit()
                                   != bytes;
    return true;
}

bool saveIdentities()
{
    if (!identities().modified)
        return true;
    QString path = QStringLiteral("Identities/Index");
    if (!configPath(path, false))
        return false;
    const QString text = identitiesFileText(identities().lastId, identities().list);
    if (!writeFileSafely(path, text.toLocal8Bit())) {
        // The tick tries again every five seconds; on a full disk one box says it, not one
        // a tick.
        if (!saveFailureReported)
            showMessage(MessageWarning, "Unable to write identities file");
        saveFailureReported = true;
        return false;
    }
    saveFailureReported = false;
    identities().modified = false;
    return true;
}
