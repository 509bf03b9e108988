/*
 * Sends messages through real compose windows and inspects what ends up in the Outbox, Sent Mail,
 * Sent News and Drafts. Tests prepare a window, trigger the send, and then read the stored copies
 * and their index entries back. Before each row a reset rebuilds one identity, a mail account, a
 * news account and a newsgroup; afterwards leftover windows are deleted. Filters and contacts are
 * replaced through installed ports, and prompts are answered by a script. GnuPG keys are made only
 * when the encryption test asks for them.
 */
#include "composefixture.h"
#include "scriptedprompts.h"
#include "testfiles.h"

#include "../message/gpghomefixture.h"
#include "installedport.h"
#include "../store/storeportfakes.h"

#include "compose/identitylookups.h"
#include "filters/knownsenders.h"
#include "message/addresses.h"
#include "message/charsets.h"
#include "message/pgp.h"
#include "store/groupindex.h"
#include "viewer/messageedit.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QSet>

#include <optional>

using namespace composefixture;

namespace {

// Gives one entry per copy, in the order of the copies. An entry is the raw comma-separated header
// value, so callers split it to count addresses.
QStringList queueRecipients(const QList<QByteArray> &copies)
{
    QStringList out;
    for (const QByteArray &copy : copies)
        out << headerValue(copy, QStringLiteral("X-ORVANE-RCPT-TO"));
    return out;
}

QString addresses(int count, const QString &domain = QStringLiteral("example.net"))
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("r%1@%2").arg(i).arg(domain);
    return list.join(QStringLiteral(", "));
}

// A group that cannot store: a plain file stands where its directory belongs.
Group *brokenGroup(const QString &name)
{
    Group *group = folder(name);
    const QString path = group->directory();
    // The directory has to go first, since a file cannot be created under a name a directory still
    // holds.
    QDir(path).removeRecursively();
    putFile(path, "not a directory");
    return group;
}

// The automatic contacts asked for, each as "name|address".
class AddedContacts final : public RecipientContacts
{
public:
    QStringList added;
    ContactSendOptions contactSendOptions(const QString &) override { return {}; }
    void addAutomaticContact(const QString &name, const QString &address) override
    {
        added << name + QLatin1Char('|') + address;
    }
};

// The outgoing filters of a send that stops: call 1 is the filed copy, then one per batch.
// "filter" refuses every copy sent, "filter batch" the second batch; otherwise the third
// batch goes to the broken group.
class StoppingFilters final : public NoFilters
{
public:
    StoppingFilters(const QString &cause, Group *broken)
        : cause(cause)
        , broken(broken)
    {
    }
    bool filterMessage(Message &, Group **target, bool sending, bool, bool) override
    {
        // The count is never reset, so one object serves one send. With 250 recipients at 100 each
        // the calls are 1 for the filed copy, then 2, 3 and 4 for the batches.
        ++calls;
        // The filed copy arrives with sending false and passes; the copies to be queued are
        // refused.
        if (cause == QLatin1String("filter"))
            return !sending;
        if (cause == QLatin1String("filter batch"))
            return calls != 3;
        // Reached for the "store batch" cause. The third batch is accepted but redirected, so it
        // fails when it is stored and not when it is filtered.
        if (calls == 4)
            *target = broken;
        return true;
    }

private:
    QString cause;
    Group *broken;
    int calls = 0;
};

} // namespace

// Qt Test calls init and cleanup around each data row, so no row depends on windows or accounts
// left by another. Only the gpg home and its keys are carried over.
class TestSending : public QObject
{
    Q_OBJECT

private:
    // These three are assigned again in init. Tests that delete smtp must not use the pointer
    // afterwards.
    Identity *me = nullptr;
    Account *smtp = nullptr;
    Account *nntp = nullptr;
    // Stays null until startGpg runs, then is kept to the end because making keys is slow.
    std::unique_ptr<GpgHome> gpg;
    // Any question nobody scripted fails the test instead of waiting for an answer.
    std::unique_ptr<ScriptedPrompts> unscripted;
    // Maps a bare address to the IDs of its encryption subkeys, as filled in by startGpg and
    // compared by encryptedBccCopies.
    QMap<QString, QSet<QString>> encryptionKeys;

