#pragma once

// The IMAP client, one object per account connection, made of parts that own their fields:
//
// | File                    | Holds                                                        |
// |-------------------------|--------------------------------------------------------------|
// | imapfetcher.cpp         | the connection, commands in flight, reading responses         |
// | imaplogin.cpp           | IMAPLogin: greeting, capabilities, STARTTLS, LOGIN            |
// | imapfolderlisting.cpp   | IMAPFolderListing: LIST and LSUB into the folder list file    |
// | imapfetch.cpp           | SELECT, the next folder, LOGOUT, the server's flags           |
// | imapdownload.cpp        | IMAPDownload: the download window, storing what arrives       |
// | imapuidlisting.cpp      | IMAPUidListing: the UIDs and flags listed after each SELECT   |
// | imapofflinefetch.cpp    | IMAPOfflineFetch: an offline INBOX's batch and rounds         |
// | imapqueue.cpp           | the kept connection's operations, the folder it selects       |
// | imapcommandqueue.cpp    | IMAPCommandQueue: queued commands (imapcommands.h), replies   |
// | imapkeptsession.cpp     | IMAPKeptSession: body requests, waits for a folder, polls     |
// | imapresponse*, imaptokens*, imaptext* | parsing responses, building arguments           |

#include "transfer/imapcommandqueue.h"
#include "transfer/imapdownload.h"
#include "transfer/imapfolderlisting.h"
#include "transfer/imapinflight.h"
#include "transfer/imapkeptsession.h"
#include "transfer/imaplogin.h"
#include "transfer/imapofflinefetch.h"
#include "transfer/imapresponse.h"
#include "transfer/imapresponsereader.h"
#include "transfer/imapstates.h"
#include "transfer/imapuidlisting.h"
#include "transfer/lineclient.h"

#include "store/group.h"
#include "store/keptconnection.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <future>
#include <memory>
#include <vector>

class Group;

// The IMAP4 client of one account: lists its folders, fetches an offline INBOX or brings
// online folders up to date, or serves as the account's kept connection that selects the
// folder the user opens, runs queued flag, copy, append and folder commands, fetches
// bodies on request and polls while idle.
class IMAPFetcher : public LineClient, public KeptConnection
{
    Q_OBJECT

public:
    IMAPFetcher(Account *account, Group *group);
    ~IMAPFetcher() override;

    // A client waiting for another to leave a folder holds a command or body request in
    // hand: it is not idle, and new work only joins the queue.
    bool isIdle() const override { return state == IMAPState::Idle && !session.isWaiting(); }
    void quit() override;

    // --- Entry operations ---
    bool fetch();
    bool selectGroup(Group *group, bool reselect);
    bool fetchBody(Group *group, quint32 uid, int number) override;
    bool listFolders(const QString &path);

    // --- Queueing operations (kept connection only; false when not queued) ---
    bool setSeen(Group *group, quint32 uid, bool on);
    bool setAnswered(Group *group, quint32 uid, bool on);
    bool setFlagged(Group *group, quint32 uid, bool on);
    bool setDeleted(Group *group, quint32 uid, bool on);
    bool setJunk(Group *group, quint32 uid, bool junk);
    bool expunge(Group *group) override;
    bool copyMessage(Group *source, quint32 uid, Group *target, bool move);
    bool appendMessage(Group *target, const QByteArray &message, bool seen, bool answered,
                       bool flagged, qint64 date, Group *source, int number, bool move) override;
    bool checkFolder(const QString &name);
    bool createFolder(const QString &name) override;
    bool deleteFolder(const QString &name);
    bool renameFolder(const QString &oldName, const QString &newName);

