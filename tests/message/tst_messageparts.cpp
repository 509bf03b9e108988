/*
 * Parses small messages and checks what Message tells about their parts: kinds, names, ids, text,
 * the part chosen for display, and the files written when parts are saved. Parts are numbered from
 * 1, and uuencoded blocks found in text take the numbers after the last MIME part. Nothing can be
 * looked up before parseMIME has run, so most tests get their message from a helper that parses it
 * first. The save tests work in temporary directories and compare both file names and bytes, as
 * the names come from the message itself.
 */
#include "message/message.h"
#include "message/mimestructure.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// A message with one part of each kind these tests need, written as it arrives.
const QByteArray mixed(
    "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n"
    "--b1\nContent-Type: text/plain; charset=us-ascii\n\nHello\nbegin 644 block.bin\n#86)C\n`\nend\n"
    "--b1\nContent-Type: image/png; name=\"pic.png\"\nContent-Transfer-Encoding: base64\n"
    "Content-ID: <img1@example.org>\n\niVBORw0KGgoKCgo=\n"
    "--b1\nContent-Type: application/octet-stream; name=\"doc.pdf\"\n"
    "Content-Location: http://example.org/doc.pdf\n\n%PDF\n"
    "--b1\nContent-Type: text/plain; charset=x-unknown-set\nContent-ID: <half\n\n\xe9t\xe9\n"
    "--b1\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"empty.txt\"\n\n"
    "--b1--\n");

// The bytes of a literal, NUL bytes inside it included.
template<qsizetype N>
QByteArray bytesOf(const char (&text)[N])
{
    // The array size N counts the terminating NUL, which is dropped. Building a QByteArray from a
    // plain pointer would stop at the first NUL inside the literal instead.
    return QByteArray(text, N - 1);
}

Message parsed(const QByteArray &raw)
{
    Message message(raw);
    message.parseMIME(false, false);
    return message;
}

} // namespace

class TestMessageParts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { delete environment; }

    void unparsed();
    void accessors();
    void contentIdsAndLocations();
    void unknownCharsetReadsAsLatin1();
    void displayPart_data();
    void displayPart();
    void htmlToText();
    void textKeepsItsLineEnds_data();
    void textKeepsItsLineEnds();
    void savePart_data();
    void savePart();
    void savePartFailure();
    void saveAttachments_data();
    void saveAttachments();
    void saveAttachmentsKeepsExistingFiles();

private:
    TestEnvironment *environment = nullptr;
};

void TestMessageParts::initTestCase()
{
    environment = new TestEnvironment;
}

// Before parseMIME the accessors give neutral answers instead of failing: no parts, kind None,
// null data and part number 0. With no parts the message still counts as a single-part one.
void TestMessageParts::unparsed()
{
    Message message(mixed);
    QCOMPARE(message.partCount(), 0);
    QVERIFY(message.isSinglePart());
    QCOMPARE(message.partKind(1), MIMEKind::None);
    QVERIFY(message.partData(1).isNull());
    QCOMPARE(message.displayPart(true), 0);
    QCOMPARE(message.partForContentId(QStringLiteral("img1@example.org")), 0);
}

