// The newsgroup lists of the NNTP client: the full list or the groups created since a date,
// into the account's list files.
#include "transfer/nntpfetcher.h"

#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/texthelpers.h"
#include "transfer/nntpparsing_p.h"

#include <QDateTime>
#include <QFile>

#include <utility>

// Starts job 1. A since of 0 asks for the full list, written to a fresh "~" file beside fileName
// so the old list stays in place until the new one is complete; any other value appends newly
// created groups to fileName itself. False means the file could not be opened and no connection
// was begun.
bool NNTPFetcher::listGroups(const QString &fileName, qint64 sinceTime)
{
    // Must come before the names below change: it closes and removes the partial file of an
    // earlier listing by its old path.
    abandonListFile();
    since = sinceTime;
    listFileName = fileName;
    listFile = std::make_unique<QFile>(since == 0 ? fileName + QLatin1Char('~') : fileName);
    const QIODevice::OpenMode mode = since == 0 ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                                : (QIODevice::WriteOnly | QIODevice::Append);
    if (!listFile->open(mode)) {
        listFile.reset();
        showMessage(MessageWarning, "Unable to write newsgroup list file");
        return false;
    }
    // Only a full list is remembered for removal; a file being appended to holds earlier entries
    // that must survive a broken transfer.
    if (since == 0)
        partialListPath = listFile->fileName();
    job = 1;
    connectToServer();
    return true;
}

void NNTPFetcher::startListing()
{
    setStatus(tr("Listing newsgroups..."), true);
    if (since != 0) {
        // NEWGROUPS gets its date in UTC: a since of 86400 sends "NEWGROUPS 700102 000000 GMT".
        const QDateTime when = QDateTime::fromSecsSinceEpoch(since, Qt::UTC);
        newGroupNames.clear();
        send(when.toString(QStringLiteral("'NEWGROUPS 'yyMMdd HHmmss' GMT'")).toLatin1(),
             NewgroupsSent, &NNTPFetcher::onNewgroups);
    } else {
        send("LIST NEWSGROUPS", ListNewsgroupsSent, &NNTPFetcher::onListNewsgroups);
    }
}

void NNTPFetcher::startListingReply(State listing, Reply reply)
{
    expect(listing, reply);
    beginReply();
}

// A code other than 215 only means there are no descriptions, which is not an error here: plain
// LIST still gives the names.
void NNTPFetcher::onListNewsgroups(const QByteArray &, int code)
{
    if (code == 215) {
        startListingReply(NewsgroupsListing, &NNTPFetcher::onNewsgroupsLine);
        return;
    }
    setStatus(tr("Listing newsgroups..."), true);
    send("LIST", ListSent, &NNTPFetcher::onList);
}

void NNTPFetcher::onList(const QByteArray &line, int code)
{
    if (code == 215)
        startListingReply(ListListing, &NNTPFetcher::onListLine);
    else
        error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
}

void NNTPFetcher::onNewgroups(const QByteArray &line, int code)
{
    if (code == 231)
        startListingReply(NewgroupsListing, &NNTPFetcher::onNewgroupsLine);
    else
        error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
}

void NNTPFetcher::onNewsgroupsLine(const QByteArray &line, int)
{
    if (line != ".") {
        writeListLine(line, false);
        return;
    }
    // LIST goes into the same file, so a group with a description can appear twice, once with it
    // and once as a bare name.
    endReply();
    send("LIST", ListSent, &NNTPFetcher::onList);
}

void NNTPFetcher::onListLine(const QByteArray &line, int)
{
    if (line != ".") {
        writeListLine(line, true);
        return;
    }
    endReply();
    finishFullList();
}

// Names are only collected here; asking for their descriptions waits until this reply has ended.
void NNTPFetcher::onNewgroupsLine(const QByteArray &line, int)
{
    if (line == ".") {
        endReply();
        nextDescription();
        return;
    }
    const QByteArray name = nntpListedName((line.startsWith('.') ? line.mid(1) : line).trimmed());
    if (!name.isEmpty())
        newGroupNames.append(name);
}

void NNTPFetcher::onDescription(const QByteArray &, int code)
{
    if (code == 215) {
        descriptionWritten = false;
        startListingReply(DescriptionListing, &NNTPFetcher::onDescriptionLine);
    } else {
        // One refusal is taken for all: the name in hand and the remaining ones are written bare,
        // without asking again.
        writeRestWithoutDescriptions();
    }
}

void NNTPFetcher::onDescriptionLine(const QByteArray &line, int)
{
    if (line != ".") {
        writeListLine(line, false);
        descriptionWritten = true;
        return;
    }
    endReply();
    // A group the server knows no description for still belongs in the list.
    if (!descriptionWritten)
        writeListLine(descriptionName, false);
    nextDescription();
}

void NNTPFetcher::writeListLine(QByteArray line, bool nameOnly)
{
    // NNTP doubles a "." that starts a line, so one is taken off. With nameOnly, "comp.lang.c 900
    // 1 y" is then cut to "comp.lang.c".
    if (line.startsWith('.'))
        line.remove(0, 1);
    line = line.trimmed();
    if (nameOnly) {
        for (int i = 0; i < line.size(); ++i) {
            if (line.at(i) == ' ' || line.at(i) == '\t') {
                line.truncate(i);
                break;
            }
        }
    }
    // The name (up to the first blank) must be a valid newsgroup name.
    if (nntpListedName(line).isEmpty() || !listFile)
        return;
    const QByteArray quoted = quoteString(QString::fromLatin1(line), false).toLatin1();
    listFile->write(quoted + '\n');
    ++listedLines;
    if (listedLines % 10 == 0)
        setStatus(tr("Listing newsgroups (%1)...").arg(listedLines), false);
}

void NNTPFetcher::closeListFile()
{
    if (listFile) {
        listFile->close();
        listFile.reset();
    }
}

void NNTPFetcher::abandonListFile()
{
    closeListFile();
    if (!partialListPath.isEmpty())
        QFile::remove(std::exchange(partialListPath, QString()));
}

void NNTPFetcher::finishFullList()
{
    // Flushed while still open, so that a failed write is noticed before the file replaces the old
    // list.
    bool ok = listFile && listFile->flush();
    closeListFile();
    if (ok)
        ok = replaceFile(listFileName + QLatin1Char('~'), listFileName);
    if (!ok) {
        error(FetchMessageNotStored, QString(), true);
        return;
    }
    // Cleared only after the replacement worked; until then the path stays set so that
    // abandonListFile() can remove the leftover.
    partialListPath.clear();
    quit();
}

void NNTPFetcher::nextDescription()
{
    if (newGroupNames.isEmpty()) {
        closeListFile();
        quit();
        return;
    }
    descriptionName = newGroupNames.takeFirst();
    send("LIST NEWSGROUPS " + descriptionName, DescriptionSent, &NNTPFetcher::onDescription);
}

void NNTPFetcher::writeRestWithoutDescriptions()
{
    // This name was already taken off newGroupNames, so the loop below would miss it.
    writeListLine(descriptionName, false);
    for (const QByteArray &name : std::as_const(newGroupNames))
        writeListLine(name, false);
    newGroupNames.clear();
    closeListFile();
    quit();
}
