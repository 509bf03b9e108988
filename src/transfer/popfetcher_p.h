#pragma once

#include "store/keptconnection.h"
#include "transfer/lineclient.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <deque>
#include <future>
#include <memory>
#include <set>
#include <utility>

class FetchBatch;
class Group;

// The client of one POP3 connection of a POP3 account. In transfer mode (fetch) it stores
// every message the account has not seen and quits; in request mode (fetchMessage, the
// account's kept connection) it brings the bodies of header-only messages back to their
// groups and waits, idle, for more.
//
// Each command goes out with the handler of its reply; a listing or a message arrives line
// by line through the handler its first line set.
class POPFetcher : public LineClient, public KeptConnection
{
    Q_OBJECT

public:
    // The two modes the class comment names.
    enum class Mode { Transfer = 1, Request = 2 };

    enum State {
        Disconnected,
        Connecting,
        Greeting,
        ApopSent,
        UserSent,
        PassSent,
        StatSent,
        UidlSent,
        UidlListing,
        ListSent,
        ListListing,
        ListOneSent,
        TopSent,
        RetrSent,
        Receiving,
        DeleSent,
        DeleListSent,
        UidlSentForRequest,
        UidlListingForRequest,
        RetrSentForRequest,
        ReceivingForRequest,
        DeleSentForRequest,
        QuitSent,
        Idle,
        CapaSent,
        CapaListing
    };

    // target receives the messages of a transfer; null for the kept connection.
    POPFetcher(Account *account, Group *target);
    ~POPFetcher() override;

    bool fetch();
    // Queues the body of the header-only message number of group, known on the server
    // by uidl; the answer is messageFetched.
    bool fetchMessage(Group *group, int number, const QString &uidl) override;
    void quit() override;
    bool isIdle() const override { return state == Idle; }
    int currentState() const { return state; }

public slots:
    void abortFetch() override;

signals:
    void fetchError(Fetcher *client, AccountFetchReason reason, const QString &text, bool fatal);
    void fetchComplete(Fetcher *client, bool more);
    void messageFetched(Group *group, int number, QByteArray &data);

protected:
    void fail(AccountFetchReason reason, const QString &text) override;
    void connectionUp() override;
    void lineReceived(const QByteArray &line) override;
    void connectionEnded() override;
    void timerExpired() override;
    bool connectionActive() const override { return state != Disconnected; }

private:
    using Reply = void (POPFetcher::*)(const QByteArray &line);
    struct Request
    {
        QPointer<Group> group;
        int number = 0;
        QString uidl;
    };

    // A message taken in whole in a transfer, not stored yet.
    struct Arrived
    {
        quint32 number = 0;
        QString uidl;
        bool headerOnly = false;
        QByteArray raw;
        // Its compressed form, made on the store's worker while the next message arrives.
        std::shared_future<QByteArray> compressed;
    };

    // A RETR sent while the replies before it were still coming.
    struct Pipelined
    {
        quint32 number = 0;
        QString uidl;
        quint32 size = 0;
    };
    // The most RETRs outstanding, the current one included, and the most bytes (by LIST)
    // those after it may bring: enough to keep the server busy across our store of one
    // message, little enough that a failure leaves only a few fetched for nothing. CAPA is
    // asked only when at least a window's worth is to be fetched: it costs a round trip,
    // and a short transfer keeps the dialogue of one command at a time.
    static constexpr std::size_t pipelineDepth = 8;
    static constexpr quint64 pipelineBytes = 1024 * 1024;

    void connectToServer();
    void expect(State next, Reply reply);
    void send(const QByteArray &line, State next, Reply reply);
    void sendSecret(const QByteArray &line, const QByteArray &secret, State next, Reply reply);
    void ignoreLine(const QByteArray &) {}