void TestMessageParts::accessors()
{
    const Message message = parsed(mixed);
    QCOMPARE(message.partCount(), 6); // five parts and one uuencoded block
    QVERIFY(!message.isSinglePart());
    QCOMPARE(message.partKind(1), MIMEKind::PlainText);
    QCOMPARE(message.partKind(2), MIMEKind::Image);
    // Number 6 is the uuencoded block. It has a name and data but no MIME kind, content type or
    // text, so the accessors for those give the same neutral answers as for a number out of range.
    QCOMPARE(message.partKind(6), MIMEKind::None);
    QCOMPARE(message.partKind(0), MIMEKind::None);
    QCOMPARE(message.partName(2), QStringLiteral("pic.png"));
    QCOMPARE(message.partName(6), QStringLiteral("block.bin"));
    QCOMPARE(message.partName(7), QString());
    QCOMPARE(message.partContentType(3, true), QStringLiteral("application/octet-stream"));
    // With true the declared type comes back. With false the name doc.pdf turns the vague
    // application/octet-stream into application/pdf.
    QCOMPARE(message.partContentType(3, false), QStringLiteral("application/pdf"));
    QCOMPARE(message.partContentType(6, false), QString());
    // The part says us-ascii but reports iso-8859-1, which holds ASCII as its lower half and also
    // gives stray 8-bit bytes a meaning.
    QCOMPARE(message.partCharset(1), QStringLiteral("iso-8859-1"));
    // The length is passed because these are compared as raw bytes: sixteen base64 characters with
    // one padding sign give eleven bytes.
    QCOMPARE(message.partData(2), QByteArray("\x89PNG\r\n\x1a\n\n\n\n", 11));
    // In uuencode each character stands for its code less 32. The leading # is 35, so the line
    // holds three bytes, and the four characters after it carry them in six bits each.
    QCOMPARE(message.partData(6), QByteArray("abc"));
    QVERIFY(message.partData(7).isNull());
    QVERIFY(message.partData(0).isNull());
    // An empty attachment is still there: empty, not null.
    QVERIFY(!message.partData(5).isNull());
    QVERIFY(message.partData(5).isEmpty());
    QVERIFY(message.isTextPart(1));
    QVERIFY(message.isImagePart(2));
    QVERIFY(!message.isHtmlPart(1));
    QVERIFY(!message.isTextPart(6));

    MIMEPart part;
    MIMEBlock block;
    bool isMimePart = false;
    // getPart fills either the part or the block and tells through the flag which of the two is
    // valid. It returns false for a number below 1 or above the total of parts and blocks.
    QVERIFY(message.getPart(6, part, block, isMimePart));
    QVERIFY(!isMimePart);
    QCOMPARE(block.name, QStringLiteral("block.bin"));
    QVERIFY(message.getPart(2, part, block, isMimePart));
    QVERIFY(isMimePart);
    QVERIFY(!message.getPart(0, part, block, isMimePart));
    QVERIFY(!message.getPart(7, part, block, isMimePart));
    // The text part loses its inline block.
    QCOMPARE(message.partText(1, true, false).trimmed(), QStringLiteral("Hello"));
    QCOMPARE(message.partText(6, true, false), QString());
}

void TestMessageParts::contentIdsAndLocations()
{
    const Message message = parsed(mixed);
    QCOMPARE(message.partContentId(2), QStringLiteral("img1@example.org"));
    // Only the opening bracket: returned as stored.
    QCOMPARE(message.partContentId(4), QStringLiteral("<half"));
    QCOMPARE(message.partForContentId(QStringLiteral("img1@example.org")), 2);
    // Content ids are compared with regard to case, so a different spelling finds nothing.
    QCOMPARE(message.partForContentId(QStringLiteral("IMG1@example.org")), 0);
    // Several parts in this message have no content id. An empty id must find none of them rather
    // than the first part whose id is also empty.
    QCOMPARE(message.partForContentId(QString()), 0);
    QCOMPARE(message.partContentLocation(3), QStringLiteral("http://example.org/doc.pdf"));
    QCOMPARE(message.partForLocation(QStringLiteral("http://example.org/doc.pdf")), 3);
    QCOMPARE(message.partForLocation(QStringLiteral("http://example.org/other")), 0);
}

void TestMessageParts::textKeepsItsLineEnds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QByteArray("Draft\n") << QStringLiteral("Draft\n");
    QTest::newRow("an empty line at the end") << QByteArray("a\n\n") << QStringLiteral("a\n\n");
    // A missing final line end is supplied. That makes the first reading settle the text: a\nb
    // becomes a\nb\n, and reading this again adds nothing.
    QTest::newRow("no final line end") << QByteArray("a\nb") << QStringLiteral("a\nb\n");
    // The lines from begin to end go away together with their line ends, so no empty line marks
    // the place of the block.
    QTest::newRow("a block taken out") << QByteArray("a\nbegin 644 x.bin\n#86)C\n`\nend\nb\n")
                                       << QStringLiteral("a\nb\n");
}

