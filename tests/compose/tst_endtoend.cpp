/*
 * Runs compose windows against a local SMTP server and a local news server and compares what
 * arrives with what was queued. The servers and the TLS trust are set up once in initTestCase(),
 * while init() builds fresh accounts, folders and ports for each test. A message goes from the
 * window to the outbox by slotSend(), then to a server by transfer(), and is read back from the
 * server's record or by fetchArticle(). onTheWire() and logicalLines() bring the stored and the
 * delivered form to a shape that can be compared. openers() covers the step before that, the ways
 * in which a window comes to be opened.
 */
#include "../folders/folderportfakes.h"
#include "composefixture.h"
#include "innserver.h"
#include "scriptedprompts.h"
#include "smtpserver.h"
#include "../transfer/transferports.h"

#include "accounts/transferclients.h"
#include "app/commandline.h"
#include "app/singleinstance.h"
#include "app/urlports.h"
#include "app/urlregistration.h"
#include "compose/composeregistration.h"
#include "store/storeports.h"
#include "viewer/viewerports.h"
#include "folders/folderregistration.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"
#include "toolkit/addressedit.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/util/lifecycle.h"
#include "transfer/fetcher.h"
#include "transfer/fetchercontrol.h"
#include "transfer/mailclientregistration.h"
#include "transfer/nntpregistration.h"
#include "transfer/transferregistration.h"
#include "viewer/messageedit.h"
#include "viewer/messageviewer.h"
#include "viewer/viewerregistration.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>

using namespace composefixture;

namespace {

QString material() { return QStringLiteral(SORVELLE_TLS_MATERIAL); }

bool ensureMaterial()
{
    // This file marks finished material, so the script runs just when it is absent. A script that
    // does not start, takes over a minute or exits with another code than 0 gives false.
    if (QFile::exists(material() + QStringLiteral("/complete")))
        return true;
    QProcess script;
    script.start(QStringLiteral("sh"), {QStringLiteral(SORVELLE_TLS_SCRIPT), material()});
    return script.waitForFinished(60000) && script.exitCode() == 0;
}

// The message without the named header lines and their continuations, as the SMTP sender
// puts it on the wire: CR LF line ends.
QByteArray onTheWire(const QByteArray &stored, const QStringList &removed)
{
    QByteArray out;
    bool inHeaders = true;
    bool skipping = false;
    for (const QByteArray &line : stored.split('\n')) {
        // The first empty line ends the header block. From there on each line is kept, even one in
        // the body that reads like a removed header.
        if (inHeaders && line.isEmpty())
            inHeaders = false;
        if (inHeaders) {
            // A continuation line shares the fate of the header it belongs to. After a kept header
            // it falls through, matches no name in the list and is copied.
            if ((line.startsWith(' ') || line.startsWith('\t')) && skipping)
                continue;
            const QString name = QString::fromLatin1(line.left(line.indexOf(':')));
            skipping = removed.contains(name, Qt::CaseInsensitive);
            if (skipping)
                continue;
        }
        out += line + "\r\n";
    }
    // split() gives one piece more than there are line ends, so the loop adds one CR LF too many:
    // "a\nb\n" becomes "a\r\nb\r\n\r\n" and is cut back to "a\r\nb\r\n".
    out.chop(2);
    return out;
}

// One article fetched by Message-ID over a reader connection of the test's own.
QByteArray fetchArticle(quint16 port, const QString &messageId)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return {};
    QByteArray received;
    // Reads on until the given end has come in, or until ten seconds pass without new data. It
    // returns at once if the end is already in the buffer, as when status line and article arrive
    // together.
    auto readUntil = [&](const QByteArray &end) {
        while (!received.contains(end) && socket.waitForReadyRead(10000))
            received += socket.readAll();
        return received.contains(end);
    };
    if (!readUntil("\r\n"))
        return {};
    // Drops the greeting, so that the reply to ARTICLE stands at the front for the startsWith()
    // test below. Any reply but 220 is returned as it is and ends up in the caller's failure
    // message.
    received.clear();
    socket.write("ARTICLE " + messageId.toLatin1() + "\r\n");
    if (!readUntil("\r\n") || !received.startsWith("220"))
        return received;
    readUntil("\r\n.\r\n");
    socket.write("QUIT\r\n");
    socket.waitForBytesWritten(2000);
    const qsizetype start = received.indexOf("\r\n") + 2;
    // Starts after the status line. The + 2 keeps the CR LF of the last article line and leaves
    // out the lone dot that ends the reply.
    QByteArray article = received.mid(start, received.indexOf("\r\n.\r\n") + 2 - start);
    // Takes back the dot doubling of NNTP: the line "..two dots" travels as "...two dots" and is
    // restored here.
    article.replace("\r\n..", "\r\n.");
    return article;
}

