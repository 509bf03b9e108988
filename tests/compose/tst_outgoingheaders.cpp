/*
 * Pins down the exact headers and body text that a compose window produces for outgoing mail, news
 * articles and drafts. open() turns a map of fields into a window, and the tests then call
 * writeHeaders() for the header block alone, or scan the body and call buildMessage() for the
 * whole message. Results are split into lines and mostly compared with complete ordered lists, so
 * a header that is missing, repeated, misplaced or unexpected fails its row. The last tests cover
 * what happens when the text doesn't fit the selected character set.
 */
#include "composefixture.h"
#include "scriptedprompts.h"

#include "message/charsets.h"
#include "viewer/messageedit.h"

#include <QLabel>

using namespace composefixture;

namespace {

// The rows compare the Date line literally, so the clock has to stand still at this moment while a
// test runs.
const QString Date = QStringLiteral("Date: Tue, 15 Dec 2026 12:00:00 +0000");

// The header block with the Message-ID and User-Agent values that differ between runs.
QStringList normalised(const QByteArray &block)
{
    // Only the values are masked. Both lines stay in the list, so their presence and position are
    // still compared.
    QStringList lines = headerLines(block);
    for (QString &line : lines) {
        if (line.startsWith(QLatin1String("Message-ID: ")))
            line = QStringLiteral("Message-ID: <id>");
        else if (line.startsWith(QLatin1String("User-Agent: ")))
            line = QStringLiteral("User-Agent: <agent>");
    }
    return lines;
}

} // namespace

class TestOutgoingHeaders : public QObject
{
    Q_OBJECT

private:
    // A key that a row leaves out reads as an empty string or false, so each row lists only the
    // fields it is about. The signing and encryption keys are not handled here; copyHeaders()
    // applies those itself.
    SendWindow *open(int mode, const QVariantMap &fields)
    {
        SendWindow *w = window(mode);
        w->recipients().from = fields.value(QStringLiteral("from")).toString();
        w->recipients().to = fields.value(QStringLiteral("to")).toString();
        w->recipients().cc = fields.value(QStringLiteral("cc")).toString();
        w->recipients().bcc = fields.value(QStringLiteral("bcc")).toString();
        w->headers().subject = fields.value(QStringLiteral("subject")).toString();
        w->recipients().replyTo = fields.value(QStringLiteral("replyTo")).toString();
        w->recipients().followupTo = fields.value(QStringLiteral("followupTo")).toString();
        w->recipients().newsgroups = fields.value(QStringLiteral("newsgroups")).toString();
        w->headers().inReplyTo = fields.value(QStringLiteral("inReplyTo")).toString();
        w->headers().references = fields.value(QStringLiteral("references")).toString();
        w->headers().supersedes = fields.value(QStringLiteral("supersedes")).toString();
        w->headers().distribution = fields.value(QStringLiteral("distribution")).toString();
        // Inverted: without the key, archiving is allowed and no archive header is expected.
        w->options().allowArchiving = !fields.value(QStringLiteral("noArchive")).toBool();
        w->options().requestReceipt = fields.value(QStringLiteral("receipt")).toBool();
        w->options().highImportance = fields.value(QStringLiteral("high")).toBool();
        w->options().lowImportance = fields.value(QStringLiteral("low")).toBool();
        // Without the key, the window keeps its own default. That default differs by mode: in
        // copyHeaders() the mode 1 rows expect a MIME-Version line and the mode 6 rows don't.
        if (fields.contains(QStringLiteral("noMime")))
            w->options().useMime = !fields.value(QStringLiteral("noMime")).toBool();
        // The fallback fixes the character set for rows that don't name one. Their accented text
        // is expected as utf-8.
        w->options().charsetMib = fields.value(QStringLiteral("mib"), 106).toInt();
        w->headers().extraHeaders = fields.value(QStringLiteral("extra")).toByteArray();
        // Marks the window as started from the mailing list's folder, which changes who is named
        // in Mail-Followup-To.
        if (fields.value(QStringLiteral("fromList")).toBool())
            w->setSourceGroup(listFolder);
        return w;
    }

