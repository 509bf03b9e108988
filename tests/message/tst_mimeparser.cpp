/*
 * Parses raw message bytes and compares the resulting parts, inline blocks, flags and texts with
 * tables of expected values. A structure refers to the content by offset and length, so later
 * calls that decode a part or block must be given the same bytes that were parsed. Small helpers
 * turn the records into strings that a table can list, and a shared check walks all offsets and
 * runs the decoders over them. The tables pin down exact results, while the hostile and random
 * inputs test bounds and, for the former, running time.
 */
#include "message/message.h"
#include "message/mimeparser_p.h"
#include "message/mimestructure.h"

#include "cputimer.h"
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Takes its argument by value, so the shared sample is not altered. The input must have bare LF
// line ends, since an existing CR LF would become CR CR LF.
QByteArray crlf(QByteArray bytes)
{
    return bytes.replace("\n", "\r\n");
}

// Gives one string per part: the kind in hex, a blank and the type as stored. A part without a
// content type therefore shows as "101 " with the blank at its end.
QStringList describeParts(const MIMEStructure &structure)
{
    QStringList out;
    for (const MIMEPart &part : structure.parts)
        out << QString::number(int(part.kind), 16) + QLatin1Char(' ') + part.contentType.type;
    return out;
}

// With both flags false decodePart undoes the transfer encoding and leaves the header out. No
// charset is converted, so the expected values are bytes and not text.
QByteArrayList decodedBodies(const MIMEStructure &structure, const QByteArray &content)
{
    QByteArrayList out;
    for (const MIMEPart &part : structure.parts)
        out << MIMEStructure::decodePart(content, part, false, false);
    return out;
}

// Gives kind, encoding and name, as in "6 2 x.txt". In the tables 6 goes with uuencode and 7 with
// yEnc, and the middle number is the encoding of the part around the block. The name is filled in
// last, so a percent sign in it cannot be taken for a placeholder.
QStringList describeBlocks(const MIMEStructure &structure)
{
    QStringList out;
    for (const MIMEBlock &block : structure.blocks)
        out << QStringLiteral("%1 %2 %3").arg(int(block.kind)).arg(block.encoding).arg(block.name);
    return out;
}

// Everything a caller can ask of a structure, checked to stay inside the content.
void checkWithinContent(const MIMEStructure &structure, const QByteArray &content)
{
    int previousHeader = 0;
    // Parts and blocks are numbered from 1 here, unlike the lists that hold them.
    for (int n = 1; n <= structure.parts.size(); ++n) {
        const MIMEPart part = structure.part(n);
        // Parts are listed in the order of their place in the content, so a header may not start
        // before the one of the part ahead of it. A failed QVERIFY returns from this helper alone;
        // the calling test runs on.
        QVERIFY(part.headerOffset >= previousHeader);
        QVERIFY(part.headerOffset <= part.bodyOffset);
        QVERIFY(part.bodyLength >= 0);
        // The offset is widened before the sum. Added as plain int, two large values could wrap
        // round to a small one and pass.
        QVERIFY(qsizetype(part.bodyOffset) + part.bodyLength <= content.size());
        previousHeader = part.headerOffset;
        // The results of these calls are dropped. What counts is that decoding and converting
        // finish for any part the parser reports, whatever encoding or charset it claims.
        MIMEStructure::decodePart(content, part, true, false);
        MIMEStructure::decodePart(content, part, true, true);
        MIMEStructure::partText(content, part, true);
        MIMEStructure::partText(content, part, false);
    }
    for (int n = 1; n <= structure.blocks.size(); ++n) {
        const MIMEBlock block = structure.block(n);
        QVERIFY(block.offset >= 0);
        // A part body may be empty, but a block holds at least its opening line, so its length
        // cannot be 0.
        QVERIFY(block.length > 0);
        QVERIFY(qsizetype(block.offset) + block.length <= content.size());
        MIMEStructure::decodeBlock(content, block);
    }
}

// Has a text part, a base64 part, and text before the first and after the last delimiter that
// belongs to no part. It has LF line ends and is also used in a CR LF version.
const QByteArray mixedMessage = "From: a@example.org\n"
                                "Content-Type: multipart/mixed; boundary=b\n"
                                "\n"
                                "This is a preamble.\n"
                                "--b\n"
                                "Content-Type: text/plain\n"
                                "\n"
                                "Hello\n"
                                "--b\n"
                                "Content-Type: application/octet-stream\n"
                                "Content-Transfer-Encoding: base64\n"
                                "Content-Disposition: attachment; filename=\"x.bin\"\n"
                                "\n"
                                "AAEC/w==\n"
                                "--b--\n"
                                "This is an epilogue.\n";

} // namespace

// The tests share no state: each makes its own structure, so they can run alone and in any order.
// The slots ending in _data fill the table for the slot of the same name.
class TestMIMEParser : public QObject
{
    Q_OBJECT
private slots:
    void structure_data();
    void structure();
    void partFields_data();
    void partFields();
    void blocks_data();
    void blocks();
    void partText_data();
    void partText();
    void matchBoundary_data();
    void matchBoundary();
    void partHeaders();
    void clearedPart();
    void hostile_data();
    void hostile();
    void seededNoise();
    void throughMessage();
};