// The header lines of a block, each with its continuation lines.
QStringList logicalLines(const QByteArray &block)
{
    QStringList lines;
    for (const QByteArray &raw : block.split('\n')) {
        // Without the CR, lines from the server and lines from the store, which end in a bare LF,
        // compare equal.
        const QString line = QString::fromLatin1(raw).remove(QLatin1Char('\r'));
        // A folded header becomes one entry with its line break kept, so "Subject: a" followed by
        // " b" gives "Subject: a\n b". The comparison thus also notices a header that was folded
        // differently.
        if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !lines.isEmpty())
            lines.last() += QLatin1Char('\n') + line;
        else
            lines << line;
    }
    return lines;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SmtpServer> smtp;
    std::unique_ptr<InnServer> inn;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::optional<TransferTestPorts> ports;
    // The accounts and folders below are set anew by each init(), so a pointer kept from one test
    // must not be used in the next.
    Account *mailAccount = nullptr;
    Account *newsAccount = nullptr;
    Group *letters = nullptr;
    Group *newsgroup = nullptr;

    bool transfer(Account *account)
    {
        // Starts the transfer; qWaitFor() then runs the event loop that lets it proceed. True
        // means that no transfer is running any more, not that something was sent, so callers look
        // at the outbox and the server as well.
        account->transfer(true, false);
        return QTest::qWaitFor([account] { return account->runningTransfers == 0; }, 60000);
    }

    SendWindow *newest() const { return SendWindow::openWindows().isEmpty() ? nullptr : SendWindow::openWindows().last(); }

