// The folder listing of an IMAP account, written to its folder list file.
#include "transfer/imapfolderlisting.h"

#include "transfer/imapfetcher.h"
#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QFile>
#include <QStringConverter>
#include <QTextStream>

// Asks the server for the hierarchy delimiter, then sends LSUB and LIST for one prefix after
// another, each reply's handler sending the next command. LSUB names collect in subscribed, and
// each LIST name that is kept becomes a line in a temporary file, so LSUB has to come first for
// the y or n mark to be right. After the last prefix the temporary file is sorted, put in place of
// the folder list, and the client logs out. open() must succeed before start(), since it sets up
// the prefixes, counters and file the handlers rely on.
IMAPFolderListing::IMAPFolderListing(IMAPFetcher &client)
    : client(client)
{
}

IMAPFolderListing::~IMAPFolderListing()
{
    abandon();
}

void IMAPFolderListing::closeFile()
{
    // The stream goes first because it writes its remaining text to the file as it is destroyed.
    stream.reset();
    if (file) {
        file->close();
        file.reset();
    }
}

void IMAPFolderListing::abandon()
{
    // Only a listing under way holds its file open; a finished one has put it in place.
    if (!file)
        return;
    // Taken before closeFile(), which destroys the object holding the name.
    const QString partial = file->fileName();
    closeFile();
    QFile::remove(partial);
}

bool IMAPFolderListing::open(const QString &listPath)
{
    // A listing cut short may still hold its partial file; this removes it before the same members
    // are used again.
    abandon();
    subscribed.clear();
    Account *a = client.account();
    prefixes.clear();
    if (a && !a->folderPrefixes().isEmpty())
        prefixes = a->folderPrefixes().split(QLatin1Char(','));
    inboxListed = false;
    path = listPath;
    listed = 0;
    file = std::make_unique<QFile>(path + QLatin1Char('~'));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.reset();
        showMessage(MessageWarning, "Unable to open folder list file");
        return false;
    }
    stream = std::make_unique<QTextStream>(file.get());
    stream->setEncoding(QStringConverter::System);
    return true;
}

void IMAPFolderListing::start()
{
    client.setStatus(IMAPFetcher::tr("Listing folders..."), true);
    client.sendCommand("LIST \"\" \"\"", IMAPState::ListingDelimiter,
                       imapReply(this, &IMAPFolderListing::onDelimiterDone),
                       imapReply(this, &IMAPFolderListing::onDelimiterData));
}

void IMAPFolderListing::onDelimiterData(IMAPInFlight &, const IMAPResponse &response)
{
    Account *a = client.account();
    if (!a || !response.isData("LIST"))
        return;
    IMAPListEntry entry;
    QString delimiter;
    if (readImapList(response, "LIST", &entry)) {
        // Two tokens are the attributes and the delimiter. An empty quoted name is added to a
        // copy, so readImapList() gets the three it reads. If that fails too, the delimiter is set
        // to an empty string.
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

void IMAPFolderListing::onDelimiterDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    nextPrefix(true);
}

// Takes one prefix per round: "Mail, News" gives LSUB and LIST for Mail, then for News, then
// finish(). With no prefixes, first allows a single round with an empty reference; without it
// nothing would be listed. An empty entry between commas also lists with an empty reference.
void IMAPFolderListing::nextPrefix(bool first)
{
    if (!prefixes.isEmpty()) {
        reference = prefixes.takeFirst().trimmed();
    } else if (first) {
        reference.clear();
    } else {
        finish();
        return;
    }
    // Cleared before the argument is built, since a name sent as a literal is kept there until its
    // command goes out.
    client.commandLiterals.clear();
    client.setStatus(IMAPFetcher::tr("Listing folders..."), true);
    client.sendCommandWithLiterals("LSUB " + client.mailboxArgument(reference) + " \"*\"",
                                   IMAPState::ListingSubscribed,
                                   imapReply(this, &IMAPFolderListing::onSubscribedDone),
                                   imapReply(this, &IMAPFolderListing::onFolderData));
}

void IMAPFolderListing::finish()
{
    // INBOX gets a line even if no reply named it, with a question mark where others have y or n.
    if (!inboxListed && stream)
        *stream << "\"INBOX\" ?\n";
    const bool written = stream && stream->status() == QTextStream::Ok;
    if (stream)
        stream->flush();
    const bool flushed = file && file->flush();
    closeFile();
    subscribed.clear();
    const QString temporary = path + QLatin1Char('~');
    // If a step fails, the list already at path stays as it was, and LOGOUT is still sent.
    if (written && flushed && sortTextFile(temporary, true))
        replaceFile(temporary, path);
    client.sendLogout();
}

void IMAPFolderListing::onSubscribedDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    client.commandLiterals.clear();
    client.setStatus(IMAPFetcher::tr("Listing folders..."), true);
    client.sendCommandWithLiterals("LIST " + client.mailboxArgument(reference) + " \"*\"",
                                   IMAPState::Listing,
                                   imapReply(this, &IMAPFolderListing::onListedDone),
                                   imapReply(this, &IMAPFolderListing::onFolderData));
}

void IMAPFolderListing::onListedDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    nextPrefix(false);
}

// The kind of line decides, not the command: a LIST or an LSUB line.
void IMAPFolderListing::onFolderData(IMAPInFlight &, const IMAPResponse &response)
{
    const bool lsub = response.isData("LSUB");
    if (!lsub && !response.isData("LIST"))
        return;
    IMAPListEntry entry;
    bool unsafe = false;
    if (!readImapList(response, lsub ? "LSUB" : "LIST", &entry, &unsafe)) {
        if (unsafe)
            client.log(IMAPFetcher::tr("Folder name with a control character skipped: %1")
                           .arg(QString::fromLatin1(response.line).trimmed()));
        return;
    }
    // Skipped before the INBOX check, so an INBOX that can't be selected doesn't count as listed.
    if (entry.hasAttribute("\\Noselect"))
        return;
    // The listed form includes its quotes, and INBOX is matched in any case.
    if (entry.listedForm.toLower() == QLatin1String("\"inbox\""))
        inboxListed = true;
    if (lsub) {
        subscribed.append(entry.listedForm);
        return;
    }
    // The match is exact, and subscribed keeps names from earlier prefixes too.
    if (stream)
        *stream << entry.listedForm << (subscribed.contains(entry.listedForm) ? " y\n" : " n\n");
    ++listed;
    // Counts LIST lines across all prefixes, so the status changes at 10, 20 and so on.
    if (listed % 10 == 0)
        client.setStatus(IMAPFetcher::tr("Listing folders (%1)...").arg(listed), false);
}