void TestMIMEParser::structure_data()
{
    // The kinds are written in hex because their upper digit groups them in these rows: 1 for text
    // types, 2 for other data, 6 for multiparts and 7 for messages. The column kind is that of the
    // whole message, while parts gives the kind of each part.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("isEncrypted");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QByteArrayList>("bodies");

    // A message without a content type still has one part, shown as plain text with an empty type.
    QTest::newRow("no content type, empty body")
        << QByteArray("Subject: x\n\n") << 0x101 << false << false << QStringList{"101 "}
        << QByteArrayList{""};
    // Content that ends inside its header has an empty body, and its last field is not mistaken
    // for text.
    QTest::newRow("no blank line, only fields: all header")
        << QByteArray("Subject: x\nFrom: y") << 0x101 << false << false << QStringList{"101 "}
        << QByteArrayList{""};
    // Even empty content gives one part. Callers can then show part 1 without first asking whether
    // there is any.
    QTest::newRow("empty content") << QByteArray() << 0x101 << false << false << QStringList{"101 "}
                                   << QByteArrayList{""};
    QTest::newRow("single text part")
        << QByteArray("Content-Type: text/plain; charset=utf-8\n\nline 1\nline 2\n") << 0x101 << false
        << false << QStringList{"101 text/plain"} << QByteArrayList{"line 1\nline 2\n"};

    // The line end before a delimiter is part of the delimiter, so the body is Hello without LF.
    // The second body needs its length spelled out because it starts with a NUL byte.
    QTest::newRow("mixed: text and base64 attachment, preamble and epilogue left out")
        << mixedMessage << 0x602 << false << false
        << QStringList{"101 text/plain", "202 application/octet-stream"}
        << QByteArrayList{"Hello", QByteArray("\x00\x01\x02\xff", 4)};
    // Here two bytes stand before each delimiter, and both must go: a parser that removed just the
    // LF would leave Hello with a CR.
    QTest::newRow("mixed with CR LF")
        << crlf(mixedMessage) << 0x602 << false << false
        << QStringList{"101 text/plain", "202 application/octet-stream"}
        << QByteArrayList{"Hello", QByteArray("\x00\x01\x02\xff", 4)};

    // The list is flat. The inner multipart has no entry of its own; its two parts take its place,
    // followed by the next part of the outer one. The alternative inside also makes the kind of
    // the whole message 603 instead of 602.
    QTest::newRow("alternative nested in mixed")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: multipart/alternative; boundary=c\n\n"
                      "--c\nContent-Type: text/plain\n\nplain\n"
                      "--c\nContent-Type: text/html\n\n<p>html</p>\n"
                      "--c--\n\n"
                      "--b\nContent-Type: text/plain\n\nsecond\n"
                      "--b--\n")
        << 0x603 << false << false << QStringList{"101 text/plain", "102 text/html", "101 text/plain"}
        << QByteArrayList{"plain", "<p>html</p>", "second"};
    // =E9 becomes the single byte E9 and stays that way: the charset of the part is applied later,
    // when text is asked for.
    QTest::newRow("top-level alternative")
        << QByteArray("Content-Type: multipart/alternative; boundary=\"=_x\"\n\n"
                      "--=_x\nContent-Type: text/plain\n\nplain\n"
                      "--=_x\nContent-Type: text/html; charset=iso-8859-1\n"
                      "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9\n"
                      "--=_x--\n")
        << 0x603 << false << false << QStringList{"101 text/plain", "102 text/html"}
        << QByteArrayList{"plain", "caf\xe9"};

    // A signature covers the exact bytes of the signed part, headers and delimiters included.
    // Splitting the inner multipart would lose that range, so it stays one part of kind 602. Of
    // the two line ends after --m-- the second goes to the outer delimiter, and the first belongs
    // to the body.
    QTest::newRow("signed holding mixed: the mixed part is one part")
        << QByteArray("Content-Type: multipart/signed; boundary=s; protocol=\"application/pgp-signature\"\n\n"
                      "--s\nContent-Type: multipart/mixed; boundary=m\n\n"
                      "--m\nContent-Type: text/plain\n\nsigned text\n--m--\n\n"
                      "--s\nContent-Type: application/pgp-signature\n\n"
                      "-----BEGIN PGP SIGNATURE-----\nxx\n-----END PGP SIGNATURE-----\n"
                      "--s--\n")
        << 0x605 << true << false << QStringList{"602 multipart/mixed", "204 application/pgp-signature"}
        << QByteArrayList{"--m\nContent-Type: text/plain\n\nsigned text\n--m--\n",
                          "-----BEGIN PGP SIGNATURE-----\nxx\n-----END PGP SIGNATURE-----"};
    // Both parts are listed as they are: the control part with its version line and the armoured
    // data. Encryption sets its own flag and leaves isSigned false.
    QTest::newRow("encrypted")
        << QByteArray("Content-Type: multipart/encrypted; boundary=e; protocol=\"application/pgp-encrypted\"\n\n"
                      "--e\nContent-Type: application/pgp-encrypted\n\nVersion: 1\n"
                      "--e\nContent-Type: application/octet-stream\n\n"
                      "-----BEGIN PGP MESSAGE-----\nx\n-----END PGP MESSAGE-----\n"
                      "--e--\n")
        << 0x604 << false << true
        << QStringList{"203 application/pgp-encrypted", "202 application/octet-stream"}
        << QByteArrayList{"Version: 1", "-----BEGIN PGP MESSAGE-----\nx\n-----END PGP MESSAGE-----"};

    // Blanks after the closing dashes are ignored. Once closed, the boundary is no longer looked
    // for, so the --b line in the epilogue does not start a second part.
    QTest::newRow("close delimiter with trailing blanks")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/plain\n\nonly\n--b--  \n"
                      "--b\nContent-Type: text/html\n\nafter the close\n")
        << 0x602 << false << false << QStringList{"101 text/plain"} << QByteArrayList{"only"};
    // An attached message is kept whole, with its header and its inner delimiters as body text. If
    // its multipart were followed, the attachment would fall apart into parts of the outer message
    // and could not be saved as a message.
    QTest::newRow("message/rfc822 inside stays one part")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/plain\n\ncover\n"
                      "--b\nContent-Type: message/rfc822\n\n"
                      "Subject: inner\nContent-Type: multipart/mixed; boundary=inner\n\n"
                      "--inner\nContent-Type: text/plain\n\ninner text\n--inner--\n"
                      "--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain", "701 message/rfc822"}
        << QByteArrayList{"cover", "Subject: inner\nContent-Type: multipart/mixed; boundary=inner\n\n"
                                   "--inner\nContent-Type: text/plain\n\ninner text\n--inner--"};
    // The first part loses its line end to the delimiter behind it. No delimiter follows the last
    // part, so its line end stays.
    QTest::newRow("missing close: last part runs to the end")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/plain\n\none\n"
                      "--b\nContent-Type: text/plain\n\nlast line\n")
        << 0x602 << false << false << QStringList{"101 text/plain", "101 text/plain"}
        << QByteArrayList{"one", "last line\n"};
    // A multipart that never splits shows its bytes as text.
    QTest::newRow("boundary never appears: the text is the only part")
        << QByteArray("Content-Type: multipart/mixed; boundary=zz\n\nbody\n--z\n") << 0x101 << false
        << false << QStringList{"101 text/plain"} << QByteArrayList{"body\n--z\n"};
    // An empty boundary would turn the plain lines -- and ---- into a separator and a close
    // delimiter, and the text between them would be cut up.
    QTest::newRow("empty boundary is not registered")
        << QByteArray("Content-Type: multipart/mixed; boundary=\"\"\n\n--\nx\n----\n") << 0x101 << false
        << false << QStringList{"101 text/plain"} << QByteArrayList{"--\nx\n----\n"};
    // A missing parameter is treated like an empty one: nothing is split and the dashed lines stay
    // text.
    QTest::newRow("no boundary parameter")
        << QByteArray("Content-Type: multipart/mixed\n\n--\n--b\n") << 0x101 << false << false
        << QStringList{"101 text/plain"} << QByteArrayList{"--\n--b\n"};
    // The fallback to text takes back everything the header announced, the signed flag included.
    // Otherwise a message without any signature part would be presented as signed.
    QTest::newRow("signed multipart without its boundary: text, not signed")
        << QByteArray("Content-Type: multipart/signed; boundary=s\n\nsigned?\n") << 0x101 << false << false
        << QStringList{"101 text/plain"} << QByteArrayList{"signed?\n"};
    // Every inner delimiter starts with the characters of the outer one. Matching has to compare
    // the whole line, or --abc would end the inner multipart after its first line.
    QTest::newRow("outer boundary a prefix of the inner")
        << QByteArray("Content-Type: multipart/mixed; boundary=ab\n\n"
                      "--ab\nContent-Type: multipart/alternative; boundary=abc\n\n"
                      "--abc\nContent-Type: text/plain\n\none\n--abc--\n"
                      "--ab\nContent-Type: text/plain\n\ntwo\n--ab--\n")
        << 0x603 << false << false << QStringList{"101 text/plain", "101 text/plain"}
        << QByteArrayList{"one", "two"};
    // The reverse case: --abc begins with the inner delimiter --ab, but the rest of the line rules
    // that match out, so the outer boundary is found.
    QTest::newRow("inner boundary a prefix of the outer")
        << QByteArray("Content-Type: multipart/mixed; boundary=abc\n\n"
                      "--abc\nContent-Type: multipart/mixed; boundary=ab\n\n"
                      "--ab\nContent-Type: text/plain\n\none\n--ab--\n"
                      "--abc\nContent-Type: text/plain\n\ntwo\n--abc--\n")
        << 0x602 << false << false << QStringList{"101 text/plain", "101 text/plain"}
        << QByteArrayList{"one", "two"};
    // The header has no blank line of its own. The delimiter ends it, and the part is listed with
    // an empty body rather than swallowing the next part's fields.
    QTest::newRow("a delimiter ends a part header")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/plain\n--b\nContent-Type: text/html\n\nhtml\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain", "102 text/html"}
        << QByteArrayList{"", "html"};
    // Here the boundary was seen, if just in its closing form, so the message stays a multipart
    // and has an empty list of parts. It does not fall back to text as it does when the boundary
    // never appears.
    QTest::newRow("multipart holding only its close has no parts")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\npreamble\n--b--\n") << 0x602 << false
        << false << QStringList{} << QByteArrayList{};
    // The type recorded for this part is text/plain and no longer multipart/related, so its text
    // is displayed instead of being treated as a container.
    QTest::newRow("nested container whose boundary never appears keeps its body as text")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: multipart/related; boundary=zz\n\nlost text\n"
                      "--b\nContent-Type: text/plain\n\nnext\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain", "101 text/plain"}
        << QByteArrayList{"lost text", "next"};
    // With nothing at all between two delimiters no part is added. A header with an empty body
    // does give a part, as a row further down shows.
    QTest::newRow("two delimiters in a row enclose no part")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/x-one\n\none\n--b\n--b\nContent-Type: text/x-two\n\ntwo\n--b--\n")
        << 0x602 << false << false << QStringList{"104 text/x-one", "104 text/x-two"}
        << QByteArrayList{"one", "two"};
    // The blank line directly after the delimiter is an empty header. The part then gets the
    // default kind with an empty type, and the text after it is its body.
    QTest::newRow("part without header")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n\nbare\n--b--\n") << 0x602 << false
        << false << QStringList{"101 "} << QByteArrayList{"bare"};
    // One line end has two duties here: it ends the header, and no further one is left before the
    // delimiter. The body length must come out as 0 and not below.
    QTest::newRow("empty part body")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain"} << QByteArrayList{""};
    // The last byte, FF, is not valid UTF-8. It passes through because no conversion takes place
    // at this stage.
    QTest::newRow("8-bit body")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n"
                      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n"
                      "Gr\xc3\xbc\xc3\x9f\xff\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain"} << QByteArrayList{"Gr\xc3\xbc\xc3\x9f\xff"};
    // The bracketed comment is cut off before the quotes are removed. Kept as part of the value,
    // it would give a boundary that matches no line of the body.
    QTest::newRow("comment after the boundary")
        << QByteArray("Content-Type: multipart/mixed; boundary=\"b\" (x)\n\n"
                      "--b\nContent-Type: text/plain\n\nHi\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain"} << QByteArrayList{"Hi"};
    // Without removing the comment the value would not be recognised as base64 and the attachment
    // would be saved in its encoded form.
    QTest::newRow("comment after base64: the body is decoded")
        << QByteArray("Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64 (encoded)\n\n"
                      "AAEC/w==\n")
        << 0x202 << false << false << QStringList{"202 application/octet-stream"}
        << QByteArrayList{QByteArray("\x00\x01\x02\xff", 4)};
    // When a header has two content types the first one counts. Its boundary is used, and the text
    // type after it does not stop the splitting.
    QTest::newRow("multipart type, then a text type")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\nContent-Type: text/plain\n\n"
                      "preamble\n--b\nContent-Type: text/plain\n\nHi\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain"} << QByteArrayList{"Hi"};
    // The same rule seen from the other side: the multipart comes second, so its boundary is never
    // registered and the whole body, delimiters included, is text.
    QTest::newRow("text type, then a multipart type")
        << QByteArray("Content-Type: text/plain\nContent-Type: multipart/mixed; boundary=b\n\n"
                      "preamble\n--b\nContent-Type: text/plain\n\nHi\n--b--\n")
        << 0x101 << false << false << QStringList{"101 text/plain"}
        << QByteArrayList{"preamble\n--b\nContent-Type: text/plain\n\nHi\n--b--\n"};
    // Sub-part headers follow the same rule. The ignored boundary c must not be looked for, so --c
    // stays in the text, while the outer boundary still ends the part.
    QTest::newRow("second type of a sub-part ignored")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/plain\nContent-Type: multipart/alternative; boundary=c\n\n"
                      "--c\nnot a part\n--b\nContent-Type: text/html\n\nnext\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain", "102 text/html"}
        << QByteArrayList{"--c\nnot a part", "next"};

    // Headers that end without their blank line.
    QTest::newRow("top header running into the preamble")
        << QByteArray("Content-Type: multipart/alternative; boundary=b\n"
                      "This is a multi-part message in MIME format.\n"
                      "--b\nContent-Type: text/plain\n\nplain\n"
                      "--b\nContent-Type: text/html\n\n<p>html</p>\n--b--\n")
        << 0x603 << false << false << QStringList{"101 text/plain", "102 text/html"}
        << QByteArrayList{"plain", "<p>html</p>"};
    // The delimiter line ends the header and also does its normal work of opening the first part.
    // Reading it as the end of the header alone would lose that part.
    QTest::newRow("top header running into its first delimiter")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n"
                      "--b\nContent-Type: text/plain\n\nplain\n--b--\n")
        << 0x602 << false << false << QStringList{"101 text/plain"} << QByteArrayList{"plain"};
    // The first line that is no field, and has no fields after it, begins the body. It is kept as
    // text instead of being dropped with the header.
    QTest::newRow("text right after the header")
        << QByteArray("From: a@example.org\nSubject: s\n"
                      "counter to RFC 2822, there's no separating newline here\nsecond line\n")
        << 0x101 << false << false << QStringList{"101 "}
        << QByteArrayList{"counter to RFC 2822, there's no separating newline here\nsecond line\n"};
    // The line Junk html is followed by a blank line and not by a field, so the header is over and
    // the line opens the body. The blank line after it is then ordinary text.
    QTest::newRow("part header followed by a text line")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/html\nJunk html\n\n<p>shown</p>\n--b--\n")
        << 0x602 << false << false << QStringList{"102 text/html"}
        << QByteArrayList{"Junk html\n\n<p>shown</p>"};
    // The name line is no field and is not indented either, but fields follow it, so the header
    // goes on. Ending it here would miss the transfer encoding, and the body would come out as
    // undecoded base64.
    QTest::newRow("unindented continuation followed by more fields stays in the header")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: application/x-zip; x-unix-mode=0600;\nname=\"a.zip\"\n"
                      "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"a.zip\"\n\n"
                      "AAEC/w==\n--b--\n")
        << 0x602 << false << false << QStringList{"202 application/x-zip"}
        << QByteArrayList{QByteArray("\x00\x01\x02\xff", 4)};
    // The first line has colons in its time of day, but no field name stands before them. It is
    // passed over, and the header ends at the blank line as usual.
    QTest::newRow("mbox From line before the fields stays in the header")
        << QByteArray("From someone@example.org Mon Jan  5 10:03:07 2009\nSubject: s\n\nbody\n") << 0x101
        << false << false << QStringList{"101 "} << QByteArrayList{"body\n"};

    // Digests: a part without a type is a message.
    QTest::newRow("digest parts default to message/rfc822")
        << QByteArray("Content-Type: multipart/digest; boundary=d\n\n"
                      "--d\n\nFrom: a@example.org\nSubject: one\n\nfirst\n"
                      "--d\nContent-Type: text/plain\n\nnote\n--d--\n")
        << 0x601 << false << false << QStringList{"701 message/rfc822", "101 text/plain"}
        << QByteArrayList{"From: a@example.org\nSubject: one\n\nfirst", "note"};
    // The default type belongs to each multipart. The part without a type inside the mixed one is
    // text, and once that multipart has closed, the next part without a type is a message again.
    QTest::newRow("a multipart inside a digest has the text default")
        << QByteArray("Content-Type: multipart/digest; boundary=d\n\n"
                      "--d\nContent-Type: multipart/mixed; boundary=m\n\n--m\n\nplain\n--m--\n"
                      "--d\n\nSubject: two\n\nsecond\n--d--\n")
        << 0x601 << false << false << QStringList{"101 ", "701 message/rfc822"}
        << QByteArrayList{"plain", "Subject: two\n\nsecond"};

    // An enclosing delimiter ends the multiparts nested in it.
    QTest::newRow("outer delimiter retires a nested boundary")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: multipart/alternative; boundary=c\n\n"
                      "--c\nContent-Type: text/plain\n\ninner\n"
                      "--b\nContent-Type: text/plain\n\nkept\n--c\nstill kept\n--b--\n")
        << 0x603 << false << false << QStringList{"101 text/plain", "101 text/plain"}
        << QByteArrayList{"inner", "kept\n--c\nstill kept"};

    // Base64 ends at its padding.
    QTest::newRow("close delimiter with trailing junk: the attachment gains no bytes")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
                      "AAEC/w==\n--b-->\nThis epilogue is text.\n")
        << 0x602 << false << false << QStringList{"202 application/octet-stream"}
        << QByteArrayList{QByteArray("\x00\x01\x02\xff", 4)};
    // An = that is not followed by two hex digits is no escape. It is kept with the characters
    // after it, so the link survives: ?ref=od stays as it is.
    QTest::newRow("quoted-printable text with a careless =")
        << QByteArray("Content-Transfer-Encoding: quoted-printable\n\nhttp://x.example/?ref=od_aui&ie=UTF8&psc=1\n")
        << 0x101 << false << false << QStringList{"101 "}
        << QByteArrayList{"http://x.example/?ref=od_aui&ie=UTF8&psc=1\n"};

    // The flag can come from the body as well: an armour line near its start marks the message as
    // signed although its type says nothing. The body itself is not changed.
    QTest::newRow("clear-signed armour on the second body line")
        << QByteArray("Subject: s\n\nHello\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA1\n") << 0x101
        << true << false << QStringList{"101 "}
        << QByteArrayList{"Hello\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA1\n"};
    QTest::newRow("armour on the fourth body line counts")
        << QByteArray("Subject: s\n\n1\n2\n3\n-----BEGIN PGP MESSAGE-----\n") << 0x101 << false << true
        << QStringList{"101 "} << QByteArrayList{"1\n2\n3\n-----BEGIN PGP MESSAGE-----\n"};
    QTest::newRow("armour on the sixth body line does not")
        << QByteArray("Subject: s\n\n1\n2\n3\n4\n5\n-----BEGIN PGP SIGNED MESSAGE-----\n") << 0x101 << false
        << false << QStringList{"101 "} << QByteArrayList{"1\n2\n3\n4\n5\n-----BEGIN PGP SIGNED MESSAGE-----\n"};
    // The search runs on decoded text. =2D is one dash, and with the four behind it the line has
    // the five that armour needs.
    QTest::newRow("armour in quoted-printable")
        << QByteArray("Content-Transfer-Encoding: quoted-printable\n\n=2D----BEGIN PGP MESSAGE-----\n") << 0x101
        << false << true << QStringList{"101 "} << QByteArrayList{"-----BEGIN PGP MESSAGE-----\n"};
    // The expected body comes from Qt's own decoder, so this also checks that both treat
    // characters outside the base64 alphabet alike.
    QTest::newRow("armour in base64 is not looked for")
        << QByteArray("Content-Transfer-Encoding: base64\n\n-----BEGIN PGP MESSAGE-----\n") << 0x101 << false
        << false << QStringList{"101 "} << QByteArrayList{QByteArray::fromBase64("-----BEGIN PGP MESSAGE-----\n")};
    QTest::newRow("armour case matters")
        << QByteArray("Subject: s\n\n-----begin pgp message-----\n") << 0x101 << false << false
        << QStringList{"101 "} << QByteArrayList{"-----begin pgp message-----\n"};
}

