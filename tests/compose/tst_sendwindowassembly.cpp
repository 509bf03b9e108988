/*
 * Checks the bytes a compose window produces for an outgoing message, from text part and
 * attachments to the copy stored in a group. QtTest runs init() and cleanup() around each data
 * row, so each row gets a new window, default configuration and a restarted random sequence. That
 * restart makes the multipart boundaries predictable and lets whole entities be compared
 * literally. Most layout tests call buildTextPart(), pass its result to buildMimeBody() and then
 * feed the output to the project's own parser, so both the exact bytes and their readability are
 * checked. The storing test puts scripted filters in front of the group and reads the index
 * afterwards.
 */
#include "compose/sendattachment_p.h"
#include "../message/messageportfakes.h"
#include "compose/sendwindow.h"
#include "compose/sendwindowassembly_p.h"
#include "message/message.h"
#include "message/messageports.h"
#include "message/mimeparser_p.h"
#include "message/mimestructure.h"
#include "store/grouplist.h"
#include "store/storemessagegroups.h"
#include "toolkit/settings/config.h"

#include "../store/storefixture.h"
#include "../store/storeportfakes.h"
#include "scriptedprompts.h"
#include "testfiles.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <optional>

namespace {

// Outgoing filters that note what they were asked; the kind 2 disposes of the message and
// 3 fails.
class OutgoingFilters final : public NoFilters
{
public:
    // The number comes straight from a test row. Any value other than 2 or 3 lets the message
    // through with its target unchanged.
    explicit OutgoingFilters(int kind)
        : kind(kind)
    {
    }
    // There are two separate answers: the return value tells success from failure, while a target
    // set to null means the message was disposed of. Kind 2 therefore still returns true, and only
    // kind 3 returns false.
    bool filterMessage(Message &message, Group **target, bool sending, bool mail, bool news) override
    {
        // Each call appends three entries, so comparing the list with exactly three values also
        // proves that the filters ran once.
        seen << sending << mail << news;
        // The target has to be noted before kind 2 clears it, otherwise the test could not see
        // which group was offered.
        filteredTarget = *target;
        filteredAccount = message.account;
        if (kind == 2)
            *target = nullptr;
        return kind != 3;
    }
    QList<bool> seen; // sending, mail, news of each call
    Group *filteredTarget = nullptr;
    Account *filteredAccount = nullptr;

private:
    int kind;
};

// glibc's first draws after srand(1), three to a boundary.
const QByteArray B1 = "1804289383--846930886--1681692777";

// One part as the reader sees it, with the data already decoded. The headers stay empty if the
// parser yields no MIME structure or one with fewer parts.
struct ParsedPart
{
    QString type;
    QString name;
    QByteArray data;
    QByteArray headers;
};

// The entity as the project's parser reads it, after a minimal header block.
QList<ParsedPart> parseBack(const QByteArray &entity)
{
    // The entity's own header lines continue this header block, so it must begin with a header
    // such as Content-Type. A bare body would be read as part of the headers.
    Message message("From: ann@example.org\nMIME-Version: 1.0\n" + entity);
    message.parseMIME(false, false);
    QList<ParsedPart> parts;
    // Message numbers its parts from 1, whereas the structure's list starts at 0, hence the n - 1
    // below.
    for (int n = 1; n <= message.partCount(); ++n) {
        ParsedPart part;
        part.type = message.partContentType(n);
        part.name = message.partName(n);
        part.data = message.partData(n);
        if (message.mimeStructure() && n <= message.mimeStructure()->parts.size())
            part.headers = MIMEStructure::partHeaders(message.contentBytes(), message.mimeStructure()->parts.at(n - 1));
        parts << part;
    }
    return parts;
}

// Counts header lines by a case-insensitive prefix. Callers include the colon in the name, and
// text further along a line does not count. If a file name managed to break out of its quotes with
// a line feed, the line it injected would raise the count to 2.
int headerCount(const QByteArray &headers, const QByteArray &name)
{
    int count = 0;
    for (const QByteArray &line : headers.split('\n'))
        if (line.toLower().startsWith(name.toLower()))
            ++count;
    return count;
}

} // namespace

