/*
 * Checks how percent placeholders in a template are replaced by values from a source message, and
 * what reaches the outbox when such an answer is sent. The large table compares whole byte strings
 * from expandTemplateBytes(); later tests go through named template files, the hooks that lists
 * and filters call, and a SendWindow whose queued copy is read back. Template files, the identity
 * and open windows are shared by the whole process, so init() resets them and cleanup() deletes
 * leftover windows. The hooks are installed once, before the first test.
 */
#include "composefixture.h"
#include "scriptedprompts.h"

#include "compose/composeregistration.h"
#include "message/addresses.h"
#include "compose/templateexpansion_p.h"
#include "compose/templates.h"
#include "compose/templatesregistration.h"
#include "filters/filter.h"
#include "filters/filterports.h"
#include "folders/folderports.h"
#include "toolkit/util/appinfo.h"

#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace composefixture;

namespace {

// Has neither Reply-To nor Followup-To, so the fallback rows can use it as it is; rows that need
// one of those fields insert it into a copy. One display name is quoted and one is not, which
// shows whether a value is passed on as written.
const QByteArray answered =
    "From: \"Ann Example\" <ann@example.net>\n"
    "To: Bob One <bob@example.org>, \"Carl Two\" <carl@example.com>\n"
    "Cc: dora@example.com\n"
    "Subject: Plans\n"
    "Date: Tue, 15 Dec 2026 10:30:00 +0000\n"
    "Message-ID: <m1@example.net>\n"
    "Newsgroups: comp.test\n"
    "Organization: Example Org\n"
    "X-Note: kept (with a comment)\n"
    "\n"
    "Hello there.\n"
    "Second line.\n";

// Display names, a subject and a Reply-To whose encoded words decode to line breaks and a
// header line of their own.
const QByteArray hostile =
    "From: =?utf-8?q?Mallory=0ABcc=3A_evil=40x=2Etest?= <mallory@x.test>\n"
    "Reply-To: =?utf-8?q?Reply=0D=0ABcc=3A_evil=40x=2Etest?= <reply@x.test>\n"
    "To: me@example.org\n"
    "Subject: =?utf-8?q?Hi=0ABcc=3A_evil=40x=2Etest=00?=\n"
    "\n"
    "Text\n";

// Puts outside values into header lines and into the body, so one expansion shows how the same
// value is treated in both places.
const QByteArray answerTemplate =
    "To: %replyto\n"
    "Subject: Re: %subject\n"
    "X-From-Name: %from[name]\n"
    "\n"
    "Dear %from[name],\n"
    "about %subject: noted.\n";

// Lets pending events run without blocking: the zero timer ends the nested loop as soon as the
// loop gets round to it.
void turnEventLoop()
{
    QEventLoop turn;
    QTimer::singleShot(0, &turn, &QEventLoop::quit);
    turn.exec();
}

} // namespace

