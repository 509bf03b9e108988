#pragma once

#include "accounts/accounttypes.h"
#include "accounts/fetchererror.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FetchJournal;
class Fetcher;
class FetcherStatus;
class Group;
class Identity;
class KeptConnection;
enum class KeptSession;
class LogFile;
class LogViewer;
class QIcon;
class QSize;
class QWidget;

// One POP3 message the account has seen: its id (kept with the stored message) and UIDL.
struct AccountUIDL
{
    qint32 id = 0;
    QString uidl;
    bool inUse = false;
    // Its message is stored but not yet saved: the entry is not written to the file.
    bool pending = false;
};

// Up to which article a newsgroup has been read by this account.
struct AccountNewsStatus
{
    qint32 groupId = 0;
    qint32 lastArticle = 0;
};

// One configured server connection: a POP3 or IMAP mailbox, a batch file of mail, a news
// server or an outgoing SMTP server. Every account lives in the account store.
class Account : public QObject
{
    Q_OBJECT

public:
    // Arguments in the order of the accounts file reader; id 0 makes a new account, which
    // takes the next id and writes the accounts file at once.
    Account(const QString &name, AccountType type, const QString &host, qint32 port,
            const QString &user, const QString &password, quint32 flags,
            qint32 autoTransferSeconds, qint32 lastUid, qint32 connections,
            quint32 lastGroupListLow, quint32 lastGroupListHigh, qint32 newGroupDays,
            qint32 identityId, qint32 uidValidity, const QString &folderPrefixes,
            const QString &delimiter, qint32 triggerId, qint32 defaultGroupId,
            qint32 refetchCount, qint32 id);
    ~Account() override;

    // --- Stored fields ---------------------------------------------------------------
    QString name() const { return accountName; }
    AccountType type() const { return accountType; }
    QString host() const { return accountHost; }
    QString user() const { return accountUser; }
    QString password() const { return accountPassword; }
    qint32 port() const { return accountPort; }
    qint32 id() const { return accountId; }
    quint32 flags() const { return accountFlags; }
    bool hasFlag(quint32 bit) const { return (accountFlags & bit) != 0; }
    qint32 autoTransferSeconds() const { return autoSeconds; }
    qint32 newGroupDays() const { return groupDays; }
    qint32 connections() const { return connectionCount; }
    qint32 identityId() const { return defaultIdentityId; }
    qint32 triggerId() const { return triggeredId; }
    qint32 defaultGroupId() const { return receivingGroupId; }
    qint32 refetchCount() const { return refetch; }
    QString folderPrefixes() const { return prefixes; }
    QString hierarchyDelimiter() const { return delimiter; }

    void setName(const QString &text);
    void setType(AccountType code);
    void setHost(const QString &text);
    void setUser(const QString &text);
    void setPassword(const QString &text);
    void setPort(qint32 value);
    void setAutoTransferSeconds(qint32 seconds);
    void setConnectionLimit(qint32 limit);
    void setNewGroupDays(qint32 days);
    void setRefetchCount(qint32 count);
    void setFolderPrefixes(const QString &text);
    void setHierarchyDelimiter(const QString &text);
    void setDefaultIdentity(Identity *identity);
    void setTriggeredAccount(Account *account);
    void setDefaultGroup(Group *group);
    void setFlag(quint32 bit, bool on);

    // --- Predicates ----------------------------------------------------------------
    bool isMail() const;
    bool isNews() const { return accountType == AccountType::News; }
    bool isIncomingMail() const;
    bool isOnlineIMAP() const { return accountType == AccountType::OnlineIMAP; }
    bool isSMTP() const { return accountType == AccountType::SMTP; }
    bool isBatch() const { return accountType == AccountType::Batch; }
    bool isDisabled() const { return hasFlag(AccountFlag::Disabled); }
    bool headersOnly() const;
    qint32 connectionLimit() const { return connectionCount == 0 ? 1 : connectionCount; }
    bool needsGroupList() const;
    QString hostName() const;
    QString fileName() const;
    QString typeName() const;
    QIcon icon() const;
    QPixmap pixmap(const QSize &size) const;
    Group *targetGroup() const;

    void suspendTransfers(bool hold);
    void abort();

    // --- Removal -----------------------------------------------------------------------
    // Removes the account for good: its errors, groups, files and directory, then itself.
    void remove();
    // Forgets what the account has fetched; with deleteGroups its groups go too.
    void deleteFiles(bool deleteGroups);