// Read twice, as a re-edited draft is, the text stays the same.
void TestMessageParts::textKeepsItsLineEnds()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    const Message message = parsed("Content-Type: text/plain; charset=us-ascii\n\n" + body);
    QCOMPARE(message.partText(1, true, false), text);
    // The text just read becomes the body of a new message. If reading added or dropped a line
    // end, a draft would grow or shrink each time it is opened.
    const Message again = parsed("Content-Type: text/plain; charset=us-ascii\n\n" + text.toLatin1());
    QCOMPARE(again.partText(1, true, false), text);
}

void TestMessageParts::unknownCharsetReadsAsLatin1()
{
    const Message message = parsed(mixed);
    QCOMPARE(message.partUnicodeText(4), QString::fromLatin1("\xe9t\xe9"));
    QCOMPARE(message.partUnicodeText(9), QString());
    const Message nul = parsed(bytesOf("Content-Type: text/plain; charset=x-none\n\nab\0cd"));
    // The text ends at the NUL byte, so cd is not shown. The message has to be built with bytesOf,
    // or the bytes from the NUL on would not reach the parser at all.
    QCOMPARE(nul.partUnicodeText(1), QStringLiteral("ab"));
}

void TestMessageParts::displayPart_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("preferPlain");
    QTest::addColumn<int>("expected");

    const QByteArray both("Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                          "p\n--b\nContent-Type: text/html\n\n<b>h</b>\n--b--\n");
    QTest::newRow("alternative, plain preferred") << both << true << 1;
    QTest::newRow("alternative, html preferred") << both << false << 2;
    // The wish for plain text is a preference and no condition: with no plain part present the
    // HTML part is taken.
    QTest::newRow("alternative with only HTML, plain preferred")
        << QByteArray("Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/html\n\n"
                      "<b>h</b>\n--b--\n")
        << true << 1;
    // The first part that can be shown wins, whether it is text or an image, so the image is
    // chosen although text follows.
    QTest::newRow("image first, then text")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/gif\n\nGIF\n"
                      "--b\nContent-Type: text/plain\n\nx\n--b--\n")
        << false << 1;
    QTest::newRow("nothing to show")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: application/zip\n\nPK\n"
                      "--b--\n")
        << true << 0;
}

void TestMessageParts::displayPart()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, preferPlain);
    QFETCH(int, expected);
    const Message message = parsed(raw);
    QCOMPARE(message.displayPart(preferPlain), expected);
    int chosen = 0;
    // bodyText makes its own choice and reports it through the reference. It must agree with
    // displayPart, or a caller would show one part while treating another as the displayed one.
    message.bodyText(chosen, preferPlain, false);
    QCOMPARE(chosen, expected);
}

void TestMessageParts::htmlToText()
{
    const Message message = parsed("Content-Type: text/html\n\n<p>one &amp; <b>two</b></p>\n");
    // partText accepts 0, a number that partData and savePart refuse, and gives the text of the
    // only part here. The last argument decides whether HTML stays markup or becomes plain text
    // with tags removed and entities such as &amp; resolved.
    QVERIFY(message.partText(0, true, false).contains(QStringLiteral("<b>two</b>")));
    QCOMPARE(message.partText(0, true, true).trimmed(), QStringLiteral("one & two"));
}