    // --- The store's side (keptconnection.h): the record's number is not needed ---
    bool setSeen(Group *g, int n, quint32 u, bool on) override
    {
        return queueFlag(IMAPSystemFlag::Seen, g, n, u, on);
    }
    bool setAnswered(Group *g, int n, quint32 u, bool on) override
    {
        return queueFlag(IMAPSystemFlag::Answered, g, n, u, on);
    }
    bool setFlagged(Group *g, int n, quint32 u, bool on) override
    {
        return queueFlag(IMAPSystemFlag::Flagged, g, n, u, on);
    }
    bool setJunk(Group *g, int n, quint32 u, bool on) override { return queueJunk(g, n, u, on); }
    bool setDeleted(Group *g, int n, quint32 u, bool on) override
    {
        return queueFlag(IMAPSystemFlag::Deleted, g, n, u, on);
    }
    bool copyMessage(Group *source, int n, quint32 u, Group *target, bool move) override
    {
        return queueCopy(source, n, u, target, move);
    }
    bool renameFolder(Group *, const QString &oldName, const QString &newName) override
    {
        return renameFolder(oldName, newName);
    }
    bool deleteFolder(Group *, const QString &rawName) override { return deleteFolder(rawName); }

    IMAPState currentState() const { return state; }
    IMAPMode currentMode() const { return mode; }
    Group *selectedGroup() const { return selected.data(); }
    Group *groupField() const { return group.data(); }

    // The first live client other than except whose group field is group.
    static IMAPFetcher *fetcherUsingGroup(Group *group, IMAPFetcher *except);
    static const QList<IMAPFetcher *> &liveClients();

    // The response time-out and the idle poll interval; tests shorten them.
    static void setTimeoutsForTesting(int responseMs, int idleMs);
    // How many messages may be in flight at once, and how many UIDs one UID FETCH asks for
    // (0 restores fetchWindow and fetchSetSize; the set is never larger than the window).
    // Each command costs both sides a write, a parse and a reply of its own, and the server
    // a lookup of its set: with sets of 64 a fetch of small messages took a quarter less of
    // the client's processor time than with sets of 16, and two sets in flight keep the
    // server busy while the client stores the first.
    static constexpr int fetchWindow = 128;
    static constexpr int fetchSetSize = 64;
    static void setFetchWindowForTesting(int window, int setSize = 0);

    // Made an IMAP argument: quoted string, or a literal kept with the command.
    QByteArray quoteArgument(const QByteArray &data);

    // The responses the answers to the commands in flight may bring besides two per message
    // of the folder and a few per message asked for (see beginAnswer); tests lower it (0
    // restores it).
    static constexpr qint64 answerResponseAllowance = 100000;
    static void setAnswerAllowanceForTesting(qint64 responses);

signals:
    void fetchError(Fetcher *client, AccountFetchReason reason, const QString &text, bool fatal);
    void fetchComplete(Fetcher *client, bool more);
    void messageFetched(Group *group, int number, QByteArray &data);
    void messageCopied(Group *group, int number, Group *target, bool move);
    void messageAppended(Group *group, int number, Group *target, bool move);
    void leftGroup();

public slots:
    void abortFetch() override;

private slots:
    void slotLeftGroupCommand();
    void slotLeftGroupFetchBody();

protected:
    void fail(AccountFetchReason reason, const QString &text) override;
    void connectionUp() override;
    void lineReceived(const QByteArray &line) override;
    void connectionEnded() override;
    void timerExpired() override;
    void dataWritten() override;
    bool connectionActive() const override { return state != IMAPState::Disconnected; }

private:
    friend class IMAPCommandQueue;
    friend class IMAPDownload;
    friend class IMAPFolderListing;
    friend class IMAPKeptSession;
    friend class IMAPLogin;
    friend class IMAPOfflineFetch;
    friend class IMAPUidListing;

    using InFlight = IMAPInFlight;
    using FetchSlot = IMAPFetchSlot;
    using Reply = void (IMAPFetcher::*)(InFlight &command, const IMAPResponse &response);

