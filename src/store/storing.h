#pragma once

#include "store/fetchedmessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Account;
class Group;

// Where storeFetchedMessage filed a message: the group the filters left it in and its number
// there; no group when a filter disposed of it.
struct StoredMessage
{
    QPointer<Group> group;
    int number = 0;
};

// Stores one fetched mail message into its target: header-only copies of the same message
// replaced, important mail flagged, the incoming filters and the junk filter applied. False
// when a filter or the store fails (each reports its own error); true also when the filters
// disposed of the message.
bool storeFetchedMessage(const FetchedMessage &fetched, StoredMessage *stored = nullptr);

// Files one news article into the local newsgroup of every name in its Newsgroups header
// (asking whether to create missing ones when askCreate is set), with one "Xref: orvane"
// line naming every copy. True when it is stored, was already stored, or no newsgroup took it.
bool storeNewsArticle(const QByteArray &raw, bool headerOnly, Account *account, int serverId,
                      bool askCreate, bool filterMail, bool filterNews);

// Puts line (without its LF) into the header block of raw as its "Xref" header: an existing
// "Xref:" header is replaced, continuation lines included; else the line becomes the last
// header (the first line when raw has no header block).
void insertXref(QByteArray &raw, const QByteArray &line);

// The cross-post line: "Xref: orvane" and " name:number" for each copy, in order.
QByteArray crossPostLine(const QList<QPair<QString, int>> &copies);

// The names of a Newsgroups header: split at ",", trimmed, empty pieces dropped.
QStringList newsgroupNames(const QString &header);

// Whether a message counts as carrying attachments: a Content-Type that is not empty and
// does not contain "text/" (case-sensitive, as earlier versions stored it), else a
// uuencoded block ("\nbegin " before "\nend\n") or a yEnc block ("\n=ybegin " before
// "\n=yend\n") in the raw bytes.
bool hasAttachments(const QString &contentType, const QByteArray &raw);

// The bin a message stored at that local time goes to: the day of the month, 1 to 31. Bin 0
// holds locked messages and is never chosen for a new one.
int binForStoring(const QDateTime &localTime);
// The same for a time in seconds since the epoch, without reading the local zone's rules
// again on every store.
int binForStoringAt(qint64 secondsSinceEpoch);

// Whether "Create &All" was chosen when storing news asked to create a newsgroup; then
// every further missing newsgroup is created without asking for the rest of the run.
bool createAllNewsgroupsChosen();
void resetCreateAllNewsgroupsForTesting();

// The moments inside one store at which a test kills the process, to prove that what the
// store reported stored survives.
enum class StoreStep { BinEntryWritten, OverviewLineWritten };
void setStoreStepHookForTesting(std::function<void(StoreStep step, int number)> hook);
