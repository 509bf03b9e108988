/*
 * Tests resending a message through the bounce window and through its windowless form
 * bounceAtOnce(). A test fills in sender and recipients, sends, and reads the raw text back from
 * the outbox group to check the Resent headers and the untouched original below them. Store,
 * accounts and configuration are global, so init() builds them anew for each test and data row,
 * and cleanup() takes them down. Clock and time zone are set once for the whole run.
 */
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "../message/messagefileportfakes.h"
#include "../message/messageportfakes.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accounttypes.h"
#include "message/messagefileports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/addressedit.h"
#include "toolkit/util/clock.h"
#include "viewer/bouncewindow_p.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// The last line looks like a queue header but stands after the blank line, so it is body text and
// has to survive.
const QByteArray original = "From: Ann <ann@example.org>\n"
                            "To: bob@example.net\n"
                            "Subject: Plans\n"
                            "Message-ID: <plans@example.org>\n"
                            "\n"
                            "See you at noon.\n"
                            "X-ORVANE-RCPT-TO: stays in the body\n";

// Queue headers in two spellings of case, the first with a continuation line. Removing it means
// removing the continuation as well, or the second address would be left behind.
QByteArray withQueueHeaders()
{
    return "X-ORVANE-RCPT-TO: victim@example.com,\n"
           "  other@example.com\n"
           "From: Ann <ann@example.org>\n"
           "x-orvane-mail-from: <forged@example.com>\n"
           "Subject: Plans\n"
           "\n"
           "Body\n";
}

} // namespace

class TestBounce : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    Group *outbox = nullptr;
    Group *folder = nullptr;
    // No identities unless a test installs its own over these.
    FakeMessageIdentities noIdentities;
    MessagePortFakes noServices;

    // Tries the numbers 1 to 20 and skips those without data, so gaps do no harm. A test that puts
    // more than 20 messages in the outbox would need a higher limit.
    QList<QByteArray> outboxTexts() const
    {
        QList<QByteArray> texts;
        for (int number = 1; number <= 20; ++number) {
            const QByteArray data = outbox->messageData(number, true);
            if (!data.isEmpty())
                texts << data;
        }
        return texts;
    }

    // Returns the message's number in the folder, which together with the folder makes up a
    // MessageRefList entry.
    int storeInFolder(const QByteArray &raw)
    {
        Message message(raw);
        return folder->storeMessage(message, 0);
    }