    // A plain body built the way a send builds each copy.
    QByteArray build(SendWindow *w, QString body, bool postedAndMailed, const QString &recipients,
                     bool queueCopy, bool draft)
    {
        // Scanning comes before building. The body is a copy made for this call, so a caller can
        // pass the same text again, as postedAndMailedLine() does for its two builds.
        w->scanBody(body);
        // The fifth argument asks for a quiet build, so the charset question can't come up in
        // tests that script no answer.
        return w->buildMessage(body, postedAndMailed, recipients, queueCopy, true, draft);
    }

    Group *listFolder = nullptr;

private slots:
    void initTestCase() { startProcess(); }

    void init()
    {
        resetAll();
        identity(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), 1, IdentityFlag::Primary,
                 QStringLiteral("Acme Ltd"));
        listFolder = folder(QStringLiteral("Tests list"));
        new MailingList(0, QStringLiteral("Tests"), QStringLiteral("tests@lists.example"), QString(),
                        QString(), listFolder, nullptr, 0, QString());
    }

    void cleanup()
    {
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
    }

    // The mail and news flags choose which copy of the same window's message is written. Two rows
    // below share one set of fields and differ only in these flags.
    void headerBlock_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<bool>("mail");
        QTest::addColumn<bool>("news");
        QTest::addColumn<QStringList>("lines");

        // Deliberately includes supersedes, distribution and followupTo, which belong to news: the
        // expected mail headers must not contain them.
        const QVariantMap everything{
            {"from", "Ann <ann@example.org>"}, {"to", "Bob <bob@example.net>"},
            {"cc", "carl@example.com"}, {"bcc", "dora@example.com"}, {"subject", "Plans"},
            {"replyTo", "ann@home.example"}, {"inReplyTo", "<a@b.example>"},
            {"references", "<r@b.example> <a@b.example>"}, {"supersedes", "<old@b.example>"},
            {"distribution", "local"}, {"followupTo", "alt.test"}, {"noArchive", true},
            {"receipt", true}, {"high", true}};
        // Mail-Followup-To is built from To, Cc and then Reply-To, which takes the place of From.
        // Bcc recipients stay out of it, since it would reveal them. Both receipt headers also go
        // to the Reply-To address.
        QTest::newRow("mail, every field")
            << 1 << everything << true << false
            << QStringList{Date,
                           "From: Ann <ann@example.org>",
                           "To: Bob <bob@example.net>",
                           "Cc: carl@example.com",
                           "Bcc: dora@example.com",
                           "Subject: Plans",
                           "Message-ID: <id>",
                           "In-Reply-To: <a@b.example>",
                           "References: <r@b.example> <a@b.example>",
                           "Reply-To: ann@home.example",
                           "Mail-Followup-To: Bob <bob@example.net>, carl@example.com, ann@home.example",
                           "X-Organization: Acme Ltd",
                           "Archive: no",
                           "X-No-Archive: yes",
                           "Disposition-Notification-To: ann@home.example",
                           "Return-Receipt-To: ann@home.example",
                           "Importance: High",
                           "User-Agent: <agent>"};

        // The space after the comma in the newsgroups must be gone in the written header:
        // "alt.test,alt.other".
        const QVariantMap article{
            {"from", "Ann <ann@example.org>"}, {"newsgroups", "alt.test, alt.other"},
            {"cc", "carl@example.com"}, {"subject", "Plans"}, {"references", "<r@b.example>"},
            {"supersedes", "<old@b.example>"}, {"distribution", "local"}, {"followupTo", "alt.test"},
            {"bcc", "dora@example.com"}};
        // The posted copy starts with Path, carries the news-only headers and uses Organization
        // without "X-". It must not show the Bcc address, although the fields contain one.
        QTest::newRow("news article with a mail copy")
            << 6 << article << false << true
            << QStringList{"Path: not-for-mail",
                           Date,
                           "From: Ann <ann@example.org>",
                           "Newsgroups: alt.test,alt.other",
                           "Cc: carl@example.com",
                           "Subject: Plans",
                           "Message-ID: <id>",
                           "References: <r@b.example>",
                           "Supersedes: <old@b.example>",
                           "Distribution: local",
                           "Followup-To: alt.test",
                           "Organization: Acme Ltd",
                           "Posted-And-Mailed: yes",
                           "User-Agent: <agent>"};
        // The same article as mail: Path, Supersedes, Distribution, Followup-To and
        // Posted-And-Mailed disappear, while Bcc and Mail-Followup-To come in. With no Reply-To
        // set, the From address closes the Mail-Followup-To list.
        QTest::newRow("its mailed copy")
            << 6 << article << true << false
            << QStringList{Date,
                           "From: Ann <ann@example.org>",
                           "Newsgroups: alt.test,alt.other",
                           "Cc: carl@example.com",
                           "Bcc: dora@example.com",
                           "Subject: Plans",
                           "Message-ID: <id>",
                           "References: <r@b.example>",
                           "Mail-Followup-To: carl@example.com, Ann <ann@example.org>",
                           "X-Organization: Acme Ltd",
                           "User-Agent: <agent>"};
        // The Reply-To header itself is still written; only Mail-Followup-To leaves the sender
        // out, ending after the To and Cc addresses.
        QTest::newRow("reply to a list names neither Reply-To nor From")
            << 19
            << QVariantMap{{"from", "Ann <ann@example.org>"}, {"to", "tests@lists.example"},
                           {"cc", "carl@example.com"}, {"replyTo", "ann@home.example"}, {"subject", "Re: x"}}
            << true << false
            << QStringList{Date, "From: Ann <ann@example.org>", "To: tests@lists.example",
                           "Cc: carl@example.com", "Subject: Re: x", "Message-ID: <id>",
                           "Reply-To: ann@home.example",
                           "Mail-Followup-To: tests@lists.example, carl@example.com",
                           "X-Organization: Acme Ltd", "User-Agent: <agent>"};
        // Here no recipient is a list address. The source folder alone is enough to keep the From
        // address out of Mail-Followup-To.
        QTest::newRow("mail from a list folder to a person")
            << 7
            << QVariantMap{{"from", "Ann <ann@example.org>"}, {"to", "bob@example.net"}, {"fromList", true}}
            << true << false
            << QStringList{Date, "From: Ann <ann@example.org>", "To: bob@example.net", "Message-ID: <id>",
                           "Mail-Followup-To: bob@example.net", "X-Organization: Acme Ltd",
                           "User-Agent: <agent>"};
        QTest::newRow("a Reply-To repeating a To address, kept at its last place")
            << 1
            << QVariantMap{{"from", "Ann <ann@example.org>"}, {"to", "a@example.com, b@example.com"},
                           {"replyTo", "A <a@example.com>"}}
            << true << false
            << QStringList{Date, "From: Ann <ann@example.org>", "To: a@example.com, b@example.com",
                           "Message-ID: <id>", "Reply-To: A <a@example.com>",
                           "Mail-Followup-To: b@example.com, A <a@example.com>", "X-Organization: Acme Ltd",
                           "User-Agent: <agent>"};
        // Without a From there is no From line, and Mail-Followup-To holds just the To address.
        QTest::newRow("both importances: only High")
            << 1 << QVariantMap{{"to", "b@example.com"}, {"high", true}, {"low", true}} << true << false
            << QStringList{Date, "To: b@example.com", "Message-ID: <id>", "Mail-Followup-To: b@example.com",
                           "Importance: High", "User-Agent: <agent>"};
        QTest::newRow("low importance, no From")
            << 1 << QVariantMap{{"to", "b@example.com"}, {"low", true}} << true << false
            << QStringList{Date, "To: b@example.com", "Message-ID: <id>", "Mail-Followup-To: b@example.com",
                           "Importance: Low", "User-Agent: <agent>"};
        // With no Reply-To, the receipt headers and Mail-Followup-To fall back on From, even
        // though there is no To at all.
        QTest::newRow("receipt to the From without Reply-To")
            << 1 << QVariantMap{{"from", "x@example.com"}, {"receipt", true}} << true << false
            << QStringList{Date, "From: x@example.com", "Message-ID: <id>", "Mail-Followup-To: x@example.com",
                           "Disposition-Notification-To: x@example.com", "Return-Receipt-To: x@example.com",
                           "User-Agent: <agent>"};
        // "é" is C3 A9 in UTF-8, hence "Caf=C3=A9" inside the encoded word. In an address only the
        // display name is encoded, and the part in angle brackets stays readable.
        QTest::newRow("Café with MIME on")
            << 1 << QVariantMap{{"from", "José <jose@example.org>"}, {"subject", "Café"}} << true << false
            << QStringList{Date, "From: =?utf-8?q?Jos=C3=A9?= <jose@example.org>",
                           "Subject: =?utf-8?q?Caf=C3=A9?=", "Message-ID: <id>",
                           "Mail-Followup-To: =?utf-8?q?Jos=C3=A9?= <jose@example.org>",
                           "User-Agent: <agent>"};
        // With MIME off, the subject is written directly, without an encoded word around it.
        QTest::newRow("Café with MIME off")
            << 1 << QVariantMap{{"from", "jose@example.org"}, {"subject", "Café"}, {"noMime", true}} << true
            << false
            << QStringList{Date, "From: jose@example.org", QString::fromLatin1("Subject: Caf\xe9"),
                           "Message-ID: <id>", "Mail-Followup-To: jose@example.org", "User-Agent: <agent>"};
        // Kept headers follow User-Agent. The folded X-Face value keeps its line break and indent,
        // and counts as one entry in the list.
        QTest::newRow("kept headers last, as they are")
            << 13 << QVariantMap{{"to", "b@example.com"}, {"extra", QByteArray("X-Face: abc\n  def\nKeywords: k")}}
            << true << false
            << QStringList{Date, "To: b@example.com", "Message-ID: <id>", "Mail-Followup-To: b@example.com",
                           "User-Agent: <agent>", "X-Face: abc\n  def", "Keywords: k"};
    }

    void headerBlock()
    {
        QFETCH(int, mode);
        QFETCH(QVariantMap, fields);
        QFETCH(bool, mail);
        QFETCH(bool, news);
        QFETCH(QStringList, lines);
        SendWindow *w = open(mode, fields);
        const QByteArray block = w->writeHeaders(mail, news);
        // The block must end in a line end, because buildMessage() puts further headers after the
        // User-Agent line.
        QVERIFY(block.endsWith('\n'));
        QCOMPARE(normalised(block), lines);
    }

    void messageIdFromTheSender()
    {
        SendWindow *w = open(1, {{"from", "Ann <ann@example.org>"}, {"to", "b@example.com"}});
        // The Message-ID depends on this seed, so fixing it makes the results below repeatable.
        w->messageIdSeed().time = fixedNow;
        w->messageIdSeed().ticks = 77;
        const QString first = headerValue(w->writeHeaders(true, false), QStringLiteral("Message-ID"));
        // Requires exactly one "@", no spaces or inner brackets, and the domain of the From
        // address on the right.
        QVERIFY2(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@example\\.org>$")).match(first).hasMatch(),
                 qPrintable(first));
        // An unchanged seed gives the same ID again, so the posted and mailed copies of one
        // message can share it.
        QCOMPARE(headerValue(w->writeHeaders(true, false), QStringLiteral("Message-ID")), first);
        // Raising the serial is enough for a new ID, and the number is visible in it as ".1".
        w->messageIdSeed().serial = 1;
        const QString next = headerValue(w->writeHeaders(true, false), QStringLiteral("Message-ID"));
        QVERIFY(next != first);
        QVERIFY(next.contains(QLatin1String(".1")));
    }

    // What follows the User-Agent line: queue or draft headers, MIME lines, Lines.
    void copyHeaders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<bool>("postedAndMailed");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<bool>("queueCopy");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QStringList>("tail");

        const QVariantMap mail{{"to", "bob@example.net"}};
        const QVariantMap article{{"newsgroups", "alt.test"}, {"cc", "carl@example.com"}};
        QTest::newRow("mail batch") << 1 << mail << false << "bob@example.net,carl@example.com" << true << false
                                    << QStringList{"X-ORVANE-RCPT-TO: bob@example.net,carl@example.com",
                                                   "MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii"};
        // With no recipients the queue header is left out altogether, not written empty, even on a
        // queue copy.
        QTest::newRow("mail without batch") << 1 << mail << false << "" << true << false
                                            << QStringList{"MIME-Version: 1.0",
                                                           "Content-Type: text/plain; charset=us-ascii"};
        // The body is one line, "Hello", but the article has a Cc, so "[Posted and mailed]" and an
        // empty line are put before it: 3 lines in all.
        QTest::newRow("news article") << 6 << article << false << "" << true << false
                                      << QStringList{"Lines: 3", "Content-Type: text/plain; charset=us-ascii"};
        // Lines belongs to the posted article only; the mail copy gets the queue header instead.
        QTest::newRow("its mail copy") << 6 << article << true << "carl@example.com" << true << false
                                       << QStringList{"X-ORVANE-RCPT-TO: carl@example.com",
                                                      "Content-Type: text/plain; charset=us-ascii"};
        // A draft records signing or encryption only if the option is on or the user has touched
        // it. Here neither holds, so neither header appears.
        QTest::newRow("draft never toggled")
            << 1 << mail << false << "" << false << true
            << QStringList{"MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii"};
        // The option is off but was set by the user. The explicit "No" tells this apart from a
        // draft where nobody chose.
        QTest::newRow("draft with signing switched off")
            << 1 << QVariantMap{{"to", "b@example.com"}, {"signSetByUser", true}} << false << "" << false << true
            << QStringList{"X-Orvane-Sign: No", "MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii"};
        // "Hello" is plain ASCII, yet with signing and encryption on, the body is encoded as
        // quoted-printable.
        QTest::newRow("draft signed and encrypted")
            << 1 << QVariantMap{{"to", "b@example.com"}, {"sign", true}, {"encrypt", true}} << false << "" << false
            << true
            << QStringList{"X-Orvane-Sign: Yes", "X-Orvane-Encrypt: Yes", "MIME-Version: 1.0",
                           "Content-Type: text/plain; charset=us-ascii",
                           "Content-Transfer-Encoding: quoted-printable"};
        QTest::newRow("draft with encryption switched off")
            << 1 << QVariantMap{{"to", "b@example.com"}, {"encryptSetByUser", true}} << false << "" << false << true
            << QStringList{"X-Orvane-Encrypt: No", "MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii"};
        // Recipients are given, but this isn't a queue copy, so they must not show up in the
        // result.
        QTest::newRow("checking copy: neither") << 1 << mail << false << "bob@example.net" << false << false
                                                << QStringList{"MIME-Version: 1.0",
                                                               "Content-Type: text/plain; charset=us-ascii"};
    }

    void copyHeaders()
    {
        QFETCH(int, mode);
        QFETCH(QVariantMap, fields);
        QFETCH(bool, postedAndMailed);
        QFETCH(QString, recipients);
        QFETCH(bool, queueCopy);
        QFETCH(bool, draft);
        QFETCH(QStringList, tail);
        SendWindow *w = open(mode, fields);
        w->options().sign = fields.value(QStringLiteral("sign")).toBool();
        w->options().encrypt = fields.value(QStringLiteral("encrypt")).toBool();
        w->options().signSetByUser = fields.value(QStringLiteral("signSetByUser")).toBool();
        w->options().encryptSetByUser = fields.value(QStringLiteral("encryptSetByUser")).toBool();
        // Rejects a row that would combine signing with a queue copy, before anything is built.
        QVERIFY(!w->options().sign || !queueCopy);
        const QStringList lines = headerLines(build(w, QStringLiteral("Hello\n"), postedAndMailed, recipients,
                                                    queueCopy, draft));
        // This indexOf() matches the pattern against the whole line, so the trailing ".*" is
        // needed to cover the value.
        const qsizetype agent = lines.indexOf(QRegularExpression(QStringLiteral("User-Agent: .*")));
        QVERIFY(agent >= 0);
        // Takes everything after User-Agent, so an extra header at the end fails the row as well.
        QCOMPARE(lines.mid(agent + 1), tail);
    }

    void transferEncoding_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("mime");
        QTest::addColumn<bool>("forceQP");
        QTest::addColumn<QStringList>("partHeaders");

        // The window is set to the default character set, but pure ASCII text is labelled us-ascii
        // and needs no transfer encoding.
        QTest::newRow("mail, ASCII") << 1 << "plain\n" << true << false
                                     << QStringList{"Content-Type: text/plain; charset=us-ascii"};
        QTest::newRow("mail, accented") << 1 << "Café\n" << true << false
                                        << QStringList{"Content-Type: text/plain; charset=utf-8",
                                                       "Content-Transfer-Encoding: quoted-printable"};
        // The bell character is ASCII, so the charset label stays us-ascii; the control character
        // alone brings in quoted-printable.
        QTest::newRow("mail, control character") << 1 << "bell\x07\n" << true << false
                                                 << QStringList{"Content-Type: text/plain; charset=us-ascii",
                                                                "Content-Transfer-Encoding: quoted-printable"};
        // Each character is harmless by itself. The length of the line, 1025, is what calls for
        // the encoding.
        QTest::newRow("mail, line of 1025") << 1 << QString(1025, QLatin1Char('x')) << true << false
                                            << QStringList{"Content-Type: text/plain; charset=us-ascii",
                                                           "Content-Transfer-Encoding: quoted-printable"};
        // The same text as in the first row, so the difference comes from the setting alone.
        QTest::newRow("mail, ForceQP") << 1 << "plain\n" << true << true
                                       << QStringList{"Content-Type: text/plain; charset=us-ascii",
                                                      "Content-Transfer-Encoding: quoted-printable"};
        // Accented text gets MIME headers even with MIME switched off. It then goes out as 8bit,
        // and ForceQP has no effect.
        QTest::newRow("mail without MIME, accented") << 1 << "Café\n" << false << true
                                                     << QStringList{"MIME-Version: 1.0",
                                                                    "Content-Type: text/plain; charset=utf-8",
                                                                    "Content-Transfer-Encoding: 8bit"};
        // News differs from mail here: neither the accent nor ForceQP leads to a
        // Content-Transfer-Encoding line.
        QTest::newRow("news with MIME, accented, ForceQP") << 6 << "Café\n" << true << true
                                                           << QStringList{"Content-Type: text/plain; charset=utf-8"};
    }

    void transferEncoding()
    {
        QFETCH(int, mode);
        QFETCH(QString, body);
        QFETCH(bool, mime);
        QFETCH(bool, forceQP);
        QFETCH(QStringList, partHeaders);
        // Written in each row, whether on or off, so that no row depends on the one before.
        Config::setBool(ConfigKey::ForceQP, forceQP);
        // Both kinds of recipient are filled in, and the mode alone decides between mail and news.
        // The noMime key is present each time, so the window's default never applies.
        SendWindow *w = open(mode, {{"newsgroups", "alt.test"}, {"to", "b@example.com"}, {"noMime", !mime}});
        const QStringList lines = headerLines(build(w, body, false, QString(), false, false));
        QStringList got;
        // MIME-Version is collected only for rows with MIME off, where its appearance is the
        // point. In the other rows it is left out of the comparison.
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("Content-")) || (line.startsWith(QLatin1String("MIME-")) && !mime))
                got << line;
        QCOMPARE(got, partHeaders);
    }

    // The marker line is added to a finished article that also has a mail copy. A draft doesn't
    // get it, and a text that already starts with it must not get it twice.
    void postedAndMailedLine_data()
    {
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QByteArray>("bodyStart");
        QTest::newRow("article with a mail copy") << "carl@example.com" << "Hello\n" << false
                                                  << QByteArray("[Posted and mailed]\n\nHello\n");
        QTest::newRow("its draft") << "carl@example.com" << "Hello\n" << true << QByteArray("Hello\n");
        QTest::newRow("re-edited, the line already there")
            << "carl@example.com" << "[Posted and mailed]\n\nHello\n" << false
            << QByteArray("[Posted and mailed]\n\nHello\n");
        QTest::newRow("no mail copy") << "" << "Hello\n" << false << QByteArray("Hello\n");
    }

    void postedAndMailedLine()
    {
        QFETCH(QString, cc);
        QFETCH(QString, body);
        QFETCH(bool, draft);
        QFETCH(QByteArray, bodyStart);
        SendWindow *w = open(6, {{"newsgroups", "alt.test"}, {"cc", cc}});
        // Builds the article first and then its mail copy from the same window, since both have to
        // start with the same text. Without a Cc there is no mail copy, so both rounds build the
        // plain article.
        for (bool mailCopy : {false, true}) {
            const QByteArray built = build(w, body, mailCopy && !cc.isEmpty(), QString(), !draft, draft);
            // The first empty line ends the headers; the 2 skips the "\n\n" itself.
            QCOMPARE(built.mid(built.indexOf("\n\n") + 2), bodyStart);
        }
    }

    void headerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // An empty line would end the headers early and push Subject into the body, so the blank
        // lines typed here must be removed.
        QTest::newRow("empty lines collapse") << "From: a@example.com\n\n\nSubject: s\n"
                                              << QStringList{"From: a@example.com", "Subject: s", "MIME-Version: 1.0",
                                                             "Content-Type: text/plain; charset=us-ascii"};
        // Without the added line end, MIME-Version would run on in the To line.
        QTest::newRow("a missing line end is added") << "To: b@example.com"
                                                     << QStringList{"To: b@example.com", "MIME-Version: 1.0",
                                                                    "Content-Type: text/plain; charset=us-ascii"};
    }

    void headerText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // This address must not appear in the result: once the headers are edited as text, that
        // text replaces the fields.
        SendWindow *w = open(1, {{"to", "ignored@example.com"}});
        // Checking the action is what makes the header editor available, so it has to come before
        // the text is set.
        w->menuActions().editHeaders->setChecked(true);
        QVERIFY(w->headerEditor());
        w->headerEditor()->setPlainText(text);
        // Only the MIME lines are added to the typed text. Date, Message-ID and User-Agent are not
        // supplied for it.
        QCOMPARE(headerLines(build(w, QStringLiteral("x\n"), false, QString(), false, false)), lines);
    }

    // The answer is the scripted button, and -1 means that none is scripted. Button 1 switches the
    // character set, and button 2 gives up the build. Button 3 and closing the dialog (0) both
    // build with the set as it was, as does a quiet build.
    void charsetQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("built");
        QTest::addColumn<bool>("changed");
        QTest::newRow("use suggested") << 1 << false << true << true;
        QTest::newRow("select manually") << 2 << false << false << false;
        QTest::newRow("continue") << 3 << false << true << false;
        QTest::newRow("closed") << 0 << false << true << false;
        QTest::newRow("quiet build") << -1 << true << true << false;
    }

    void charsetQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, quiet);
        QFETCH(bool, built);
        QFETCH(bool, changed);
        // The euro sign used below can't be written in this character set, whereas the "é" in
        // fittingTextAsksNothing() can.
        SendWindow *w = open(1, {{"to", "b@example.com"}, {"mib", 4}});
        QString body = QStringLiteral("Costs 5 \u20ac\n");
        w->scanBody(body);
        ScriptedPrompts prompts;
        // A quiet build must not ask, so nothing is scripted for it.
        if (answer >= 0)
            prompts.button(answer);
        const QByteArray bytes = w->buildMessage(body, false, QString(), false, quiet, false);
        QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), quiet ? 0 : 1);
        if (!quiet) {
            // This local hides the static asked() within the block. The call to asked(prompts)
            // further down is outside it and reaches the function.
            const PromptRequest asked = prompts.requests(PromptKind::MsgBox).first();
            QVERIFY(asked.text.startsWith(
                QStringLiteral("Your message contains characters that can't be encoded in the selected character set.\n")));
            QCOMPARE(asked.buttons.size(), 3);
            QCOMPARE(asked.defaultButton, 2);
        }
        // An empty result is how buildMessage() reports that the build was given up.
        QCOMPARE(bytes.isEmpty(), !built);
        QCOMPARE(w->options().charsetMib != 4, changed);
        if (changed) {
            // The name is read back from the window, so the test doesn't fix which set is
            // suggested. It does require the question, the Content-Type line and the label to
            // agree on it.
            const QString name = charsetName(w->options().charsetMib);
            QVERIFY(asked(prompts).contains(QStringLiteral("The '") + name + QStringLiteral("' character set")));
            QVERIFY(bytes.contains("charset=" + name.toLatin1()));
            QCOMPARE(w->charsetLabel()->text(), name);
            // Later builds use it without asking.
            QVERIFY(!w->buildMessage(body, false, QString(), false, false, false).isEmpty());
            // The count is still 1 after a second build that was allowed to ask, because the new
            // set fits the text.
            QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
        }
    }

    void fittingTextAsksNothing()
    {
        SendWindow *w = open(1, {{"to", "b@example.com"}, {"mib", 4}});
        QString body = QStringLiteral("Caf\u00e9\n");
        w->scanBody(body);
        ScriptedPrompts prompts;
        const QByteArray bytes = w->buildMessage(body, false, QString(), false, false, false);
        QVERIFY(prompts.requests().isEmpty());
        // In this set "é" is the single byte E9, which quoted-printable writes as "=E9".
        QVERIFY(bytes.endsWith("Caf=E9\n"));
    }

private:
    // Needs at least one message box on record, since first() must not be called on an empty list.
    static QString asked(const ScriptedPrompts &prompts) { return prompts.requests(PromptKind::MsgBox).first().text; }
};

QTEST_MAIN(TestOutgoingHeaders)
#include "tst_outgoingheaders.moc"