    // A window ready to send: its fields filled, its body typed.
    SendWindow *compose(int mode, const QString &to, const QString &body = QStringLiteral("Hello\n"))
    {
        SendWindow *w = window(mode);
        w->recipients().to = to;
        w->headers().subject = QStringLiteral("Plans");
        // The values set above are plain data until this call shows them in the window's fields. A
        // test that changes recipients after compose has to call it again, as encryptedBccCopies
        // does.
        w->loadHeaderFields();
        w->bodyEditor()->setPlainText(body);
        return w;
    }

    // Sends, lets deferred deletions run, and says whether the window went.
    bool sent(SendWindow *w)
    {
        // QPointer turns null when the window is destroyed. No event loop runs here, so a pending
        // deleteLater has to be delivered by hand before the pointer tells anything.
        QPointer<SendWindow> guard(w);
        w->slotSend();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }

    // Builds a private gpg home with four keys, then reads back which subkeys belong to which
    // address. Once the home exists, a further call returns at once.
    bool startGpg()
    {
        if (gpg)
            return true;
        gpg = std::make_unique<GpgHome>();
        if (!gpg->isValid())
            return false;
        gpg->use();
        for (const char *user : {"Me <me@example.org>", "Bob <bob@example.org>", "Carol <carol@example.org>",
                                 "Dave <dave@example.org>"})
            if (!gpg->generateKey(QString::fromLatin1(user), QString()))
                return false;
        QByteArray listing;
        if (!gpg->gpg({"--batch", "--with-colons", "--list-keys"}, &listing))
            return false;
        QString user;
        for (const QByteArray &line : listing.split('\n')) {
            const QList<QByteArray> fields = line.split(':');
            if (fields.value(0) == "uid")
                user = extractAddress(QString::fromUtf8(fields.value(9)));
            if (fields.value(0) == "sub" && !user.isEmpty())
                encryptionKeys[user] << QString::fromLatin1(fields.value(4));
        }
        createPGP();
        // A user without a sub record gets no entry, so a size of 4 also proves that each key can
        // be encrypted to.
        return pgp() && pgp()->isAvailable() && encryptionKeys.size() == 4;
    }

    // Finds out for whom a copy was encrypted without decrypting it. The armoured block is cut out
    // and given to gpg, which lists one public-key packet per recipient key; the key IDs in those
    // packets are returned.
    QSet<QString> namedKeys(const QByteArray &copy)
    {
        const qsizetype begin = copy.indexOf("-----BEGIN PGP MESSAGE-----");
        const qsizetype end = copy.indexOf("-----END PGP MESSAGE-----");
        // The 25 added is the length of the END line, so the closing marker is part of the block.
        // The file is overwritten at each call.
        putFile(gpg->filePath(QStringLiteral("copy.asc")), copy.mid(begin, end + 25 - begin) + '\n');
        QByteArray packets;
        gpg->gpg({"--batch", "--list-only", "--list-packets", gpg->filePath(QStringLiteral("copy.asc"))}, &packets);
        QSet<QString> keys;
        // Captures the 16-digit key ID, the same long form the colon listing gives, so both sets
        // can be compared directly.
        const QRegularExpression keyid(QStringLiteral(":pubkey enc packet:.*keyid ([0-9A-F]{16})"));
        for (auto match = keyid.globalMatch(QString::fromLatin1(packets)); match.hasNext();)
            keys.insert(match.next().captured(1));
        return keys;
    }

private slots:
    void initTestCase() { startProcess(); }

    void cleanupTestCase()
    {
        delete pgp();
        // The agent is a separate process that could go on running after the test, so it is
        // stopped if a gpg home was made.
        if (gpg)
            gpg->stopAgent();
    }

