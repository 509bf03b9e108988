// The IMAP client's folder listing started, the presence check and the local side of
// folder commands.
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptree.h"
#include "store/grouptypes.h"
#include "toolkit/util/escaping.h"


// Opens the list file before connecting, so a path that cannot be written starts no connection.
// The presence check sends LIST for the current command's folder; its data handler records a match
// in folderFound, which its reply handler reads to drop a vanished folder locally before the next
// command runs. Folder commands are mirrored in the local groups at the end.
bool IMAPFetcher::listFolders(const QString &path)
{
    if (!folderListing.open(path))
        return false;
    mode = IMAPMode::List;
    connectToServer();
    return true;
}

void IMAPFetcher::sendListCheck()
{
    commandLiterals.clear();
    // Cleared before sending, since a match left from an earlier check would hide a missing
    // folder.
    folderFound = false;
    setStatus(tr("Checking presence of folders..."), true);
    sendCommandWithLiterals("LIST \"\" " + mailboxArgument(currentCommand.name),
                            IMAPState::CheckingFolder, &IMAPFetcher::onCheckDone,
                            &IMAPFetcher::onCheckData);
}

void IMAPFetcher::onCheckData(InFlight &, const IMAPResponse &response)
{
    IMAPListEntry entry;
    // LIST treats * and % in a name as wildcards, so other folders may be reported; only the exact
    // name counts.
    if (readImapList(response, "LIST", &entry) && entry.name == currentCommand.name)
        folderFound = true;
}

void IMAPFetcher::onCheckDone(InFlight &command, const IMAPResponse &response)
{
    // A refused LIST tells nothing about the folder, so this leaves before the local group could
    // be deleted.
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
        // The quoted name and a space are how the entry appended on creation begins, before its n.
        a->removeFromGroupList(quoteString(c.name) + QLatin1Char(' '));
    } else if (c.type == IMAPCommandType::RenameFolder) {
        if (Group *local = findOrCreateGroup(c.name, GroupType::IMAPFolder, a, false)) {
            local->rename(c.newName, true, true);
            reparentIMAPGroups(true);
        }
    }
}
