/*
 * Checks what a SendWindow asks or reports before it lets a message go. Each data row pairs a
 * CheckCase with the scripted button answers, the expected verdict, the expected prompts in order
 * and the resulting mask of silenced warnings. The test copies the case straight into the window's
 * state, queues the answers, runs checkBeforeSending() and compares what was seen. Two smaller
 * tests cover warnings silenced beforehand and the analysis that decides whether headers need
 * encoding.
 */
#include "identityfixture.h"
#include "scriptedprompts.h"

#include "compose/sendwindow.h"
#include "toolkit/settings/config.h"

#include <QTest>

using namespace identityfixture;

// The window state the checks read, with one field changed per row.
struct CheckCase
{
    // Cast to ComposeMode by checks(). The rows use 1 for mail, 6 for news, 7 for the untouched
    // reply and 9 for the untouched follow-up. Together the defaults form a mail that passes
    // without a question, as the "clean mail" row confirms.
    int mode = 1;
    QString to = QStringLiteral("you@example.org");
    QString subject = QStringLiteral("Subject");
    QString newsgroups;
    QString followupTo;
    QString from = QStringLiteral("Me <me@example.org>");
    int newLines = 1;
    int quotedLines = 0;
    int signatureLines = 0;
    bool tabs = false;
    bool longLines = false;
    bool overlong = false;
    bool above = false;
    bool eightBit = false;
    bool rich = false;
    bool mime = true;
    bool attachment = false;
    bool touched = true;
};
// Lets a QVariant carry the struct, which QTest's data columns and QFETCH need.
Q_DECLARE_METATYPE(CheckCase)

class TestSendWindowChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }

    void init()
    {
        // The reset also clears the silenced warnings that a ticked row leaves behind, so each row
        // starts from an empty mask and can compare the whole value.
        Config::resetToDefaults();
        Config::setInt(ConfigKey::SendAutoSaveInterval, 0);
        process().messages->clear();
    }

    void checks_data()
    {
        QTest::addColumn<CheckCase>("state");
        // The answers given to the questions, in order: button numbers.
        QTest::addColumn<QList<int>>("answers");
        // Goes with every answer of the row, not just the first.
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("result");
        // The first line of every question and report, in order; reports start with "!".
        QTest::addColumn<QStringList>("prompts");
        // The whole value of DisabledWarnings after the check, not one bit to look for.
        QTest::addColumn<int>("bit");

        CheckCase mail;
        QTest::newRow("clean mail") << mail << QList<int>{} << false << true << QStringList{} << 0;

        // The same variable is reused for the rows below. It goes back to a baseline where a case
        // starts afresh, and keeps its fields where a row builds on the one before.
        CheckCase c = mail;
        c.from = QStringLiteral("not an address");
        QTest::newRow("invalid from") << c << QList<int>{} << false << false
                                      << QStringList{"!Your from header is invalid"} << 0;
        c = mail;
        // Nothing is left between the commas but blanks, so this has to count as no recipient at
        // all.
        c.to = QStringLiteral(" , ,  ");
        QTest::newRow("commas only") << c << QList<int>{} << false << false
                                     << QStringList{"!You have not specified any recipients"} << 0;
        c = mail;
        c.subject = QStringLiteral("  ");
        QTest::newRow("no subject, edit") << c << QList<int>{2} << false << false
                                          << QStringList{"You have not specified a subject for your message."} << 0;
        // Button 2 goes back to editing and button 1 sends. The tick is remembered even though the
        // user chose to edit, so the bit is set while the result is false.
        QTest::newRow("no subject, ticked and edit") << c << QList<int>{2} << true << false
                                                     << QStringList{"You have not specified a subject for your message."}
                                                     << 0x2000000;
        QTest::newRow("no subject, send") << c << QList<int>{1} << false << true
                                          << QStringList{"You have not specified a subject for your message."} << 0;
        c = mail;
        c.eightBit = true;
        c.mime = false;
        QTest::newRow("8-bit without MIME") << c << QList<int>{} << false << false
                                            << QStringList{"!Your message contains characters that require MIME encoding"} << 0;
        c = mail;
        c.newLines = 0;
        QTest::newRow("no content") << c << QList<int>{2} << false << false
                                    << QStringList{"Your message contains no content."} << 0;
        // Still has no lines of its own from the row above. With an attachment the question about
        // missing content is not asked, and the untouched reply brings up its own question
        // instead.
        c.attachment = true;
        c.mode = 7;
        c.touched = false;
        QTest::newRow("attachment only, untouched reply") << c << QList<int>{2} << false << false
                                                          << QStringList{"Your message has not been modified."} << 0;
        c = mail;
        c.newLines = 0;
        c.quotedLines = 3;
        QTest::newRow("only quoted") << c << QList<int>{1} << true << true
                                     << QStringList{"Your message contains only quoted text."} << 0x20;

        // None of these groups is subscribed to, so each news row that names a group begins with
        // the subscription question and needs an answer for it first.
        CheckCase news;
        news.mode = 6;
        news.newsgroups = QStringLiteral("alt.test");
        QTest::newRow("news, not subscribed, edit") << news << QList<int>{2} << false << false
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting."} << 0;
        QTest::newRow("news, not subscribed, post") << news << QList<int>{1} << false << true
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting."} << 0;
        c = news;
        // The report comes before the subscription question, so no answer is queued.
        c.newsgroups = QStringLiteral(" , ");
        QTest::newRow("no newsgroups") << c << QList<int>{} << false << false
                                       << QStringList{"!You have not specified any newsgroups"} << 0;
        c = news;
        // In news a missing subject stops the posting even on button 1, unless the tick silences
        // the question. The tick goes with both answers in the silenced row, yet the mask holds
        // just 0x2000000, so ticking the subscription question leaves no bit.
        c.subject = QString();
        QTest::newRow("news, no subject, not silenced") << c << QList<int>{1, 1} << false << false
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "You have not specified a subject"} << 0;
        QTest::newRow("news, no subject, silenced") << c << QList<int>{1, 1} << true << true
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "You have not specified a subject"} << 0x2000000;
        c = news;
        c.subject = QStringLiteral("cmsg cancel <x@y>");
        QTest::newRow("cmsg subject") << c << QList<int>{1} << false << false
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "!News subjects cannot start with 'cmsg '"} << 0;
        // The test for the prefix is case-sensitive: "cmsg " is refused, while "Cmsg " goes
        // through with no more than the subscription question.
        c.subject = QStringLiteral("Cmsg cancel");
        QTest::newRow("Cmsg subject") << c << QList<int>{1} << false << true
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting."} << 0;
        c = news;
        c.attachment = true;
        QTest::newRow("binaries to text group") << c << QList<int>{1, 2} << false << false
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "You are attempting to post binaries to a non-binary newsgroup."} << 0;
        // The attachment is kept from the row above and just the group name changes, so the name
        // alone decides whether the binaries question comes up.
        c.newsgroups = QStringLiteral("alt.binaries.test");
        QTest::newRow("binaries to binaries group") << c << QList<int>{1} << false << true
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting."} << 0;
        c = news;
        // Four groups bring up two questions after the one on subscription: the number of groups
        // and the missing follow-ups. Setting followupTo in the next row removes the second of
        // them but not the first.
        c.newsgroups = QStringLiteral("a.a, b.b, c.c, d.d");
        QTest::newRow("four groups, no follow-ups") << c << QList<int>{1, 1, 1} << false << true
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "You are attempting to cross-post to a large number of newsgroups.",
                           "You are cross-posting your message but haven't set followups"} << 0;
        c.followupTo = QStringLiteral("a.a");
        QTest::newRow("four groups with follow-ups") << c << QList<int>{1, 1} << false << true
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "You are attempting to cross-post to a large number of newsgroups."} << 0;
        c = news;
        // Button 1 does not send here: both questions get it, and the result is still false.
        c.mode = 9;
        c.touched = false;
        QTest::newRow("untouched follow-up") << c << QList<int>{1, 1} << false << false
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "You are attempting to post a message which has not been modified"} << 0;
        c = news;
        c.rich = true;
        QTest::newRow("rich text to news") << c << QList<int>{1, 2} << false << false
            << QStringList{"You are not subscribed to any of the newsgroups to which you are posting.",
                           "The majority of newsgroups probibit posting in rich text (HTML) format."} << 0;

        c = mail;
        c.tabs = true;
        QTest::newRow("tabs") << c << QList<int>{2} << false << false
                              << QStringList{"Your message contains tab characters which may appear"} << 0;
        c = mail;
        // Both line flags are set. With MIME the question is about the shorter limit, and without
        // MIME another question replaces it, so in either case the user is asked once.
        c.longLines = true;
        c.overlong = true;
        QTest::newRow("overlong with MIME asks about 80") << c << QList<int>{1} << false << true
            << QStringList{"Your message breaches netiquette by containing lines longer"} << 0;
        c.mime = false;
        QTest::newRow("overlong without MIME asks once") << c << QList<int>{1} << false << true
            << QStringList{"Your message contains long lines which breaches netiquette"} << 0;
        c = mail;
        c.above = true;
        QTest::newRow("reply above quote") << c << QList<int>{1} << true << true
            << QStringList{"Your message breaches netiquette by placing the reply above"} << 0x4000000;
        // The limit is four lines: 5 brings up the question, and 4 in the row below passes
        // silently.
        c = mail;
        c.signatureLines = 5;
        QTest::newRow("long signature") << c << QList<int>{2} << false << false
            << QStringList{"Your signature breaches netiquette by containing more than four lines."} << 0;
        c.signatureLines = 4;
        QTest::newRow("four-line signature") << c << QList<int>{} << false << true << QStringList{} << 0;
        // Fixes the order of the checks: the question about tabs is asked and answered first, and
        // the report on rich text then stops the message all the same.
        c = mail;
        c.rich = true;
        c.mime = false;
        c.tabs = true;
        QTest::newRow("rich text without MIME after questions") << c << QList<int>{1} << false << false
            << QStringList{"Your message contains tab characters which may appear",
                           "!Rich text (HTML) must be sent with MIME encoding"} << 0;
    }

    void checks()
    {
        QFETCH(CheckCase, state);
        QFETCH(QList<int>, answers);
        QFETCH(bool, tick);
        QFETCH(bool, result);
        QFETCH(QStringList, prompts);
        QFETCH(int, bit);

        ScriptedPrompts script;
        SendWindow window(ComposeMode(state.mode), nullptr, nullptr, 0, QString(), false, nullptr, QString(),
                          QString());
        // The values go directly into the window's state and not through its widgets, so a row can
        // hold a combination that typing would not produce.
        window.recipients().from = state.from;
        window.recipients().to = state.to;
        window.headers().subject = state.subject;
        window.recipients().newsgroups = state.newsgroups;
        window.recipients().followupTo = state.followupTo;
        window.bodyScan().newLineCount = state.newLines;
        window.bodyScan().quotedLineCount = state.quotedLines;
        window.bodyScan().signatureLineCount = state.signatureLines;
        window.bodyScan().hasTabs = state.tabs;
        window.bodyScan().hasLongLines = state.longLines;
        window.bodyScan().hasOverlongLines = state.overlong;
        window.bodyScan().replyAboveQuote = state.above;
        window.bodyScan().hasEightBitText = state.eightBit;
        window.options().richText = state.rich;
        window.options().useMime = state.mime;
        if (state.attachment) {
            const QByteArray data("x");
            window.addAttachment(QStringLiteral("a.bin"), QString(), QString(), &data, false);
        }
        // Touched: changed once, and saved since.
        if (state.touched)
            window.setModified(true);
        // Comes after the attachment, since attaching marks the window as changed. Each row ends
        // up unmodified, and touched rows differ in having been modified once.
        window.setModified(false);
        for (int answer : answers)
            script.button(answer, tick);
        // Drops whatever building the window may have reported, so that the list below holds the
        // reports of the check alone.
        process().messages->clear();

        QCOMPARE(window.checkBeforeSending(), result);

        QStringList seen;
        // Questions are cut to their first line, so a row need not repeat the full wording. The
        // process reports are added after all the prompts, whatever their real order, which fits
        // the rows because a report ends the check and comes last in each.
        for (const PromptRequest &request : script.requests()) {
            if (request.kind == PromptKind::MsgBox)
                seen << request.text.section(QLatin1Char('\n'), 0, 0);
            else if (request.kind == PromptKind::Message)
                seen << QStringLiteral("!") + request.text;
        }
        for (const QString &text : reportTexts())
            seen << QStringLiteral("!") + text;
        QCOMPARE(seen, prompts);
        // An answer left over means that a question the row expected was not asked.
        QCOMPARE(script.pending(), 0);
        QCOMPARE(Config::getInt(ConfigKey::DisabledWarnings), bit);
    }

    void silencedWarningIsSkipped()
    {
        ScriptedPrompts script;
        // Tabs would bring up a question, as the "tabs" row shows. With these two bits set
        // beforehand the check must pass without a message box, and no answer is queued for one.
        Config::setInt(ConfigKey::DisabledWarnings, 0x40000 | 0x200);
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window.recipients().from = QStringLiteral("me@example.org");
        window.recipients().to = QStringLiteral("you@example.org");
        window.headers().subject = QStringLiteral("s");
        window.bodyScan().newLineCount = 2;
        window.bodyScan().hasTabs = true;
        QVERIFY(window.checkBeforeSending());
        QVERIFY(script.requests(PromptKind::MsgBox).isEmpty());
    }

    void headerAnalysis_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("bcc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("needed");
        QTest::newRow("ascii") << 1 << "" << "plain" << false;
        QTest::newRow("accent in subject") << 1 << "" << QString::fromUtf8("caf\u00e9") << true;
        QTest::newRow("accent in mail bcc") << 1 << QString::fromUtf8("J\u00fcrgen <j@x.org>") << "s" << true;
        // The same Bcc that needs encoding in a mail must not count in mode 6.
        QTest::newRow("bcc ignored in news") << 6 << QString::fromUtf8("J\u00fcrgen <j@x.org>") << "s" << false;
    }

    void headerAnalysis()
    {
        QFETCH(int, mode);
        QFETCH(QString, bcc);
        QFETCH(QString, subject);
        QFETCH(bool, needed);
        SendWindow window(ComposeMode(mode), nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window.recipients().from = QStringLiteral("me@example.org");
        window.recipients().bcc = bcc;
        window.headers().subject = subject;
        // Has to run before headersNeedEncoding() is read, which reports what the analysis found.
        // Archiving must still be allowed afterwards in each row.
        window.analyseHeaders();
        QCOMPARE(window.headersNeedEncoding(), needed);
        QVERIFY(window.options().allowArchiving);
    }
};

QTEST_MAIN(TestSendWindowChecks)
#include "tst_sendwindowchecks.moc"
