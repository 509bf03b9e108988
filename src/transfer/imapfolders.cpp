// Folder listing of the IMAP client, the presence check and the local side of folder
// commands.
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptree.h"
#include "store/grouptypes.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QFile>
#include <QStringConverter>
#include <QTextStream>

void IMAPFetcher::closeFolderListFile()
{
    folderListStream.reset();
    if (folderListFile) {
        folderListFile->close();
        folderListFile.reset();
    }
}

void IMAPFetcher::abandonFolderListFile()
{
    // Only a listing under way holds its file open; a finished one has put it in place.
    if (!folderListFile)
        return;
    const QString partial = folderListFile->fileName();
    closeFolderListFile();
    QFile::remove(partial);
}

bool IMAPFetcher::listFolders(const QString &path)
{
    abandonFolderListFile();
    subscribed.clear();
    Account *a = account();
    prefixes.clear();
    if (a && !a->folderPrefixes().isEmpty())
        prefixes = a->folderPrefixes().split(QLatin1Char(','));
    inboxListed = false;
    folderListPath = path;
    foldersListed = 0;
    folderListFile = std::make_unique<QFile>(path + QLatin1Char('~'));
    if (!folderListFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        folderListFile.reset();
        showMessage(MessageWarning, "Unable to open folder list file");
        return false;
    }
    folderListStream = std::make_unique<QTextStream>(folderListFile.get());
    folderListStream->setEncoding(QStringConverter::System);
    mode = IMAPMode::List;
    connectToServer();
    return true;
}

void IMAPFetcher::sendListDelimiter()
{
    setStatus(tr("Listing folders..."), true);
    sendCommand("LIST \"\" \"\"", IMAPState::ListingDelimiter, &IMAPFetcher::onDelimiterDone,
                &IMAPFetcher::onDelimiterData);
}

void IMAPFetcher::onDelimiterData(InFlight &, const IMAPResponse &response)
{
    Account *a = account();
    if (!a || !response.isData("LIST"))
        return;
    IMAPListEntry entry;
    QString delimiter;
    if (readImapList(response, "LIST", &entry)) {
        delimiter = entry.delimiter;
    } else if (response.dataRead && response.data.size() == 2) {
        // A server that names no root (no name after the delimiter) still gives it.
        IMAPResponse named = response;
        IMAPToken empty;
        empty.kind = IMAPToken::Quoted;
        named.data.append(empty);
        if (readImapList(named, "LIST", &entry))
            delimiter = entry.delimiter;
    }
    a->setHierarchyDelimiter(delimiter);
}

void IMAPFetcher::onDelimiterDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    nextListPrefix(true);
}

void IMAPFetcher::nextListPrefix(bool first)
{
    if (!prefixes.isEmpty()) {
        listReference = prefixes.takeFirst().trimmed();
    } else if (first) {
        listReference.clear();
    } else {
        finishFolderList();
        return;
    }
    commandLiterals.clear();
    setStatus(tr("Listing folders..."), true);
    sendCommandWithLiterals("LSUB " + mailboxArgument(listReference) + " \"*\"",
                            IMAPState::ListingSubscribed, &IMAPFetcher::onSubscribedDone,
                            &IMAPFetcher::onFolderData);
}

void IMAPFetcher::finishFolderList()
{
    if (!inboxListed && folderListStream)
        *folderListStream << "\"INBOX\" ?\n";
    const bool written = folderListStream && folderListStream->status() == QTextStream::Ok;
    if (folderListStream)
        folderListStream->flush();
    const bool flushed = folderListFile && folderListFile->flush();
    closeFolderListFile();
    subscribed.clear();
    const QString temporary = folderListPath + QLatin1Char('~');
    if (written && flushed && sortTextFile(temporary, true))
        replaceFile(temporary, folderListPath);
    sendLogout();
}

void IMAPFetcher::onSubscribedDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    commandLiterals.clear();
    setStatus(tr("Listing folders..."), true);
    sendCommandWithLiterals("LIST " + mailboxArgument(listReference) + " \"*\"", IMAPState::Listing,
                            &IMAPFetcher::onListedDone, &IMAPFetcher::onFolderData);
}

void IMAPFetcher::onListedDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    nextListPrefix(false);
}

// The kind of line decides, not the command: a LIST or an LSUB line.
void IMAPFetcher::onFolderData(InFlight &, const IMAPResponse &response)
{
    const bool lsub = response.isData("LSUB");
    if (!lsub && !response.isData("LIST"))
        return;
    IMAPListEntry entry;
    bool unsafe = false;
    if (!readImapList(response, lsub ? "LSUB" : "LIST", &entry, &unsafe)) {
        if (unsafe)
            log(tr("Folder name with a control character skipped: %1")
                    .arg(QString::fromLatin1(response.line).trimmed()));
        return;
    }
    if (entry.hasAttribute("\\Noselect"))
        return;
    if (entry.listedForm.toLower() == QLatin1String("\"inbox\""))
        inboxListed = true;
    if (lsub) {
        subscribed.append(entry.listedForm);
        return;
    }
    if (folderListStream)
        *folderListStream << entry.listedForm
                          << (subscribed.contains(entry.listedForm) ? " y\n" : " n\n");
    ++foldersListed;
    if (foldersListed % 10 == 0)
        setStatus(tr("Listing folders (%1)...").arg(foldersListed), false);
}

void IMAPFetcher::sendListCheck()
{
    commandLiterals.clear();
    folderFound = false;
    setStatus(tr("Checking presence of folders..."), true);
    sendCommandWithLiterals("LIST \"\" " + mailboxArgument(currentCommand.name),
                            IMAPState::CheckingFolder, &IMAPFetcher::onCheckDone,
                            &IMAPFetcher::onCheckData);
}

void IMAPFetcher::onCheckData(InFlight &, const IMAPResponse &response)
{
    IMAPListEntry entry;
    if (readImapList(response, "LIST", &entry) && entry.name == currentCommand.name)
        folderFound = true;
}

void IMAPFetcher::onCheckDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    Account *a = account();
    if (!folderFound && a) {
        if (Group *local = findOrCreateGroup(currentCommand.name, GroupType::IMAPFolder, a, false)) {
            local->deleteGroup(false, true);
            a->removeFromGroupList(quoteString(currentCommand.name) + QLatin1Char(' '));
        }
    }
    runNextCommand(true);
}

void IMAPFetcher::completeFolderCommand()
{
    Account *a = account();
    if (!a)
        return;
    const IMAPCommand &c = currentCommand;
    if (c.type == IMAPCommandType::CreateFolder) {
        if (findOrCreateGroup(c.name, GroupType::IMAPFolder, a, true))
            reparentIMAPGroups(true);
        a->appendToGroupList(quoteString(c.name) + QStringLiteral(" n"));
    } else if (c.type == IMAPCommandType::DeleteFolder) {
        if (Group *local = findOrCreateGroup(c.name, GroupType::IMAPFolder, a, false)) {
            local->deleteGroup(false, true);
            reparentIMAPGroups(true);
        }
        a->removeFromGroupList(quoteString(c.name) + QLatin1Char(' '));
    } else if (c.type == IMAPCommandType::RenameFolder) {
        if (Group *local = findOrCreateGroup(c.name, GroupType::IMAPFolder, a, false)) {
            local->rename(c.newName, true, true);
            reparentIMAPGroups(true);
        }
    }
}