void TestMIMEParser::structure()
{
    QFETCH(QStringList, parts);
    QFETCH(QByteArrayList, bodies);
    QFETCH(int, kind);
    QFETCH(bool, isSigned);
    QFETCH(bool, isEncrypted);
    QFETCH(QByteArray, content);
    MIMEStructure structure;
    structure.parse(content);
    // The lists are compared first. If the splitting is wrong, the test stops with the two lists
    // of types printed, which says more than a difference in the bodies.
    QCOMPARE(describeParts(structure), parts);
    QCOMPARE(decodedBodies(structure, content), bodies);
    // Compared as hex strings so that a failure shows the values the way the table writes them.
    QCOMPARE(QString::number(int(structure.kind), 16), QString::number(kind, 16));
    QCOMPARE(structure.isSigned, isSigned);
    QCOMPARE(structure.isEncrypted, isEncrypted);
    checkWithinContent(structure, content);
}

void TestMIMEParser::partFields_data()
{
    // In these rows the encoding is 2 without the header, 4 for quoted-printable, 5 for base64, 6
    // for x-uuencode and 1 for 7bit or a name not known. The bodies are a single x, as the test
    // looks at header fields alone.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("name");

    // The charset name is kept as written so that it can be shown, but the kind changes from 101
    // to 104.
    QTest::newRow("unknown charset") << QByteArray("Content-Type: text/plain; charset=x-unknown\n\nx")
                                     << "text/plain" << 0x104 << 2 << "x-unknown" << "";
    // Storing iso-8859-1 in place of US-ASCII loses nothing for pure ASCII text and makes bytes
    // above 127 readable.
    QTest::newRow("US-ASCII becomes iso-8859-1") << QByteArray("Content-Type: text/plain; charset=US-ASCII\n\nx")
                                                 << "text/plain" << 0x101 << 2 << "iso-8859-1" << "";
    // A text type without a charset gets iso-8859-1. Without any content type the charset stays
    // empty, as the rows for the transfer encoding show.
    QTest::newRow("no charset") << QByteArray("Content-Type: text/html\n\nx") << "text/html" << 0x102 << 2
                                << "iso-8859-1" << "";
    // The type is stored in lower case, and parameter names are found in any case. The value
    // itself keeps its case, as UTF-8 in a later row does.
    QTest::newRow("upper-case type") << QByteArray("Content-Type: TEXT/HTML; CHARSET=utf-8\n\nx") << "text/html"
                                     << 0x102 << 2 << "utf-8" << "";
    // A folded line is joined before the parameters are read, and the quotes are not part of the
    // value.
    QTest::newRow("folded charset") << QByteArray("Content-Type: text/plain;\n\tcharset=\"iso-8859-2\"\n\nx")
                                    << "text/plain" << 0x101 << 2 << "iso-8859-2" << "";
    QTest::newRow("BASE64") << QByteArray("Content-Transfer-Encoding: BASE64\n\nx") << "" << 0x101 << 5 << ""
                            << "";
    QTest::newRow("quoted-printable") << QByteArray("Content-Transfer-Encoding:  Quoted-Printable \n\nx") << ""
                                      << 0x101 << 4 << "" << "";
    QTest::newRow("x-uuencode") << QByteArray("Content-Type: application/octet-stream\n"
                                              "Content-Transfer-Encoding: x-uuencode\n\nx")
                                << "application/octet-stream" << 0x202 << 6 << "" << "";
    // A body in an encoding that is not known cannot be shown as text, so the kind becomes 202
    // even though no type was given and text would be the default.
    QTest::newRow("unknown encoding") << QByteArray("Content-Transfer-Encoding: x-gzip\n\nx") << "" << 0x202 << 1
                                      << "" << "";
    // The lone word text is kept as the type. Other words without a subtype are replaced by
    // text/plain, as two rows below show.
    QTest::newRow("text alone") << QByteArray("Content-Type: text\n\nx") << "text" << 0x101 << 2 << "iso-8859-1"
                                << "";
    QTest::newRow("other text") << QByteArray("Content-Type: text/enriched\n\nx") << "text/enriched" << 0x104 << 2
                                << "iso-8859-1" << "";
    QTest::newRow("x-vcard") << QByteArray("Content-Type: text/x-vcard\n\nx") << "text/x-vcard" << 0x103 << 2
                             << "iso-8859-1" << "";
    // text/directory covers more than address cards, so the profile decides. It is compared
    // without regard to case; with no profile the type falls under other text.
    QTest::newRow("directory with vcard profile")
        << QByteArray("Content-Type: text/directory; profile=VCard\n\nx") << "text/directory" << 0x103 << 2
        << "iso-8859-1" << "";
    QTest::newRow("directory without profile") << QByteArray("Content-Type: text/directory\n\nx")
                                               << "text/directory" << 0x104 << 2 << "iso-8859-1" << "";
    // The part before the slash must be text as a whole. A test for the first four letters would
    // take textual/plain for text and give it a charset.
    QTest::newRow("textual is no text") << QByteArray("Content-Type: textual/plain\n\nx") << "textual/plain"
                                        << 0x202 << 2 << "" << "";
    // A charset is filled in for text alone; an image leaves it empty.
    QTest::newRow("image") << QByteArray("Content-Type: image/png; name=a.png\n\nx") << "image/png" << 0x300 << 2
                           << "" << "a.png";
    QTest::newRow("pgp signature") << QByteArray("Content-Type: application/pgp-signature\n\nx")
                                   << "application/pgp-signature" << 0x204 << 2 << "" << "";
    QTest::newRow("audio") << QByteArray("Content-Type: audio/basic\n\nx") << "audio/basic" << 0x202 << 2 << ""
                           << "";
    // The delivery status shares kind 701 with message/rfc822, while partial and news have kinds
    // of their own. A message type without a kind of its own is treated as plain data, 202.
    QTest::newRow("delivery status") << QByteArray("Content-Type: message/delivery-status\n\nx")
                                     << "message/delivery-status" << 0x701 << 2 << "" << "";
    QTest::newRow("message partial") << QByteArray("Content-Type: message/partial; id=1\n\nx") << "message/partial"
                                     << 0x702 << 2 << "" << "";
    QTest::newRow("message news") << QByteArray("Content-Type: message/news\n\nx") << "message/news" << 0x703 << 2
                                  << "" << "";
    QTest::newRow("other message type") << QByteArray("Content-Type: message/external-body\n\nx")
                                        << "message/external-body" << 0x202 << 2 << "" << "";
    // The angle brackets show that the value is no real type. Reading it as text keeps the body
    // visible, where an unknown type would hide it behind an attachment.
    QTest::newRow("type without a subtype reads as text/plain")
        << QByteArray("Content-Type: <html>\n\nx") << "text/plain" << 0x101 << 2 << "iso-8859-1" << "";
    // The bad type is replaced, but the parameters after it are still read, so the text is decoded
    // as UTF-8 and not as the default charset.
    QTest::newRow("word without a subtype keeps its charset")
        << QByteArray("Content-Type: html; charset=utf-8\n\nx") << "text/plain" << 0x101 << 2 << "utf-8" << "";
    // The backslashes are doubled in the source, so the header really contains a backslash and a
    // letter. A quoted value ends at its closing quote and what follows is ignored.
    QTest::newRow("junk after a quoted charset")
        << QByteArray("Content-Type: text/plain; charset=\"UTF-8\"\\r\\n\n\nx") << "text/plain" << 0x101 << 2
        << "UTF-8" << "";
    // Without a type the line is dropped as a whole, its charset included. The part looks the same
    // as one with no content type header.
    QTest::newRow("value without type changes nothing") << QByteArray("Content-Type: ; charset=utf-8\n\nx") << ""
                                                        << 0x101 << 2 << "" << "";
    // The name must stand directly before the colon. With a blank in between the line is not taken
    // for a content type, and the defaults remain.
    QTest::newRow("blank before the colon is another header")
        << QByteArray("Content-Type : text/html\n\nx") << "" << 0x101 << 2 << "" << "";
    QTest::newRow("name from content type") << QByteArray("Content-Type: application/pdf; name=\"b.pdf\"\n\nx")
                                            << "application/pdf" << 0x202 << 2 << "" << "b.pdf";
    // The disposition is more specific than the type, so its filename is taken. This row and the
    // next have the two headers in opposite order to make sure that the later one does not simply
    // overwrite the earlier.
    QTest::newRow("filename wins, disposition first")
        << QByteArray("Content-Disposition: attachment; filename=a.txt\n"
                      "Content-Type: application/pdf; name=b.pdf\n\nx")
        << "application/pdf" << 0x202 << 2 << "" << "a.txt";
    QTest::newRow("filename wins, disposition last")
        << QByteArray("Content-Type: application/pdf; name=b.pdf\n"
                      "Content-Disposition: attachment; filename=a.txt\n\nx")
        << "application/pdf" << 0x202 << 2 << "" << "a.txt";
    // The text before the two apostrophes names the charset. The escapes are turned into bytes
    // first and then decoded: %C3%BC is two bytes and one letter.
    QTest::newRow("RFC 2231 file name with charset")
        << QByteArray("Content-Type: application/octet-stream\n"
                      "Content-Disposition: attachment; filename*=utf-8''M%C3%BCller%20Bericht.txt\n\nx")
        << "application/octet-stream" << 0x202 << 2 << "" << "M\u00fcller Bericht.txt";
    // The pieces are joined in the order of their numbers, with nothing put between them and their
    // quotes removed.
    QTest::newRow("RFC 2231 continuations")
        << QByteArray("Content-Type: application/octet-stream\n"
                      "Content-Disposition: attachment;\n filename*0=\"a-rather-long\";\n filename*1=\"-name.txt\"\n\nx")
        << "application/octet-stream" << 0x202 << 2 << "" << "a-rather-long-name.txt";
    // Encoded words are not meant to stand inside quotes, but mailers do send them that way, so
    // they are decoded there too.
    QTest::newRow("encoded-word file name")
        << QByteArray("Content-Type: application/pdf; name=\"=?iso-8859-1?q?caf=E9.pdf?=\"\n\nx")
        << "application/pdf" << 0x202 << 2 << "" << "caf\u00e9.pdf";
    // The header gives no charset for these bytes. They are tried as UTF-8, which turns the pair
    // C3 BC into one letter.
    QTest::newRow("raw UTF-8 file name")
        << QByteArray("Content-Type: application/pdf\n"
                      "Content-Disposition: attachment; filename=\"M\xc3\xbcller.pdf\"\n\nx")
        << "application/pdf" << 0x202 << 2 << "" << "M\u00fcller.pdf";
    QTest::newRow("comment after base64") << QByteArray("Content-Transfer-Encoding: base64 (x)\n\nx") << "" << 0x101
                                          << 5 << "" << "";
    QTest::newRow("comment after quoted-printable")
        << QByteArray("Content-Transfer-Encoding: quoted-printable (x)\n\nx") << "" << 0x101 << 4 << "" << "";
    // 7bit is a known encoding even though it shares the number 1 with unknown ones. The kind
    // tells the two apart: it stays 101 here and became 202 for x-gzip.
    QTest::newRow("comment after 7bit keeps the kind")
        << QByteArray("Content-Transfer-Encoding: 7bit (x)\n\nx") << "" << 0x101 << 1 << "" << "";
    // The encoding is compared after the comment is gone and without regard to case. Taking the
    // first word of the line would yield the comment.
    QTest::newRow("comment before the encoding")
        << QByteArray("Content-Transfer-Encoding: (mailer 1.0) Base64\n\nx") << "" << 0x101 << 5 << "" << "";
    QTest::newRow("comment after a quoted charset")
        << QByteArray("Content-Type: text/plain; charset=\"iso-8859-2\" (x)\n\nx") << "text/plain" << 0x101 << 2
        << "iso-8859-2" << "";
    // The comment has to go before the name is compared, or us-ascii would not be recognised and
    // not be replaced.
    QTest::newRow("comment after us-ascii")
        << QByteArray("Content-Type: text/plain; charset=us-ascii (generated)\n\nx") << "text/plain" << 0x101
        << 2 << "iso-8859-1" << "";
    // Comments may stand after the type, after a semicolon or after a value, and a line may be
    // folded between them. The parameter behind each one must still be found.
    QTest::newRow("comments between parameters")
        << QByteArray("Content-Type: text/plain (body); (note)\n charset=utf-8 (x); name=a.txt\n\nx")
        << "text/plain" << 0x101 << 2 << "utf-8" << "a.txt";
    // Opening and closing brackets are counted. Stopping at the first closing one would leave the
    // word comment and a bracket in the charset.
    QTest::newRow("nested comment")
        << QByteArray("Content-Type: text/plain; charset=utf-8 (a (nested) comment)\n\nx") << "text/plain"
        << 0x101 << 2 << "utf-8" << "";
    // The source doubles the backslash, so the header has one before the bracket. That bracket is
    // part of the comment and does not end it.
    QTest::newRow("quoted parenthesis inside a comment")
        << QByteArray("Content-Type: text/plain; charset=utf-8 (a \\) b)\n\nx") << "text/plain" << 0x101 << 2
        << "utf-8" << "";
    // Both cases in one line: the brackets within the quotes belong to the file name, and those
    // after the closing quote are a comment.
    QTest::newRow("parentheses in a quoted string are text")
        << QByteArray("Content-Type: application/pdf; name=\"a (1).pdf\" (scan)\n\nx") << "application/pdf"
        << 0x202 << 2 << "" << "a (1).pdf";
    QTest::newRow("comments in the disposition")
        << QByteArray("Content-Type: application/pdf\n"
                      "Content-Disposition: attachment (saved); filename=\"b (2).pdf\" (x)\n\nx")
        << "application/pdf" << 0x202 << 2 << "" << "b (2).pdf";
    // The name is not quoted, yet the brackets inside the encoded word must survive until it is
    // decoded. In this form the underscore stands for a blank.
    QTest::newRow("parentheses in an encoded word are text")
        << QByteArray("Content-Type: application/pdf; name==?utf-8?q?c_(3).pdf?=\n\nx") << "application/pdf"
        << 0x202 << 2 << "" << "c (3).pdf";
    // A bracket that never closes is no comment. Treating it as one would cut the name down to d.
    QTest::newRow("unclosed parenthesis stays")
        << QByteArray("Content-Type: application/pdf; name=d(4.pdf\n\nx") << "application/pdf" << 0x202 << 2
        << "" << "d(4.pdf";
    // The second line is ignored with all its parameters; taking its name alone would mix two
    // descriptions of the part.
    QTest::newRow("second content type ignored entirely")
        << QByteArray("Content-Type: text/html; charset=utf-8\nContent-Type: text/plain; name=x.txt\n\nx")
        << "text/html" << 0x102 << 2 << "utf-8" << "";
    QTest::newRow("CR LF header") << crlf("Content-Type: text/plain;\n charset=koi8-r\nContent-Transfer-Encoding: base64\n\nx")
                                  << "text/plain" << 0x101 << 5 << "koi8-r" << "";
}