    void init()
    {
        // The reset comes first because it would otherwise wipe the identity, accounts and group
        // created below.
        resetAll();
        me = identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        smtp = account(AccountType::SMTP, 1, 1);
        nntp = account(AccountType::News, 2, 1);
        folder(QStringLiteral("alt.test"), GroupType::Newsgroup);
        // A test's own ScriptedPrompts is made after this one and destroyed before cleanup, so the
        // two are nested.
        unscripted = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        unscripted.reset();
        // Works on a copy of the list, since a deleted window leaves openWindows() while the loop
        // is still running. The rows of stops() leave such a window on purpose.
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void batches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("sizes");
        // 250 addresses at 100 per copy fill two copies and leave 50 for the third.
        QTest::newRow("250 at 100") << 250 << 100 << QList<int>{100, 100, 50};
        QTest::newRow("fewer than the limit") << 3 << 100 << QList<int>{3};
        // A limit of 0 or less must neither loop forever nor put all addresses in one copy; it
        // acts as a limit of 1.
        QTest::newRow("limit 0: one address each") << 3 << 0 << QList<int>{1, 1, 1};
        QTest::newRow("limit below 0: one address each") << 2 << -5 << QList<int>{1, 1};
    }

    void batches()
    {
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(QList<int>, sizes);
        Config::setInt(ConfigKey::MaxSMTPRecipients, limit);
        QVERIFY(sent(compose(1, addresses(count))));
        const QList<QByteArray> copies = messagesOf(groupStore().outbox());
        QStringList all;
        QList<int> got;
        // Each queued copy lists its own recipients, so counting them gives the batch sizes.
        // Joined again they must equal the typed list, with nobody lost, doubled or moved.
        for (const QString &batch : queueRecipients(copies)) {
            got << int(batch.split(QLatin1Char(',')).size());
            all << batch.split(QLatin1Char(','));
        }
        QCOMPARE(got, sizes);
        QCOMPARE(all, splitAddresses(addresses(count)));
        const QList<QByteArray> filed = messagesOf(groupStore().sentMail());
        QCOMPARE(filed.size(), qsizetype(1));
        // However many batches are queued, one copy is filed, and the internal recipient header
        // must not appear in it.
        QVERIFY(!filed.first().contains("X-ORVANE-RCPT-TO"));
        const QString id = headerValue(filed.first(), QStringLiteral("Message-ID"));
        QVERIFY(!id.isEmpty());
        // The batches are one message to its readers, so they share the Message-ID of the filed
        // copy.
        for (const QByteArray &copy : copies)
            QCOMPARE(headerValue(copy, QStringLiteral("Message-ID")), id);
        // The no-sent-copy mark and the account are read from the Outbox index, not from the
        // message text.
        for (int number : numbersOf(groupStore().outbox())) {
            QVERIFY(indexNoSentCopy(groupStore().outbox(), number));
            QCOMPARE(indexAccountId(groupStore().outbox(), number), smtp->id());
        }
    }

    void readStates_data()
    {
        QTest::addColumn<bool>("markFiled");
        QTest::addColumn<bool>("markQueued");
        QTest::newRow("both read") << true << true;
        QTest::newRow("filed unread") << false << true;
        QTest::newRow("queued unread") << true << false;
    }

    void readStates()
    {
        QFETCH(bool, markFiled);
        QFETCH(bool, markQueued);
        // Two separate settings govern the filed and the queued copy. The rows with unequal values
        // would fail if one setting were used for both.
        Config::setBool(ConfigKey::MarkReadOnSendFile, markFiled);
        Config::setBool(ConfigKey::MarkReadOnSend, markQueued);
        QVERIFY(sent(compose(1, QStringLiteral("bob@example.net"))));
        // value(0) gives 0 when nothing was stored, so the check fails instead of reading past an
        // empty list.
        QCOMPARE(indexIsRead(groupStore().sentMail(), numbersOf(groupStore().sentMail()).value(0)),
                 markFiled);
        QCOMPARE(indexIsRead(groupStore().outbox(), numbersOf(groupStore().outbox()).value(0)),
                 markQueued);
    }