    // The replies, by the command they answer.
    void onGreeting(const QByteArray &line);
    void onApop(const QByteArray &line);
    void onUser(const QByteArray &line);
    void onPass(const QByteArray &line);
    void onStat(const QByteArray &line);
    void onUidl(const QByteArray &line);
    void onUidlLine(const QByteArray &line);
    void onList(const QByteArray &line);
    void onListLine(const QByteArray &line);
    void onListOne(const QByteArray &line);
    void onTop(const QByteArray &line);
    void onRetr(const QByteArray &line);
    void onDele(const QByteArray &line);
    void onDeleList(const QByteArray &line);
    void onRequestUidl(const QByteArray &line);
    void onRequestUidlLine(const QByteArray &line);
    void onRequestRetr(const QByteArray &line);
    void onRequestDele(const QByteArray &line);
    void onQuit(const QByteArray &line);
    void onCapa(const QByteArray &line);
    void onCapaLine(const QByteArray &line);

    void login(const QByteArray &greeting);
    void sendUserCommand();
    void afterLogin();
    void readStat(const QByteArray &line);
    void startListing();
    void uidlRefused(const QByteArray &line);
    void listRefused();
    void recordUidlLine(const QByteArray &line);
    void queueListLine(const QByteArray &line);
    void queueForFetching(quint32 number, bool alsoDelete);
    void nextMessage();
    // The next queued message to fetch, taken off the queues.
    Pipelined takeQueued(bool *sized);
    void fillPipeline();
    void takePipelined();
    void sendRetr();
    void startReceiving(State receiving);
    void takeMessageLine(QByteArrayView line);
    void showReceivingProgress(quint32 percent);
    void messageArrived();
    void forgetOrFetchNext();
    bool storeArrived(const Arrived &arrived);
    bool saveBatch();
    bool saveBatchQuietly();
    bool storeWaiting(std::size_t keepAtMost = 0);
    void storeWaitingQuietly();
    void deletePass();
    void nextRequest();
    void requestListingLine(const QByteArray &line);
    void deliverRequest();
    void showStoredCopy(Group *group, int number);
    void nonFatal(AccountFetchReason reason, const QString &text);
    static int popTimeout();

    Mode mode = Mode::Transfer;
    QString requestUidl;
    int requestNumber = 0;
    quint32 requestServerNumber = 0;
    QPointer<Group> target;
    State state = Disconnected;
    Reply onReply = &POPFetcher::ignoreLine;
    quint32 currentNumber = 0;
    quint32 position = 0;
    quint32 total = 0;
    QByteArray buffer;
    QString currentUidl;
    // The messages before the current one while they are compressed, in arrival order: each
    // is stored once its compressed form is done (looked at when a message ends), and all
    // of them before anything else happens (a message to delete, the end of the transfer,
    // a failure). None is one to delete: a DELE must follow its store.
    std::deque<Arrived> waiting;
    // What the transfer stored since it last saved, with the UIDL entries of those messages
    // and those of them to delete; and the saved messages still to be deleted, in order.
    std::unique_ptr<FetchBatch> batch;
    QList<qint32> unsavedIds;
    QList<quint32> unsavedDeletes;
    std::deque<quint32> forgetQueue;
    // With a server that announced PIPELINING: the RETRs sent after the current one, in the
    // order their replies come, and the bytes they bring. Only while nothing is to be deleted
    // first; a DELE goes out only when no RETR is outstanding.
    bool pipelining = false;
    std::deque<Pipelined> pipelined;
    quint64 pipelinedBytes = 0;
    // The DELEs sent after the current one, in order; no RETR goes out until all are answered.
    std::deque<quint32> pipelinedDeletes;
    bool headersOnly = false;
    quint32 messageCount = 0;
    quint32 mailboxSize = 0;
    quint32 currentSize = 0;
    quint32 received = 0;
    // formatSize(currentSize), made once per message for the progress text.
    QString currentSizeText;
    bool deleteAfterFetch = false;
    // Sizes from LIST of the messages still to fetch, and the same ordered smallest first.
    QHash<quint32, quint32> sizes;
    std::set<std::pair<quint32, quint32>> bySize;
    QMap<quint32, QString> newUidls;
    // Ordered by server number, which is the order every queue is filled in.
    std::set<quint32> fetchQueue;
    std::set<quint32> deleteQueue;
    QList<Request> requests;
    // The UIDL refusal to report when nothing may be fetched without UIDLs.
    bool refuseWithoutUidl = false;
};
