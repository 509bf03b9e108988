/*
 * Opens compose windows in the numbered modes and checks what each one holds before anything is
 * typed: recipients, subject, body, attachments, identity, options and draft state. A test builds
 * a raw message as text, hands it to the window directly or through a stored group entry, and
 * compares the window's fields with literal values. The mode asked for and the mode the window
 * settles on can differ, so many tests compare both. Before each row init() builds a fresh
 * identity, folders and mailing list, and cleanup() deletes the windows, so the checks count on no
 * state left by an earlier row.
 */
#include "composefixture.h"

#include "compose/sendattachment_p.h"
#include "viewer/messageedit.h"

using namespace composefixture;

namespace {

// The headers must end with a newline: the one added here then forms the empty line that starts
// the body. Without it, the added newline would only end the last header, and the body would be
// read as more headers.
QByteArray mailFrom(const QByteArray &headers, const QByteArray &body = "Hello\nworld\n")
{
    return headers + "\n" + body;
}

// Gives one "name|type|content" string per attachment, in the window's order. Latin-1 turns each
// byte into exactly one character, so binary content can be compared as text; a null data pointer
// counts as empty content.
QStringList attachmentSummary(SendWindow *w)
{
    QStringList out;
    for (SendAttachmentItem *item : w->attachmentItems())
        out << item->name() + QLatin1Char('|') + item->mimeType() + QLatin1Char('|')
                   + QString::fromLatin1(item->attachment->data() ? *item->attachment->data() : QByteArray());
    return out;
}

} // namespace

class TestComposeInit : public QObject
{
    Q_OBJECT

private:
    // These pointers are set anew by init() for each row, so a test must not carry a group from
    // one row to the next. Only listFolder is tied to a mailing list, which is what makes it
    // differ from mailFolder.
    Group *mailFolder = nullptr;
    Group *listFolder = nullptr;
    Group *newsgroup = nullptr;
    Identity *me = nullptr;

    // The test data carries these values as int, hence the int(...) casts in the rows and the
    // plain int that openOn() takes.
    enum Where { Nowhere, MailFolder, ListFolder, Newsgroup };

    // A window on the message: passed as it is (nowhere), or stored in a group and named by
    // group and number.
    SendWindow *openOn(int mode, const QByteArray &raw, int where, const QString &quoted = QString(),
                       const QString &to = QString())
    {
        // The message is destroyed when this block returns, so the checks that follow can rest
        // only on what the window took from it during the call.
        if (where == Nowhere) {
            const Message source(raw);
            return window(mode, &source, nullptr, 0, QString(), nullptr, quoted, to);
        }
        // Any value that is neither MailFolder nor ListFolder ends up at the newsgroup; Nowhere
        // has already returned above.
        Group *group = where == MailFolder ? mailFolder : where == ListFolder ? listFolder : newsgroup;
        const int number = store(group, raw);
        return window(mode, nullptr, group, number, QString(), nullptr, quoted, to);
    }

private slots:
    // Qt Test runs this once before the first test, while init() and cleanup() run around each
    // data row.
    void initTestCase() { startProcess(); }

    // The reset has to come first, since everything created below it is the starting state the
    // tests rely on. The primary identity gets id 1, which is why preselectedIdentity() goes on
    // with 2 and 3.
    void init()
    {
        resetAll();
        me = identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        mailFolder = folder(QStringLiteral("Letters"));
        listFolder = folder(QStringLiteral("Tests list"));
        newsgroup = folder(QStringLiteral("alt.test"), GroupType::Newsgroup);
        // The list needs listFolder, so the folder is made first. The AddPrefix flag together with
        // "[tests]" leads to the subject "[tests] " that the new-post tests expect.
        new MailingList(0, QStringLiteral("Tests"), QStringLiteral("tests@lists.example"), QString(), QString(),
                        listFolder, nullptr, MailingListFlag::AddPrefix, QStringLiteral("[tests]"));
    }

    // Works on a copy of the list, so a window that takes itself off the open windows while being
    // deleted cannot disturb the loop. It also runs after a failed comparison, which leaves the
    // test function early.
    void cleanup() { qDeleteAll(QList<SendWindow *>(SendWindow::openWindows())); }

    // In each row, mode is what the window is asked for and finalMode what it settles on after
    // looking at the headers and the folder. The last five columns are the exact header texts
    // expected, with an empty string where the field must stay blank.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("where");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("finalMode");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("newsgroups");
        QTest::addColumn<QString>("distribution");
        QTest::addColumn<QString>("inReplyTo");