// QtTest runs init() and cleanup() around each row of a table, not just around each function, so
// no row sees the windows or template files of the row before.
class TestTemplateExpansion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startProcess();
        registerTemplatesAndSpelling();
        // The program's own answers to a filter's Reply action.
        replyTemplates().install(templatesForFilters());
        // Both hook sets must be in place before a filter runs its Reply action: one supplies the
        // expanded template, the other the compose window.
        composeService().install(composeWindowsForFilters());
    }

    void init()
    {
        resetAll();
        // The %identity row expects exactly this name and address.
        identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        QDir(templatesDirectory()).removeRecursively();
    }

    void cleanup()
    {
        // The list is copied first, so qDeleteAll() walks entries that stay put even if a dying
        // window leaves the shared list.
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every expected text ends with a line end that the expansion itself adds, even where the
    // template already has one: "Subject: %subject\n" gives "Subject: Plans\n\n".
    void placeholders_data()
    {
        QTest::addColumn<QByteArray>("templateText");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("expanded");
        // "Cc:" occurs once in the message, so each replace() inserts a single new field in front
        // of it.
        const QByteArray replyTo = QByteArray(answered).replace("Cc:", "Reply-To: Desk <desk@example.net>, help@example.net\nCc:");
        const QByteArray followup = QByteArray(answered).replace("Cc:", "Followup-To: poster\nCc:");
        // Placeholder names and their arguments match in any case.
        QTest::newRow("names of a list, in capitals") << QByteArray("%TO[NAME]") << answered << QByteArray("Bob One, Carl Two\n");
        QTest::newRow("addresses of a list") << QByteArray("%to[address]") << answered
                                             << QByteArray("bob@example.org, carl@example.com\n");
        QTest::newRow("the header as it reads") << QByteArray("%to") << answered
                                                << QByteArray("Bob One <bob@example.org>, \"Carl Two\" <carl@example.com>\n");
        QTest::newRow("an entry without a name names itself") << QByteArray("%cc[name]") << answered
                                                              << QByteArray("dora@example.com\n");
        QTest::newRow("no Reply-To: the From") << QByteArray("%replyto") << answered
                                               << QByteArray("\"Ann Example\" <ann@example.net>\n");
        // The name form drops the quotes that the full From value in the row above keeps.
        QTest::newRow("no Reply-To: the From's name") << QByteArray("%replyto[name]") << answered
                                                      << QByteArray("Ann Example\n");
        QTest::newRow("Reply-To addresses") << QByteArray("%replyto[address]") << replyTo
                                            << QByteArray("desk@example.net, help@example.net\n");
        QTest::newRow("single entry: name and address") << QByteArray("%from[name] <%from[address]>") << answered
                                                        << QByteArray("Ann Example <ann@example.net>\n");
        QTest::newRow("no Followup-To: the newsgroups") << QByteArray("%followupto") << answered
                                                        << QByteArray("comp.test\n");
        // The keyword is handed on as it stands; it is not turned into the author's address.
        QTest::newRow("Followup-To") << QByteArray("%followupto") << followup << QByteArray("poster\n");
        QTest::newRow("a doubled percent sign") << QByteArray("100%% sure, %%") << answered
                                                << QByteArray("100% sure, %\n");
        // The scan goes from left to right and takes "%%" as a pair, so "from" is left as plain
        // text.
        QTest::newRow("a doubled percent sign before a name") << QByteArray("%%from") << answered
                                                              << QByteArray("%from\n");
        // The first two signs become one, and the third starts a placeholder: "%" followed by
        // "Plans".
        QTest::newRow("three percent signs") << QByteArray("%%%subject") << answered << QByteArray("%Plans\n");
        QTest::newRow("a digit or a blank after it") << QByteArray("%5 and % x, 50%") << answered
                                                     << QByteArray("%5 and % x, 50%\n");
        QTest::newRow("the Date header as written") << QByteArray("%date") << answered
                                                    << QByteArray("Tue, 15 Dec 2026 10:30:00 +0000\n");
        QTest::newRow("the date in a format") << QByteArray("%date[yyyy-MM-dd hh:mm]") << answered
                                              << QByteArray("2026-12-15 10:30\n");
        // Both %now rows compare with a fixed moment, so they need the test process's clock to
        // stand at noon on 15 December 2026.
        QTest::newRow("now") << QByteArray("%now") << answered << QByteArray("Tue Dec 15 12:00:00 2026\n");
        QTest::newRow("now in a format") << QByteArray("%now[d MMMM yyyy]") << answered
                                         << QByteArray("15 December 2026\n");
        QTest::newRow("the body") << QByteArray("%body") << answered << QByteArray("Hello there.\nSecond line.\n\n");
        // The body ends with a line end, and the empty rest after it is quoted too, hence the lone
        // "> " line.
        QTest::newRow("the body quoted") << QByteArray("%body[QUOTED]") << answered
                                         << QByteArray("You wrote:\n\n> Hello there.\n> Second line.\n> \n\n");
        QTest::newRow("an unknown name disappears") << QByteArray("[%nosuchthing]") << answered << QByteArray("[]\n");
        // An unknown argument is swallowed with its brackets and the plain value is used.
        QTest::newRow("an argument the name does not know") << QByteArray("%subject[name] %followupto[x]")
                                                            << answered << QByteArray("Plans comp.test\n");
        // Without a closing bracket the name still counts as a placeholder, and "[name" stays as
        // text.
        QTest::newRow("a bracket left open is text") << QByteArray("%subject[name") << answered
                                                     << QByteArray("Plans[name\n");
        // Values are not scanned again: a subject holding "%from %%" comes out unchanged, both
        // signs included.
        QTest::newRow("a value holding a placeholder") << QByteArray("%subject")
                                                       << QByteArray(answered).replace("Subject: Plans", "Subject: %from %%")
                                                       << QByteArray("%from %%\n");
        // The field name matches in any case. A field the message lacks gives nothing, which
        // leaves the two bars side by side.
        QTest::newRow("a header by name, comments kept") << QByteArray("%header[x-note]|%header[X-Missing]|%sender")
                                                         << answered << QByteArray("kept (with a comment)||\n");
        // left() keeps the line end of the last header field, which here stands for the one the
        // expansion adds.
        QTest::newRow("the whole header block") << QByteArray("\n%header") << answered
                                                << "\n" + answered.left(answered.indexOf("\n\n") + 1);
        QTest::newRow("message id, newsgroups, organisation")
            << QByteArray("%messageid %newsgroups %organization") << answered
            << QByteArray("<m1@example.net> comp.test Example Org\n");
        QTest::newRow("the identity of the answer") << QByteArray("%identity|%identity[name]|%identity[address]")
                                                    << answered << QByteArray("Me <me@example.org>|Me|me@example.org\n");
        // The expected text is built at run time from the same sources, so the row holds on any
        // system and Qt release.
        QTest::newRow("program, library and system")
            << QByteArray("%orvaneversion %qtversion %platform") << answered
            << (appVersion() + QLatin1Char(' ') + QLatin1String(qVersion()) + QLatin1Char(' ') + osName() + QLatin1Char('\n')).toUtf8();
        QTest::newRow("empty template: one empty line") << QByteArray() << answered << QByteArray("\n");
        QTest::newRow("a template ending with a line end") << QByteArray("Subject: %subject\n") << answered
                                                           << QByteArray("Subject: Plans\n\n");
        // The Latin-1 bytes FC and DF come out as the UTF-8 pairs C3 BC and C3 9F. The literal is
        // split before "e" because the hex escape would otherwise take that letter as another
        // digit.
        QTest::newRow("8-bit text in and out") << QByteArray("Subject: \xc2\xbb%subject\xc2\xab")
                                               << QByteArray(answered).replace("Subject: Plans", "Subject: =?iso-8859-1?q?Gr=FC=DFe?=")
                                               << QByteArray("Subject: \xc2\xbbGr\xc3\xbc\xc3\x9f" "e\xc2\xab\n");
        // With an empty source the placeholders vanish and the text around them stays, down to the
        // blank after "To:".
        QTest::newRow("a new message: no values") << QByteArray("To: %to\nSubject: Hello %from[name]\n\nHi")
                                                  << QByteArray() << QByteArray("To: \nSubject: Hello \n\nHi\n");
    }

    void placeholders()
    {
        QFETCH(QByteArray, templateText);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, expanded);
        QCOMPARE(expandTemplateBytes(templateText, Message(source)), expanded);
    }

    void namedTemplates()
    {
        putFile(templatesDirectory() + QStringLiteral("/Answer"), "Subject: Re: %subject\n\n%body[quoted]");
        const Message reply = expandTemplate(QStringLiteral("Answer"), Message(answered));
        QCOMPARE(reply.subject(), QStringLiteral("Re: Plans"));
        QCOMPARE(reply.bodyBytes(), QByteArray("You wrote:\n\n> Hello there.\n> Second line.\n> \n\n"));
        const Message fresh = newMessageFromTemplate(QStringLiteral("Answer"));
        // Without a source the line reads "Subject: Re: ", and the parsed subject has lost the
        // blank at its end.
        QCOMPARE(fresh.subject(), QStringLiteral("Re:"));
        // A missing template is one empty line: no header, an empty body.
        const Message missing = expandTemplate(QStringLiteral("Gone"), Message(answered));
        QCOMPARE(missing.rawData(), QByteArray("\n"));
        QVERIFY(missing.headerFields().isEmpty());
    }

    // Outside mail decides what the values hold; the template alone decides the header
    // lines of the answer.
    void valuesAddNoHeaderLines()
    {
        const QByteArray bytes = expandTemplateBytes(answerTemplate, Message(hostile));
        const Message result(bytes);
        QCOMPARE(headerNames(bytes), (QStringList{"To", "Subject", "X-From-Name"}));
        // Cut at the first empty line, because the body may hold line breaks from the values.
        const QByteArray headerPart = bytes.left(bytes.indexOf("\n\n"));
        QVERIFY2(!headerPart.contains('\r') && !headerPart.contains('\0'), bytes.constData());
        // The display name contains an address of its own, which must not be counted as a second
        // recipient.
        QCOMPARE(splitAddresses(result.to()), QStringList{"reply@x.test"});
        QVERIFY(result.bcc().isEmpty());
        // The text is kept inside the field's value; what it loses is the power to start a line.
        QVERIFY(result.header(QStringLiteral("X-From-Name")).contains(QLatin1String("Bcc: evil@x.test")));
        // In the body the same values keep their line breaks.
        const QByteArray body = result.bodyBytes();
        QVERIFY2(body.startsWith("Dear Mallory\nBcc: evil@x.test,\nabout Hi\nBcc: evil@x.test"), body.constData());
    }

    void wholeBlocksGoInAsTheyStand()
    {
        // Unlike a single value, %header keeps its line breaks in the header part. X-Extra follows
        // as a tenth field because the block's last line is ended by the template.
        const QByteArray bytes = expandTemplateBytes("%header\nX-Extra: 1\n\n%body", Message(answered));
        QCOMPARE(headerNames(bytes), (QStringList{"From", "To", "Cc", "Subject", "Date", "Message-ID",
                                                 "Newsgroups", "Organization", "X-Note", "X-Extra"}));
    }

    void respondWithTemplateQueuesNoExtraRecipient_data()
    {
        QTest::addColumn<bool>("throughFilter");
        QTest::newRow("a window that sends at once") << false;
        QTest::newRow("a filter's reply") << true;
    }

    void respondWithTemplateQueuesNoExtraRecipient()
    {
        QFETCH(bool, throughFilter);
        account(AccountType::SMTP, 1, 1);
        putFile(templatesDirectory() + QStringLiteral("/Answer"), answerTemplate);
        // Nothing is scripted, since both ways of sending must finish without a question.
        ScriptedPrompts prompts;
        Message source(hostile);
        if (throughFilter) {
            // One Reply action naming the template; runActions() is called directly, so matching
            // the filter against the message plays no part.
            Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {},
                          {FilterAction{FilterActionType::Reply, {QStringLiteral("Answer")}}}, {}, 0, QString());
            Group *target = groupStore().inbox();
            filter.runActions(source, &target, false);
        } else {
            Message expanded;
            // Stops here if the template was not found, before a window is built on an empty
            // message.
            QVERIFY(templatesForLists().expandTemplate(QStringLiteral("Answer"), source, &expanded));
            new SendWindow(ComposeMode::RespondWithTemplate, &expanded, nullptr, 0, QString(), true, nullptr, QString(), QString());
        }
        // Sending and closing get a turn of the event loop before the window list and the outbox
        // are read.
        turnEventLoop();
        QVERIFY(SendWindow::openWindows().isEmpty());
        QVERIFY(prompts.requests().isEmpty());
        const QList<QByteArray> queued = messagesOf(groupStore().outbox());
        QCOMPARE(queued.size(), qsizetype(1));
        const QByteArray &copy = queued.first();
        // The recipients of the queued copy are compared as a whole, so an extra one would show
        // even if no Bcc field were left in the copy.
        QCOMPARE(headerValue(copy, QStringLiteral("X-ORVANE-RCPT-TO")), QStringLiteral("reply@x.test"));
        const QStringList names = headerNames(copy);
        QVERIFY2(!names.contains(QLatin1String("Bcc"), Qt::CaseInsensitive), qPrintable(names.join(',')));
        QCOMPARE(names.count(QLatin1String("To")), 1);
        QCOMPARE(names.count(QLatin1String("X-From-Name")), 1);
        // The name field may hold "Bcc:" inside its value, so what counts is how a line starts,
        // not what it contains.
        for (const QString &line : headerLines(copy))
            QVERIFY2(!line.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive), qPrintable(line));
    }

    void hooksAnswerNothingForAMissingTemplate()
    {
        Message out;
        // The list hook reports a missing template by returning false, the filter hook by an empty
        // message. An existing empty file is still a template and gives one empty line.
        QVERIFY(!templatesForLists().expandTemplate(QStringLiteral("Gone"), Message(answered), &out));
        QVERIFY(templatesForFilters().expandTemplate(QStringLiteral("Gone"), Message(answered)).isEmpty());
        putFile(templatesDirectory() + QStringLiteral("/Empty"), QByteArray());
        QVERIFY(templatesForLists().expandTemplate(QStringLiteral("Empty"), Message(answered), &out));
        QCOMPARE(out.rawData(), QByteArray("\n"));
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it; without that its meta object is undefined at link time.
QTEST_MAIN(TestTemplateExpansion)
#include "tst_templateexpansion.moc"