void TestMessageParts::savePart_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("expected");

    // The encoding is undone first, so =3D becomes =, and then the line ends are written as CR LF.
    QTest::newRow("quoted-printable text: CR LF")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\na=3Db\nc\n")
        << 1 << "t.dat" << QByteArray("a=b\r\nc\r\n");
    // Base64 carries exact bytes, so the sender's own line ends are kept even though the part is
    // text.
    QTest::newRow("base64 text: unchanged")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\nYQpiCg==\n") << 1
        << "t.dat" << QByteArray("a\nb\n");
    // Image bytes are never text: a LF byte in them stays one byte.
    QTest::newRow("quoted-printable image: unchanged")
        << QByteArray("Content-Type: image/gif\nContent-Transfer-Encoding: quoted-printable\n\nGIF=0A=0D=0Ax\n")
        << 1 << "i.gif" << QByteArray("GIF\n\r\nx\n");
    QTest::newRow("8-bit image: unchanged")
        << QByteArray("Content-Type: image/x-raw\n\n\x01\n\x02\n") << 1 << "i.raw" << QByteArray("\x01\n\x02\n");
    QTest::newRow("base64 image: unchanged")
        << QByteArray("Content-Type: image/png\nContent-Transfer-Encoding: base64\n\nAQoC\n") << 1 << "i.png"
        << QByteArray("\x01\n\x02");
    // The line end before the closing delimiter belongs to the delimiter, so the saved message
    // stops after body without a final CR LF.
    QTest::newRow("attached message: CR LF")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n\n"
                      "Subject: in\n\nbody\n--b--\n")
        << 1 << "m.eml" << QByteArray("Subject: in\r\n\r\nbody");
    // The part has no name of its own. The extension of the target file decides: notes.txt is
    // written as text with CR LF, while the same bytes saved as notes.bin stay as they are.
    QTest::newRow("application part named .txt: CR LF")
        << QByteArray("Content-Type: application/x-thing\n\na\nb\n") << 1 << "notes.txt"
        << QByteArray("a\r\nb\r\n");
    QTest::newRow("application part: unchanged")
        << QByteArray("Content-Type: application/x-thing\n\na\nb\n") << 1 << "notes.bin" << QByteArray("a\nb\n");
    // Number 2 is the block inside part 1. Its LF stays single although the target ends in .txt,
    // so the rule about the extension applies to MIME parts and not to blocks.
    QTest::newRow("inline block: unchanged")
        << QByteArray("Content-Type: text/plain\n\nbegin 644 x.txt\n#80IB\n`\nend\n") << 2 << "x.txt"
        << QByteArray("a\nb");
}

void TestMessageParts::savePart()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, part);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // A file of the user's named like a staging file is no staging file of ours.
    putFile(path + QLatin1Char('~'), "the user's own");
    const Message message = parsed(raw);
    QVERIFY(message.savePart(part, path, nullptr));
    QCOMPARE(fileBytes(path), expected);
    QCOMPARE(fileBytes(path + QLatin1Char('~')), QByteArray("the user's own"));
}

void TestMessageParts::savePartFailure()
{
    // Created before the calls that may report, so that messages are collected in a list and can
    // be compared.
    MessageRecorder recorder;
    QWidget parent;
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("plain")), "x");
    const QString blocked = dir.filePath(QStringLiteral("plain/out.txt"));
    const Message message = parsed("Content-Type: text/plain\n\nx\n");

    // An empty path, a number past the last part and number 0 are turned down without a message,
    // even though a parent window is given.
    QVERIFY(!message.savePart(1, QString(), &parent));
    QVERIFY(!message.savePart(2, dir.filePath(QStringLiteral("a")), &parent));
    QVERIFY(!message.savePart(0, dir.filePath(QStringLiteral("a")), &parent));
    QVERIFY(recorder.texts().isEmpty());

    // The path leads through an ordinary file and cannot be opened. This failure is reported to
    // the user, but just when a parent is given; with a null parent the return value alone tells
    // of it.
    QVERIFY(!message.savePart(1, blocked, nullptr));
    QVERIFY(recorder.texts().isEmpty());
    QVERIFY(!message.savePart(1, blocked, &parent));
    QCOMPARE(recorder.texts(), QStringList(QStringLiteral("Unable to save attachment")));
    QCOMPARE(recorder.reports().at(0).level, 2);
}