    // One send to a newsgroup with Cc addresses makes two queued copies, first the article and
    // then the mail. They differ in headers and account but share body and Message-ID.
    void newsWithMailCopy()
    {
        // The test account lists no groups.
        Config::setBool(ConfigKey::RequireAllNewsgroups, false);
        SendWindow *w = window(6);
        w->recipients().newsgroups = QStringLiteral("alt.test");
        w->recipients().cc = QStringLiteral("carl@example.com, dora@example.com");
        w->headers().subject = QStringLiteral("Plans");
        w->loadHeaderFields();
        w->bodyEditor()->setPlainText(QStringLiteral("Hello\n"));
        QVERIFY(sent(w));
        const QList<QByteArray> copies = messagesOf(groupStore().outbox());
        QCOMPARE(copies.size(), qsizetype(2));
        const QByteArray article = copies.at(0);
        const QByteArray mail = copies.at(1);
        // The article goes to the news account and names no mail recipients; Path and Lines belong
        // to it alone, as the checks on the mail below confirm.
        QVERIFY(!article.contains("X-ORVANE-RCPT-TO"));
        QCOMPARE(headerValue(article, QStringLiteral("Path")), QStringLiteral("not-for-mail"));
        QCOMPARE(headerValue(article, QStringLiteral("Posted-And-Mailed")), QStringLiteral("yes"));
        QVERIFY(!headerValue(article, QStringLiteral("Lines")).isEmpty());
        QCOMPARE(indexAccountId(groupStore().outbox(), numbersOf(groupStore().outbox()).at(0)),
                 nntp->id());
        // The space typed after the comma is gone in the queue header.
        QCOMPARE(headerValue(mail, QStringLiteral("X-ORVANE-RCPT-TO")),
                 QStringLiteral("carl@example.com,dora@example.com"));
        QCOMPARE(headerValue(mail, QStringLiteral("Newsgroups")), QStringLiteral("alt.test"));
        QVERIFY(headerValue(mail, QStringLiteral("Path")).isEmpty());
        QVERIFY(headerValue(mail, QStringLiteral("Lines")).isEmpty());
        QCOMPARE(indexAccountId(groupStore().outbox(), numbersOf(groupStore().outbox()).at(1)),
                 smtp->id());
        for (const QByteArray &copy : copies) {
            // The first empty line ends the headers, so the body starts two characters after it is
            // found. Counting the notice shows that making the second copy did not add it again.
            const QByteArray body = copy.mid(copy.indexOf("\n\n") + 2);
            QVERIFY(body.startsWith("[Posted and mailed]\n\nHello\n"));
            QCOMPARE(body.count("[Posted and mailed]"), qsizetype(1));
        }
        QCOMPARE(headerValue(mail, QStringLiteral("Message-ID")), headerValue(article, QStringLiteral("Message-ID")));
        // A post that is also mailed is filed among the sent news.
        QCOMPARE(messagesOf(groupStore().sentNews()).size(), qsizetype(1));
    }

    // An encrypted message names the keys it was made for, so one shared copy would reveal the Bcc
    // readers. Bob's copy and one for each Bcc address must therefore be encrypted separately.
    void encryptedBccCopies()
    {
        if (!startGpg())
            QFAIL("gpg could not make the test keys");
        SendWindow *w = compose(1, QStringLiteral("Bob <bob@example.org>"));
        w->recipients().bcc = QStringLiteral("carol@example.org, Dave <dave@example.org>");
        // The Bcc was set after compose had filled the fields, so they are loaded again.
        w->loadHeaderFields();
        w->menuActions().encrypt->setChecked(true);
        ScriptedPrompts prompts;
        QVERIFY(sent(w));
        QVERIFY(prompts.messages().isEmpty());
        const QList<QByteArray> copies = messagesOf(groupStore().outbox());
        QCOMPARE(queueRecipients(copies),
                 (QStringList{"bob@example.org", "carol@example.org", "dave@example.org"}));
        QSet<QString> ids;
        const QString filedId = headerValue(messagesOf(groupStore().sentMail()).value(0),
                                            QStringLiteral("Message-ID"));
        for (const QByteArray &copy : copies) {
            const QString reader = headerValue(copy, QStringLiteral("X-ORVANE-RCPT-TO"));
            // The body text must not be readable in a queued copy.
            QVERIFY(!copy.contains("Hello"));
            // Expects exactly the sender's and this reader's keys; a third key would betray
            // another recipient.
            QCOMPARE(namedKeys(copy), encryptionKeys.value(QStringLiteral("me@example.org")) + encryptionKeys.value(reader));
            ids.insert(headerValue(copy, QStringLiteral("Message-ID")));
        }
        // Each Bcc copy has a Message-ID of its own, while the copy for the To address keeps the
        // one that was filed.
        QCOMPARE(ids.size(), 3);
        QCOMPARE(headerValue(copies.first(), QStringLiteral("Message-ID")), filedId);
    }