    // --- Per-account files -------------------------------------------------------------
    QString directoryPath() const;
    QString uidlsPath() const;
    QString newsStatusPath() const;
    QString fetchIdsPath() const;
    QString deleteIdsPath() const;
    QString foldersPath() const;
    QString newsgroupsPath() const;
    QString newNewsgroupsPath() const;
    QString logPath() const;
    QString fetchJournalPath() const;

    bool readUidls();
    bool seenUidl(const QString &uidl);
    qint32 addUidl(const QString &uidl);
    // The same for a message stored and not yet saved: the entry reaches the file only
    // once confirmUidl says its message is saved.
    qint32 addPendingUidl(const QString &uidl);
    void confirmUidl(qint32 id);
    // A message recorded by addUidl that was not stored after all: the next transfer
    // fetches it again.
    void forgetUidl(qint32 id);
    bool writeUidls(bool release);
    QString uidl(qint32 id);
    bool uidlsLoaded() const { return uidls != nullptr; }
    void indexUidls();

    bool readNewsStatus();
    bool lastArticle(Group *group, qint32 *number);
    bool setLastArticle(Group *group, qint32 number, bool force);
    bool writeNewsStatus();
    bool newsStatusLoaded() const { return newsStatus != nullptr; }

    QStringList readFetchIds(bool deleteIds);
    bool writeFetchIds(const QStringList &ids, bool deleteIds);
    bool addFetchIds(const QStringList &ids);
    void removeFetchId(const QString &id, bool deleteIds);
    void fetchIdDone(const QString &id, bool quiet);

    bool readGroupList(QStringList &list, bool wholeLines, bool newOnly);
    bool appendToGroupList(const QString &line);
    bool removeFromGroupList(const QString &prefix);
    int countListedGroups(const QStringList &names);
    bool deleteNewGroupsFile();

    // What the account's transfers stored and have not yet written into these files
    // (fetchjournal.h); settled before each transfer, and emptied once they are written.
    FetchJournal &fetchJournal();
    // Records what a journal left by an earlier run says was saved, writes the state file
    // it belongs in, and empties the journal; false (the transfer must not start) when the
    // state file cannot be written.
    bool settleFetchJournal();

    void log(const QString &text);
    // A line carrying a secret: every occurrence of secret is written as asterisks.
    void logMasked(const QString &text, const QString &secret);
    // log(prefix + the bytes as Latin-1), for protocol lines: the text is made only for
    // the global log.
    void logLatin1(QByteArrayView prefix, QByteArrayView bytes);
    // The lines logged so far reach the file: before a report the user reads, and at the
    // end of a transfer.
    void flushLog();
    bool openLog();
    void closeLog();
    void viewLog(QWidget *parent);
    LogFile *logFile() const { return accountLog.get(); }
    LogViewer *logViewer() const { return viewer; }

    // --- Transfers ---------------------------------------------------------------------
    void transfer(bool send, bool receive);
    // Whether the automatic transfer of the program's timer is due at now: its interval
    // has passed since the last transfer (at once for one never made).
    bool isAutoTransferDue(qint64 now) const;
    void importBatch(bool send, bool receive);
    Group *nextGroupToSync();
    void transferStarted();
    void transferEnded(bool startQueued);
    // The login step: true when the details are known (asked for when needed).
    bool ensureLogin();
    bool askLogin();
    void reportFetchError(AccountFetchReason reason, const QString &detail);

    // Completion and error slots of the clients; plain members, connected with functors.
    void slotFetchComplete(Fetcher *client, bool more);
    void slotFetchError(Fetcher *client, AccountFetchReason reason, const QString &text,
                        bool fatal);
    void slotCloseFetcher(Fetcher *client);
    void slotCloseFetcherError(Fetcher *client, AccountFetchReason reason, const QString &text,
                               bool fatal);
    void slotGroupListFetched(Fetcher *client);

    // --- Group-list fetches and the news kept connection (accountnewssessions.cpp) ---
    void fetchGroupList(bool full, bool checkInbox);
    void resetGroupList(bool fetchNow);
    // The kept NNTP connection (an NNTPFetcher), made on first need; null while offline.
    Fetcher *nntpSession();
    // The kept connection of that kind for the store's on-demand work (accountkeptsessions.h).
    KeptConnection *keptSession(Group *group, KeptSession kind);
    // Makes the kept connection with a protocol's hook; while it lives it counts as a
    // running transfer. Null when there is no hook or it made nothing.
    Fetcher *makeKeptConnection(const std::function<Fetcher *(Account *account)> &make);
    // --- end of group-list fetches and the news kept connection ---

