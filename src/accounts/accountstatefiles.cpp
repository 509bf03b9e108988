/*
 * Keeps an account's state in small text files under its own directory: the UIDLs already known,
 * the last article per newsgroup and the ids waiting to be fetched or deleted. UIDLs and news
 * status are loaded into lists, changed there and reach the disk only through writeUidls and
 * writeNewsStatus. The id lists have no copy in memory, so each change reads and rewrites the
 * whole file. A file that does not exist reads as empty and counts as success. The index
 * uidlPositions holds positions in the uidls list and must be rebuilt whenever entries are removed
 * from it.
 */
#include "accounts/account.h"

#include "accounts/accountlist.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRegularExpression>

namespace {

QString accountFilePath(const Account *account, const char *file)
{
    // Account 5 and "UIDLs" give "Accounts/5/UIDLs" before configPath is applied.
    QString path = QStringLiteral("Accounts/%1/%2").arg(account->id()).arg(QLatin1String(file));
    configPath(path, false);
    return path;
}

// Blank-separated tokens of a whole state file.
QStringList stateTokens(const QByteArray &bytes)
{
    // Line ends count as blanks too, so "7\n3 abc\n" yields 7, 3 and abc; the readers go by token
    // order alone, not by lines.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString::fromLocal8Bit(bytes).split(blanks, Qt::SkipEmptyParts);
}

// Returns false only for a file that exists but cannot be opened. A missing one gives empty bytes
// and true, so a new account starts with empty lists instead of a warning.
bool readStateFile(const QString &path, QByteArray &bytes, bool *missing)
{
    QFile file(path);
    *missing = !file.exists();
    if (*missing) {
        bytes.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

} // namespace

QString Account::directoryPath() const
{
    QString path = QStringLiteral("Accounts/%1").arg(accountId);
    configPath(path, true);
    return path;
}

QString Account::uidlsPath() const { return accountFilePath(this, "UIDLs"); }
QString Account::newsStatusPath() const { return accountFilePath(this, "NewsStatus"); }
QString Account::fetchIdsPath() const { return accountFilePath(this, "FetchIDs"); }
QString Account::deleteIdsPath() const { return accountFilePath(this, "DeleteIDs"); }
QString Account::foldersPath() const { return accountFilePath(this, "Folders"); }
QString Account::newsgroupsPath() const { return accountFilePath(this, "Newsgroups"); }
QString Account::newNewsgroupsPath() const { return accountFilePath(this, "NewNewsgroups"); }
QString Account::logPath() const { return accountFilePath(this, "Log"); }
QString Account::fetchJournalPath() const { return accountFilePath(this, "FetchJournal"); }

// --- UIDLs ---------------------------------------------------------------------------

bool Account::readUidls()
{
    // Dropped before reading, so a failed read leaves no list at all rather than a stale one.
    uidls.reset();
    uidlsDirty = false;
    QByteArray bytes;
    bool missing = false;
    if (!readStateFile(uidlsPath(), bytes, &missing)) {
        showMessage(MessageWarning, "Unable to read UIDLs file");
        return false;
    }
    uidls = std::make_unique<QList<AccountUIDL>>();
    uidlCounter = 0;
    const QStringList tokens = stateTokens(bytes);
    // The first token is the counter, the rest are pairs: "7\n3 abc\n5 def\n" sets the counter to
    // 7 and loads 3/abc and 5/def. A last id without its UIDL is ignored. Loaded entries start as
    // not in use until seenUidl finds them.
    if (!tokens.isEmpty())
        uidlCounter = tokens.first().toInt();
    for (int i = 1; i + 1 < tokens.size(); i += 2)
        uidls->append(AccountUIDL{tokens.at(i).toInt(), tokens.at(i + 1), false});
    indexUidls();
    return true;
}

// Positions shift when entries are removed, so this has to run after every removal; without a list
// the index is simply left empty.
void Account::indexUidls()
{
    uidlPositions.clear();
    if (!uidls)
        return;
    uidlPositions.reserve(uidls->size());
    // Backwards, so a UIDL listed twice answers with its first entry.
    for (qsizetype i = uidls->size() - 1; i >= 0; --i)
        uidlPositions.insert(uidls->at(i).uidl, i);
}

// More than a look-up: a hit marks the entry as in use, and writeUidls drops the entries that were
// not marked.
bool Account::seenUidl(const QString &uidl)
{
    if (!uidls)
        return false;
    const auto found = uidlPositions.constFind(uidl);
    if (found == uidlPositions.constEnd())
        return false;
    (*uidls)[found.value()].inUse = true;
    return true;
}

qint32 Account::addUidl(const QString &uidl)
{
    if (!uidls) {
        uidls = std::make_unique<QList<AccountUIDL>>();
        uidlPositions.clear();
    }
    // Incremented before use, so with the counter at 7 the new entry gets id 8. Starting from 0
    // the first id is 1, which leaves 0 free to mean no entry in confirmUidl and forgetUidl.
    ++uidlCounter;
    // A UIDL already indexed keeps its first position, as in indexUidls. The new position is the
    // size before the append below.
    if (!uidlPositions.contains(uidl))
        uidlPositions.insert(uidl, uidls->size());
    uidls->append(AccountUIDL{uidlCounter, uidl, true});
    return uidlCounter;
}

// The entry is known to seenUidl at once but stays out of the file until confirmUidl clears its
// pending mark.
qint32 Account::addPendingUidl(const QString &uidl)
{
    const qint32 id = addUidl(uidl);
    uidls->last().pending = true;
    return id;
}

void Account::confirmUidl(qint32 id)
{
    if (!uidls || id == 0)
        return;
    for (AccountUIDL &entry : *uidls) {
        if (entry.id == id && entry.pending) {
            entry.pending = false;
            // Without this the next writeUidls would have no reason to write the newly confirmed
            // entry.
            uidlsDirty = true;
        }
    }
}

void Account::forgetUidl(qint32 id)
{
    if (!uidls || id == 0)
        return;
    if (uidls->removeIf([id](const AccountUIDL &entry) { return entry.id == id; }) > 0)
        indexUidls();
}

// With the counter at 8 and the entries 3/abc not in use, 5/def in use and 8/ghi pending, the file
// becomes "8\n5 def\n". The counter is saved by itself, so an id is not handed out again once its
// entry has gone.
bool Account::writeUidls(bool release)
{
    if (uidlsDirty && uidls) {
        QByteArray text = QByteArray::number(uidlCounter) + '\n';
        for (const AccountUIDL &entry : *uidls) {
            if (entry.inUse && !entry.pending)
                text += QByteArray::number(entry.id) + ' ' + entry.uidl.toLocal8Bit() + '\n';
        }
        // The look-up by id mirrors the file about to be replaced, so it must not outlive it.
        forgetUidlsById();
        // On failure the list and its dirty mark stay even when release was asked for, so a later
        // call can try again.
        if (!writeFileSafely(uidlsPath(), text)) {
            showMessage(MessageWarning, "Unable to write UIDLs file");
            return false;
        }
        // Entries not seen since loading are gone from the server; they were not written.
        if (uidls->removeIf([](const AccountUIDL &entry) { return !entry.inUse; }) > 0)
            indexUidls();
    }
    if (release) {
        uidls.reset();
        uidlPositions.clear();
        uidlsDirty = false;
    } else {
        uidlsDirty = false;
    }
    return true;
}

QString Account::uidl(qint32 id)
{
    // A transfer holding the list knows also what it has not written yet.
    if (uidls) {
        for (const AccountUIDL &entry : std::as_const(*uidls)) {
            if (entry.id == id)
                return entry.uidl;
        }
        return QString();
    }
    // Every body asked for looks one up; the file is read again only when it changed.
    const QFileInfo info(uidlsPath());
    // No real file has size -2, so a missing file is remembered as a state of its own and is not
    // read again on every call.
    const qint64 size = info.exists() ? info.size() : -2;
    const qint64 time = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -2;
    if (size != uidlsByIdSize || time != uidlsByIdTime) {
        QByteArray bytes;
        bool missing = false;
        if (!readStateFile(uidlsPath(), bytes, &missing)) {
            showMessage(MessageWarning, "Unable to read UIDLs file");
            return QString();
        }
        forgetUidlsById();
        const QStringList tokens = stateTokens(bytes);
        // The first entry of an id answers, as a scan of the file would.
        qsizetype last = tokens.size() - 2;
        // Ids sit at odd positions, after the counter. Five tokens give 3, the last id; six, with
        // an id lacking its UIDL, give 4, which is moved back to 3. With no tokens the result is
        // negative and the loop does not run.
        if (last % 2 == 0)
            --last;
        for (qsizetype i = last; i >= 1; i -= 2)
            uidlsById.insert(tokens.at(i).toInt(), tokens.at(i + 1));
        uidlsByIdSize = size;
        uidlsByIdTime = time;
    }
    return uidlsById.value(id);
}

// --- NewsStatus ----------------------------------------------------------------------

bool Account::readNewsStatus()
{
    newsStatus.reset();
    QByteArray bytes;
    bool missing = false;
    if (!readStateFile(newsStatusPath(), bytes, &missing)) {
        showMessage(MessageWarning, "Unable to read newsgroup status file");
        return false;
    }
    newsStatus = std::make_unique<QList<AccountNewsStatus>>();
    const QStringList tokens = stateTokens(bytes);
    // There is no leading counter here, so the pairs start at position 0. Groups that no longer
    // exist are skipped.
    for (int i = 0; i + 1 < tokens.size(); i += 2) {
        const qint32 groupId = tokens.at(i).toInt();
        if (findGroupById(groupId))
            newsStatus->append(AccountNewsStatus{groupId, tokens.at(i + 1).toInt()});
    }
    return true;
}

bool Account::lastArticle(Group *group, qint32 *number)
{
    // The list is loaded on first use. False means no group or an unreadable file; a group without
    // an entry still answers true, with the number 0.
    if (!group || (!newsStatus && !readNewsStatus()))
        return false;
    *number = 0;
    for (const AccountNewsStatus &entry : *newsStatus) {
        if (entry.groupId == group->id) {
            *number = entry.lastArticle;
            break;
        }
    }
    log(tr("Last message downloaded for %1 was %2").arg(group->name()).arg(*number));
    return true;
}

// Moves the number forward only, unless forced: with 120 remembered, 120 and 130 are accepted and
// 110 is refused. Only the list in memory changes; writeNewsStatus saves it.
bool Account::setLastArticle(Group *group, qint32 number, bool force)
{
    if ((!force && number <= 0) || !group || (!newsStatus && !readNewsStatus()))
        return false;
    log(tr("Remembering last message downloaded for %1 as %2").arg(group->name()).arg(number));
    for (AccountNewsStatus &entry : *newsStatus) {
        if (entry.groupId != group->id)
            continue;
        if (number >= entry.lastArticle || force) {
            entry.lastArticle = number;
            return true;
        }
        log(tr("Ignoring attempt to reset last message fetched for %1 (from %2 to %3)")
                .arg(group->name())
                .arg(entry.lastArticle)
                .arg(number));
        return false;
    }
    newsStatus->append(AccountNewsStatus{group->id, number});
    return true;
}

bool Account::writeNewsStatus()
{
    // No list means nothing was loaded, so the file must be left as it is rather than overwritten
    // with nothing.
    if (!newsStatus)
        return true;
    QByteArray text;
    for (const AccountNewsStatus &entry : *newsStatus) {
        // A group deleted since the list was loaded leaves the file.
        if (!findGroupById(entry.groupId))
            continue;
        text += QByteArray::number(entry.groupId) + ' ' + QByteArray::number(entry.lastArticle)
            + '\n';
    }
    if (!writeFileSafely(newsStatusPath(), text)) {
        showMessage(MessageWarning, "Unable to write newsgroup status file");
        return false;
    }
    return true;
}

void setLastArticleAllAccounts(Group *group, qint32 number)
{
    // Walks a copy of the account list, so a change to the store's list meanwhile does not disturb
    // the loop.
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        if (!account->isNews())
            continue;
        if (group && (account->newsStatusLoaded() || account->readNewsStatus())) {
            account->log(Account::tr("Remembering last message downloaded for %1 as %2")
                             .arg(group->name())
                             .arg(number));
            bool found = false;
            for (AccountNewsStatus &entry : *account->newsStatus) {
                if (entry.groupId == group->id) {
                    // Set without the forward-only test of setLastArticle, so the number can also
                    // go back.
                    entry.lastArticle = number;
                    found = true;
                }
            }
            if (!found)
                account->newsStatus->append(AccountNewsStatus{group->id, number});
        }
        // Saved at once for each news account. One whose status could not be read has no list, and
        // its file stays untouched.
        account->writeNewsStatus();
    }
}

// --- FetchIDs and DeleteIDs ------------------------------------------------------------

QStringList Account::readFetchIds(bool deleteIds)
{
    QByteArray bytes;
    bool missing = false;
    readStateFile(deleteIds ? deleteIdsPath() : fetchIdsPath(), bytes, &missing);
    return QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Account::writeFetchIds(const QStringList &ids, bool deleteIds)
{
    QByteArray text;
    // An empty list writes an empty file, which reads back as no ids.
    if (!ids.isEmpty())
        text = ids.join(QLatin1Char('\n')).toLocal8Bit() + '\n';
    if (!writeFileSafely(deleteIds ? deleteIdsPath() : fetchIdsPath(), text)) {
        showMessage(MessageInformation, "Unable to write fetch IDs file");
        return false;
    }
    return true;
}

bool Account::addFetchIds(const QStringList &ids)
{
    if (!isNews())
        return false;
    // Ids are appended without a check for duplicates; removeFetchId later takes out every copy of
    // an id.
    return writeFetchIds(readFetchIds(false) + ids, false);
}

void Account::removeFetchId(const QString &id, bool deleteIds)
{
    QStringList ids = readFetchIds(deleteIds);
    ids.removeAll(id);
    writeFetchIds(ids, deleteIds);
}

// The id leaves the fetch list whether or not the user is told; quiet suppresses only the message.
void Account::fetchIdDone(const QString &id, bool quiet)
{
    removeFetchId(id, false);
    if (!quiet)
        showMessage(MessageInformation, "Message %s could not be retrieved",
                    id.toLocal8Bit().constData());
}