        const QByteArray mail = mailFrom("From: Ann <ann@example.net>\nTo: me@example.org, bob@example.net\n"
                                         "Subject: Hi\nMessage-ID: <m1@example.net>\n");
        const QByteArray news = "From: Ann <ann@example.net>\nNewsgroups: alt.test,alt.other\n"
                                "Subject: Hi\nMessage-ID: <n1@example.net>\n";
        // A follow-up needs newsgroups, and this mail has none, so 9 becomes 8. The sender goes to
        // To, bob from the source's To moves to Cc, and the user's own address is dropped.
        QTest::newRow("follow-up to mail in a mail folder: reply to all")
            << mail << int(MailFolder) << 9 << 8 << "Ann <ann@example.net>" << "bob@example.net" << "" << ""
            << "<m1@example.net>";
        // "poster" asks for mail to the author instead of a follow-up, so 9 becomes 7, the
        // newsgroups stay empty and In-Reply-To is filled.
        QTest::newRow("follow-up, Followup-To poster in any case")
            << mailFrom(news + "Followup-To: PoStEr\n") << int(Nowhere) << 9 << 7 << "Ann <ann@example.net>" << ""
            << "" << "" << "<n1@example.net>";
        // Here the folder outweighs the header: the same kind of source gives mode 20 addressed to
        // the list, not a reply to Ann.
        QTest::newRow("the same in a list folder stays a list follow-up")
            << mailFrom(news + "Followup-To: poster\n") << int(ListFolder) << 9 << 20 << "tests@lists.example"
            << "" << "" << "" << "<n1@example.net>";
        // The header raises 9 to 10. The mailed copy goes to the Reply-To address rather than to
        // From, and In-Reply-To stays empty although the source has a Message-ID.
        QTest::newRow("Mail-Copies-To always: follow-up and mail")
            << mailFrom(news + "Mail-Copies-To: always\nReply-To: ann@home.example\n") << int(Nowhere) << 9 << 10
            << "ann@home.example" << "" << "alt.test,alt.other" << "" << "";
        // The reverse of the row above: 10 drops to 9. To still holds the author, so a filled To
        // does not by itself mean that a mail will go out.
        QTest::newRow("Mail-Copies-To nobody: follow-up only")
            << mailFrom(news + "Mail-Copies-To: nobody\n") << int(Nowhere) << 10 << 9 << "Ann <ann@example.net>"
            << "" << "alt.test,alt.other" << "" << "";
        // Followup-To replaces the source's newsgroups rather than adding to them: only
        // alt.answers is left of the three names.
        QTest::newRow("follow-up to news keeps its groups, Followup-To first")
            << mailFrom(news + "Followup-To: alt.answers\n") << int(Newsgroup) << 9 << 9
            << "Ann <ann@example.net>" << "" << "alt.answers" << "" << "";
        // The value matches in spite of its capitals and the blank after it. The next row shows
        // that a different value is carried over unchanged.
        QTest::newRow("Distribution WORLD with a blank is dropped")
            << mailFrom(news + "Distribution: WORLD \n") << int(Nowhere) << 9 << 9 << "Ann <ann@example.net>" << ""
            << "alt.test,alt.other" << "" << "";
        QTest::newRow("another Distribution is kept")
            << mailFrom(news + "Distribution: local\n") << int(Nowhere) << 9 << 9 << "Ann <ann@example.net>"
            << "" << "alt.test,alt.other" << "local" << "";
        // Once the user's own address is taken out of Mail-Followup-To nobody is left, so the
        // recipients come from From and Cc as if the header were absent.
        QTest::newRow("Mail-Followup-To naming only me falls back")
            << mailFrom("From: Ann <ann@example.net>\nTo: me@example.org\nCc: carl@example.com\n"
                        "Mail-Followup-To: Me <me@example.org>\nMessage-ID: <m2@example.net>\n")
            << int(MailFolder) << 8 << 8 << "Ann <ann@example.net>" << "carl@example.com" << "" << ""
            << "<m2@example.net>";
        // Bob is named twice, and the later entry, the one with a display name, is kept. Ann's
        // address is already in To, so her Cc entry goes, as does the user's own.
        QTest::newRow("reply to all: each other address once, never one To holds")
            << mailFrom("From: Ann <ann@example.net>\nTo: me@example.org, bob@example.net\n"
                        "Cc: Me <me@example.org>, Bob <bob@example.net>, ann@example.net\n")
            << int(MailFolder) << 8 << 8 << "Ann <ann@example.net>" << "Bob <bob@example.net>" << "" << "" << "";
        // The header replaces the usual recipients as a whole: Ann is not named in it and gets no
        // copy, and Cc stays empty. Only the user's own address is taken out.
        QTest::newRow("reply to all follows Mail-Followup-To")
            << mailFrom("From: Ann <ann@example.net>\nTo: me@example.org\nMail-Followup-To: a@x.example, me@example.org, b@x.example\n")
            << int(MailFolder) << 8 << 8 << "a@x.example, b@x.example" << "" << "" << "" << "";
        // All three possible addresses are present, so the row fixes their order: Mail-Reply-To
        // comes before Reply-To, and From is not used.
        QTest::newRow("Mail-Reply-To wins a plain reply")
            << mailFrom("From: Ann <ann@example.net>\nReply-To: rt@example.net\nMail-Reply-To: mr@example.net\n")
            << int(MailFolder) << 7 << 7 << "mr@example.net" << "" << "" << "" << "";
        // A Reply-To pointing at the list would send a personal reply to everyone, so From is used
        // instead. The match is on the address, since the header also carries a display name. The
        // mode goes from 7 to 19.
        QTest::newRow("list reply whose Reply-To is the list goes to the author")
            << mailFrom("From: Ann <ann@example.net>\nTo: tests@lists.example\nReply-To: Tests <tests@lists.example>\n")
            << int(ListFolder) << 7 << 19 << "Ann <ann@example.net>" << "" << "" << "" << "";
        // This is the list counterpart of a follow-up with mail: 10 becomes 21, the list takes To
        // and the author moves to Cc.
        QTest::newRow("list follow-up and mail: the list, and the author in Cc")
            << mailFrom("From: Ann <ann@example.net>\nTo: tests@lists.example\n") << int(ListFolder) << 10 << 21
            << "tests@lists.example" << "Ann <ann@example.net>" << "" << "" << "";
        // All the addresses in the header go to To, so the author is not repeated in Cc.
        QTest::newRow("list follow-up follows Mail-Followup-To")
            << mailFrom("From: Ann <ann@example.net>\nMail-Followup-To: tests@lists.example, ann@example.net\n")
            << int(ListFolder) << 9 << 20 << "tests@lists.example, ann@example.net" << "" << "" << "" << "";
    }

    void replies()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, where);
        QFETCH(int, mode);
        QFETCH(int, finalMode);
        QFETCH(QString, to);
        QFETCH(QString, cc);
        QFETCH(QString, newsgroups);
        QFETCH(QString, distribution);
        QFETCH(QString, inReplyTo);
        SendWindow *w = openOn(mode, raw, where);
        QCOMPARE(int(w->mode()), finalMode);
        QCOMPARE(w->recipients().to, to);
        QCOMPARE(w->recipients().cc, cc);
        QCOMPARE(w->recipients().newsgroups, newsgroups);
        QCOMPARE(w->headers().distribution, distribution);
        QCOMPARE(w->headers().inReplyTo, inReplyTo);
        // The sender is the same in each row: the one identity that init() made, written as a From
        // header.
        QCOMPARE(w->recipients().from, QStringLiteral("Me <me@example.org>"));
    }

    // A leading "re:" in any case is taken off once, then "Re: " is put in front. So "re:x" loses
    // its prefix and becomes "Re: x", while "Re: Re: x" loses one and gets one back.
    void replySubject_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("reply");
        QTest::newRow("re: glued to a word") << "re:x" << "Re: x";
        QTest::newRow("two of them: the second stays") << "Re: Re: x" << "Re: Re: x";
        QTest::newRow("capitals and blanks") << "  RE:   Lunch  " << "Re: Lunch";
        // The blank after the colon stays even with nothing behind it, so the expected text ends
        // in a space.
        QTest::newRow("empty") << "" << "Re: ";
        QTest::newRow("not a prefix") << "Area: north" << "Re: Area: north";
    }

    void replySubject()
    {
        QFETCH(QString, subject);
        QFETCH(QString, reply);
        // The subject is written into the raw header and read back by the window, so the rows also
        // cover the reading of the header, including its outer blanks.
        SendWindow *w = openOn(7, mailFrom("From: a@example.net\nSubject: " + subject.toUtf8() + "\n"), Nowhere);
        QCOMPARE(w->headers().subject, reply);
    }

    void replyBodyAndReferences()
    {
        // Wrapping is switched off so that the body shows the plain quoting step alone;
        // followupQuoteKeepsTheLines() covers the case with wrapping on.
        Config::setBool(ConfigKey::AutoWrapCompose, false);
        const QByteArray raw = mailFrom("From: Ann <ann@example.net>\nMessage-ID: <m1@example.net>\n"
                                        "References: <r1@example.net>  <bad> <r2@example.net>\n",
                                        "Hello\nworld\n");
        SendWindow *all = openOn(8, raw, MailFolder);
        // The body ends in a newline, so splitting it gives a third, empty line, and that line is
        // quoted as well: hence the closing "> ".
        QCOMPARE(all->initialBody(), QStringLiteral("Ann <ann@example.net> wrote:\n\n> Hello\n> world\n> \n"));
        // "<bad>" has no @ and is dropped, the double blanks shrink to one, and the source's own
        // Message-ID is added last.
        QCOMPARE(all->headers().references, QStringLiteral("<r1@example.net> <r2@example.net> <m1@example.net>"));
        QVERIFY(all->attachmentItems().isEmpty());
        // A text passed as quoted takes the place of the message body, so neither "Hello" nor
        // "world" appears. It has no final newline, so no empty quoted line follows. Mode 7 also
        // uses another opening line than mode 8.
        SendWindow *personal = openOn(7, raw, Nowhere, QStringLiteral("just this"));
        QCOMPARE(personal->initialBody(), QStringLiteral("You wrote:\n\n> just this\n"));
        QCOMPARE(personal->bodyEditor()->toPlainText(), personal->initialBody());
    }

    // With quoted text wrapped (the default), lines that fit keep their breaks; a paragraph
    // with a line too long for the quote is flowed anew.
    void followupQuoteKeepsTheLines_data()
    {
        // Nineteen words make 19 * 5 - 1 = 94 characters, too long for one line. The expected
        // quote fits 15 words in 2 + 74 = 76 columns; the other four share the next line with
        // "end", which shows that the paragraph is flowed as one.
        const QString longLine = QStringLiteral("word ").repeated(19).trimmed();
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("quote");
        // The empty line at the end has two sources: the body's last newline gives the quoted
        // empty line "> ", and the rewrapping adds one more newline after it.
        QTest::newRow("two short lines") << QByteArray("First line.\nSecond line.\n")
                                         << "> First line.\n> Second line.\n> \n\n";
        QTest::newRow("an address") << QByteArray("Jane Doe\n1 High St\nLondon\n")
                                    << "> Jane Doe\n> 1 High St\n> London\n> \n\n";
        QTest::newRow("quoted lines kept too") << QByteArray("> asked\n> twice\nanswered\n")
                                               << "> > asked\n> > twice\n> answered\n> \n\n";
        QTest::newRow("a line too long") << (longLine + QStringLiteral("\nend\n")).toLatin1()
                                         << QStringLiteral("> ") + QStringLiteral("word ").repeated(15).trimmed()
                                                + QStringLiteral("\n> word word word word end\n> \n\n");
    }

    void followupQuoteKeepsTheLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, quote);
        // The rows hold only with wrapping on, which is not set here but expected from the
        // defaults. replyBodyAndReferences() turns it off, so this also fails if that setting is
        // carried over.
        QVERIFY(Config::getBool(ConfigKey::AutoWrapCompose));
        const QByteArray raw = mailFrom("From: Ann <ann@example.net>\nNewsgroups: alt.test\n"
                                        "Subject: Lines\nMessage-ID: <lines@example.net>\n", body);
        SendWindow *w = openOn(9, raw, Newsgroup);
        QCOMPARE(int(w->mode()), 9);
        QCOMPARE(w->initialBody(), QStringLiteral("Ann <ann@example.net> wrote:\n\n") + quote);
    }

    // A reply quotes the text part and carries no attachment, unlike the inline forward in
    // inlineForward(), which keeps a part of the same shape.
    void replyLeavesAttachmentsOut()
    {
        const QByteArray raw = "From: a@example.net\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                               "--b\nContent-Type: text/plain\n\nText\n--b\nContent-Type: application/pdf; name=x.pdf\n"
                               "Content-Transfer-Encoding: base64\n\nAAEC\n--b--\n";
        SendWindow *w = openOn(7, raw, Nowhere);
        QVERIFY(w->attachmentItems().isEmpty());
        QVERIFY(w->initialBody().contains(QLatin1String("> Text")));
    }

    // With filing in the source folder switched on, only an ordinary mail folder is used for the
    // sent copy. For a newsgroup or a list folder the window keeps to the identity's sent group.
    void fileInSameFolder_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<bool>("inSource");
        QTest::newRow("mail folder") << int(MailFolder) << true;
        QTest::newRow("newsgroup") << int(Newsgroup) << false;
        QTest::newRow("list folder") << int(ListFolder) << false;
    }

    void fileInSameFolder()
    {
        QFETCH(int, where);
        QFETCH(bool, inSource);
        Config::setBool(ConfigKey::FileInSameFolder, true);
        Group *sent = folder(QStringLiteral("My sent"));
        // Both sent groups point to the same folder, so the expected result does not depend on
        // whether the window counts as mail or news.
        me->setSentMailGroup(sent);
        me->setSentNewsGroup(sent);
        SendWindow *w = openOn(7, mailFrom("From: a@example.net\n"), where);
        Group *source = where == MailFolder ? mailFolder : where == ListFolder ? listFolder : newsgroup;
        QCOMPARE(w->recipients().fileInGroup.data(), inSource ? source : sent);
    }

    // The body starts with an empty line, then the separator "-- " with its blank, then the
    // signature ending in exactly one newline: "Me\nHere" gains one, "Me\n" keeps its own. Without
    // a signature the body is fully empty, with no blank line or separator left behind.
    void signatures_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("body");
        QTest::newRow("with the separator") << quint32(IdentityFlag::Primary) << "Me\nHere" << "\n-- \nMe\nHere\n";
        QTest::newRow("without it") << quint32(IdentityFlag::Primary | IdentityFlag::NoSeparator) << "Me\n"
                                    << "\nMe\n";
        QTest::newRow("no signature") << quint32(IdentityFlag::Primary) << "" << "";
    }

    void signatures()
    {
        QFETCH(quint32, flags);
        QFETCH(QString, signature);
        QFETCH(QString, body);
        // Each row needs its own identity flags, so the identity from init() is dropped and a new
        // one takes id 1. From here on the test works through own, not through me.
        forgetIdentities();
        Identity *own = identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, flags);
        if (!signature.isEmpty()) {
            // The text is stored under a name, and the identity refers to it by that name, so both
            // steps are needed for the signature to appear.
            QVERIFY(own->writeSignature(QStringLiteral("Work"), signature));
            own->signature = QStringLiteral("Work");
        }
        SendWindow *w = window(1);
        QCOMPARE(w->initialBody(), body);
        QCOMPARE(w->recipients().from, QStringLiteral("Me <me@example.org>"));
    }

    // A leading "fw:" and a closing "(fwd)" are both taken off in any case before "Fw: " is put in
    // front: "fw: Hello (FWD)" is cut down to "Hello" and becomes "Fw: Hello".
    void forwardSubject_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("forward");
        QTest::newRow("Fw: and (fwd)") << "fw: Hello (FWD)" << "Fw: Hello";
        QTest::newRow("capitals glued to the text") << "FW:Report" << "Fw: Report";
        QTest::newRow("plain") << "Minutes" << "Fw: Minutes";
        QTest::newRow("empty") << "" << "Fw: ";
    }

    void forwardSubject()
    {
        QFETCH(QString, subject);
        QFETCH(QString, forward);
        // Forwarding inline (11) and as an attachment (12) must give the same subject.
        for (int mode : {11, 12}) {
            SendWindow *w = openOn(mode, mailFrom("From: a@example.net\nSubject: " + subject.toUtf8() + "\n"), Nowhere);
            QCOMPARE(w->headers().subject, forward);
            QVERIFY(w->headers().inReplyTo.isEmpty() && w->headers().references.isEmpty());
        }
    }

    // The file name comes from the subject, or is "Untitled" when there is none. The extension
    // depends on the source: .nws if it has a Newsgroups header, otherwise .eml.
    void forwardAsAttachment_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("mail") << mailFrom("From: a@example.net\nSubject: Minutes\n", "one\ntwo\n") << "Minutes.eml";
        QTest::newRow("empty subject") << mailFrom("From: a@example.net\n", "one\ntwo\n") << "Untitled.eml";
        QTest::newRow("news") << mailFrom("From: a@example.net\nNewsgroups: alt.test\n", "one\ntwo\n")
                              << "Untitled.nws";
        // The subject is cut to 80 characters before the extension is added, so the whole name has
        // 84.
        QTest::newRow("100 characters") << mailFrom("From: a@example.net\nSubject: " + QByteArray(100, 'y') + "\n", "one\ntwo\n")
                                        << QString(80, QLatin1Char('y')) + QStringLiteral(".eml");
    }

    void forwardAsAttachment()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, name);
        SendWindow *w = openOn(12, raw, Nowhere, QString(), QStringLiteral("carl@example.com"));
        // The source goes into the attachment complete with its headers, but with CRLF line ends.
        // The raw text here has bare LF only, so a plain replacement cannot double a CR.
        QByteArray crlf = raw;
        crlf.replace("\n", "\r\n");
        // Comparing with a list of one string also proves that nothing else is attached.
        QCOMPARE(attachmentSummary(w),
                 QStringList(name + QStringLiteral("|message/rfc822|") + QString::fromLatin1(crlf)));
        QCOMPARE(w->recipients().to, QStringLiteral("carl@example.com"));
        QVERIFY(w->initialBody().isEmpty());
    }

    void inlineForward()
    {
        const QByteArray raw = "From: Ann <ann@example.net>\nTo: me@example.org\nDate: Mon, 14 Dec 2026 10:00:00 +0000\n"
                               "Subject: Minutes\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                               "--b\nContent-Type: text/plain; charset=iso-8859-1\n\nThe text\n"
                               "--b\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
                               "Content-Transfer-Encoding: base64\n\nAAEC\n--b--\n";
        SendWindow *w = openOn(11, raw, Nowhere);
        // The header block has its own order, with Date first, although the source starts with
        // From and To. The MIME headers are left out, and an empty line stands on either side of
        // the text.
        QCOMPARE(w->initialBody(), QStringLiteral("----- Begin forwarded message -----\n"
                                                "Date: Mon, 14 Dec 2026 10:00:00 +0000\n"
                                                "From: Ann <ann@example.net>\nTo: me@example.org\n"
                                                "Subject: Minutes\n\nThe text\n\n"
                                                "------ End forwarded message ------\n"));
        // The content is compared in its decoded form. The explicit length of 3 is needed because
        // the literal starts with a NUL, where a constructor without a length would stop at once.
        QCOMPARE(attachmentSummary(w), QStringList(QStringLiteral("data.bin|application/octet-stream|")
                                                   + QString::fromLatin1(QByteArray("\x00\x01\x02", 3))));
        // 4 is the MIB number of ISO-8859-1, the charset named by the text part.
        QCOMPARE(w->options().charsetMib, 4);
        // The identity named in the source's To.
        QCOMPARE(w->identity(), me);
    }

    // "fixed" tells whether the draft records a choice at all, "sign" what the choice was. Any
    // text other than YES in these rows reads as no but still counts as the user's choice; only a
    // missing header leaves it open.
    void draftsReadBack_data()
    {
        QTest::addColumn<QByteArray>("signHeader");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("YES") << QByteArray("X-Orvane-Sign: YES\n") << true << true;
        QTest::newRow("other text") << QByteArray("X-Orvane-Sign: maybe\n") << false << true;
        QTest::newRow("absent") << QByteArray() << false << false;
    }

    void draftsReadBack()
    {
        QFETCH(QByteArray, signHeader);
        QFETCH(bool, sign);
        QFETCH(bool, fixed);
        // Each row runs once as mail and once as news, since the two kinds restore different
        // recipient fields: Bcc for mail, Followup-To for news.
        for (bool news : {false, true}) {
            const QByteArray raw = mailFrom("From: Me <me@example.org>\n"
                                            + QByteArray(news ? "Newsgroups: alt.test\nFollowup-To: alt.x\n"
                                                              : "To: bob@example.net\nBcc: b2@example.net\n")
                                            + "Subject: Draft\nX-Orvane-Encrypt: no\n" + signHeader,
                                            "Draft body\n");
            const int number = store(groupStore().drafts(), raw);
            // Mode 16 reopens a stored message and never stays as it is: the window settles on 15
            // if the draft has newsgroups and on 13 otherwise.
            SendWindow *w = window(16, nullptr, groupStore().drafts(), number);
            QCOMPARE(int(w->mode()), news ? 15 : 13);
            // The window stays bound to the stored draft by its number.
            // reeditOutsideDraftsOwnsNoDraft() shows the opposite case.
            QVERIFY(w->drafts().keeps());
            QCOMPARE(w->drafts().number(), number);
            QCOMPARE(w->options().sign, sign);
            QCOMPARE(w->options().signSetByUser, fixed);
            QVERIFY(w->options().encryptSetByUser && !w->options().encrypt);
            QCOMPARE(w->initialBody(), QStringLiteral("Draft body\n"));
            QCOMPARE(w->headers().subject, QStringLiteral("Draft"));
            QCOMPARE(w->recipients().from, QStringLiteral("Me <me@example.org>"));
            QCOMPARE(w->recipients().newsgroups, news ? QStringLiteral("alt.test") : QString());
            QCOMPARE(w->recipients().followupTo, news ? QStringLiteral("alt.x") : QString());
            QCOMPARE(w->recipients().bcc, news ? QString() : QStringLiteral("b2@example.net"));
            // The X-Orvane headers were turned into options, so they must not show up again as
            // extra headers.
            QVERIFY(w->headers().extraHeaders.isEmpty());
        }
    }

    // Reopening from the outbox gives the same mode 13 as a mail draft, but the tie to a draft
    // depends on the group: outside the drafts group the window keeps none, and its number is 0.
    void reeditOutsideDraftsOwnsNoDraft()
    {
        const int number = store(groupStore().outbox(),
                                 mailFrom("From: me@example.org\nTo: b@example.net\n"));
        SendWindow *w = window(16, nullptr, groupStore().outbox(), number);
        QCOMPARE(int(w->mode()), 13);
        QVERIFY(!w->drafts().keeps());
        QCOMPARE(w->drafts().number(), 0);
    }

    // The list is found by its address among the recipients, even in Bcc. The message lies in the
    // ordinary mail folder, so the folder cannot be what turns 13 into 14.
    void resendToList_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("finalMode");
        QTest::newRow("list in Bcc") << QByteArray("To: bob@example.net\nBcc: tests@lists.example\n") << 14;
        QTest::newRow("no list") << QByteArray("To: bob@example.net\n") << 13;
    }

    void resendToList()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, finalMode);
        SendWindow *w = openOn(13, mailFrom("From: a@example.net\n" + headers), MailFolder);
        QCOMPARE(int(w->mode()), finalMode);
        // The sender is taken from the source even though no identity of the test has that
        // address.
        QCOMPARE(w->recipients().from, QStringLiteral("a@example.net"));
    }

    void takenAsItIsKeepsOtherHeaders()
    {
        QByteArray raw;
        // These headers must not survive as extra headers when a message is taken over as it is. A
        // name added to or removed from the list also needs the count below changed.
        const QStringList removed = {
            "User-Agent", "Content-Type", "Content-Transfer-Encoding", "Content-Disposition", "Message-ID",
            "Date", "Lines", "Mail-Followup-To", "To", "CC", "BCC", "From", "Reply-To", "Followup-To",
            "Newsgroups", "Archive", "X-No-Archive", "Subject", "MIME-Version", "Posted-And-Mailed",
            "X-ORVANE-SIGN", "X-ORVANE-ENCRYPT", "X-ORVANE-RCPT-TO", "X-ORVANE-MAIL-FROM", "References",
            "In-Reply-To", "Supersedes", "Distribution", "X-Organization", "Organization",
            "Disposition-Notification-To", "Return-Receipt-To", "Importance", "Path", "NNTP-Posting-Host",
            "Received"};
        QCOMPARE(removed.size(), 36);
        int n = 0;
        for (const QString &name : removed) {
            // Every case, twice, with a continuation line each.
            const QByteArray spelled = (n++ % 2) ? name.toLower().toLatin1() : name.toLatin1();
            // A continuation line must go together with its header. If only the first line were
            // removed, "  continued" would be left over and attach itself to the header before it.
            raw += spelled + ": value\n  continued\n" + spelled + ": again\n";
            // n already counts the name just written, so this falls after the fifth, Message-ID. A
            // kept header thus stands between removed ones, and the comparison below shows that
            // its folding and its place before Keywords survive.
            if (n == 5)
                raw += "X-Kept: one\n\tfolded\n";
        }
        raw += "Keywords: last\n\nBody\n";
        SendWindow *w = openOn(13, raw, MailFolder);
        QCOMPARE(w->headers().extraHeaders, QByteArray("X-Kept: one\n\tfolded\nKeywords: last\n"));
    }

    // The first part, being HTML, becomes the body and switches the window to rich text. The named
    // text/plain part is kept as an attachment instead of being joined to the body, and the
    // attachments keep the order of the source.
    void takenAsItIsKeepsParts()
    {
        const QByteArray raw = "From: a@example.net\nTo: b@example.net\nMIME-Version: 1.0\n"
                               "Content-Type: multipart/mixed; boundary=b\n\n"
                               "--b\nContent-Type: text/html; charset=utf-8\n\n<p>Hi</p>\n"
                               "--b\nContent-Type: text/plain; name=\"notes.txt\"\n\nline one\r\nline two\n"
                               "--b\nContent-Type: image/png; name=\"p.png\"\nContent-Transfer-Encoding: base64\n\niVBO\n"
                               "--b--\n";
        SendWindow *w = openOn(13, raw, MailFolder);
        QVERIFY(w->sourceWasHtml());
        QVERIFY(w->options().richText);
        QCOMPARE(w->initialBody(), QStringLiteral("<p>Hi</p>\n"));
        // 106 is the MIB number of UTF-8, read from the charset of the HTML part.
        QCOMPARE(w->options().charsetMib, 106);
        QStringList names;
        for (SendAttachmentItem *item : w->attachmentItems())
            names << item->name() + QLatin1Char('|') + item->mimeType();
        QCOMPARE(names, (QStringList{"notes.txt|text/plain", "p.png|image/png"}));
    }

    // Message number 0 means that there is a group but no source message. In a list folder the
    // request for a news post (6) becomes a list post (18) with address and subject prefix filled
    // in; in a newsgroup it stays 6.
    void newPostInListFolder()
    {
        SendWindow *w = window(6, nullptr, listFolder, 0);
        QCOMPARE(int(w->mode()), 18);
        QCOMPARE(w->recipients().to, QStringLiteral("tests@lists.example"));
        QCOMPARE(w->headers().subject, QStringLiteral("[tests] "));
        SendWindow *news = window(6, nullptr, newsgroup, 0);
        QCOMPARE(int(news->mode()), 6);
        QCOMPARE(news->recipients().newsgroups, QStringLiteral("alt.test"));
    }

    void preselectedGroups_data()
    {
        QTest::addColumn<QList<int>>("kinds"); // 0 newsgroup, 1 list folder
        QTest::addColumn<int>("finalMode");
        QTest::addColumn<QString>("newsgroups");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("subject");
        // With newsgroups among the choices the window remains a news post and the list moves to
        // Cc, yet its subject prefix is still used. In the next row there is no newsgroup, so the
        // list takes To and the mode becomes 18.
        QTest::newRow("two newsgroups and a list") << QList<int>{0, 1, 0} << 6 << "alt.test, alt.second" << ""
                                                   << "tests@lists.example" << "[tests] ";
        QTest::newRow("only lists") << QList<int>{1} << 18 << "" << "tests@lists.example" << "" << "[tests] ";
    }

    void preselectedGroups()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(int, finalMode);
        QFETCH(QString, newsgroups);
        QFETCH(QString, to);
        QFETCH(QString, cc);
        QFETCH(QString, subject);
        Group *second = folder(QStringLiteral("alt.second"), GroupType::Newsgroup);
        QList<Group *> groups;
        // Tells the first newsgroup from later ones: the kinds 0, 1, 0 become alt.test, the list
        // folder and alt.second. A third 0 would name alt.second again.
        int newsSeen = 0;
        for (int kind : kinds)
            groups << (kind == 1 ? listFolder : newsSeen++ == 0 ? newsgroup : second);
        SendWindow *w = window(6, nullptr, nullptr, 0, QString(), &groups);
        QCOMPARE(int(w->mode()), finalMode);
        QCOMPARE(w->recipients().newsgroups, newsgroups);
        QCOMPARE(w->recipients().to, to);
        QCOMPARE(w->recipients().cc, cc);
        QCOMPARE(w->headers().subject, subject);
    }

    // The identity that most of the chosen groups use wins: 2, 3, 3 gives 3. On a tie, as in 2, 3,
    // it is the one met first.
    void preselectedIdentity_data()
    {
        QTest::addColumn<QList<int>>("identities");
        QTest::addColumn<int>("chosen");
        QTest::newRow("A, B, B") << QList<int>{2, 3, 3} << 3;
        QTest::newRow("A, B") << QList<int>{2, 3} << 2;
    }

    void preselectedIdentity()
    {
        QFETCH(QList<int>, identities);
        QFETCH(int, chosen);
        identity(QStringLiteral("A"), QStringLiteral("a@example.org"), 2);
        identity(QStringLiteral("B"), QStringLiteral("b@example.org"), 3);
        QList<Group *> groups;
        for (int id : identities) {
            // The running size makes the names g0, g1 and so on, so groups that share an identity
            // still have different names.
            Group *group = folder(QStringLiteral("g%1").arg(groups.size()), GroupType::Newsgroup);
            group->identityId = id;
            groups << group;
        }
        SendWindow *w = window(6, nullptr, nullptr, 0, QString(), &groups);
        QCOMPARE(w->identity(), identityById(chosen));
        QCOMPARE(w->recipients().from, identityById(chosen)->fromHeader());
    }

    void characterSet_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("mib");
        // The locale's codec here is UTF-8.
        QTest::newRow("nothing set: the locale's") << 0 << QByteArray() << 106;
        // Setting 4 acts as if nothing were set, whereas the last row shows that the same number
        // is kept when it comes from the source message.
        QTest::newRow("ISO-8859-1 set: the locale's") << 4 << QByteArray() << 106;
        QTest::newRow("another set") << 2252 << QByteArray() << 2252;
        // The charset of the message being answered comes before the locale's, but only if it is
        // known; the next row falls back to 106.
        QTest::newRow("the source part's") << 0 << QByteArray("Content-Type: text/plain; charset=iso-8859-2\n") << 5;
        QTest::newRow("an unknown source charset") << 0 << QByteArray("Content-Type: text/plain; charset=x-none\n") << 106;
        // A source in plain ASCII names no set worth keeping: the window's own stands.
        QTest::newRow("a source without a charset") << 0 << QByteArray("Content-Type: text/plain\n") << 106;
        QTest::newRow("a US-ASCII source") << 0 << QByteArray("Content-Type: text/plain; charset=US-ASCII\n") << 106;
        QTest::newRow("a Latin-1 source") << 0 << QByteArray("Content-Type: text/plain; charset=iso-8859-1\n") << 4;
    }

    void characterSet()
    {
        QFETCH(int, setting);
        QFETCH(QByteArray, source);
        QFETCH(int, mib);
        Config::setInt(ConfigKey::CharacterSet, setting);
        // An empty source stands for a new message with nothing to answer; any other is added to
        // the headers of a mail that is then replied to.
        SendWindow *w = source.isEmpty() ? window(1) : openOn(7, mailFrom("From: a@example.net\n" + source), Nowhere);
        QCOMPARE(w->options().charsetMib, mib);
    }

    void headerEditorFromTheStart()
    {
        // The option is set before the window opens, because the test is about an editor that is
        // there from the start.
        Config::setBool(ConfigKey::EditHeaders, true);
        SendWindow *w = openOn(7, mailFrom("From: Ann <ann@example.net>\nSubject: Hi\n"), Nowhere);
        QVERIFY(w->headerEditor());
        const QByteArray shown = w->headerEditor()->toPlainText().toLatin1();
        // Date, Message-ID and User-Agent are not in the source, so finding them proves that the
        // editor shows the headers of the new message, not those of the one answered.
        for (const char *name : {"Date", "From", "To", "Subject", "Message-ID", "User-Agent"})
            QVERIFY2(headerNames(shown).contains(QLatin1String(name)), name);
        QCOMPARE(headerValue(shown, QStringLiteral("To")), QStringLiteral("Ann <ann@example.net>"));
    }

    // With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): a reply with its
    // quote and signature, and an inline forward carrying the source's attachment.
    void screenshots()
    {
        const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
        // Without the variable the test counts as skipped, not failed, so ordinary runs write no
        // files.
        if (directory.isEmpty())
            QSKIP("screenshots are taken by scripts/screenshots.sh");
        QVERIFY(me->writeSignature(QStringLiteral("Work"), QStringLiteral("Me, at work")));
        me->signature = QStringLiteral("Work");
        const QByteArray raw = "From: Ann Example <ann@example.net>\nTo: me@example.org\nCc: bob@example.net\n"
                               "Date: Mon, 14 Dec 2026 10:00:00 +0000\nSubject: Minutes\nMessage-ID: <m@example.net>\n"
                               "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                               "--b\nContent-Type: text/plain\n\nHello,\n\nthe minutes are attached.\n\nAnn\n"
                               "--b\nContent-Type: application/pdf; name=\"minutes.pdf\"\n"
                               "Content-Transfer-Encoding: base64\n\nJVBERg==\n--b--\n";
        for (int mode : {8, 11}) {
            SendWindow *w = openOn(mode, raw, MailFolder);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // Exposed only means that the window has reached the screen; the extra wait lets
            // pending events run before the picture is taken.
            QTest::qWait(200);
            // save() returns false if the file cannot be written, so a missing directory fails the
            // test instead of passing unnoticed.
            QVERIFY(w->grab().save(directory + (mode == 8 ? QStringLiteral("/compose-replyall.png")
                                                          : QStringLiteral("/compose-forward.png"))));
        }
    }

    void mailto()
    {
        // The percent codes are decoded as UTF-8: %C3%A9 becomes one é and %E2%82%AC one euro
        // sign. The body gains a final newline, and the attach field adds no attachment.
        SendWindow *w = window(17, nullptr, nullptr, 0,
                               QStringLiteral("mailto:bob@example.net?subject=Caf%C3%A9%20%E2%82%AC&cc=carl@example.com"
                                              "&body=Hello%20there&attach=/etc/passwd"));
        QCOMPARE(int(w->mode()), 17);
        QCOMPARE(w->recipients().to, QStringLiteral("bob@example.net"));
        QCOMPARE(w->recipients().cc, QStringLiteral("carl@example.com"));
        QCOMPARE(w->headers().subject, QStringLiteral("Caf\u00e9 \u20ac"));
        QCOMPARE(w->initialBody(), QStringLiteral("Hello there\n"));
        QCOMPARE(w->recipients().from, QStringLiteral("Me <me@example.org>"));
        QVERIFY(w->attachmentItems().isEmpty());
    }
};

// The class is declared in this source file rather than in a header, so its moc output has to be
// included below, after the declaration.
QTEST_MAIN(TestComposeInit)
#include "tst_composeinit.moc"