private slots:
    void initTestCase()
    {
        startProcess();
        setClockForTesting({});
        QVERIFY(ensureMaterial());
        // Has to be set before installExtraTrustFromEnvironment() reads the environment. The
        // servers use certificates from the same material directory.
        qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(material() + QStringLiteral("/ca.pem")));
        QVERIFY(installExtraTrustFromEnvironment());

        smtp = std::make_unique<SmtpServer>(material());
        QVERIFY2(smtp->start(QStringLiteral("tester"), QStringLiteral("secret")), qPrintable(smtp->log()));
        inn = std::make_unique<InnServer>();
        // Certificate files and group are given before start(). The group name has to match the
        // newsgroup folder that init() creates.
        inn->setTlsFiles(material() + QStringLiteral("/good.pem"), material() + QStringLiteral("/good.key"));
        inn->addGroup(QStringLiteral("test.sorvelle"), QStringLiteral("Sorvelle tests"));
        QVERIFY2(inn->start(), qPrintable(inn->log()));

        // The program's own registration of what these windows reach.
        registerURLLifecycle(lifecycle());
        composeWindows().install(composeWindowsForViewer());
        // The lists' compose windows as the program's; the rest above the lists answers
        // nothing.
        static FakeFolderPorts folderPorts;
        // Comes after the fake ports are built, so that the real compose windows are what the
        // lists find. This serves the "list" row of openers(); the next install serves the mailto
        // row.
        listComposing().install(composeWindowsForLists());
        mailToComposing().install(composeWindowsForUrls());
        messageIdViewing().install(viewersForUrls());
    }

    void cleanupTestCase()
    {
        // Teardown goes from the users to what they use: windows, fetchers, accounts, clients, and
        // the servers last, so that nothing still running loses its server.
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (Fetcher *fetcher : QList<Fetcher *>(Fetcher::fetchers()))
            delete fetcher;
        deleteAllAccounts();
        clearTransferClientsForTesting();
        FetcherControl::destroyInstance();
        inn.reset();
        smtp.reset();
    }

    void init()
    {
        resetAll();
        // The store's calls into the lists and the viewer, which the reset took away.
        registerFolders();
        listRows().install(messageListsForStore());
        registerViewer();
        Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
        Config::setBool(ConfigKey::Online, true);
        Config::setBool(ConfigKey::SilentTransferErrors, true);
        installTransferHooks();
        registerMailClients();
        registerNntpClient();
        // emplace() makes a new set of ports after the reset; cleanup() drops it once the windows
        // are gone.
        ports.emplace();
        ports->addPop();
        ports->addNews();
        ports->addIdentities(identitiesForAccounts());
        identity(QStringLiteral("Tester"), QStringLiteral("tester@example.test"), 1, IdentityFlag::Primary);
        // Name and password must equal those handed to smtp->start(). The port is the server's
        // STARTTLS port, and mailThroughTheServer() checks that the session was in fact encrypted
        // and logged in.
        mailAccount = new Account(QStringLiteral("Out"), AccountType::SMTP, QStringLiteral("127.0.0.1"),
                                  smtp->startTlsPort, QStringLiteral("tester"), QStringLiteral("secret"),
                                  AccountFlag::Logging | AccountFlag::UseTLS, 0, 0, 0, 0, 0, 0, 1, 0, QString(), QString(), 0, 0, 0, 1);
        newsAccount = new Account(QStringLiteral("News"), AccountType::News, QStringLiteral("127.0.0.1"),
                                  inn->port(), InnServer::user(), InnServer::password(),
                                  AccountFlag::Logging | AccountFlag::UseTLS, 0, 0, 1, 0, 0, 0, 1, 0,
                                  QString(), QString(), 0, 0, 0, 2);
        Config::setBool(ConfigKey::RequireAllNewsgroups, false);
        letters = folder(QStringLiteral("Letters"));
        newsgroup = folder(QStringLiteral("test.sorvelle"), GroupType::Newsgroup);
        prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        QCOMPARE(prompts->unscripted(), 0);
        prompts.reset();
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ports.reset();
    }

    // Each way a user opens a compose window gives a filled one.
    void openers_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::newRow("the message list's Reply") << "list" << 7 << "Ann <ann@example.net>" << "Re: Lunch";
        QTest::newRow("the viewer's Reply") << "viewer" << 7 << "Ann <ann@example.net>" << "Re: Lunch";
        QTest::newRow("a mailto link on a second start") << "command line" << 17 << "bob@example.net"
                                                         << "Hello there";
        // openers() has no test for this name: whatever is not one of the three ways above takes
        // its last branch.
        QTest::newRow("File > New") << "file new" << 1 << "" << "";
    }

    void openers()
    {
        QFETCH(QString, way);
        QFETCH(int, mode);
        QFETCH(QString, to);
        QFETCH(QString, subject);
        const int number = store(letters, "From: Ann <ann@example.net>\nTo: tester@example.test\nSubject: Lunch\n"
                                          "Message-ID: <lunch@example.net>\n\nAt noon?\n");
        if (way == QLatin1String("list")) {
            MessageList list(nullptr);
            QVERIFY(list.setGroup(letters, ListDisplayMode::EveryMessage, true));
            GroupViewerItem *row = list.findRow(letters, number);
            QVERIFY(row);
            // Queued before slotShowMenu(), because the menu is answered while that call runs.
            prompts->menu(QStringLiteral("&Reply by Mail"));
            list.slotShowMenu(row, QPoint());
        } else if (way == QLatin1String("viewer")) {
            MessageViewer viewer(nullptr, false, nullptr);
            QVERIFY(viewer.openMessage(letters, number, false, nullptr, false, false, true));
            viewer.respond(7);
        } else if (way == QLatin1String("command line")) {
            // Plays the copy of the program that is already running. The name has to be the one
            // the executable looks for; the second process then hands its arguments over and exits
            // with 0.
            SingleInstance running(QStringLiteral("halcotrine-Orvane-Qt"));
            QVERIFY(running.listen());
            connect(&running, &SingleInstance::messageReceived, this,
                    [](const QString &message) { dispatchCommandLine(message); });
            QProcess second;
            second.start(QStringLiteral(SORVELLE_EXECUTABLE),
                         {QStringLiteral("-email"), QStringLiteral("bob@example.net?subject=Hello%20there")});
            // This wait comes first because it runs the event loop, which delivers the message to
            // the handler above. waitForFinished() blocks without running this thread's events.
            QVERIFY(QTest::qWaitFor([] { return !SendWindow::openWindows().isEmpty(); }, 30000));
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitCode(), 0);
        } else {
            SendWindow *first = window(1);
            first->show();
            first->action(QStringLiteral("WriteMail"))->trigger();
            // One window is the test's own and the other comes from the action, so newest() below
            // finds the second.
            QCOMPARE(SendWindow::openWindows().size(), qsizetype(2));
        }
        // The list or viewer that opened the window has gone out of scope by now, so the window
        // must not depend on it.
        SendWindow *w = newest();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(int(w->mode()), mode);
        QCOMPARE(w->recipients().to, to);
        QCOMPARE(w->headers().subject, subject);
        QCOMPARE(w->recipients().from, QStringLiteral("Tester <tester@example.test>"));
        if (mode == 7) {
            QVERIFY(w->initialBody().contains(QLatin1String("> At noon?")));
            QCOMPARE(w->headers().inReplyTo, QStringLiteral("<lunch@example.net>"));
        }
        // Compares the visible field too, since the stored recipients could be right while the
        // widget was not filled.
        QCOMPARE(w->headerFields().toEdit->lineEdit()->text(), to);
    }

    void mailThroughTheServer()
    {
        // The server keeps its record across tests, so just the messages after this count belong
        // to this one.
        const qsizetype before = smtp->received().size();
        SendWindow *w = window(1);
        w->recipients().to = QStringLiteral("Bob <bob@example.net>");
        w->recipients().cc = QStringLiteral("carl@example.com");
        w->recipients().bcc = QStringLiteral("dora@example.com");
        w->headers().subject = QStringLiteral("Meeting");
        w->loadHeaderFields();
        // A lone dot would end the SMTP data early if the sender did not double it. The comparison
        // of the full data below would show the loss.
        w->bodyEditor()->insertPlainText(QStringLiteral("See you at three.\n.\nA dot line above."));
        w->slotSend();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(SendWindow::openWindows().isEmpty());

        const QList<QByteArray> queued = messagesOf(groupStore().outbox());
        QCOMPARE(queued.size(), qsizetype(1));
        // The queued copy still names the Bcc recipient. On delivery that address may appear among
        // the envelope recipients, but not in the data.
        QVERIFY(queued.first().contains("\nBcc: dora@example.com\n"));
        QVERIFY(transfer(mailAccount));
        QVERIFY(messagesOf(groupStore().outbox()).isEmpty());

        const QList<SmtpServer::Received> received = smtp->received().mid(before);
        QCOMPARE(received.size(), qsizetype(1));
        const SmtpServer::Received &got = received.first();
        QCOMPARE(got.mailFrom, QStringLiteral("tester@example.test"));
        QCOMPARE(got.rcptTos, (QStringList{"bob@example.net", "carl@example.com", "dora@example.com"}));
        QVERIFY(got.tls);
        QCOMPARE(got.authUser, QStringLiteral("tester"));
        QCOMPARE(got.data, onTheWire(queued.first(), {"X-ORVANE-RCPT-TO", "Bcc"}));
        QVERIFY(!got.data.toLower().contains("bcc"));
        QVERIFY(!got.data.toLower().contains("x-orvane-rcpt-to"));
        // The filed copy; the queued one asked for none.
        QCOMPARE(messagesOf(groupStore().sentMail()).size(), qsizetype(1));
    }

    void postingWithAMailCopy()
    {
        const qsizetype before = smtp->received().size();
        SendWindow *w = window(6, nullptr, newsgroup, 0);
        QCOMPARE(w->recipients().newsgroups, QStringLiteral("test.sorvelle"));
        w->recipients().cc = QStringLiteral("Erin <erin@example.com>");
        w->headers().subject = QStringLiteral("Posted and mailed");
        w->loadHeaderFields();
        w->bodyEditor()->insertPlainText(QStringLiteral("Both ways.\n..two dots"));
        w->slotSend();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(SendWindow::openWindows().isEmpty());

        const QList<QByteArray> queued = messagesOf(groupStore().outbox());
        QCOMPARE(queued.size(), qsizetype(2));
        // The article is queued first and the mail copy second. Both are copied before the
        // transfers, which empty the outbox.
        const QByteArray article = queued.at(0);
        const QByteArray mail = queued.at(1);
        QVERIFY(transfer(newsAccount));
        QVERIFY(transfer(mailAccount));
        QVERIFY(messagesOf(groupStore().outbox()).isEmpty());

        // The mail copy at the SMTP server.
        const QList<SmtpServer::Received> received = smtp->received().mid(before);
        QCOMPARE(received.size(), qsizetype(1));
        QCOMPARE(received.first().rcptTos, QStringList(QStringLiteral("erin@example.com")));
        QCOMPARE(received.first().data, onTheWire(mail, {"X-ORVANE-RCPT-TO", "Bcc"}));

        // The article at the news server: our body bytes and our header lines, with only what
        // the server adds of its own. The reader rewrites the header block in its own order
        // of the headers it knows, so the lines are compared, not their places.
        const QString id = headerValue(article, QStringLiteral("Message-ID"));
        // The article is asked for by Message-ID, since the number it gets is up to the server.
        const QByteArray served = fetchArticle(inn->port(), id);
        QVERIFY2(!served.isEmpty() && served.contains("\r\n\r\n"), served.constData());
        // Skips the blank line on both sides, four bytes with CR LF and two with LF, and gives our
        // body CR LF ends so that the bytes can be compared.
        QCOMPARE(served.mid(served.indexOf("\r\n\r\n") + 4),
                 QByteArray(article.mid(article.indexOf("\n\n") + 2)).replace("\n", "\r\n"));
        QStringList theirs = logicalLines(served.left(served.indexOf("\r\n\r\n")));
        QStringList ours = logicalLines(article.left(article.indexOf("\n\n")));
        QCOMPARE(ours.value(0), QStringLiteral("Path: not-for-mail"));
        ours.removeFirst();
        // The server puts its own names in front of the path.
        const QStringList paths = theirs.filter(QRegularExpression(QStringLiteral("^Path: ")));
        QCOMPARE(paths.size(), qsizetype(1));
        QVERIFY2(paths.first().endsWith(QLatin1String("!not-for-mail")), qPrintable(paths.first()));
        theirs.removeAll(paths.first());
        QStringList added;
        // Collects the names of served lines that we did not send. The loop after it checks the
        // other direction: each of our lines must come back unchanged.
        for (const QString &line : std::as_const(theirs))
            if (!ours.contains(line))
                added << line.section(QLatin1Char(':'), 0, 0);
        for (const QString &line : std::as_const(ours))
            QVERIFY2(theirs.contains(line), qPrintable(line));
        // The server's header order is not fixed here, so the names are sorted to match the
        // alphabetical list below.
        added.sort();
        // Organization comes from the server's own configuration: our identity names none.
        QCOMPARE(added, (QStringList{"Injection-Info", "Organization", "Xref"}));
        QVERIFY(!served.toLower().contains("x-orvane-rcpt-to"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