void TestMIMEParser::partFields()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(int, encoding);
    QFETCH(QString, charset);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    MIMEStructure structure;
    structure.parse(content);
    // Checked before part 1 is fetched, since an unknown number gives an empty record and the
    // comparisons after it would be misleading.
    QCOMPARE(structure.parts.size(), 1);
    const MIMEPart part = structure.part(1);
    QCOMPARE(part.contentType.type, type);
    QCOMPARE(QString::number(int(part.kind), 16), QString::number(kind, 16));
    QCOMPARE(part.encoding, encoding);
    QCOMPARE(part.charset, charset);
    QCOMPARE(part.name, name);
}

void TestMIMEParser::blocks_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("blocks");
    // Holds the bytes of each whole block, not just its first line. The list of decoded data may
    // be shorter than the list of blocks; what it leaves out is not compared.
    QTest::addColumn<QByteArrayList>("firstLines");
    QTest::addColumn<QByteArrayList>("decoded");
    QTest::addColumn<bool>("hasInlineData");

    // A block runs from its begin line up to and including the line end after end. The text before
    // and after it stays outside.
    QTest::newRow("uuencode inline")
        << QByteArray("Subject: u\n\nHi\nbegin 644 x.txt\n#86)C\n`\nend\nBye\n") << QStringList{"6 2 x.txt"}
        << QByteArrayList{"begin 644 x.txt\n#86)C\n`\nend\n"} << QByteArrayList{"abc"} << true;
    // A sender may define its own character table before the data. The block then starts at the
    // line table, three lines above begin, so that removing the block removes the table as well.
    QTest::newRow("uuencode after table starts at the table")
        << QByteArray("Subject: u\n\ntable\n `!\"#$%&'()*+,-./0123456789:;<=>?\n"
                      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\nbegin 644 x\n#86)C\nend\n")
        << QStringList{"6 2 x"}
        << QByteArrayList{"table\n `!\"#$%&'()*+,-./0123456789:;<=>?\n"
                          "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\nbegin 644 x\n#86)C\nend\n"}
        << QByteArrayList{} << true;
    // Here begin comes four lines after the word table, too far for a real table of two lines. The
    // word is ordinary text and stays out of the block.
    QTest::newRow("table too far before begin")
        << QByteArray("Subject: u\n\ntable\n1\n2\n3\nbegin 644 x\n#86)C\nend\n") << QStringList{"6 2 x"}
        << QByteArrayList{"begin 644 x\n#86)C\nend\n"} << QByteArrayList{"abc"} << true;
    // yEnc stores each byte plus 42: 0x8b is 139, less 42 gives 97, the letter a. The name runs to
    // the end of the line, so it may contain blanks.
    QTest::newRow("yEnc inline")
        << QByteArray("Subject: y\n\nHi\n=ybegin line=128 size=3 name=a b.txt\n\x8b\x8c\x8d\n=yend size=3\nBye\n")
        << QStringList{"7 2 a b.txt"} << QByteArrayList{"=ybegin line=128 size=3 name=a b.txt\n\x8b\x8c\x8d\n=yend size=3\n"}
        << QByteArrayList{"abc"} << true;
    // The = at the end of a line applies to the first byte of the next one. That byte is @ or 64;
    // less 64 and less 42 it is -42, which wraps to 214 or D6.
    QTest::newRow("yEnc escape across a line end")
        << QByteArray("Subject: y\n\n=ybegin line=2 size=2 name=e\n\x8b=\n@\n=yend size=2\n")
        << QStringList{"7 2 e"} << QByteArrayList{"=ybegin line=2 size=2 name=e\n\x8b=\n@\n=yend size=2\n"}
        << QByteArrayList{"a\xd6"} << true;
    // Both kinds are found in one pass and are listed by position. With CR LF the length of a
    // block includes the CR of its last line, while decoding leaves the line ends out.
    QTest::newRow("uuencode and yEnc in one body, CR LF")
        << crlf("Subject: b\n\nbegin 600 one\n#86)C\nend\ntext\n=ybegin part=1 line=128 size=3 name=two\n\x8b\x8c\x8d\n=yend size=3\n")
        << QStringList{"6 2 one", "7 2 two"}
        << QByteArrayList{"begin 600 one\r\n#86)C\r\nend\r\n",
                          "=ybegin part=1 line=128 size=3 name=two\r\n\x8b\x8c\x8d\r\n=yend size=3\r\n"}
        << QByteArrayList{"abc"} << true;
    // The middle number is 4 because the part is quoted-printable, and decoding the block has to
    // take that into account. The block also counts the line end before the delimiter, which the
    // part body does not.
    QTest::newRow("block in a quoted-printable part of a multipart")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n"
                      "Content-Transfer-Encoding: quoted-printable\n\nbegin 644 q.bin\n#86)C\nend\n--b--\n")
        << QStringList{"6 4 q.bin"} << QByteArrayList{"begin 644 q.bin\n#86)C\nend\n"} << QByteArrayList{"abc"}
        << true;
    // No end line means no block, as nobody could tell where the data stops. The flag is still
    // set, since a line that opens a block was seen.
    QTest::newRow("unterminated uuencode") << QByteArray("Subject: u\n\nbegin 644 x\n#86)C\n") << QStringList{}
                                           << QByteArrayList{} << QByteArrayList{} << true;
    QTest::newRow("unterminated yEnc") << QByteArray("Subject: y\n\n=ybegin line=128 size=3 name=a\n\x8b\x8c")
                                       << QStringList{} << QByteArrayList{} << QByteArrayList{} << true;
    // The line needs a mode and a name to count as an opening. Without the name it is ordinary
    // text, and even the flag stays false.
    QTest::newRow("uuencode without a name") << QByteArray("Subject: u\n\nbegin 644\n#86)C\nend\n") << QStringList{}
                                             << QByteArrayList{} << QByteArrayList{} << false;
    // A sentence that starts with begin must not open a block: the word after it is no number.
    QTest::newRow("begin without a mode") << QByteArray("Subject: u\n\nbegin the talk\n#86)C\nend\n")
                                          << QStringList{} << QByteArrayList{} << QByteArrayList{} << false;
    // Size and name are both required in a yEnc opening. This row lacks the first, and the next
    // one has a name made of a blank alone.
    QTest::newRow("yEnc without size") << QByteArray("Subject: y\n\n=ybegin line=128 name=a\n\x8b\n=yend size=1\n")
                                       << QStringList{} << QByteArrayList{} << QByteArrayList{} << false;
    QTest::newRow("yEnc with an empty name")
        << QByteArray("Subject: y\n\n=ybegin line=128 size=1 name= \n\x8b\n=yend size=1\n") << QStringList{}
        << QByteArrayList{} << QByteArrayList{} << false;
    // The first block was never finished, so the second opening takes over. The earlier one leaves
    // no entry, and its line xx is not part of the data.
    QTest::newRow("second ybegin restarts the block")
        << QByteArray("Subject: y\n\n=ybegin line=128 size=9 name=a\nxx\n=ybegin line=128 size=3 name=b\n"
                      "\x8b\x8c\x8d\n=yend size=3\n")
        << QStringList{"7 2 b"} << QByteArrayList{"=ybegin line=128 size=3 name=b\n\x8b\x8c\x8d\n=yend size=3\n"}
        << QByteArrayList{"abc"} << true;
    // The end line in the second part must not complete the block opened in the first. Otherwise
    // the block would contain a delimiter and the header of another part.
    QTest::newRow("a block does not cross a boundary")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n\nbegin 644 x\n#86)C\n"
                      "--b\n\n#86)C\nend\n--b--\n")
        << QStringList{} << QByteArrayList{} << QByteArrayList{} << true;
}