class TestSendWindowAssembly : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both pointers are filled here and kept as members, so they last for the whole run and
        // not just for this function.
        storefixture::startTestProcess(environment, messages);
        Config::resetToDefaults();
        installMessagePortFakes();
        messageGroups().install(storeForMessages());
        QVERIFY(loadGroups());
    }

    void init()
    {
        // Undoes settings such as BrokenAttachmentNames or MarkReadOnSend left by an earlier row.
        // It comes before the window is created so that the constructor also sees the defaults.
        Config::resetToDefaults();
        window = new SendWindow(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        // Seeding after the window exists keeps any draw made during construction from shifting
        // the sequence. The first boundary drawn by a test is then B1.
        std::srand(1);
    }

    void cleanup()
    {
        delete window;
        // Withdraws the made-up accounts that storeOutgoing() installs, so later tests do not
        // depend on the order in which they run.
        installNoAccounts();
    }

    void textPart_data()
    {
        QTest::addColumn<bool>("eightBit");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<bool>("mime");
        QTest::addColumn<bool>("signing");
        QTest::addColumn<bool>("quotedPrintable");
        QTest::addColumn<bool>("news");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("entity");

        // Single Latin-1 bytes, not UTF-8: FC, DF and E9 are the three characters outside ASCII,
        // and they turn up as =FC, =DF and =E9 in the quoted-printable rows.
        const QByteArray latin = "Gr\xfc\xdf Gott, caf\xe9\n";
        QTest::newRow("ASCII mail") << false << false << true << false << false << false << QByteArray("Hello\n")
                                    << QByteArray("Content-Type: text/plain; charset=us-ascii\n\nHello\n");
        QTest::newRow("Latin-1 mail") << true << false << true << false << true << false << latin
                                      << QByteArray("Content-Type: text/plain; charset=iso-8859-1\n"
                                                    "Content-Transfer-Encoding: quoted-printable\n\n"
                                                    "Gr=FC=DF Gott, caf=E9\n");
        // With eight-bit text and no quoted-printable, a news copy carries no transfer encoding
        // line. The mail row after it has the same input apart from the news flag and must declare
        // 8bit.
        QTest::newRow("Latin-1 news copy") << true << false << true << false << false << true << latin
                                           << "Content-Type: text/plain; charset=iso-8859-1\n\n" + latin;
        QTest::newRow("Latin-1 mail without QP") << true << false << true << false << false << false << latin
                                                 << "Content-Type: text/plain; charset=iso-8859-1\n"
                                                    "Content-Transfer-Encoding: 8bit\n\n" + latin;
        // Covers the characters that need care even in ASCII: the equals sign becomes =3D, the
        // space at the end of a line becomes =20, and the space after "From" at a line start is
        // encoded too, so that the line no longer starts with "From ".
        QTest::newRow("forced QP, ASCII") << false << false << true << false << true << false
                                          << QByteArray("a=b \nFrom here\n")
                                          << QByteArray("Content-Type: text/plain; charset=us-ascii\n"
                                                        "Content-Transfer-Encoding: quoted-printable\n\n"
                                                        "a=3Db=20\nFrom=20here\n");
        // Rich text needs its text/html header even with MIME switched off, or a reader would show
        // the tags as plain text.
        QTest::newRow("rich text, MIME off") << false << true << false << false << false << false
                                             << QByteArray("<p>Hi</p>\n")
                                             << QByteArray("Content-Type: text/html; charset=us-ascii\n\n<p>Hi</p>\n");
        // Only the combination of MIME off, signing and plain text drops the header block. The
        // unsigned row below has the same body and still gets a Content-Type line.
        QTest::newRow("MIME off, signed: bare body") << false << false << false << true << false << false
                                                     << QByteArray("Hello\n") << QByteArray("Hello\n");
        // The body is still encoded here although no header announces it, so the expected result
        // is the encoded text alone.
        QTest::newRow("MIME off, signed, QP") << true << false << false << true << true << false << latin
                                              << QByteArray("Gr=FC=DF Gott, caf=E9\n");
        QTest::newRow("MIME off, unsigned") << false << false << false << false << false << false
                                            << QByteArray("Hello\n")
                                            << QByteArray("Content-Type: text/plain; charset=us-ascii\n\nHello\n");
    }

    void textPart()
    {
        QFETCH(bool, eightBit);
        QFETCH(bool, rich);
        QFETCH(bool, mime);
        QFETCH(bool, signing);
        QFETCH(bool, quotedPrintable);
        QFETCH(bool, news);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, entity);
        // The scan result is set by hand because the body goes directly to buildTextPart(). It
        // decides between us-ascii and the charset passed in: the forced QP row passes iso-8859-1
        // but expects us-ascii.
        window->bodyScan().hasEightBitText = eightBit;
        window->options().richText = rich;
        window->options().useMime = mime;
        window->options().sign = signing;
        const QByteArray built = window->buildTextPart(body, QByteArray(), quotedPrintable,
                                                       QStringLiteral("iso-8859-1"), news);
        QCOMPARE(built, entity);
        // Without attachments the whole entity is the text part.
        QCOMPARE(window->buildMimeBody(built, QStringLiteral("iso-8859-1")), entity);
        // The signed rows with MIME off give a bare body without headers, which parseBack() cannot
        // take.
        if (entity.startsWith("Content-Type:")) {
            const QList<ParsedPart> parts = parseBack(entity);
            QCOMPARE(parts.size(), 1);
            QCOMPARE(parts.at(0).type, rich ? QStringLiteral("text/html") : QStringLiteral("text/plain"));
            // The parser must return the original body, so the encoding has to be reversible down
            // to the trailing space in the forced QP row.
            QCOMPARE(parts.at(0).data, body);
        }
    }

    // With both an HTML and a plain text, the plain one is written first and the HTML last, since
    // readers take the last alternative they can display. The arguments come in the opposite
    // order, HTML before plain.
    void alternative()
    {
        window->options().richText = true;
        window->bodyScan().hasEightBitText = true;
        const QByteArray html = "<p>caf\xe9</p>\n";
        const QByteArray plain = "caf\xe9\n";
        const QByteArray built = window->buildTextPart(html, plain, true, QStringLiteral("iso-8859-1"), false);
        // The line break before each delimiter belongs to the delimiter, not to the part.
        // "caf=E9\n" followed by "\n--" therefore decodes to a text with exactly one final
        // newline, as the comparisons below require.
        QCOMPARE(built, "Content-Type: multipart/alternative; boundary=\"" + B1 + "\"\n\n"
                        "This message is in MIME format.\n\n"
                        "--" + B1 + "\n"
                        "Content-Type: text/plain; charset=iso-8859-1\n"
                        "Content-Transfer-Encoding: quoted-printable\n\n"
                        "caf=E9\n"
                        "\n--" + B1 + "\n"
                        "Content-Type: text/html; charset=iso-8859-1\n"
                        "Content-Transfer-Encoding: quoted-printable\n\n"
                        "<p>caf=E9</p>\n"
                        "\n--" + B1 + "--\n");
        const QList<ParsedPart> parts = parseBack(built);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).type, QStringLiteral("text/plain"));
        QCOMPARE(parts.at(0).data, plain);
        QCOMPARE(parts.at(1).type, QStringLiteral("text/html"));
        QCOMPARE(parts.at(1).data, html);
    }

    // A text holding the first boundary's delimiter line gets the next boundary.
    void alternativeBoundaryClash()
    {
        window->options().richText = true;
        const QByteArray plain = "before\n--" + B1 + "\nafter\n";
        const QByteArray built = window->buildTextPart("<p>x</p>\n", plain, false, QStringLiteral("us-ascii"), false);
        QVERIFY(!built.contains("boundary=\"" + B1 + "\""));
        // A boundary takes three draws, so rejecting the first one uses up draws one to three and
        // this one is made of draws four to six. An extra draw anywhere would change the expected
        // text.
        QVERIFY(built.startsWith("Content-Type: multipart/alternative; boundary=\"1714636915--1957747793--424238335\""));
        const QList<ParsedPart> parts = parseBack(built);
        QCOMPARE(parts.size(), 2);
        // The text keeps its delimiter-like line unchanged; the clash is solved by the choice of
        // boundary, not by altering the content.
        QCOMPARE(parts.at(0).data, plain);
    }

    // Covers three ways of encoding an attachment in one message: base64 for binary data,
    // quoted-printable for text and 8bit for an enclosed message. The enclosed message comes from
    // a file, the other two from memory.
    void mixed()
    {
        QTemporaryDir dir;
        const QString forwarded = dir.filePath(QStringLiteral("forward.eml"));
        // Written with CRLF line ends and one eight-bit byte. The expected part has plain LF and
        // the byte as it was, so line ends are converted but the content is not encoded.
        putFile(forwarded, "Subject: fwd\r\n\r\nbody \xe9\r\n");
        // The explicit length is needed because the data starts with a zero byte; without it the
        // constructor would stop there and give an empty array. The four bytes encode as AAEC for
        // 00 01 02 and /w== for FF.
        attach(QStringLiteral("data.bin"), QStringLiteral("application/octet-stream"), QString(),
               QByteArray("\x00\x01\x02\xff", 4));
        attach(QStringLiteral("note.txt"), QStringLiteral("text/plain"), QString(), "a\nb");
        attach(QStringLiteral("forward.eml"), QStringLiteral("message/rfc822"), forwarded, QByteArray());
        const QByteArray text = window->buildTextPart("Hello\n", QByteArray(), false, QStringLiteral("us-ascii"), false);
        const QByteArray built = window->buildMimeBody(text, QStringLiteral("us-ascii"));
        // In note.txt the line feed is written as =0A followed by a soft break, so "a\nb" becomes
        // "a=0A=\nb". That keeps the line feed as data, and the file's missing final newline
        // survives because the next line break belongs to the delimiter.
        QCOMPARE(built, "Content-Type: multipart/mixed; boundary=\"" + B1 + "\"\n\n"
                        "This message is in MIME format.\n\n"
                        "--" + B1 + "\n"
                        "Content-Type: text/plain; charset=us-ascii\n\n"
                        "Hello\n"
                        "\n--" + B1 + "\n"
                        "Content-Type: application/octet-stream; name=\"data.bin\"\n"
                        "Content-Disposition: attachment; filename=\"data.bin\"\n"
                        "Content-Transfer-Encoding: base64\n\n"
                        "AAEC/w==\n"
                        "\n--" + B1 + "\n"
                        "Content-Type: text/plain; name=\"note.txt\"\n"
                        "Content-Disposition: attachment; filename=\"note.txt\"\n"
                        "Content-Transfer-Encoding: quoted-printable\n\n"
                        "a=0A=\nb"
                        "\n--" + B1 + "\n"
                        "Content-Type: message/rfc822; name=\"forward.eml\"\n"
                        "Content-Disposition: attachment; filename=\"forward.eml\"\n"
                        "Content-Transfer-Encoding: 8bit\n\n"
                        "Subject: fwd\n\nbody \xe9\n"
                        "\n--" + B1 + "--\n");
        const QList<ParsedPart> parts = parseBack(built);
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0).type, QStringLiteral("text/plain"));
        QCOMPARE(parts.at(0).data, QByteArray("Hello\n"));
        QCOMPARE(parts.at(1).name, QStringLiteral("data.bin"));
        QCOMPARE(parts.at(1).data, QByteArray("\x00\x01\x02\xff", 4));
        QCOMPARE(parts.at(2).name, QStringLiteral("note.txt"));
        QCOMPARE(parts.at(2).data, QByteArray("a\nb"));
        QCOMPARE(parts.at(3).type, QStringLiteral("message/rfc822"));
        QCOMPARE(parts.at(3).data, QByteArray("Subject: fwd\n\nbody \xe9\n"));
    }

    void mimeOffBlocks_data()
    {
        QTest::addColumn<bool>("yEnc");
        QTest::addColumn<QByteArray>("block");
        // Worked through for "abc": the # stands for a length of 3 (32 + 3), and the 24 bits split
        // into 24, 22, 9 and 35, which plus 32 give the characters 8, 6, ) and C. The lone
        // backquote is the zero-length line that ends the data.
        QTest::newRow("uuencoded") << false << QByteArray("begin 644 block.bin\n#86)C\n`\nend\n");
        // yEnc adds 42 to each byte, so 97, 98 and 99 become 139, 140 and 141, that is 8B, 8C and
        // 8D. None of them is a critical character that would need escaping.
        QTest::newRow("yEnc") << true << QByteArray("=ybegin line=128 size=3 name=block.bin\n\x8b\x8c\x8d\n=yend size=3\n");
    }

    // With MIME off there is no multipart wrapper: the attachment follows the text as an encoded
    // block after an empty line. The reader must still find it as a second part with its name and
    // data.
    void mimeOffBlocks()
    {
        QFETCH(bool, yEnc);
        QFETCH(QByteArray, block);
        window->options().useMime = false;
        window->options().useYEnc = yEnc;
        attach(QStringLiteral("block.bin"), QString(), QString(), "abc");
        const QByteArray text = window->buildTextPart("Hello\n", QByteArray(), false, QStringLiteral("us-ascii"), false);
        const QByteArray built = window->buildMimeBody(text, QStringLiteral("us-ascii"));
        QCOMPARE(built, "Content-Type: text/plain; charset=us-ascii\n\nHello\n\n" + block);
        // Built directly and not through parseBack(), which would add a MIME-Version header that a
        // message sent with MIME off does not have here.
        Message message("From: ann@example.org\n" + built);
        message.parseMIME(false, false);
        QCOMPARE(message.partCount(), 2);
        QCOMPARE(message.partName(2), QStringLiteral("block.bin"));
        QCOMPARE(message.partData(2), QByteArray("abc"));
    }

    // The directory exists but the file is never created, so reading it must fail. The whole body
    // is then given up with a null result, not sent without the attachment, and the user is told
    // exactly once.
    void unreadableAttachment()
    {
        QTemporaryDir dir;
        attach(QStringLiteral("gone.pdf"), QStringLiteral("application/pdf"), dir.filePath(QStringLiteral("gone.pdf")),
               QByteArray());
        // Has to exist before the build call so that the message raised there is recorded.
        ScriptedPrompts prompts;
        QVERIFY(window->buildMimeBody("Content-Type: text/plain; charset=us-ascii\n\nHello\n",
                                      QStringLiteral("us-ascii")).isNull());
        QCOMPARE(prompts.messages().size(), 1);
    }

    // An attachment holding the first boundary's delimiter line makes the next one be drawn.
    void mixedBoundaryClash()
    {
        // Holds both the delimiter and the closing form with two trailing hyphens. Under the first
        // boundary a reader would cut the attachment off at the first of these lines.
        attach(QStringLiteral("fwd.eml"), QStringLiteral("message/rfc822"), QString(),
               "Subject: old\n\n--" + B1 + "\nnot a delimiter\n--" + B1 + "--\n");
        const QByteArray built = window->buildMimeBody("Content-Type: text/plain; charset=us-ascii\n\nHello\n",
                                                       QStringLiteral("us-ascii"));
        QVERIFY(built.startsWith("Content-Type: multipart/mixed; boundary=\"1714636915--1957747793--424238335\"\n"));
        const QList<ParsedPart> parts = parseBack(built);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(1).data, "Subject: old\n\n--" + B1 + "\nnot a delimiter\n--" + B1 + "--\n");
    }

    // Whatever the name holds, each part has one Content-Type and one Content-Disposition
    // and the reader gets the name back.
    void attachmentNames_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("name");
        // The quote ends the parameter value, the line feed starts a forged header and the last
        // quote balances the rest. Written out unescaped, this would give the part a second
        // Content-Type.
        QTest::newRow("LF injecting a header") << false << "a\"\nContent-Type: text/html\nX: \".pdf";
        QTest::newRow("CR") << false << "a\rb.pdf";
        QTest::newRow("TAB") << false << "a\tb.pdf";
        QTest::newRow("quote") << false << "say \"hi\".pdf";
        QTest::newRow("backslash") << false << "C:\\dir\\a.pdf";
        QTest::newRow("outside ASCII") << false << QString::fromUtf8("r\xc3\xa9sum\xc3\xa9.pdf");
        QTest::newRow("encoded word, outside ASCII") << true << QString::fromUtf8("r\xc3\xa9sum\xc3\xa9.pdf");
        QTest::newRow("encoded word, LF") << true << "a\"\nContent-Type: text/html\nX: \".pdf";
    }

    void attachmentNames()
    {
        QFETCH(bool, broken);
        QFETCH(QString, name);
        // init() has already built the window with the default, so the row's value counts only
        // where the setting is read after this point.
        Config::setBool(ConfigKey::BrokenAttachmentNames, broken);
        attach(name, QStringLiteral("application/pdf"), QString(), "%PDF-1.4\n");
        const QByteArray built = window->buildMimeBody("Content-Type: text/plain; charset=us-ascii\n\nHello\n",
                                                       QStringLiteral("iso-8859-1"));
        const QList<ParsedPart> parts = parseBack(built);
        // Checked before the at(1) calls below; a failed comparison leaves the function, so they
        // never index a list that is too short.
        QCOMPARE(parts.size(), 2);
        QCOMPARE(headerCount(parts.at(1).headers, "Content-Type:"), 1);
        QCOMPARE(headerCount(parts.at(1).headers, "Content-Disposition:"), 1);
        QCOMPARE(parts.at(1).type, QStringLiteral("application/pdf"));
        QCOMPARE(parts.at(1).name, name);
        QCOMPARE(parts.at(1).data, QByteArray("%PDF-1.4\n"));
    }

    void nameLines_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("plain") << false << "report.pdf"
                               << QByteArray("Content-Type: application/pdf; name=\"report.pdf\"\n"
                                             "Content-Disposition: attachment; filename=\"report.pdf\"");
        // A quote or backslash alone does not call for the extended form: each gets a backslash in
        // front and the value stays a quoted string.
        QTest::newRow("quote and backslash") << false << "a\"b\\c.pdf"
                                             << QByteArray("Content-Type: application/pdf; name=\"a\\\"b\\\\c.pdf\"\n"
                                                           "Content-Disposition: attachment; filename=\"a\\\"b\\\\c.pdf\"");
        // The name is converted to the charset passed in before it is escaped, so the accented
        // letter becomes the single byte %E9 and not its two UTF-8 bytes. The space becomes %20,
        // and the extended value stands without quotes.
        QTest::newRow("RFC 2231") << false << QString::fromUtf8("caf\xc3\xa9 1.pdf")
                                  << QByteArray("Content-Type: application/pdf; name*=iso-8859-1''caf%E9%201.pdf\n"
                                                "Content-Disposition: attachment; filename*=iso-8859-1''caf%E9%201.pdf");
        // Pure ASCII, yet a line feed cannot stand in a quoted string, so the name is
        // percent-encoded: the line feed as %0A, the colon as %3A. The name then stays on one
        // header line.
        QTest::newRow("LF goes the RFC 2231 way") << false << "a\nTo: x.pdf"
                                                  << QByteArray("Content-Type: application/pdf; name*=iso-8859-1''a%0ATo%3A%20x.pdf\n"
                                                                "Content-Disposition: attachment; filename*=iso-8859-1''a%0ATo%3A%20x.pdf");
        QTest::newRow("encoded word") << true << QString::fromUtf8("caf\xc3\xa9.pdf")
                                      << QByteArray("Content-Type: application/pdf; name=\"=?iso-8859-1?q?caf=E9.pdf?=\"\n"
                                                    "Content-Disposition: attachment; filename=\"=?iso-8859-1?q?caf=E9.pdf?=\"");
    }

    // Calls the helper directly, without a window, to pin the exact spelling that
    // attachmentNames() checks only by reading it back. The two lines are joined by one line feed,
    // with none after the second.
    void nameLines()
    {
        QFETCH(bool, broken);
        QFETCH(QString, name);
        QFETCH(QByteArray, lines);
        Config::setBool(ConfigKey::BrokenAttachmentNames, broken);
        QCOMPARE(attachmentNameLines(QStringLiteral("application/pdf"), name, QStringLiteral("iso-8859-1")), lines);
    }

    void storeOutgoing_data()
    {
        QTest::addColumn<int>("filter"); // 0 none, 1 passes, 2 disposes, 3 fails
        QTest::addColumn<bool>("markRead");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no filters") << 0 << true << true << true;
        QTest::newRow("left unread") << 0 << false << true << true;
        QTest::newRow("filter passes") << 1 << true << true << true;
        // Disposal counts as success although nothing reaches the group. Only the failing filter
        // below makes the call return false, and the group stays empty there as well.
        QTest::newRow("filter disposes") << 2 << true << true << false;
        QTest::newRow("filter fails") << 3 << true << false << false;
    }

    void storeOutgoing()
    {
        QFETCH(int, filter);
        QFETCH(bool, markRead);
        QFETCH(bool, result);
        QFETCH(bool, stored);
        Config::setBool(ConfigKey::MarkReadOnSend, markRead);
        QPointer<Group> outbox = new Group(QStringLiteral("Outbox"), GroupType::Folder);
        installAccountAnswers(storefixture::madeUpAccounts());
        OutgoingFilters outgoing(filter);
        // Declared after the filters object, so it is destroyed first and the port holder never
        // outlives the object it was given. With filter 0 it stays empty and nothing is installed.
        std::optional<InstalledPort<MessageFiltering>> filters;
        if (filter)
            filters.emplace(messageFiltering(), outgoing);
        const QByteArray bytes = "From: ann@example.org\nTo: bob@example.net\nSubject: Hi\n"
                                 "Content-Type: text/plain; charset=us-ascii\n\nHello\n";
        QCOMPARE(window->storeOutgoing(bytes, outbox, storefixture::account(2)), result);
        if (filter) {
            // Sending is true while mail and news are both false. The filters must also see the
            // outbox as target and the account already set on the message.
            QCOMPARE(outgoing.seen, QList<bool>({true, false, false}));
            QCOMPARE(outgoing.filteredTarget, outbox.data());
            QCOMPARE(outgoing.filteredAccount, storefixture::account(2));
        }
        const QList<int> numbers = indexNumbers(outbox);
        // Checks the group's index as well as the return value, since disposal and storage both
        // return true.
        QCOMPARE(numbers.size(), stored ? 1 : 0);
        if (stored) {
            const IndexRecord record = storefixture::recordOf(outbox, numbers.first());
            // The stored message must equal the input byte for byte, with no header added or
            // changed on the way.
            QCOMPARE(storefixture::storedBytes(outbox, numbers.first()), bytes);
            QCOMPARE(bool(record.flags & IndexFlag::NoSentCopy), true);
            QCOMPARE(bool(record.flags & IndexFlag::Read), markRead);
        }
        // Read while the group still exists, because the files are removed only after the object
        // has been deleted.
        const QString directory = outbox->directory();
        delete outbox.data();
        QDir(directory).removeRecursively();
    }

private:
    // Adds an attachment to the current window's list. A null array means that the content comes
    // from the path, while any other array, even an empty one, is handed over as the data itself.
    void attach(const QString &name, const QString &type, const QString &path, const QByteArray &data)
    {
        new SendAttachmentItem(window->attachments().ensureView(),
                               new SendAttachment(name, type, path, data.isNull() ? nullptr : &data), nullptr);
    }

    // Members are destroyed in reverse order, so the message recorder goes before the environment.
    // The window is a plain pointer because init() and cleanup() create and delete it for each
    // row.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    SendWindow *window = nullptr;
};

// Supplies main() and creates the application object before the tests run. The include after it
// brings in the generated meta-object code, which a Q_OBJECT class declared in a .cpp file needs
// in order to link.
QTEST_MAIN(TestSendWindowAssembly)
#include "tst_sendwindowassembly.moc"
