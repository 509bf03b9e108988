/*
 * Composes messages through SendWindow from values that decode to a line break followed by a Bcc
 * line, and checks that no such line reaches the stored result. Each data row picks a compose mode
 * and a source; the test body sends, waits for the window to go away, then examines the outbox
 * copy and its sent-folder twin, both as raw bytes and through the parser. Accounts, settings and
 * the newsgroup are set up again before each row.
 */
#include "composefixture.h"
#include "scriptedprompts.h"

#include "viewer/messageedit.h"

#include <QEventLoop>
#include <QTimer>

using namespace composefixture;

namespace {

// An encoded word whose text carries a line break and a header of its own.
QByteArray word(const QByteArray &text)
{
    // Base64 hides the newline, so the source header is still one line as bytes and breaks in two
    // only after decoding.
    return "=?utf-8?B?" + text.toBase64() + "?=";
}

const QByteArray Evil = "\nBcc: evil@x.test";

} // namespace

class TestHeaderInjection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startProcess(); }

    void init()
    {
        resetAll();
        identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        account(AccountType::SMTP, 1, 1);
        account(AccountType::News, 2, 1);
        folder(QStringLiteral("alt.test"), GroupType::Newsgroup);
        Config::setInt(ConfigKey::DisabledWarnings, -1);
        Config::setBool(ConfigKey::RequireAllNewsgroups, false);
    }

    void cleanup()
    {
        // The list is copied first, so deleting windows cannot disturb the container being walked.
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        // Runs pending deleteLater calls now, so they do not spill into the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void oneLineEach_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("mailto");
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<QString>("to");

        const QByteArray subject = "From: ann@example.net\nTo: me@example.org\nSubject: " + word("Hi" + Evil) + "\n\nBody\n";
        const QByteArray fromName = "From: " + word("Ann" + Evil) + " <ann@example.net>\nTo: me@example.org\nSubject: Hi\n\nBody\n";
        // Values the window keeps without a field of their own.
        const QByteArray messageId = "From: ann@example.net\nTo: me@example.org\nNewsgroups: alt.test\n"
                                     "Distribution: " + word("local" + Evil) + "\nSubject: Hi\nMessage-ID: "
                                     + word("<id@example.net>" + Evil) + "\n\nBody\n";
        const QByteArray toEntry = "From: ann@example.net\nTo: me@example.org, " + word("Bob" + Evil)
                                   + " <bob@example.net>\nSubject: Hi\n\nBody\n";
        QTest::newRow("reply, subject") << 7 << subject << "" << false << "";
        QTest::newRow("reply, From name") << 7 << fromName << "" << false << "";
        QTest::newRow("reply to all, To entry") << 8 << toEntry << "" << false << "";
        QTest::newRow("reply, Message-ID into In-Reply-To") << 7 << messageId << "" << false << "";
        QTest::newRow("follow-up, Distribution") << 9 << messageId << "" << false << "";
        QTest::newRow("supersede, Message-ID into Supersedes") << 22 << messageId << "" << false << "";
        QTest::newRow("inline forward, subject") << 11 << subject << "" << false << "carl@example.com";
        QTest::newRow("forward as attachment, subject") << 12 << subject << "" << false << "carl@example.com";
        QTest::newRow("resend, subject") << 13 << subject << "" << false << "";
        QTest::newRow("send-at-once forward, subject") << 11 << subject << "" << true << "carl@example.com";
        QTest::newRow("send-at-once forward as attachment, From name") << 12 << fromName << "" << true
                                                                       << "carl@example.com";
        QTest::newRow("mailto, subject") << 17 << QByteArray() << "mailto:bob@example.net?subject=Hi%0ABcc:%20evil@x.test"
                                         << false << "";
    }

    void oneLineEach()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, source);
        QFETCH(QString, mailto);
        QFETCH(bool, atOnce);
        QFETCH(QString, to);
        ScriptedPrompts prompts;
        const Message message(source);
        auto *w = new SendWindow(ComposeMode(mode), source.isEmpty() ? nullptr : &message, nullptr, 0, mailto, atOnce, nullptr,
                                 QString(), to);
        QPointer<SendWindow> guard(w);
        // With atOnce set, the window sends without further calls; the other rows type some text
        // and send by hand.
        if (!atOnce) {
            w->bodyEditor()->insertPlainText(QStringLiteral("Typed\n"));
            w->slotSend();
        }
        // One pass of an event loop, ended by a zero timer, lets queued work such as a deferred
        // deletion run before guard is tested.
        QEventLoop turn;
        QTimer::singleShot(0, &turn, &QEventLoop::quit);
        turn.exec();
        QVERIFY(guard.isNull());
        QVERIFY(prompts.requests().isEmpty());

        QList<QByteArray> copies = messagesOf(groupStore().outbox());
        QCOMPARE(copies.size(), qsizetype(1));
        // The Newsgroups header of the outbox copy tells which sent folder must hold the second
        // copy.
        const bool news = !headerValue(copies.first(), QStringLiteral("Newsgroups")).isEmpty();
        copies += messagesOf(news ? groupStore().sentNews() : groupStore().sentMail());
        QCOMPARE(copies.size(), qsizetype(2));
        for (const QByteArray &copy : copies) {
            QVERIFY(!headerNames(copy).contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
            // The address could end up among the recipients without a Bcc header, so this is
            // checked apart.
            QVERIFY(!headerValue(copy, QStringLiteral("X-ORVANE-RCPT-TO")).contains(QLatin1String("evil")));
            const Message parsed(copy);
            QVERIFY(parsed.bcc().isEmpty());
            const QByteArray head = copy.left(copy.indexOf("\n\n"));
            QVERIFY(!head.toLower().contains("\nbcc"));
            // A forwarded message's name line is followed by its disposition line.
            const qsizetype named = copy.indexOf("Content-Type: message/rfc822; name");
            // A newline injected into the name would put another line between these two.
            if (named >= 0)
                QVERIFY(copy.mid(copy.indexOf('\n', named) + 1).startsWith("Content-Disposition: attachment; filename"));
        }
        // The recipient line is empty for a news post and filled for mail.
        QCOMPARE(headerValue(copies.first(), QStringLiteral("X-ORVANE-RCPT-TO")).isEmpty(), news);
    }
};

QTEST_MAIN(TestHeaderInjection)
#include "tst_headerinjection.moc"
