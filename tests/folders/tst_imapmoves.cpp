// Moving messages from a message list into an IMAP folder on a real dovecot: the original
// goes only once the server holds the copy, and a server that dies mid-move never costs it.
#include "../transfer/imaptestsupport.h"
#include "folderportfakes.h"
#include "dovecotserver.h"
#include "scriptedprompts.h"

#include "folders/folderregistration.h"
#include "folders/groupvieweritem_p.h"
#include "folders/grouplistview.h"
#include "folders/messagelist.h"

#include "store/groupindex.h"
#include "store/storeports.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

using namespace imaptest;

namespace {

// The messages of a maildir folder ("" the inbox): file name → bytes.
QMap<QString, QByteArray> maildirFiles(const DovecotServer &server, const QString &folder)
{
    QMap<QString, QByteArray> files;
    QString path = server.maildirOf(QStringLiteral("tester"));
    if (!folder.isEmpty())
        path += QStringLiteral("/.") + folder;
    for (const char *sub : {"/new", "/cur"}) {
        const QDir dir(path + QLatin1String(sub));
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.insert(name, file.readAll());
        }
    }
    return files;
}

// Whether a maildir file name carries the deleted ("trashed") flag.
bool markedDeleted(const QString &name)
{
    const qsizetype info = name.indexOf(QStringLiteral(":2,"));
    return info >= 0 && name.mid(info + 3).contains(QLatin1Char('T'));
}

std::unique_ptr<MessageList> listOf(Group *group)
{
    group->columnString = "SFR";
    group->sortString.clear();
    auto list = std::make_unique<MessageList>(nullptr);
    list->setGroup(group, ListDisplayMode::EveryMessage, true);
    return list;
}

bool selectRows(MessageList *list, Group *group, const QList<int> &numbers)
{
    list->listView()->clearSelection();
    for (int n : numbers) {
        GroupViewerItem *row = list->findRow(group, n);
        if (!row)
            return false;
        row->setSelected(true);
    }
    return true;
}

QByteArray unixLines(QByteArray bytes)
{
    return bytes.replace("\r", "");
}

// A message as the client appends it: LF lines, ending with one empty line.
QByteArray appendedForm(const QByteArray &bytes)
{
    QByteArray form = unixLines(bytes);
    while (form.endsWith('\n'))
        form.chop(1);
    return form + "\n\n";
}

// Whether the server's copy holds the original, as a COPY keeps it or an APPEND writes it.
bool sameMessage(const QByteArray &atServer, const QByteArray &original)
{
    return unixLines(atServer) == unixLines(original) || unixLines(atServer) == appendedForm(original);
}

// Stands between the client and dovecot on 127.0.0.1. Once the client sends a line holding
// the trigger, the server's answers no longer reach the client (a literal's go-ahead aside);
// the command itself and what follows reach the server or not, as asked. A connection the
// server breaks is broken to the client.
class CuttingProxy : public QObject
{
public:
    CuttingProxy(quint16 serverPort, const QByteArray &trigger, bool forwardTrigger)
        : serverPort(serverPort), trigger(trigger), forwardTrigger(forwardTrigger)
    {
        listener.listen(QHostAddress::LocalHost, 0);
        connect(&listener, &QTcpServer::newConnection, this, &CuttingProxy::accept);
    }
    quint16 port() const { return listener.serverPort(); }
    bool hasCut() const { return cut; }

private:
    void accept()
    {
        while (QTcpSocket *client = listener.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, serverPort);
            auto *seen = new QByteArray;
            connect(client, &QObject::destroyed, [seen] { delete seen; });
            connect(client, &QTcpSocket::readyRead, this, [this, client, upstream, seen] {
                const QByteArray data = client->readAll();
                if (cut && !forwardTrigger)
                    return;
                *seen += data;
                if (seen->contains(trigger)) {
                    cut = true;
                    if (!forwardTrigger)
                        return;
                }
                upstream->write(data);
            });
            connect(upstream, &QTcpSocket::readyRead, this, [this, client, upstream] {
                const QByteArray data = upstream->readAll();
                // A literal's go-ahead still passes, so the whole command reaches the server.
                if (!cut || data.startsWith("+ "))
                    client->write(data);
            });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::abort);
            connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::abort);
        }
    }

    QTcpServer listener;
    quint16 serverPort = 0;
    QByteArray trigger;
    bool forwardTrigger = false;
    bool cut = false;
};

} // namespace