void TestMIMEParser::blocks()
{
    QFETCH(QStringList, blocks);
    QFETCH(bool, hasInlineData);
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, firstLines);
    QFETCH(QByteArrayList, decoded);
    MIMEStructure structure;
    structure.parse(content);
    QCOMPARE(describeBlocks(structure), blocks);
    // The descriptions were compared first, so a wrong number of blocks has already stopped the
    // test and the lists are not read past their end.
    for (int n = 1; n <= structure.blocks.size(); ++n) {
        const MIMEBlock block = structure.block(n);
        QCOMPARE(content.mid(block.offset, block.length), firstLines.at(n - 1));
        if (n <= decoded.size())
            QCOMPARE(MIMEStructure::decodeBlock(content, block), decoded.at(n - 1));
    }
    // The flag belongs to the part and not to the block list, which is why it can be true for a
    // row without blocks.
    QCOMPARE(structure.part(1).hasInlineData, hasInlineData);
    checkWithinContent(structure, content);
}

void TestMIMEParser::partText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("stripBlocks");
    QTest::addColumn<QString>("text");

    // Removing blocks rebuilds the text line by line and ends each line with LF, so Bye gains a
    // line end that the body does not have.
    QTest::newRow("uuencode stripped") << QByteArray("Subject: u\n\nHi\nbegin 644 x\n#86)C\nend\nBye") << true
                                       << "Hi\nBye\n";
    // With the flag off the text is passed on as it is, and no line end is added.
    QTest::newRow("uuencode kept") << QByteArray("Subject: u\n\nHi\nbegin 644 x\n#86)C\nend\nBye") << false
                                   << "Hi\nbegin 644 x\n#86)C\nend\nBye";
    QTest::newRow("yEnc stripped")
        << QByteArray("Subject: y\n\nHi\n=ybegin line=128 size=3 name=a\n\x8b\x8c\x8d\n=yend size=3\nBye") << true
        << "Hi\nBye\n";
    // While a block is open its lines have to be held back and not thrown away: if end never comes
    // they are text after all and must be shown.
    QTest::newRow("unterminated uuencode keeps its lines")
        << QByteArray("Subject: u\n\nHi\nbegin 644 x\nnot data") << true << "Hi\nbegin 644 x\nnot data\n";
    QTest::newRow("unterminated yEnc keeps its lines")
        << QByteArray("Subject: y\n\nHi\n=ybegin line=128 size=3 name=a\nrest of the text") << true
        << "Hi\n=ybegin line=128 size=3 name=a\nrest of the text\n";
    // Each block is judged by itself. The first is complete and goes; the second never ends, so
    // its opening line and the text after it stay.
    QTest::newRow("a finished block stays out when a later one is unterminated")
        << QByteArray("Subject: u\n\nbegin 644 a\n#86)C\nend\nmid\nbegin 644 b\ntail") << true
        << "mid\nbegin 644 b\ntail\n";
    QTest::newRow("us-ascii label with an 8-bit byte reads as Latin-1")
        << QByteArray("Content-Type: text/plain; charset=us-ascii\n\ncaf\xe9") << false << "caf\u00e9";
    QTest::newRow("unknown charset reads as Latin-1")
        << QByteArray("Content-Type: text/plain; charset=x-unknown\n\ncaf\xe9") << false << "caf\u00e9";
    // The order matters: quoted-printable is undone first, which also joins the two halves at the
    // = before the line end, and then the bytes B1 and E6 are read in the charset of the part.
    QTest::newRow("iso-8859-2 quoted-printable")
        << QByteArray("Content-Type: text/plain; charset=iso-8859-2\nContent-Transfer-Encoding: quoted-printable\n\n"
                      "=B1=E6 soft=\nbreak")
        << false << "\u0105\u0107 softbreak";
    QTest::newRow("utf-8 base64") << QByteArray("Content-Type: text/plain; charset=UTF-8\n"
                                                "Content-Transfer-Encoding: base64\n\nw7xiZXI=\n")
                                  << false << "\u00fcber";
    // This row and the ones after it cover charsets with one and with two bytes per character. The
    // expected values use escapes, so they do not depend on how the source file is stored.
    QTest::newRow("koi8-r") << QByteArray("Content-Type: text/plain; charset=koi8-r\n\n\xf0\xd2\xc9\xd7\xc5\xd4")
                            << false << "\u041f\u0440\u0438\u0432\u0435\u0442";
    QTest::newRow("shift_jis") << QByteArray("Content-Type: text/plain; charset=shift_jis\n\n\x82\xa0") << false
                               << "\u3042";
    QTest::newRow("euc-jp") << QByteArray("Content-Type: text/plain; charset=euc-jp\n\n\xa4\xa2") << false
                            << "\u3042";
    QTest::newRow("big5") << QByteArray("Content-Type: text/plain; charset=big5\n\n\xa4\xa4") << false << "\u4e2d";
    QTest::newRow("gb2312") << QByteArray("Content-Type: text/plain; charset=gb2312\n\n\xd6\xd0") << false
                            << "\u4e2d";
    // Byte 80 is the euro sign here but a control character in iso-8859-1, so treating the two
    // charsets as one would fail.
    QTest::newRow("windows-1252") << QByteArray("Content-Type: text/plain; charset=windows-1252\n\n\x80 5") << false
                                  << "\u20ac 5";
    QTest::newRow("utf-16 without BOM is big-endian")
        << QByteArray("Content-Type: text/plain; charset=utf-16\nContent-Transfer-Encoding: base64\n\nAEEA6Q==\n")
        << false << "A\u00e9";
    // The charset comes from the header of the part, as the message header has none.
    QTest::newRow("multipart part in its own charset")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain; charset=utf-8\n\n"
                      "\xe2\x82\xac\n--b--\n")
        << false << "\u20ac";
    // An empty body has no lines, so stripping adds no line end either.
    QTest::newRow("empty body") << QByteArray("Subject: e\n\n") << true << "";
}