    // --- POP3 kept connection (accountpopsession.cpp) ---
    // The account's kept POP3 client for bodies on demand, made on first need; null while
    // offline and while a transfer of the account runs.
    Fetcher *popSession();

    // --- Run-time fields -----------------------------------------------------------------
    qint32 lastUid = 0;
    qint32 uidValidity = 0;
    qint64 lastTransfer = 0;
    qint64 lastGroupList = 0;

    bool fullListRequested = false;
    bool groupListRunning = false;
    bool checkInboxAfterList = false;
    bool loggedIn = true;
    // The account's latest transfer or group-list fetch was the user's (UserTransferRequest),
    // and no connection failure of it has been shown yet.
    bool userStartedTransfer = false;
    qint32 errorReportDepth = 0;
    qint32 holdCount = 0;
    qint32 runningTransfers = 0;
    // The groups still to be synchronised by the running news or online IMAP transfer.
    std::unique_ptr<QList<QPointer<Group>>> groupIterator;
    int groupIteratorPosition = 0;
    QList<FetcherError> errors;
    FetcherStatus *errorRow = nullptr;
    qint32 uidlCounter = 0;
    std::unique_ptr<QList<AccountUIDL>> uidls;
    // Where each UIDL stands in uidls (its first entry): a transfer asks about every
    // message on the server.
    QHash<QString, qsizetype> uidlPositions;
    bool uidlsDirty = false;

    // --- UIDL look-ups by id (accountstatefiles.cpp) ---
    // What uidl(id) answers from while no transfer holds the list: the file is read once,
    // and again only after this program wrote it or its size or time changed.
    QHash<qint32, QString> uidlsById;
    qint64 uidlsByIdSize = -1;
    qint64 uidlsByIdTime = -1;
    void forgetUidlsById() { uidlsById.clear(); uidlsByIdSize = -1; }
    // --- end of UIDL look-ups by id ---

    std::unique_ptr<QList<AccountNewsStatus>> newsStatus;
    Fetcher *keptConnection = nullptr;
    // A protected password field that did not open: written back as it was read until
    // a new password is set, so a passing key problem loses nothing.
    QString undecryptedPasswordField;

    // --- IMAP sessions and folder lists (accountimapsession.cpp) ---
    // The kept connection of an IMAP account (an IMAPFetcher), made on first need; with a
    // group or select, an online account's connection selects the group. Null when the
    // program is offline, the account is disabled, the group needs repair or the login
    // was cancelled.
    Fetcher *imapSession(Group *group = nullptr, bool select = false, bool reselect = false);
    // The IMAP folder group of every "inbox" line of Folders; false at the first that
    // cannot be made.
    bool ensureInboxGroup();
    // Online IMAP: the kept connection checks each of the account's IMAP folders.
    void checkFolders();
    // The IMAP branch of fetchGroupList: an IMAPFetcher lists the folders into Folders.
    void fetchImapFolderList(bool checkInbox);
    // --- end of IMAP sessions ---

signals:
    void accountUpdated(Account *account);
    void accountDeleted(Account *account);
    void abortFetch();

public slots:
    void slotLogViewerClosed();

private:
    void changed();
    void releaseClient(Fetcher *client);
    // reportFetchError, with the message queued for a box whatever "SilentTransferErrors"
    // says when showAnyway is set.
    void reportFetchError(AccountFetchReason reason, const QString &detail, bool showAnyway);
    // Whether the client's error is the one failure of a user's transfer shown to the user
    // regardless of "SilentTransferErrors"; true at most once per such transfer.
    bool takeUserVisibleFailure(Fetcher *client, AccountFetchReason reason);

    QString accountName;
    QString accountHost;
    QString accountUser;
    QString accountPassword;
    AccountType accountType = AccountType::None;
    qint32 accountPort = 0;
    qint32 autoSeconds = 0;
    qint32 groupDays = 0;
    qint32 accountId = 0;
    quint32 accountFlags = 0;
    qint32 connectionCount = 0;
    qint32 defaultIdentityId = 0;
    qint32 triggeredId = 0;
    QString prefixes;
    QString delimiter;
    qint32 receivingGroupId = 0;
    qint32 refetch = 0;

    std::unique_ptr<LogFile> accountLog;
    LogViewer *viewer = nullptr;
    std::unique_ptr<FetchJournal> journal;
};

QString accountTypeName(AccountType type);