    // Every stop leaves nothing stored and the window open with its content.
    void stops_data()
    {
        // The cause selects the obstacle that stops() sets up and, for some rows, the branch
        // StoppingFilters takes. An empty warning means the window adds no line of its own.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no outbox") << "outbox" << "Unable to locate outbox";
        QTest::newRow("no mail account") << "account" << "There is no suitable mail account set up for sending this message";
        QTest::newRow("filters refuse the message") << "filter" << "";
        QTest::newRow("filters refuse the second batch") << "filter batch" << "";
        // Two batches could be stored before this one fails, yet the Outbox must end up empty.
        QTest::newRow("the third batch cannot be stored") << "store batch" << "";
        QTest::newRow("the filed copy cannot be stored") << "file" << "Unable to file copy of message";
        QTest::newRow("character set to be chosen") << "charset" << "";
    }

    void stops()
    {
        QFETCH(QString, cause);
        QFETCH(QString, warning);
        Config::setInt(ConfigKey::MaxSMTPRecipients, 100);
        SendWindow *w = compose(1, addresses(250), QStringLiteral("Price 5 \u20ac\n"));
        // The euro sign does not exist in iso-8859-1, the set that 4 selects, so only the charset
        // row raises the question; with 106 the text can be sent without asking.
        w->options().charsetMib = cause == QLatin1String("charset") ? 4 : 106;
        // Declared before the installed port, so that at the end the port is taken out before the
        // filters it refers to are destroyed.
        std::optional<StoppingFilters> stopping;
        std::optional<InstalledPort<MessageFiltering>> filters;
        // Remembered because one row removes the Outbox, and the checks after the send need it
        // back.
        Group *outbox = groupStore().outbox();
        Group *broken = nullptr;
        ScriptedPrompts prompts;
        if (cause == QLatin1String("outbox"))
            groupStore().setOutbox(nullptr);
        if (cause == QLatin1String("account"))
            delete smtp;
        if (cause == QLatin1String("file"))
            w->recipients().fileInGroup = brokenGroup(QStringLiteral("Broken"));
        // This answer gives up the send, unlike 1 and 3 in charsetAskedOncePerSend, which let it
        // go on.
        if (cause == QLatin1String("charset"))
            prompts.button(2);
        if (cause.startsWith(QLatin1String("filter")) || cause == QLatin1String("store batch")) {
            broken = cause == QLatin1String("store batch") ? brokenGroup(QStringLiteral("Broken")) : nullptr;
            stopping.emplace(cause, broken);
            filters.emplace(messageFiltering(), *stopping);
        }
        QPointer<SendWindow> guard(w);
        w->slotSend();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Must happen before the Outbox is read below, or the "no outbox" row would have no group
        // to look into.
        groupStore().setOutbox(outbox);
        QVERIFY(guard);
        QVERIFY(SendWindow::openWindows().contains(w));
        // A group that cannot store reports that itself; the window adds only its own line.
        const QStringList reports = prompts.messages();
        // Only the last report is compared, because a failing group may have put its own before
        // it. In the "store batch" row no line is expected from the window, and the group's report
        // is let through unchecked.
        if (!warning.isEmpty())
            QCOMPARE(reports.value(reports.size() - 1), warning);
        else if (!broken)
            QVERIFY(reports.isEmpty());
        QVERIFY(messagesOf(groupStore().outbox()).isEmpty());
        QVERIFY(messagesOf(groupStore().sentMail()).isEmpty());
        QVERIFY(w->bodyEditor()->toPlainText().startsWith(QLatin1String("Price")));
        // A scripted answer still pending would mean that the charset question was never asked.
        QCOMPARE(prompts.pending(), 0);
    }

