#pragma once

#include "store/keptconnection.h"
#include "transfer/lineclient.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class Group;
class QFile;

// The client of one NNTP connection of a news account: group lists into the account's list
// files (job 1), a transfer that posts the outbox and fetches the subscribed newsgroups
// (job 2), and single articles for the bodies of header-only copies on the account's kept
// connection (job 3).
//
// Each command goes out with the handler of its reply; a listing or an article arrives line
// by line through the handler its first line set.
class NNTPFetcher : public LineClient, public KeptConnection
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

    // Limits against a server that never ends a line or an article. An article past its
    // limit is read to its end and skipped; one that goes on to twice the limit ends the
    // transfer.
    static constexpr qint64 maxLineBytes = lineLimit;
    static constexpr qint64 maxArticleBytes = replyLimit;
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

protected:
    void fail(AccountFetchReason reason, const QString &text) override;
    void connectionUp() override;
    void lineReceived(const QByteArray &line) override;
    void connectionEnded() override;
    void timerExpired() override;
    void dataWritten() override;
    bool connectionActive() const override { return state != Disconnected; }

private:
    using Reply = void (NNTPFetcher::*)(const QByteArray &line, int code);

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
    void send(const QByteArray &line, State next, Reply reply);
    void expect(State next, Reply reply);
    void ignoreLine(const QByteArray &, int) {}
    void sendPassword();
    void error(AccountFetchReason reason, const QString &text, bool fatal);
    // The reply states where 480 (log in first) ends the client.
    static bool refusesWithoutLogin(State state);

    // The replies, by the command they answer (posting and the group lists in
    // nntplists.cpp).
    void onGreeting(const QByteArray &line, int code);
    void onStartTls(const QByteArray &line, int code);
    void onAuthUser(const QByteArray &line, int code);
    void onAuthPass(const QByteArray &line, int code);
    void onListActive(const QByteArray &line, int code);
    void onListActiveLine(const QByteArray &line, int code);
    void onGroup(const QByteArray &line, int code);
    void onXhdr(const QByteArray &line, int code);
    void onXhdrLine(const QByteArray &line, int code);
    void onArticle(const QByteArray &line, int code);
    void onArticleLine(const QByteArray &line, int code);
    void onRequestGroup(const QByteArray &line, int code);
    void onRequestedArticle(const QByteArray &line, int code);
    void onPostReply(const QByteArray &line, int code);
    void onListNewsgroups(const QByteArray &line, int code);
    void onList(const QByteArray &line, int code);
    void onNewgroups(const QByteArray &line, int code);
    void onNewsgroupsLine(const QByteArray &line, int code);
    void onListLine(const QByteArray &line, int code);
    void onNewgroupsLine(const QByteArray &line, int code);
    void onDescription(const QByteArray &line, int code);
    void onDescriptionLine(const QByteArray &line, int code);
    void onQuit(const QByteArray &line, int code);
    void startArticle(State receiving);
    void deliverRequested();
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

    void startListing();
    void startListingReply(State listing, Reply reply);
    void writeListLine(QByteArray line, bool nameOnly);
    void finishFullList();
    void nextDescription();
    void writeRestWithoutDescriptions();
    void closeListFile();
    // A listing that failed or was cut off: the full list written so far goes, the list of
    // the last complete fetch stays as it was.
    void abandonListFile();

    QPointer<Group> group;
    QPointer<Group> outbox;
    bool headersOnly = false;
    bool headInHand = false;
    bool fetchAfterPosting = false;
    State state = Disconnected;
    Reply onReply = &NNTPFetcher::ignoreLine;
    int job = 0;
    int article = 0;
    int requestNumber = 0;
    int last = 0;
    int resumeArticle = 0;
    QByteArray articleBuffer;
    // The article in hand grew past maxArticleBytes: read to its end and skipped.
    bool articleOversized = false;
    bool tlsActive = false;
    int postIndex = 0;
    int postCount = 0;
    int position = 0;
    int total = 0;
    int listedLines = 0;
    QByteArray postData;
    int written = 0;
    QList<Request> requests;
    qint64 since = 0;
    std::unique_ptr<QFile> listFile;
    QString listFileName;
    // The "~" file of a full list this client is writing and has not yet put in place.
    QString partialListPath;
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
