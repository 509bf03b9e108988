#pragma once

#include "store/keptconnection.h"
#include "transfer/fetcher.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class Group;
class OSocket;
class QFile;
class QTimer;

// The client of one NNTP connection of a news account: group lists into the account's list
// files (job 1), a transfer that posts the outbox and fetches the subscribed newsgroups
// (job 2), and single articles for the bodies of header-only copies on the account's kept
// connection (job 3).
class NNTPFetcher : public Fetcher, public KeptConnection
{
    Q_OBJECT

public:
    enum State {
        Disconnected,
        Connecting,
        Greeting,
        StartTlsSent,
        AuthUserSent,
        AuthPassSent,
        ListActiveSent,
        ListActiveListing,
        GroupSent,
        XhdrSent,
        XhdrListing,
        ArticleByNumberSent,
        ReceivingByNumber,
        ArticleFromListSent,
        ReceivingFromList,
        RequestGroupSent,
        RequestedArticleSent,
        ReceivingRequested,
        PostSent,
        Posting,
        ArticlePosted,
        ListNewsgroupsSent,
        NewsgroupsListing,
        ListSent,
        ListListing,
        NewgroupsSent,
        NewgroupsListing,
        DescriptionSent,
        DescriptionListing,
        QuitSent,
        Idle
    };

    NNTPFetcher(Account *account, Group *outbox, bool fetchAfterPosting);
    ~NNTPFetcher() override;

    bool fetch();
    bool listGroups(const QString &fileName, qint64 since);
    bool fetchArticle(Group *group, int articleNumber, int messageNumber) override;
    void quit() override;
    bool isIdle() const override { return state == Idle; }
    int currentState() const { return state; }

    // The response time-out and the idle time before QUIT (60000 ms unless a test sets it).
    static void setResponseTimeoutForTesting(int milliseconds);

    // Limits against a server that never ends a line or an article.
    static constexpr qint64 maxLineBytes = 1 << 20;
    static constexpr qint64 maxArticleBytes = qint64(256) << 20;
    // Tests: a smaller article cap (0 restores maxArticleBytes).
    static void setArticleLimitForTesting(qint64 bytes);

    // RFC 3977: a newsgroup name or a Message-ID holds no blank or control character.
    static bool isValidToken(const QByteArray &token);

signals:
    void fetchError(Fetcher *client, AccountFetchReason reason, const QString &text, bool fatal);
    void fetchComplete(Fetcher *client, bool more);
    void messageFetched(Group *group, int number, QByteArray &raw);

public slots:
    void abortFetch() override;
    void slotConnected();
    void slotConnectionError(QAbstractSocket::SocketError code);
    void slotLineAvailable(QByteArray line);
    void slotBytesWritten(qint64 bytes);
    void slotConnectionClosed();
    void slotTimeout();
    void slotHostFound();
    void slotLineTooLong();

protected:
    void fail(AccountFetchReason reason, const QString &text) override;

private:
    struct Request
    {
        QPointer<Group> group;
        int articleNumber = 0;
        int messageNumber = 0;
    };
    struct ListEntry
    {
        int number = 0;
        QString messageId;
    };

    void connectToServer();
    void send(const QByteArray &line, State next);
    void sendPassword();
    void restartTimer();
    void error(AccountFetchReason reason, const QString &text, bool fatal);
    void afterGreeting();
    void startJob();

    void nextGroup();
    void sendGroup();
    void recordGroupStatus(const QByteArray &line);
    void chooseRange(const QByteArray &line);
    void xhdrRefused();
    void nextByNumber();
    void nextFromList();
    void storeArticle();
    void appendArticleLine(const QByteArray &line);
    void recordLastArticle();

    void nextRequest();

    void fillPostQueue(bool *ok);
    void nextPost();
    void writePostData();
    void postAnswered(int code, const QByteArray &line);

    void startListing();
    void writeListLine(QByteArray line, bool nameOnly);
    void finishFullList();
    void nextDescription();
    void writeRestWithoutDescriptions();
    void closeListFile();

    void handleLine(const QByteArray &line);

    QPointer<Group> group;
    QPointer<Group> outbox;
    bool headersOnly = false;
    bool headInHand = false;
    bool fetchAfterPosting = false;
    OSocket *socket = nullptr;
    State state = Disconnected;
    int job = 0;
    int article = 0;
    int requestNumber = 0;
    int last = 0;
    int resumeArticle = 0;
    QByteArray articleBuffer;
    // The article in hand grew past maxArticleBytes: read to its end and skipped.
    bool articleOversized = false;
    bool tlsActive = false;
    bool connecting = false;
    int deferredError = -1;
    int postIndex = 0;
    int postCount = 0;
    int position = 0;
    int total = 0;
    int listedLines = 0;
    QByteArray postData;
    int written = 0;
    QList<Request> requests;
    qint64 since = 0;
    QTimer *timer = nullptr;
    std::unique_ptr<QFile> listFile;
    QString listFileName;
    QList<int> postQueue;
    QList<QByteArray> newGroupNames;
    QList<ListEntry> fetchList;
    QByteArray descriptionName;
    QString requestedId;
    quint32 receivedLines = 0;
    // Completed or failed fatally: reported to the account once, never again.
    bool ended = false;
    // A description line came for the name in hand.
    bool descriptionWritten = false;
};