void TestMIMEParser::partText()
{
    QFETCH(bool, stripBlocks);
    QFETCH(QString, text);
    QFETCH(QByteArray, content);
    MIMEStructure structure;
    structure.parse(content);
    QCOMPARE(MIMEStructure::partText(content, structure.part(1), stripBlocks), text);
}

void TestMIMEParser::matchBoundary_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("boundaries");
    // 0 means that the line is no delimiter, 1 that it separates parts and 2 that it closes the
    // multipart. With 0 the matched boundary stays empty.
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("matched");

    QTest::newRow("separator") << QByteArray("--b") << QByteArrayList{"b"} << 1 << QByteArray("b");
    QTest::newRow("close") << QByteArray("--b--") << QByteArrayList{"b"} << 2 << QByteArray("b");
    QTest::newRow("close with blanks") << QByteArray("--b--  ") << QByteArrayList{"b"} << 2 << QByteArray("b");
    // Blanks, TABs and a CR at the end are ignored. The CR is there when a CR LF line has been cut
    // at its LF.
    QTest::newRow("separator with TAB and CR") << QByteArray("--b\t\r") << QByteArrayList{"b"} << 1
                                               << QByteArray("b");
    // Delimiters start at the first column; an indented one is text.
    QTest::newRow("leading blank") << QByteArray(" --b") << QByteArrayList{"b"} << 0 << QByteArray();
    QTest::newRow("longer word") << QByteArray("--bc") << QByteArrayList{"b"} << 0 << QByteArray();
    // Three dashes are neither nothing nor the closing two, so this line is no delimiter at all
    // and does not count as a separator with something behind it.
    QTest::newRow("three dashes after") << QByteArray("--b---") << QByteArrayList{"b"} << 0 << QByteArray();
    // The boundary b is tried first and fails because c-- is left over. The search must then go on
    // to bc instead of giving up.
    QTest::newRow("longer boundary first") << QByteArray("--bc--") << QByteArrayList{"b", "bc"} << 2
                                           << QByteArray("bc");
    // The line could separate the parts of b-- or close b. The order of the list decides: the
    // first entry that fits wins, so callers put the innermost boundary first.
    QTest::newRow("most recent first") << QByteArray("--b--") << QByteArrayList{"b--", "b"} << 1
                                       << QByteArray("b--");
    QTest::newRow("later in the list") << QByteArray("--a") << QByteArrayList{"b", "a"} << 1 << QByteArray("a");
    QTest::newRow("one dash") << QByteArray("-b") << QByteArrayList{"b"} << 0 << QByteArray();
    QTest::newRow("no boundaries") << QByteArray("--b") << QByteArrayList{} << 0 << QByteArray();
    QTest::newRow("dashes alone") << QByteArray("--") << QByteArrayList{"b"} << 0 << QByteArray();
}

