#include "imageserver.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/clock.h"
#include "viewer/imagecache_p.h"
#include "viewer/messageedit.h"
#include "viewer/messageeditimagerequest_p.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

// Remote images against a server of the test's own on 127.0.0.1: nothing is fetched before
// consent, nothing carries credentials, and every ending of a fetch frees its slot.
class TestRemoteImages : public QObject
{
    Q_OBJECT

private:
    TestEnvironment *environment = nullptr;
    ImageServer *server = nullptr;

    QString html(const QStringList &paths, const QString &base = QString()) const
    {
        QString text = QStringLiteral("<html><body><p>Pictures</p>");
        for (const QString &path : paths)
            text += QStringLiteral("<img src=\"%1%2\">").arg(base.isEmpty() ? server->base() : base, path);
        return text + QStringLiteral("</body></html>");
    }

    static bool hasImage(MessageEdit &edit, const QString &url)
    {
        return edit.showsImage(QUrl(url));
    }

    static QStringList texts(const QSignalSpy &spy)
    {
        QStringList list;
        for (const QList<QVariant> &arguments : spy)
            list << arguments.at(0).toString();
        return list;
    }

    // Lets queued prompts, layout and the network run until the condition holds.
    static bool settle(const std::function<bool()> &done, int milliseconds = 3000)
    {
        return QTest::qWaitFor(done, milliseconds);
    }

private slots:
    void initTestCase()
    {
        environment = new TestEnvironment;
        QVERIFY(QDir().mkpath(environment->defaultConfigDirectory()));
    }
    void cleanupTestCase() { delete environment; }

    void init()
    {
        Config::resetToDefaults();
        imageCache().clear();
        server = new ImageServer;
        QVERIFY2(server->start(), "the image server could not listen on 127.0.0.1");
    }

    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    void nothingBeforeConsent()
    {
        ScriptedPrompts prompts;
        prompts.button(2, false, PromptKind::PromptBox);
        MessageEdit edit;
        edit.resize(400, 300);
        edit.show();
        edit.setHtml(html({"/good1.png", "/good2.png", "/good3.png"}));
        QVERIFY(settle([&] { return prompts.pending() == 0; }));
        QTest::qWait(200);
        QCOMPARE(server->connections, 0);
        QCOMPARE(prompts.requests(PromptKind::PromptBox).size(), qsizetype(1));
        QVERIFY(prompts.last().text.contains(QStringLiteral("fetch from a web site")));
        QVERIFY(edit.imageRequests.isEmpty());
        QVERIFY(edit.imageQueue.isEmpty());
        QVERIFY(!edit.fetchImages);
    }

    void fetchAfterConsentAtMostFourAtOnce()
    {
        ScriptedPrompts prompts;
        prompts.button(1, false, PromptKind::PromptBox);
        MessageEdit edit;
        QSignalSpy status(&edit, &MessageEdit::status);
        edit.resize(400, 300);
        edit.show();
        const QStringList paths{"/slow1.png", "/slow2.png", "/slow3.png",
                                "/slow4.png", "/slow5.png", "/slow6.png"};
        edit.setHtml(html(paths));
        QVERIFY(settle([&] {
            for (const QString &path : paths)
                if (!hasImage(edit, server->base() + path))
                    return false;
            return true;
        }, 5000));
        QCOMPARE(server->requests.size(), qsizetype(6));
        QVERIFY(server->maximumOpen <= 4);
        QVERIFY(server->maximumOpen >= 2);
        QVERIFY(edit.imageRequests.isEmpty());
        QVERIFY2(texts(status).contains(
            QStringLiteral("Fetching image '%1' (1 remaining)...").arg(server->base() + "/slow5.png")), qPrintable(texts(status).join('|')));
        QVERIFY(texts(status).contains(QStringLiteral("Image fetch complete")));
        // Consent without the tick changes no setting.
        QVERIFY(!Config::getBool(ConfigKey::DisableImageFetches));
        QCOMPARE(Config::getInt(ConfigKey::DisabledConfirmations) & 0x1, 0);
    }