    void charsetAskedOncePerSend_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("changed");
        QTest::newRow("use the suggested set") << 1 << true;
        QTest::newRow("continue with the current one") << 3 << false;
    }

    // 250 recipients make three copies that each need the text encoded. The question may appear
    // once, and its answer must apply to all three.
    void charsetAskedOncePerSend()
    {
        QFETCH(int, answer);
        QFETCH(bool, changed);
        Config::setInt(ConfigKey::MaxSMTPRecipients, 100);
        SendWindow *w = compose(1, addresses(250), QStringLiteral("Price 5 \u20ac\n"));
        w->options().charsetMib = 4;
        ScriptedPrompts prompts;
        prompts.button(answer);
        QVERIFY(sent(w));
        QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
        const QList<QByteArray> copies = messagesOf(groupStore().outbox());
        QCOMPARE(copies.size(), qsizetype(3));
        // Taking the suggested set removes iso-8859-1 from each copy; going on with the current
        // one keeps it there.
        for (const QByteArray &copy : copies)
            QCOMPARE(copy.contains("charset=iso-8859-1"), !changed);
    }

    void replyUpdatesItsSource_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unflagOnReply");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("reply, unflag") << 7 << true << true << false;
        QTest::newRow("reply, keep the flag") << 7 << false << true << true;
        QTest::newRow("forward changes nothing") << 11 << true << false << true;
    }

    // Sends a reply or a forward to a stored, flagged message and then reads the source's entry in
    // its group. Only a reply marks the source as replied, and only a reply with the setting on
    // clears the flag.
    void replyUpdatesItsSource()
    {
        QFETCH(int, mode);
        QFETCH(bool, unflagOnReply);
        QFETCH(bool, replied);
        QFETCH(bool, flagged);
        Config::setBool(ConfigKey::UnflagOnReply, unflagOnReply);
        Group *letters = folder(QStringLiteral("Letters"));
        const int number = store(letters, "From: Ann <ann@example.net>\nSubject: Hi\nMessage-ID: <s@example.net>\n\nHi\n");
        QVERIFY(letters->setFlagged(number, true));
        SendWindow *w = window(mode, nullptr, letters, number, QString(), nullptr, QString(),
                               QStringLiteral("carl@example.com"));
        // Inserting keeps the text the window prepared, where setPlainText would replace it.
        w->bodyEditor()->insertPlainText(QStringLiteral("My answer\n"));
        QVERIFY(sent(w));
        QCOMPARE(indexIsReplied(letters, number), replied);
        QCOMPARE(indexIsFlagged(letters, number), flagged);
    }

    // Reopens a stored draft and sends it unchanged. The window has to remember the draft's
    // number, since that is how the draft can be removed once the message is queued.
    void draftGoesWithTheSend()
    {
        const int number = store(
            groupStore().drafts(),
            "From: Me <me@example.org>\nTo: bob@example.net\nSubject: Later\n\nDraft\n");
        SendWindow *w = window(16, nullptr, groupStore().drafts(), number);
        QCOMPARE(w->drafts().number(), number);
        QVERIFY(sent(w));
        QVERIFY(messagesOf(groupStore().drafts()).isEmpty());
        QCOMPARE(messagesOf(groupStore().outbox()).size(), qsizetype(1));
    }

    // A re-edited draft or queued message is replaced by the send, and only that message:
    // a queued one that stayed beside its successor would reach its recipients twice.
    void reeditedSourceGoesWithTheSend_data()
    {
        QTest::addColumn<bool>("queued"); // the source is in the Outbox, else in Drafts
        // What happens between opening the window and sending: nothing, filters that refuse, the
        // source deleted, or the source's number taken by another message.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("sourceKept");
        QTest::newRow("draft") << false << "" << true << false;
        QTest::newRow("queued message") << true << "" << true << false;
        QTest::newRow("queued message, the send stops") << true << "stop" << false << true;
        QTest::newRow("queued message sent meanwhile") << true << "sent" << true << false;
        QTest::newRow("queued message sent meanwhile, its number given again")
            << true << "renumbered" << true << false;
    }

    void reeditedSourceGoesWithTheSend()
    {
        QFETCH(bool, queued);
        QFETCH(QString, meanwhile);
        QFETCH(bool, sends);
        QFETCH(bool, sourceKept);
        Group *source = queued ? groupStore().outbox() : groupStore().drafts();
        // The full bytes of both messages serve as identity: the checks look for them unchanged
        // and never rely on numbers, which can be given again.
        const QByteArray original("From: Me <me@example.org>\nTo: bob@example.net\nSubject: Later\n"
                                  "Message-ID: <queued@example.org>\nX-ORVANE-RCPT-TO: bob@example.net\n\nFirst go\n");
        const QByteArray other("From: Me <me@example.org>\nTo: carol@example.net\nSubject: Other\n"
                               "Message-ID: <other@example.org>\nX-ORVANE-RCPT-TO: carol@example.net\n\nOther\n");
        const int number = store(source, original);
        QCOMPARE(number, 1);
        // A bystander that no send may remove. It is in the Outbox in each row, also when the
        // source is a draft.
        store(groupStore().outbox(), other);
        SendWindow *w = window(16, nullptr, source, number);
        w->bodyEditor()->setPlainText(QStringLiteral("Second go\n"));
        RefusingFilters refusing;
        std::optional<InstalledPort<MessageFiltering>> filters;
        // The refusing filters are declared before the port, so they outlive it.
        if (meanwhile == QLatin1String("stop"))
            filters.emplace(messageFiltering(), refusing);
        if (meanwhile == QLatin1String("sent"))
            QVERIFY(groupStore().outbox()->deleteMessage(number, false, false, true));
        if (meanwhile == QLatin1String("renumbered")) {
            // The Outbox emptied numbers from 1 again: the other message takes the number.
            QVERIFY(groupStore().outbox()->clear(false));
            QCOMPARE(store(groupStore().outbox(), other), number);
        }
        QCOMPARE(sent(w), sends);

        const QList<QByteArray> left = messagesOf(source);
        QCOMPARE(left.contains(original), sourceKept);
        const QList<QByteArray> outbox = messagesOf(groupStore().outbox());
        QCOMPARE(outbox.count(other), qsizetype(1));
        qsizetype successors = 0;
        for (const QByteArray &copy : outbox)
            successors += copy.contains("Second go") ? 1 : 0;
        QCOMPARE(successors, qsizetype(sends ? 1 : 0));
        // The Outbox holds the bystander, the successor if it was sent, and the source if it was
        // queued and kept. A plain queued row gives 1 + 1 + 0, the stopped one 1 + 0 + 1.
        QCOMPARE(outbox.size(), qsizetype(1) + successors + (queued && sourceKept ? 1 : 0));
    }

    void sendAtOnce_data()
    {
        QTest::addColumn<bool>("withAccount");
        QTest::addColumn<bool>("withOutbox");
        QTest::addColumn<int>("queued");
        QTest::newRow("forward") << true << true << 1;
        QTest::newRow("without an account: queued without one") << false << true << 1;
        QTest::newRow("without an outbox: gone all the same") << true << false << 0;
    }

    // Covers a window that sends by itself without being shown. It must disappear even without an
    // account or an Outbox, must not ask anything and must leave no draft behind.
    void sendAtOnce()
    {
        QFETCH(bool, withAccount);
        QFETCH(bool, withOutbox);
        QFETCH(int, queued);
        Config::setInt(ConfigKey::SendAutoSaveInterval, 60);
        if (!withAccount)
            delete smtp;
        Group *outbox = groupStore().outbox();
        if (!withOutbox)
            groupStore().setOutbox(nullptr);
        ScriptedPrompts prompts;
        const Message source("From: Ann <ann@example.net>\nSubject: Offer\n\nBuy now\n");
        auto *w = new SendWindow(ComposeMode::Forward, &source, nullptr, 0, QString(), true, nullptr, QString(),
                                 QStringLiteral("archive@example.com"));
        QPointer<SendWindow> guard(w);
        // The window still exists here, so the send has to wait for the event loop.
        QVERIFY(!w->isVisible());
        // One turn of the event loop.
        QEventLoop turn;
        // The zero timer ends the loop again after the work already waiting in it.
        QTimer::singleShot(0, &turn, &QEventLoop::quit);
        turn.exec();
        // Put back before the copies are counted; otherwise the row without an Outbox would have
        // nothing to read.
        groupStore().setOutbox(outbox);
        QVERIFY(guard.isNull());
        QVERIFY(SendWindow::openWindows().isEmpty());
        QVERIFY(prompts.requests().isEmpty());
        const QList<QByteArray> copies = messagesOf(groupStore().outbox());
        QCOMPARE(copies.size(), qsizetype(queued));
        if (queued) {
            QCOMPARE(queueRecipients(copies), QStringList(QStringLiteral("archive@example.com")));
            QCOMPARE(headerValue(copies.first(), QStringLiteral("Subject")), QStringLiteral("Fw: Offer"));
            // The literal 1 is used because smtp has been deleted in the row without an account,
            // where 0 stands for none.
            QCOMPARE(indexAccountId(groupStore().outbox(), numbersOf(groupStore().outbox()).first()),
                     withAccount ? 1 : 0);
        }
        QVERIFY(messagesOf(groupStore().drafts()).isEmpty());
    }

    void addressesRemembered_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("autoAdd");
        QTest::addColumn<bool>("whitelist");
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QStringList>("known");
        // A recipient without a display name is added under its address, as for dora, and the
        // quotes around "Ann" are dropped. The user's own address and the mailing list are missing
        // on purpose.
        const QStringList all{"Ann|ann@example.net", "Carl Jones|carl@example.com", "dora@example.com|dora@example.com"};
        const QStringList addresses{"ann@example.net", "carl@example.com", "dora@example.com"};
        QTest::newRow("reply, both") << 7 << true << true << all << addresses;
        QTest::newRow("reply, contacts only") << 7 << true << false << all << QStringList();
        // Contacts are collected from replies only, whereas known senders are recorded for new
        // mail as well.
        QTest::newRow("new mail: no contacts") << 1 << true << true << QStringList() << addresses;
        QTest::newRow("neither") << 7 << false << false << QStringList() << QStringList();
    }

    void addressesRemembered()
    {
        QFETCH(int, mode);
        QFETCH(bool, autoAdd);
        QFETCH(bool, whitelist);
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, known);
        Config::setBool(ConfigKey::AutoAddAddresses, autoAdd);
        Config::setBool(ConfigKey::JunkAutoWhitelist, whitelist);
        // Known senders would otherwise carry over from one row to the next and hide a missing
        // entry.
        deleteAllKnownSenders();
        // Registers the list so that its address in Cc can be recognised and left out.
        new MailingList(0, QStringLiteral("Tests"), QStringLiteral("tests@lists.example"), QString(), QString(),
                        nullptr, nullptr, 0, QString());
        AddedContacts contactBook;
        // A reference, so it shows the entries added during the send.
        const QStringList &added = contactBook.added;
        InstalledPort<RecipientContacts> installed(recipientContacts(), contactBook);
        SendWindow *w = window(mode);
        w->recipients().to = QStringLiteral("\"Ann\" <ann@example.net>, Me <me@example.org>");
        w->recipients().cc = QStringLiteral("Carl Jones <carl@example.com>, tests@lists.example");
        w->recipients().bcc = QStringLiteral("dora@example.com");
        w->headers().subject = QStringLiteral("Names");
        w->loadHeaderFields();
        w->bodyEditor()->insertPlainText(QStringLiteral("Text\n"));
        QVERIFY(sent(w));
        QCOMPARE(added, contacts);
        QStringList seen;
        // Asks about the two excluded addresses as well, so that recording them would be noticed.
        // The result follows the order of this loop, which matches the expected list.
        for (const QString &address : {QStringLiteral("ann@example.net"), QStringLiteral("carl@example.com"),
                                       QStringLiteral("dora@example.com"), QStringLiteral("me@example.org"),
                                       QStringLiteral("tests@lists.example")})
            if (isKnownSender(address))
                seen << address;
        QCOMPARE(seen, known);
    }
};

// Supplies main() with the application object the windows need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSending)
#include "tst_sending.moc"