    // Connection and responses (imapfetcher.cpp)
    void connectToServer();
    void emitError(AccountFetchReason reason, const QString &text, bool fatal);
    void setIdle();
    void armTimer();
    void resetResponse();
    void oneLineReceived(const QByteArray &line);
    void literalRunReceived(const QByteArray &lines);
    bool countLiteralBytes(qsizetype bytes);
    void limitNextLines();
    int nextTag();
    void sendCommand(const QByteArray &command, IMAPState nextState, IMAPReply onDone,
                     IMAPReply onData = {});
    void sendCommandWithLiterals(const QByteArray &command, IMAPState nextState,
                                 IMAPReply onDone, IMAPReply onData = {});
    // The same with this object's own handlers.
    void sendCommand(const QByteArray &command, IMAPState nextState, Reply onDone,
                     Reply onData = nullptr);
    void sendCommandWithLiterals(const QByteArray &command, IMAPState nextState, Reply onDone,
                                 Reply onData = nullptr);
    InFlight &expectReply(int tag, IMAPState nextState, IMAPReply onDone, IMAPReply onData);
    void sendLiteralPart(int n);
    void writePart(const QByteArray &part);
    void handleResponse();
    void handleUntagged(const IMAPResponse &response);
    void routeUntagged(const IMAPResponse &response);
    void completeTagged(const IMAPResponse &response);
    void unexpected(const IMAPResponse &response);
    void unexpectedReply(InFlight &command, const IMAPResponse &response);
    void beginAnswer();
    bool countAnswerResponse();
    qint64 answerResponseLimit() const;
    qint64 answerByteLimit() const;
    void showMessageAlert(const QString &alert);

    // Fetch mode (imapfetch.cpp)
    void sendSelect();
    void onSelectData(InFlight &command, const IMAPResponse &response);
    void onSelectDone(InFlight &command, const IMAPResponse &response);
    void checkUidValidity();
    // The download window's folder is done: the next folder, the queue or LOGOUT.
    void finishFolder();
    void sendLogout();
    void onLogoutDone(InFlight &command, const IMAPResponse &response);
    void applyServerFlags(int number, const IMAPFlags &flags);

    // Kept connection (imapqueue.cpp)
    bool takesQueuedCommands();
    void runQueuedCommands();
    bool enqueue(IMAPQueuedCommand command);
    bool queueFlag(IMAPSystemFlag flag, Group *group, int number, quint32 uid, bool on);
    bool queueJunk(Group *group, int number, quint32 uid, bool junk);
    bool queueCopy(Group *source, int number, quint32 uid, Group *target, bool move);
    QByteArray mailboxArgument(const QString &name);

    QPointer<Group> group;
    IMAPState state = IMAPState::Disconnected;
    IMAPMode mode = IMAPMode::None;
    IMAPResponseReader reader;
    int literalPartsSent = 0;
    QList<QByteArray> commandLiterals;
    QByteArray commandRest;
    bool tls = false;
    int tag = 0;
    bool online = false;
    quint32 existsAtSelect = 0;
    bool headersOnly = false;
    quint32 serverUidValidity = 0;
    quint32 exists = 0;
    quint32 recent = 0;
    QPointer<Group> selected;
    // A fatal error was raised; nothing more is sent.
    bool failed = false;
    // An online fetch has no group left to bring up to date (or had none to begin with):
    // its group field is empty by design, not because the group went.
    bool noGroupLeft = false;
    // Responses of the answer running (see beginAnswer).
    qint64 answerResponses = 0;
    // The command being sent is LOGIN: its parts are logged with the password masked.
    bool currentIsLogin = false;
    // Commands sent and not yet answered, oldest first; a handler may send more while it
    // holds one (a deque keeps the others where they are).
    std::deque<InFlight> inFlight;

    // The parts the client is made of; each owns the fields of its work.
    IMAPLogin login{*this};
    IMAPFolderListing folderListing{*this};
    IMAPCommandQueue queue{*this};
    IMAPOfflineFetch offline{*this};
    IMAPKeptSession session{*this};
    IMAPUidListing uidListing{*this};
    IMAPDownload download{*this};
};