void TestMessageParts::saveAttachments_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QStringList>("files");

    // This unnamed text part comes first in most rows and is in none of the expected lists: it is
    // the message text and not an attachment.
    const QByteArray head("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nbody\n");
    // Puts one part with the given header behind the text part and closes the multipart. It refers
    // to head instead of copying it, which is fine as the lambda is used within this function
    // only.
    auto with = [&](const QByteArray &partHeader) {
        return head + "--b\n" + partHeader + "\n\ndata\n--b--\n";
    };
    QTest::newRow("only unnamed plain text: nothing")
        << QByteArray("Content-Type: text/plain\n\nhello\n") << QStringList();
    QTest::newRow("named file") << with("Content-Type: application/pdf; name=\"r.pdf\"") << QStringList{"r.pdf"};
    QTest::newRow("extension from the content type")
        << with("Content-Type: image/png; name=\"picture\"") << QStringList{"picture.png"};
    QTest::newRow("no name: Untitled") << with("Content-Type: application/pdf") << QStringList{"Untitled.pdf"};
    // A slash becomes a dash and leading dots are dropped: ../x turns into ..-x and then -x. With
    // no separator left, the name cannot lead to another directory.
    QTest::newRow("a path climbing out stays inside")
        << with("Content-Type: application/octet-stream; name=\"../x\"") << QStringList{"-x"};
    QTest::newRow("absolute path stays inside")
        << with("Content-Type: application/octet-stream; name=\"/etc/passwd\"") << QStringList{"-etc-passwd"};
    // Once the leading dots are gone nothing remains, so this is treated like a part without a
    // name.
    QTest::newRow("dot dot") << with("Content-Type: application/pdf; name=\"..\"") << QStringList{"Untitled.pdf"};
    QTest::newRow("dot") << with("Content-Type: application/pdf; name=\".\"") << QStringList{"Untitled.pdf"};
    QTest::newRow("control characters")
        << with("Content-Type: application/pdf; name=\"=?utf-8?q?a=0Ab=09c.pdf?=\"") << QStringList{"a_b_c.pdf"};
    // A name starting with a dot is hidden, and some (".bash_login", ".profile") are read
    // by the shell.
    QTest::newRow("leading dot") << with("Content-Type: application/octet-stream; name=\".bash_login\"") << QStringList{"bash_login"};
    // 200 CJK characters are 600 bytes, more than a file name may hold: the name is cut
    // to fit, its extension kept, instead of the attachment being lost.
    const QString cjk(200, QChar(0x4e00));
    // Each of these characters takes three bytes in UTF-8. The 78 that are kept make 234 bytes,
    // and with .pdf 238, below the limit of 255. Counting characters instead of bytes would let
    // names through that cannot be created.
    QTest::newRow("name over 255 bytes")
        << with("Content-Type: application/pdf; name=\"=?utf-8?b?" + (cjk + ".pdf").toUtf8().toBase64() + "?=\"")
        << QStringList{cjk.left(78) + QStringLiteral(".pdf")};
    QTest::newRow("named text part is saved")
        << QByteArray("Content-Type: text/plain; name=\"n.txt\"\n\nhello\n") << QStringList{"n.txt"};
    // The second file gets its number before the extension. The expected list is in name order,
    // where the blank in r (2).pdf sorts before the dot in r.pdf.
    QTest::newRow("two of the same name")
        << head + "--b\nContent-Type: application/pdf; name=\"r.pdf\"\n\n1\n--b\n"
                  "Content-Type: application/pdf; name=\"r.pdf\"\n\n2\n--b--\n"
        << QStringList{"r (2).pdf", "r.pdf"};
}

void TestMessageParts::saveAttachments()
{
    QFETCH(QByteArray, raw);
    QFETCH(QStringList, files);
    QTemporaryDir root;
    // The attachments go one level below the temporary directory, so a file that climbed out with
    // ../ would land in the root and be noticed there.
    const QString dir = root.filePath(QStringLiteral("inbox"));
    QVERIFY(QDir().mkdir(dir));
    const Message message = parsed(raw);
    QVERIFY(message.saveAttachments(dir));
    // Hidden files are listed too; otherwise a name that kept its leading dot would be overlooked.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), files);
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"inbox"});
}

void TestMessageParts::saveAttachmentsKeepsExistingFiles()
{
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("r.pdf")), "mine");
    const Message message = parsed("Content-Type: application/pdf; name=\"r.pdf\"\n\nnew\n");
    QVERIFY(message.saveAttachments(dir.path()));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("r.pdf"))), QByteArray("mine"));
    // A file already in the directory counts like a name used before, so the new attachment gets
    // number 2 and the user's file keeps its contents.
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("r (2).pdf"))), QByteArray("new\n"));
}

QTEST_MAIN(TestMessageParts)
#include "tst_messageparts.moc"