void TestMIMEParser::matchBoundary()
{
    QFETCH(QByteArrayList, boundaries);
    QFETCH(int, result);
    QFETCH(QByteArray, matched);
    QFETCH(QByteArray, line);
    QByteArray found;
    // The leading colons reach the function under test; without them the name would mean this test
    // method.
    QCOMPARE(::matchBoundary(line, boundaries, &found), result);
    QCOMPARE(found, matched);
}

void TestMIMEParser::partHeaders()
{
    MIMEStructure structure;
    structure.parse(mixedMessage);
    // The blank line that ends the header belongs to it, so a body can be put directly behind it.
    QCOMPARE(MIMEStructure::partHeaders(mixedMessage, structure.part(1)), QByteArray("Content-Type: text/plain\n\n"));
    // With both flags true the part comes back as it stands in the message: header, blank line and
    // the body still in base64.
    QCOMPARE(MIMEStructure::decodePart(mixedMessage, structure.part(2), true, true),
             QByteArray("Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
                        "Content-Disposition: attachment; filename=\"x.bin\"\n\nAAEC/w=="));
    QCOMPARE(structure.part(2).name, QStringLiteral("x.bin"));
    // Numbers out of range give empty records rather than reading past the lists.
    QCOMPARE(structure.part(3).bodyLength, 0);
    QCOMPARE(structure.block(1).kind, MIMEBlockKind::None);
    // A second structure copied from the first keeps its parts after the first is reset.
    MIMEStructure copy = structure;
    // Parts can be emptied in one structure without touching the other, so the copy keeps both of
    // them.
    structure.parts.clear();
    QCOMPARE(copy.parts.size(), 2);
}

void TestMIMEParser::clearedPart()
{
    MIMEPart part;
    // A new part already has the values of one without any header fields, plain text with encoding
    // 2. These are the defaults the parser relies on.
    QCOMPARE(part.kind, MIMEKind::PlainText);
    QCOMPARE(part.encoding, 2);
    part.name = QStringLiteral("n");
    part.contentType.parameters.insert(QStringLiteral("a"), QStringLiteral("b"));
    part.bodyLength = 4;
    part.hasInlineData = true;
    // clear goes further back than a new part: kind None and encoding 0 mark an empty record. The
    // two states are not interchangeable, so a cleared part cannot stand in for a fresh one.
    part.clear();
    QVERIFY(part.name.isEmpty());
    QVERIFY(part.contentType.parameters.isEmpty());
    QCOMPARE(part.kind, MIMEKind::None);
    QCOMPARE(part.encoding, 0);
    QCOMPARE(part.bodyLength, 0);
    QVERIFY(!part.hasInlineData);
}