class TestImapMoves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void moveIntoImapFolder_data();
    void moveIntoImapFolder();
    void serverKilledMidMove_data();
    void serverKilledMidMove();

private:
    // The subsystems above the folders, answering as a program without them would.
    FakeFolderPorts ports;
    // dovecot with "Work" beside the inbox and the seeded messages in the inbox.
    bool startServer(int inboxMessages);
    IMAPFetcher *keptConnection(Account *account, Group *group);
    // The IMAP inbox itself, or a local folder holding this many seeded messages.
    Group *moveSource(bool fromImap, Group *inbox, int localMessages);

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<DovecotServer> shared;
    DovecotServer *server = nullptr;
};

void TestImapMoves::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    startProcess(environment, messages);
}

void TestImapMoves::init()
{
    resetStore();
    Config::setBool(ConfigKey::SilentTransferErrors, true);
    registerFolders();
    listRows().install(messageListsForStore());
}

void TestImapMoves::cleanup()
{
    clearStore();
    server = nullptr;
}

bool TestImapMoves::startServer(int inboxMessages)
{
    server = transferfixture::freshDovecot(shared);
    if (!server)
        return false;
    for (int i = 1; i <= inboxMessages; ++i)
        server->deliver(QStringLiteral("tester"), seededMessage(i));
    RawImap raw;
    return raw.open(server->imapPort) && raw.ok("CREATE Work");
}

// The account's kept connection, idle with the group selected.
IMAPFetcher *TestImapMoves::keptConnection(Account *account, Group *group)
{
    auto *client = qobject_cast<IMAPFetcher *>(account->imapSession(group, true, false));
    if (!client)
        return nullptr;
    waitFor([&] { return !account->keptConnection || client->isIdle(); });
    if (!account->keptConnection)
        return nullptr;
    client->selectGroup(group, true);
    waitFor([&] { return !account->keptConnection || client->isIdle(); });
    return account->keptConnection ? client : nullptr;
}

Group *TestImapMoves::moveSource(bool fromImap, Group *inbox, int localMessages)
{
    if (fromImap)
        return inbox;
    Group *local = findOrCreateGroup(QStringLiteral("Local"), GroupType::Folder, nullptr, true);
    for (int i = 1; i <= localMessages; ++i) {
        if (local->storeMessageData(unixLines(seededMessage(i)), false, nullptr, 0, 0, false, false,
                                    false, 0, 0, false) <= 0)
            return nullptr;
    }
    return local;
}

void TestImapMoves::moveIntoImapFolder_data()
{
    QTest::addColumn<bool>("fromImap"); // from the account's inbox (COPY) or a local folder (APPEND)
    QTest::newRow("local folder into IMAP folder") << false;
    QTest::newRow("IMAP inbox into IMAP folder") << true;
}