    void silencedPromptRemembersTheAnswer_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("disabledAfter");
        QTest::newRow("fetch") << 1 << false;
        QTest::newRow("don't fetch") << 2 << true;
    }

    void silencedPromptRemembersTheAnswer()
    {
        QFETCH(int, button);
        QFETCH(bool, disabledAfter);
        ScriptedPrompts prompts;
        prompts.button(button, true, PromptKind::PromptBox);
        MessageEdit edit;
        edit.show();
        edit.setHtml(html({"/good1.png"}));
        QVERIFY(settle([&] { return prompts.pending() == 0; }));
        QCOMPARE(Config::getInt(ConfigKey::DisabledConfirmations) & 0x1, 0x1);
        QCOMPARE(Config::getBool(ConfigKey::DisableImageFetches), disabledAfter);
        if (!disabledAfter)
            QVERIFY(settle([&] { return hasImage(edit, server->base() + "/good1.png"); }));
    }

    void fetchesDisabled()
    {
        Config::setBool(ConfigKey::DisableImageFetches, true);
        ScriptedPrompts prompts;
        MessageEdit edit;
        QSignalSpy status(&edit, &MessageEdit::status);
        edit.show();
        edit.setHtml(html({"/good1.png", "/good2.png", "/good3.png", "/good4.png", "/good5.png",
                           "/good6.png"}));
        QTest::qWait(200);
        QCOMPARE(server->connections, 0);
        QVERIFY(prompts.requests().isEmpty());
        QCOMPARE(texts(status).last(), QStringLiteral("Blocked 6 images"));
    }

    void displayDisabledBlocksEmbeddedImages()
    {
        Config::setBool(ConfigKey::DisableImageDisplay, true);
        ScriptedPrompts prompts;
        MessageEdit edit;
        QSignalSpy status(&edit, &MessageEdit::status);
        QSignalSpy needed(&edit, &MessageEdit::needImage);
        edit.show();
        edit.setHtml(QStringLiteral("<img src=\"cid:part1@x\"><img src=\"%1/good.png\">")
                         .arg(server->base()));
        QTest::qWait(200);
        QCOMPARE(needed.size(), 0);
        QCOMPARE(server->connections, 0);
        QCOMPARE(texts(status).last(), QStringLiteral("Blocked 2 images"));
    }

    // Images not shown (blocked, not found, awaiting consent) look exactly as the text
    // document draws an image it cannot load.
    void missingImagesLookAsBefore_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("fetchesOff");
        QTest::addColumn<bool>("displayOff");
        QTest::newRow("web image, fetching off") << "<p>A</p><img src=\"%1/good1.png\">" << true << false;
        QTest::newRow("embedded image not found") << "<p>A</p><img src=\"cid:none@x\">" << false << false;
        QTest::newRow("display off") << "<img src=\"cid:part@x\"><img src=\"%1/good.png\">" << false << true;
        QTest::newRow("awaiting consent") << "<p>A <img src=\"%1/good1.png\"> B</p>" << false << false;
    }

    void missingImagesLookAsBefore()
    {
        QFETCH(QString, body);
        QFETCH(bool, fetchesOff);
        QFETCH(bool, displayOff);
        Config::setBool(ConfigKey::DisableImageFetches, fetchesOff);
        Config::setBool(ConfigKey::DisableImageDisplay, displayOff);
        ScriptedPrompts prompts;
        prompts.button(2, false, PromptKind::PromptBox);
        const QString text = body.contains(QLatin1String("%1")) ? body.arg(server->base()) : body;
        MessageEdit edit;
        QTextEdit reference;
        for (QTextEdit *editor : {static_cast<QTextEdit *>(&edit), &reference}) {
            editor->resize(300, 200);
            editor->show();
        }
        edit.setHtml(text);
        reference.setHtml(text);
        QTest::qWait(100);
        const QImage shown = edit.viewport()->grab().toImage();
        const QImage expected = reference.viewport()->grab().toImage();
        QCOMPARE(shown.size(), expected.size());
        QVERIFY(shown == expected);
        QCOMPARE(server->connections, 0);
    }

    // Each blocked name is counted once, however often the document is laid out and painted.
    void blockedStatusCountsEachImageOnce_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("displayOff");
        QTest::addColumn<int>("statuses");
        QTest::addColumn<QString>("last");
        QTest::newRow("fetching off, one name twice")
            << QStringList{"%1/a.png", "%1/b.png", "%1/a.png", "%1/c.png"} << false << 3
            << "Blocked 3 images";
        QTest::newRow("display off, one name twice")
            << QStringList{"cid:x@y", "cid:x@y"} << true << 1 << "Blocked 1 image";
        QTest::newRow("display off, embedded and web")
            << QStringList{"cid:x@y", "%1/a.png", "cid:z@y", "%1/a.png"} << true << 3
            << "Blocked 3 images";
    }

    void blockedStatusCountsEachImageOnce()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, displayOff);
        QFETCH(int, statuses);
        QFETCH(QString, last);
        Config::setBool(ConfigKey::DisableImageFetches, true);
        Config::setBool(ConfigKey::DisableImageDisplay, displayOff);
        ScriptedPrompts prompts;
        MessageEdit edit;
        QSignalSpy status(&edit, &MessageEdit::status);
        edit.show();
        QString text = QStringLiteral("<p>Pictures</p>");
        for (const QString &name : names)
            text += QStringLiteral("<p><img src=\"%1\"></p>").arg(QString(name).replace(QLatin1String("%1"), server->base()));
        edit.setHtml(text);
        for (int width : {200, 500, 120, 400}) {
            edit.resize(width, 150);
            edit.viewport()->grab();
            QTest::qWait(20);
        }
        QCOMPARE(int(status.size()), statuses);
        QCOMPARE(texts(status).last(), last);
        QCOMPARE(int(edit.blockedImages.size()), statuses);
        QCOMPARE(server->connections, 0);
        QVERIFY(prompts.requests().isEmpty());
    }

    // HTML is laid out at the editor's width, as a plain text editor lays out the same text.
    void htmlLaidOutAtEditorWidth()
    {
        Config::setBool(ConfigKey::DisableImageFetches, true);
        const QString text = QStringLiteral(
            "<p>%1</p><table border=\"1\"><tr><td>cell</td><td><img src=\"cid:q@x\"></td></tr>"
            "</table><p>end</p>").arg(QString(QStringLiteral("word ")).repeated(200));
        MessageEdit edit;
        QTextEdit reference;
        for (QTextEdit *editor : {static_cast<QTextEdit *>(&edit), &reference}) {
            editor->resize(320, 240);
            editor->show();
        }
        edit.setHtml(text);
        reference.setHtml(text);
        QTest::qWait(50);
        QCOMPARE(edit.document()->pageSize(), reference.document()->pageSize());
        QCOMPARE(edit.document()->size(), reference.document()->size());
        QVERIFY(edit.document()->size().width() <= edit.viewport()->width());
        QCOMPARE(edit.verticalScrollBar()->maximum(), reference.verticalScrollBar()->maximum());
    }

    void embeddedImageAskedOnce()
    {
        ScriptedPrompts prompts;
        MessageEdit edit;
        QSignalSpy needed(&edit, &MessageEdit::needImage);
        edit.show();
        edit.setHtml(QStringLiteral("<img src=\"cid:part1@x\"><img src=\"cid:part1@x\">"));
        QTest::qWait(50);
        edit.setHtml(QStringLiteral("<img src=\"cid:part1@x\">"));
        QTest::qWait(50);
        QCOMPARE(needed.size(), 1);
        edit.addImage(QUrl(QStringLiteral("cid:part1@x")), ImageServer::pngBytes());
        QVERIFY(hasImage(edit, QStringLiteral("cid:part1@x")));
    }

    void failuresFreeTheirSlots()
    {
        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.show();
        // Four failures of every kind fill the four slots first.
        edit.setHtml(html({"/404a.png", "/empty.png", "/auth.png", "/404b.png", "/good1.png",
                           "/good2.png"}));
        QVERIFY(settle([&] {
            return hasImage(edit, server->base() + "/good1.png")
                && hasImage(edit, server->base() + "/good2.png");
        }));
        QVERIFY(!hasImage(edit, server->base() + "/404a.png"));
        QVERIFY(!hasImage(edit, server->base() + "/empty.png"));
        QVERIFY(settle([&] { return edit.imageRequests.isEmpty(); }));
        QCOMPARE(server->requests.size(), qsizetype(6));
    }

    void refusedConnectionFreesItsSlot()
    {
        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        Config::setInt(ConfigKey::ImageFetchConcurrency, 1);
        ScriptedPrompts prompts;
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 deadPort = closed.serverPort();
        closed.close();
        MessageEdit edit;
        edit.show();
        edit.setHtml(QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><img src=\"%2/good.png\">")
                         .arg(deadPort).arg(server->base()));
        QVERIFY(settle([&] { return hasImage(edit, server->base() + "/good.png"); }));
    }

    void clearMidFetch()
    {
        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.show();
        edit.setHtml(html({"/hang1.png", "/hang2.png", "/hang3.png", "/hang4.png", "/hang5.png"}));
        QVERIFY(settle([&] { return server->requests.size() == 4; }));
        QCOMPARE(edit.imageRequests.size(), qsizetype(4));
        QCOMPARE(edit.imageQueue.size(), qsizetype(1));
        edit.clear();
        QVERIFY(edit.imageRequests.isEmpty());
        QVERIFY(edit.imageQueue.isEmpty());
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), qsizetype(4));
        // The editor goes on working after the clear.
        edit.setHtml(html({"/good.png"}));
        QVERIFY(settle([&] { return hasImage(edit, server->base() + "/good.png"); }));
    }

    void destroyedMidFetch()
    {
        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        ScriptedPrompts prompts;
        auto *edit = new MessageEdit;
        edit->show();
        edit->setHtml(html({"/hang1.png", "/slow.png"}));
        QVERIFY(settle([&] { return server->requests.size() == 2; }));
        delete edit;
        QTest::qWait(400);
    }

    void noCredentialsSentOrShown_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("user and password") << "/good.png";
        QTest::newRow("challenge") << "/auth.png";
    }

    void noCredentialsSentOrShown()
    {
        QFETCH(QString, path);
        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        Config::setBool(ConfigKey::EnableLogging, true);
        resetGlobalLogForTesting();
        ScriptedPrompts prompts;
        MessageEdit edit;
        QSignalSpy status(&edit, &MessageEdit::status);
        edit.show();
        const QString url = QStringLiteral("http://jane:s3cretpw@127.0.0.1:%1%2").arg(server->port()).arg(path);
        edit.setHtml(QStringLiteral("<img src=\"%1\">").arg(url));
        QVERIFY(settle([&] { return server->requests.size() == 1 && edit.imageRequests.isEmpty(); }));
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), qsizetype(1));
        QVERIFY(!server->requests.first().toLower().contains("authorization"));
        QVERIFY(!server->requests.first().contains("jane"));
        for (const QString &text : texts(status))
            QVERIFY2(!text.contains(QStringLiteral("s3cretpw")) && !text.contains(QStringLiteral("jane")),
                     qPrintable(text));
        closeGlobalLog();
        QFile log(environment->defaultConfigDirectory() + QStringLiteral("/Log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY(logged.contains("127.0.0.1"));
        QVERIFY(!logged.contains("s3cretpw"));
        Config::setBool(ConfigKey::EnableLogging, false);
    }

    void requestTargetAsEncoded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("query") << "/good.png?a=1&b=%2F";
        QTest::newRow("escape") << "/good%20one.png";
    }

    void requestTargetAsEncoded()
    {
        QFETCH(QString, path);
        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.show();
        edit.setHtml(html({path}));
        QVERIFY(settle([&] { return edit.imageRequests.isEmpty() && server->requests.size() == 1; }));
        QCOMPARE(server->targets(), QStringList{path});
    }

    void bodyBeyondCacheDropped()
    {
        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        Config::setInt(ConfigKey::ImageCacheSize, 1);
        server->bigSize = (1 << 20) + 10;
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.show();
        edit.setHtml(html({"/big.png", "/good.png"}));
        QVERIFY(settle([&] { return hasImage(edit, server->base() + "/good.png"); }));
        QVERIFY(settle([&] { return edit.imageRequests.isEmpty(); }));
        QVERIFY(!hasImage(edit, server->base() + "/big.png"));
        QVERIFY(!imageCache().contains(QUrl(server->base() + "/big.png")));
    }

    void cachedImageShownWhenFetchingOff()
    {
        cacheImage(QUrl(server->base() + "/good.png"), ImageServer::pngBytes());
        Config::setBool(ConfigKey::DisableImageFetches, true);
        ScriptedPrompts prompts;
        MessageEdit edit;
        QSignalSpy status(&edit, &MessageEdit::status);
        edit.show();
        edit.setHtml(html({"/good.png"}));
        QTest::qWait(100);
        QCOMPARE(server->connections, 0);
        QVERIFY(edit.blockedImages.isEmpty());
    }

    void untrustedHttpsGivesNoImage()
    {
        QTemporaryDir dir;
        QProcess openssl;
        openssl.setWorkingDirectory(dir.path());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                       "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "1", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY2(openssl.waitForFinished(20000) && openssl.exitCode() == 0,
                 openssl.readAllStandardError().constData());
        QFile certFile(dir.filePath("cert.pem"));
        QFile keyFile(dir.filePath("key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(certFile.readAll());
        const QSslKey key(keyFile.readAll(), QSsl::Ec);
        QVERIFY(!certificate.isNull() && !key.isNull());
        QVERIFY(server->startTls(certificate, key));

        Config::setInt(ConfigKey::DisabledConfirmations, 0x1);
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.show();
        const QString url = QStringLiteral("https://127.0.0.1:%1/good.png").arg(server->tlsPort());
        edit.setHtml(QStringLiteral("<img src=\"%1\">").arg(url));
        QVERIFY(settle([&] { return edit.requestedImages.contains(QUrl(url)) && edit.imageRequests.isEmpty(); }));
        QVERIFY(!hasImage(edit, url));
        QVERIFY(server->requests.isEmpty());
    }
};

QTEST_MAIN(TestRemoteImages)
#include "tst_remoteimages.moc"