void TestMIMEParser::hostile_data()
{
    QTest::addColumn<QByteArray>("content");

    // Each level opens the next, and the close lines follow from the innermost outwards. Recursion
    // would need 2000 frames here, and many boundaries begin with another one, such as n1 and n10.
    QByteArray nested;
    for (int depth = 0; depth < 2000; ++depth)
        nested += "Content-Type: multipart/mixed; boundary=n" + QByteArray::number(depth) + "\n\n--n"
                  + QByteArray::number(depth) + "\n";
    nested += "Content-Type: text/plain\n\ndeep\n";
    for (int depth = 1999; depth >= 0; --depth)
        nested += "--n" + QByteArray::number(depth) + "--\n";
    QTest::newRow("nesting 2000 deep") << nested;

    // Only the first content type of a header counts. If all were registered, 50000 lines would be
    // compared with 50000 boundaries, 2.5 billion comparisons.
    QByteArray declared = "Subject: many\n";
    for (int i = 0; i < 50000; ++i)
        declared += "Content-Type: multipart/mixed; boundary=x" + QByteArray::number(i) + "\n";
    declared += "\n";
    for (int i = 0; i < 50000; ++i)
        declared += "--x\n";
    QTest::newRow("50000 boundaries declared") << declared;

    // The name is 4 MiB long. Scanning it again for each parameter or copying it at each step
    // would show in the time.
    QTest::newRow("huge header line")
        << QByteArray("Content-Type: text/plain; name=\"" + QByteArray(4 << 20, 'a') + "\"\n\nbody\n");
    // Joining folded lines must not copy what was joined so far each time, as 100000 copies of a
    // growing string take quadratic time.
    QByteArray folded = "Content-Type: text/plain;";
    for (int i = 0; i < 100000; ++i)
        folded += "\n x" + QByteArray::number(i) + "=y;";
    QTest::newRow("100000 continuation lines") << folded + "\n\nbody";
    QTest::newRow("question marks in a header")
        << QByteArray("Content-Type: =?" + QByteArray(200000, '?') + "\n\nbody");
    // Each opening could start a search for its end that runs to the end of the line. With 100000
    // of them in one line the result of a failed search has to be remembered.
    QTest::newRow("comment beside encoded-word openings that never close")
        << QByteArray("Content-Type: text/plain (x) " + QByteArray("=?a?q?x").repeated(100000) + "\n\nbody");
    // The first group tests deep nesting, which must be counted and not recursed into. In the
    // second no bracket closes, and looking for the partner of each one separately would be
    // quadratic.
    QTest::newRow("comments nested deep, then unclosed ones")
        << QByteArray("Content-Type: text/plain; " + QByteArray(100000, '(') + QByteArray(100000, ')')
                      + QByteArray(100000, '(') + "\n\nbody");
    QTest::newRow("never closed")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=c\n\n--c\n");
    QTest::newRow("boundary of blanks")
        << QByteArray("Content-Type: multipart/mixed; boundary=\"  \"\n\n--  \n--\n--    --\n");
    // For each line that is no field the parser has to look whether fields follow. The next line
    // answers that here, so the look ahead must stop there and not run on through the header.
    QTest::newRow("50000 lines that are no fields, each followed by one")
        << "Subject: s\n" + QByteArray("x\nA: 1\n").repeated(50000) + "\nbody\n";
    // In a multipart header a dashed line might be a delimiter that ends it. These lines are not,
    // and checking each one has to stay cheap.
    QTest::newRow("50000 dashed lines in a multipart header")
        << "Content-Type: multipart/mixed; boundary=b\n" + QByteArray("--c\nA: 1\n").repeated(50000)
               + "\n--b\nx\n--b--\n";
    // The boundary is declared after lines that look just like its delimiter. Whether a line
    // matches depends on a field further down, and that must not lead to a new search from each
    // line.
    QTest::newRow("50000 dashed lines before the content type")
        << QByteArray("--c\nA: 1\n").repeated(50000) + "Content-Type: multipart/mixed; boundary=c\n--c\n\nx\n";
    // Delimiters in a row enclose no part, so the many separators must add nothing to the list.
    // What remains is the text after the last one.
    QTest::newRow("50000 empty parts") << "Content-Type: multipart/mixed; boundary=b\n\n" + QByteArray("--b\n").repeated(50000) + "x\n";
    QTest::newRow("CRs only") << QByteArray(1000, '\r');
    QTest::newRow("LFs only") << QByteArray(1000, '\n');
    // These rows end inside a block, a table or an escape. Code that looks at the next line or
    // byte has to check first that there is one.
    QTest::newRow("unterminated uuencode at the end") << QByteArray("\nbegin 644 x\nM");
    QTest::newRow("unterminated yEnc at the end") << QByteArray("\n=ybegin line=1 size=9 name=x\n=");
    QTest::newRow("table at the very end") << QByteArray("\ntable");
    QTest::newRow("header line without colon") << QByteArray("Content-Type\n\nx");
    QTest::newRow("8-bit header") << QByteArray("Content-Type: text/plain; charset=\xff\xfe\n\n\xff\xfe\x00x", 37);
    QTest::newRow("NUL bytes") << QByteArray("Content-Type: multipart/mixed; boundary=\"a\0b\"\n\n--a\n\n--a--\n", 54);
}

void TestMIMEParser::hostile()
{
    QFETCH(QByteArray, content);
    ThreadCpuTimer timer;
    // Started after the row has been built, so that just parsing, checking and the header split
    // are measured.
    timer.start();
    MIMEStructure structure;
    structure.parse(content);
    QVERIFY(!structure.parts.isEmpty());
    checkWithinContent(structure, content);
    // The message's own header split reads the same lines.
    const Message message(content);
    // Header and body together must cover the content. They may add up to more, but a smaller sum
    // would mean that bytes were lost between them.
    QVERIFY(message.headerBytes().size() + message.bodyBytes().size() >= message.contentBytes().size());
    // Generous even under sanitizers; a quadratic walk takes minutes here.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
}

void TestMIMEParser::seededNoise()
{
    // The pieces are whole lines that matter to the parser: delimiters, headers, and openings and
    // ends of blocks. Mixed at random they reach more states than random bytes would, which would
    // mostly be read as plain text.
    static const QByteArrayList pieces = {
        "--b\n", "--b--\n", "--c\n", "--c--\n", "\n", "\r\n", "Content-Type: multipart/mixed; boundary=b\n",
        "Content-Type: multipart/alternative; boundary=c\n", "Content-Type: multipart/signed; boundary=b\n",
        "Content-Type: text/plain; charset=utf-16\n", "Content-Transfer-Encoding: base64\n",
        "Content-Transfer-Encoding: quoted-printable\n", "Content-Transfer-Encoding: x-uuencode\n",
        "begin 644 x\n", "#86)C\n", "end\n", "table\n", "=ybegin line=128 size=3 name=y\n", "\x8b\x8c=\n",
        "=yend size=3\n", "-----BEGIN PGP MESSAGE-----\n", " folded\n", "=?utf-8?b?w7w=?=\n", "\xff\x00",
    };
    // The fixed seed gives the same 500 contents in each run, so a failure can be reproduced.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 500; ++round) {
        QByteArray content;
        // The upper bound is excluded, so between 1 and 59 pieces are used and the content is not
        // empty.
        const int count = random.bounded(1, 60);
        for (int i = 0; i < count; ++i)
            content += pieces.at(random.bounded(int(pieces.size())));
        // About half of the rounds lose some bytes at the end, which cuts a field, delimiter or
        // block in the middle. Less than the whole content is cut off, since the bound itself is
        // excluded.
        if (random.bounded(2))
            content.chop(random.bounded(int(content.size())));
        MIMEStructure structure;
        structure.parse(content);
        checkWithinContent(structure, content);
        // A failed check returns from the helper but not from this loop. Asking here stops at the
        // first bad round and logs its content, percent-encoded so that control bytes can be read
        // and copied.
        if (QTest::currentTestFailed()) {
            qWarning() << "round" << round << content.toPercentEncoding();
            return;
        }
    }
}

void TestMIMEParser::throughMessage()
{
    Message message(crlf(mixedMessage));
    QVERIFY(message.parseMIME(false, false));
    const MIMEStructure *structure = message.mimeStructure();
    QVERIFY(structure);
    QCOMPARE(describeParts(*structure), (QStringList{"101 text/plain", "202 application/octet-stream"}));
    // The offsets count bytes of what the message stores, so contentBytes is passed and not the
    // literal the message was made from.
    QCOMPARE(MIMEStructure::decodePart(message.contentBytes(), structure->part(2), false, false),
             QByteArray("\x00\x01\x02\xff", 4));

    Message copy = message;
    // A copied message has a structure of its own. With a shared pointer, destroying or parsing
    // one message again would affect the other.
    QVERIFY(copy.mimeStructure() && copy.mimeStructure() != structure);
    QCOMPARE(copy.mimeStructure()->parts.size(), 2);

    QByteArray headers;
    QByteArray partHeaders;
    QString text;
    QByteArray body;
    // Gives the four texts a search looks through: message header, headers of the parts, decoded
    // text and body. The copy must be able to supply them without being parsed again.
    QVERIFY(copy.searchTexts(headers, partHeaders, text, body));
    QVERIFY2(text.contains(QLatin1String("Hello")), qPrintable(text));
    QVERIFY(partHeaders.contains("Content-Type: application/octet-stream"));
}

// The tests handle bytes and strings alone, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestMIMEParser)
#include "tst_mimeparser.moc"
