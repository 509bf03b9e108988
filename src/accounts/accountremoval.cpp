/*
 * Erases an account's stored state and then the account itself. remove() clears the status row,
 * lets deleteFiles() drop the files along with their copies in memory, empties the queue of the
 * account's transfers, deletes the object and saves the shortened list. The account must live on
 * the heap, and its pointer is dead once remove() returns.
 */
#include "accounts/account.h"

#include "accounts/accountlist.h"
#include "accounts/accountsfile.h"
#include "accounts/accountports.h"
#include "accounts/fetchjournal.h"
#include "accounts/transferscheduling.h"
#include "store/grouptree.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/textfiles.h"

#include <QDir>
#include <QFile>

void Account::deleteFiles(bool deleteGroups)
{
    if (deleteGroups)
        deleteAccountGroups(this);
    // Clearing uidlsDirty keeps a later writeAccounts() from writing the deleted file again.
    uidls.reset();
    uidlPositions.clear();
    uidlsDirty = false;
    newsStatus.reset();
    closeLog();
    const QStringList stateFiles = {uidlsPath(), newsgroupsPath(), newNewsgroupsPath(),
                                    newsStatusPath(), foldersPath()};
    for (const QString &path : stateFiles) {
        QFile::remove(path);
        QFile::remove(path + QLatin1Char('~'));
    }
    const QString log = logPath();
    QFile::remove(log);
    QFile::remove(log + QLatin1Char('~'));
    QFile::remove(log + QLatin1String(".old"));
    QFile::remove(fetchIdsPath());
    QFile::remove(deleteIdsPath());
    journal.reset();
    QFile::remove(fetchJournalPath());
    accountFlags &= ~AccountFlag::NoUidl;
}

void Account::remove()
{
    if (errorRow)
        transferStatusRows()->deleteStatus(errorRow);
    errorRow = nullptr;
    errors.clear();
    deleteFiles(true);
    QString directory = QStringLiteral("Accounts/%1").arg(id());
    if (configPath(directory, true))
        clearDirectory(directory, false);
    // Queue entries hold plain pointers to the account, so they must go before the delete.
    transferQueue().pending().removeIf(
        [this](const PendingTransfer &p) { return p.account == this; });
    delete this;
    accountStore().setDirty(true);
    writeAccounts();
    updateTransferIndicators();
}