private slots:
    void initTestCase()
    {
        // The dates written into the headers must not depend on the machine. tzset() makes the C
        // library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
        environment = std::make_unique<TestEnvironment>();
        recorder = std::make_unique<MessageRecorder>();
        setClockForTesting([] { return qint64(1797336000); });
    }

    void init()
    {
        groupfixture::resetStore();
        Config::resetToDefaults();
        // Has to come after resetToDefaults(), which would put the default back.
        Config::setBool(ConfigKey::AutoSend, false);
        deleteAllAccounts();
        // The pointer is not kept; deleteAllAccounts() finds and removes the account. Tests that
        // need a failure for want of an account call it themselves.
        new Account(QStringLiteral("Out"), AccountType::SMTP, QStringLiteral("smtp.example"), 25,
                    QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0,
                    0, 7);
        outbox = new Group(QStringLiteral("Outbox"), GroupType::Outbox);
        groupStore().setOutbox(outbox);
        folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
    }

    void cleanup()
    {
        // Unhooks the outbox before the groups are reset, so that the store does not go on naming
        // it.
        groupStore().setOutbox(nullptr);
        deleteAllAccounts();
        groupfixture::resetStore();
    }

    void oneMessage()
    {
        ScriptedPrompts prompts;
        auto *window = new BounceWindow(Message(original), nullptr);
        // Turns null when the window deletes itself after a successful send.
        QPointer<BounceWindow> guard(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Bounce Message"));
        QCOMPARE(window->fromLine->text(), QStringLiteral("Ann <ann@example.org>"));
        QCOMPARE(window->subjectLine->text(), QStringLiteral("Plans"));
        window->fromCombo->setEditText(QStringLiteral("Me <me@example.org>"));
        window->toEdit->lineEdit()->setText(QStringLiteral("carl@example.com"));
        window->slotSend();
        QVERIFY(window->sent());
        // The deletion waits for the event loop, which is why sent() can still be asked just
        // above.
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }));
        const QList<QByteArray> texts = outboxTexts();
        QCOMPARE(texts.size(), qsizetype(1));
        const QList<QByteArray> lines = texts.first().split('\n');
        // The new headers go on top in a fixed order: date, sender, recipients, message id.
        QVERIFY(lines.at(0).startsWith("Resent-Date: "));
        QCOMPARE(lines.at(1), QByteArray("Resent-From: Me <me@example.org>"));
        QCOMPARE(lines.at(2), QByteArray("Resent-To: carl@example.com"));
        QVERIFY(lines.at(3).startsWith("Resent-Message-ID: <"));
        // From its first own header on, the message must be identical to the original, body
        // included. "From: Ann" does not match the Resent-From line, which names Me.
        QCOMPARE(texts.first().mid(texts.first().indexOf("From: Ann")), original);
        QVERIFY(prompts.requests().isEmpty());
    }

    void queueHeadersRemoved()
    {
        ScriptedPrompts prompts;
        auto *window = new BounceWindow(Message(withQueueHeaders()), nullptr);
        window->fromCombo->setEditText(QStringLiteral("me@example.org"));
        window->toEdit->lineEdit()->setText(QStringLiteral("carl@example.com"));
        window->slotSend();
        QVERIFY(window->sent());
        const QByteArray text = outboxTexts().value(0);
        // Lower-cased first, because one of the headers is written in small letters.
        QVERIFY(!text.toLower().contains("x-orvane"));
        // "other@" stands on the continuation line, so this also notices a header removed without
        // its second line.
        QVERIFY(!text.contains("victim") && !text.contains("other@") && !text.contains("forged"));
        QVERIFY(text.endsWith("From: Ann <ann@example.org>\nSubject: Plans\n\nBody\n"));
    }

    void stripQueueHeaders_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("stripped");
        QTest::newRow("none") << original << original;
        QTest::newRow("with continuation") << withQueueHeaders()
                                           << QByteArray("From: Ann <ann@example.org>\nSubject: Plans\n\nBody\n");
        // Stripping ends at the first blank line; the same name below it is body text.
        QTest::newRow("body untouched") << QByteArray("A: b\n\nX-ORVANE-RCPT-TO: x\n")
                                        << QByteArray("A: b\n\nX-ORVANE-RCPT-TO: x\n");
        // The remaining lines keep their CR LF ends.
        QTest::newRow("CR LF kept") << QByteArray("A: b\r\nX-ORVANE-RCPT-TO: x\r\n\r\nc\r\n")
                                    << QByteArray("A: b\r\n\r\nc\r\n");
        // The whole name has to match, not just its beginning.
        QTest::newRow("similar name kept") << QByteArray("X-ORVANE-RCPT-TOO: x\n\n")
                                           << QByteArray("X-ORVANE-RCPT-TOO: x\n\n");
    }

    void stripQueueHeaders()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, stripped);
        // The leading :: is needed because this slot has the same name and hides the function.
        QCOMPARE(::stripQueueHeaders(raw), stripped);
    }

    void threeMessagesShareTheHeaders()
    {
        ScriptedPrompts prompts;
        MessageRefList refs;
        // replace() minds case, so only the subject changes; "plans" in the Message-ID stays.
        for (int i = 1; i <= 3; ++i)
            refs.append({folder, storeInFolder(QByteArray(original).replace("Plans", "Plans " + QByteArray::number(i)))});
        auto *window = new BounceWindow(refs, nullptr);
        QCOMPARE(window->fromLine->text(), QStringLiteral("[multiple messages]"));
        QCOMPARE(window->subjectLine->text(), QStringLiteral("[multiple messages]"));
        window->fromCombo->setEditText(QStringLiteral("me@example.org"));
        window->toEdit->lineEdit()->setText(QStringLiteral("carl@example.com"));
        window->slotSend();
        QVERIFY(window->sent());
        const QList<QByteArray> texts = outboxTexts();
        QCOMPARE(texts.size(), qsizetype(3));
        // All that stands above the original headers. The other copies must start with the same
        // bytes, so they share one Resent-Message-ID and date as well.
        const QByteArray block = texts.first().left(texts.first().indexOf("From: Ann"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(texts.at(i).startsWith(block));
            QVERIFY(texts.at(i).contains("Subject: Plans " + QByteArray::number(i + 1)));
        }
    }

    void failures_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("outbox");
        QTest::addColumn<QString>("report");
        // Each row breaks exactly one condition and expects the report for it. Blanks alone count
        // as an empty sender or recipient.
        QTest::newRow("no sender") << "  " << "carl@example.com" << true << true
                                   << "You have not specified a resend from address";
        QTest::newRow("no recipients") << "me@example.org" << " " << true << true
                                       << "You have not specified any recipients";
        QTest::newRow("no account") << "me@example.org" << "carl@example.com" << false << true
                                    << "There is no suitable account set up for sending this message";
        QTest::newRow("no outbox") << "me@example.org" << "carl@example.com" << true << false
                                   << "Unable to locate outbox";
    }

    void failures()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, account);
        QFETCH(bool, outbox);
        QFETCH(QString, report);
        if (!account)
            deleteAllAccounts();
        if (!outbox)
            groupStore().setOutbox(nullptr);
        ScriptedPrompts prompts;
        auto *window = new BounceWindow(Message(original), nullptr);
        QPointer<BounceWindow> guard(window);
        window->fromCombo->setEditText(from);
        window->toEdit->lineEdit()->setText(to);
        window->slotSend();
        QVERIFY(!window->sent());
        QCOMPARE(prompts.messages(), QStringList{report});
        // Gives a deferred deletion the chance to run, so that the next check means something.
        QTest::qWait(10);
        QVERIFY(guard); // the window stays open
        // this-> is needed because the bool fetched above hides the member of the same name.
        groupStore().setOutbox(this->outbox);
        // outboxTexts() reads the member group directly, so this check also holds for the row
        // without an outbox.
        QVERIFY(outboxTexts().isEmpty());
        // After a failed send the window does not delete itself.
        delete window;
    }

    void missingListedMessageSkipped()
    {
        ScriptedPrompts prompts;
        const int kept = storeInFolder(original);
        // The second entry has no group and so cannot be found. It is reported once, and the first
        // is still sent.
        MessageRefList refs{{folder, kept}, {nullptr, 5}};
        auto *window = new BounceWindow(refs, nullptr);
        window->fromCombo->setEditText(QStringLiteral("me@example.org"));
        window->toEdit->lineEdit()->setText(QStringLiteral("carl@example.com"));
        window->slotSend();
        QVERIFY(window->sent());
        QCOMPARE(outboxTexts().size(), qsizetype(1));
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("Message does not exist")});
    }

    void filterForm_data()
    {
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("sent");
        QTest::newRow("sent") << "carl@example.com" << true << true;
        // Blanks count as no recipient here too, but the failure shows only in the return value.
        QTest::newRow("blank address") << "   " << true << false;
        QTest::newRow("no send account") << "carl@example.com" << false << false;
    }

    void filterForm()
    {
        QFETCH(QString, recipients);
        QFETCH(bool, account);
        QFETCH(bool, sent);
        if (!account)
            deleteAllAccounts();
        // The identity the message would be answered with gives the resend sender.
        static int identityStandIn = 0;
        // Stands in for noIdentities during the call and supplies the one identity whose name and
        // address become the resend sender.
        class Me final : public FakeMessageIdentities
        {
        public:
            // The address of an int serves as a non-null handle. It must not be dereferenced as an
            // Identity, and identityFacts() below ignores its argument.
            Identity *primaryIdentity() override { return reinterpret_cast<Identity *>(&identityStandIn); }
            IdentityFacts identityFacts(const Identity &) override
            {
                return IdentityFacts{QStringLiteral("Me"), QStringLiteral("me@example.org"), QString()};
            }
        };
        ScriptedPrompts prompts;
        Message message(original);
        {
            Me me;
            QCOMPARE(BounceWindow::bounceAtOnce(message, recipients), sent);
        }
        const QList<QByteArray> texts = outboxTexts();
        QCOMPARE(texts.size(), qsizetype(sent ? 1 : 0));
        // The leading line break makes sure that the header starts a line of its own.
        if (sent)
            QVERIFY(texts.first().contains("\nResent-From: Me <me@example.org>\n"));
        // This form stays silent even when it fails, where the window would show a report.
        QVERIFY(prompts.requests().isEmpty());
    }

    void nonAsciiNamesEncoded()
    {
        ScriptedPrompts prompts;
        auto *window = new BounceWindow(Message(original), nullptr);
        window->fromCombo->setEditText(QStringLiteral("Jörg <j@example.org>"));
        window->toEdit->lineEdit()->setText(QStringLiteral("Zoë <z@example.com>"));
        window->slotSend();
        // value(0) gives an empty array if nothing was sent, so the checks below fail instead of
        // reading past the list.
        const QByteArray text = outboxTexts().value(0);
        // The name becomes an encoded word while the address stays readable, as the next check
        // requires.
        QVERIFY(text.contains("Resent-From: =?UTF-8?"));
        QVERIFY(text.contains("<j@example.org>"));
        QVERIFY(text.contains("Resent-To: =?UTF-8?"));
        // Covers just the headers that were added. The cast matters where char is signed: a byte
        // of 0x80 or more would be negative and pass the comparison.
        for (char c : text.left(text.indexOf("From: Ann")))
            QVERIFY(uchar(c) < 0x80);
    }
};

QTEST_MAIN(TestBounce)
#include "tst_bounce.moc"