void TestImapMoves::moveIntoImapFolder()
{
    QFETCH(bool, fromImap);
    QVERIFY(startServer(fromImap ? 2 : 0));
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    Group *work = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    IMAPFetcher *client = keptConnection(account, inbox);
    QVERIFY(client);
    Group *source = moveSource(fromImap, inbox, 2);
    QVERIFY(source);
    QVERIFY(waitFor([&] { return source->messageCount == 2 && client->isIdle(); }));
    const QList<int> numbers = indexNumbers(source);
    const QByteArray moved = source->messageData(numbers.first(), false);

    auto list = listOf(source);
    QVERIFY(selectRows(list.get(), source, {numbers.first()}));
    QVERIFY(list->copyMessagesTo(work, true));
    // The server has not answered yet: the original is still there.
    QVERIFY(source->hasMessage(numbers.first()));
    QVERIFY(!indexIsDeleted(source, numbers.first(), false));

    QVERIFY2(waitFor([&] { return work->messageCount == 1 && client->isIdle(); }),
             qPrintable(server->log()));
    QVERIFY(waitFor([&] { return client->isIdle(); }));
    const QMap<QString, QByteArray> atServer = maildirFiles(*server, QStringLiteral("Work"));
    QCOMPARE(atServer.size(), 1);
    QVERIFY(sameMessage(atServer.first(), moved));
    QVERIFY(source->hasMessage(numbers.last()));
    if (fromImap) {
        // The original is marked deleted on the server, where an expunge removes it.
        QVERIFY(waitFor([&] {
            const QMap<QString, QByteArray> left = maildirFiles(*server, QString());
            return left.size() == 2 && markedDeleted(left.firstKey()) != markedDeleted(left.lastKey());
        }));
    } else {
        QVERIFY(!source->hasMessage(numbers.first()));
        QCOMPARE(source->messageCount, 1);
    }
}

void TestImapMoves::serverKilledMidMove_data()
{
    QTest::addColumn<bool>("fromImap");
    QTest::addColumn<QByteArray>("command"); // the move's command to the server
    QTest::addColumn<bool>("reachesServer"); // whether the server gets it before it dies
    QTest::newRow("APPEND lost on the way") << false << QByteArray(" APPEND ") << false;
    QTest::newRow("APPEND done, answer lost") << false << QByteArray(" APPEND ") << true;
    QTest::newRow("UID COPY lost on the way") << true << QByteArray(" UID COPY ") << false;
    QTest::newRow("UID COPY done, answer lost") << true << QByteArray(" UID COPY ") << true;
}

// The server dies while the move's command is on its way or its answer is: the message is
// still in the source, or safely in the target, never in neither.
void TestImapMoves::serverKilledMidMove()
{
    QFETCH(bool, fromImap);
    QFETCH(QByteArray, command);
    QFETCH(bool, reachesServer);
    QVERIFY(startServer(fromImap ? 1 : 0));
    CuttingProxy proxy(server->imapPort, command, reachesServer);
    Account *account = imapAccount(AccountType::OnlineIMAP, proxy.port());
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    Group *work = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    IMAPFetcher *client = keptConnection(account, inbox);
    QVERIFY(client);
    Group *source = moveSource(fromImap, inbox, 1);
    QVERIFY(source);
    QVERIFY(waitFor([&] { return source->messageCount == 1 && client->isIdle(); }));
    const int number = indexNumbers(source).first();
    const QByteArray original = source->messageData(number, false);

    auto list = listOf(source);
    QVERIFY(selectRows(list.get(), source, {number}));
    QVERIFY(list->copyMessagesTo(work, true));
    QVERIFY2(waitFor([&] { return proxy.hasCut(); }, 10000), accountLog(account).right(800).constData());
    if (reachesServer)
        QVERIFY(waitFor([&] { return maildirFiles(*server, QStringLiteral("Work")).size() == 1; }, 10000));
    else
        QTest::qWait(200);
    server->signalAll(SIGKILL);
    QVERIFY(waitFor([&] { return !account->keptConnection || !client->isIdle(); }));
    QTest::qWait(200);

    const QMap<QString, QByteArray> atTarget = maildirFiles(*server, QStringLiteral("Work"));
    bool inSource = source->hasMessage(number) && !indexIsDeleted(source, number, false)
        && source->messageData(number, false) == original;
    if (fromImap) {
        // The server's copy of the original counts only while it is not marked deleted.
        const QMap<QString, QByteArray> left = maildirFiles(*server, QString());
        inSource = inSource && left.size() == 1 && !markedDeleted(left.firstKey());
    }
    const bool inTarget = atTarget.size() == 1 && sameMessage(atTarget.first(), original);
    QVERIFY2(inSource || inTarget, accountLog(account).right(800).constData());
    QCOMPARE(inTarget, reachesServer);
    // No answer came: nothing may have taken the original away.
    QVERIFY(inSource);
}

QTEST_MAIN(TestImapMoves)
#include "tst_imapmoves.moc"
