/*
 * Checks the quoted-printable, base64, uuencode and yEnc coders, and the lookup that turns a
 * transfer encoding name into a code. Fixed rows pin the exact bytes, then random data goes
 * through an encoder and back, which finds byte mixes no row names. Base64 decoding is also held
 * against Qt's decoder on noisy input. The forms that read a file must give what the memory forms
 * give for the same bytes, or an empty result and one report when the file cannot be opened; a
 * MessageRecorder created before the calls collects those reports.
 */
#include "message/transferencoding.h"

#include "messagerecorder.h"

#include <QRandomGenerator>
#include <cctype>
#include <QTemporaryDir>
#include <QtTest>

class TestTransferEncoding : public QObject
{
    Q_OBJECT

private slots:
    void quotedPrintableEncode_data();
    void quotedPrintableEncode();
    void quotedPrintableLineLength();
    void quotedPrintableDecode_data();
    void quotedPrintableDecode();
    void base64Encode_data();
    void base64Encode();
    void base64DecodeSkipsForeignCharacters();
    void base64Decode_data();
    void base64Decode();
    void base64DecodeReadsAsQt_data();
    void base64DecodeReadsAsQt();
    void uuencode_data();
    void uuencode();
    void uuLines_data();
    void uuLines();
    void uudecodeText_data();
    void uudecodeText();
    void yEncEncode_data();
    void yEncEncode();
    void yEncDecode_data();
    void yEncDecode();
    void encodingNames_data();
    void encodingNames();
    void roundTrips_data();
    void roundTrips();
    void fileForms();
    void unreadableFile();
};

void TestTransferEncoding::quotedPrintableEncode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("expected");

    // Mailbox files start a message with a line beginning "From ", so such a line in the text is
    // disguised by writing its blank as =20.
    QTest::newRow("From guard") << QByteArray("From here\n") << false << QByteArray("From=20here\n");
    // The input has no line end, but 73 characters fill the encoded line and the soft break puts
    // "From " at the start of the next one.
    QTest::newRow("From guard after soft break is armed again")
        << QByteArray(73, 'a') + "From x" << false << QByteArray(73, 'a') + "=\nFrom=20x";
    QTest::newRow("From not at line start") << QByteArray("xFrom here") << false << QByteArray("xFrom here");
    QTest::newRow("Frog is not From") << QByteArray("Frog here") << false << QByteArray("Frog here");
    // White space at a line end may be lost in transport, and the decoder drops it too, so it must
    // be escaped to survive.
    QTest::newRow("blank before LF") << QByteArray("a \n") << false << QByteArray("a=20\n");
    QTest::newRow("TAB before LF") << QByteArray("a\t\n") << false << QByteArray("a=09\n");
    QTest::newRow("equals sign") << QByteArray("x=y") << false << QByteArray("x=3Dy");
    // Only the LF stands for a line end; the CR before it is data and goes out as =0D.
    QTest::newRow("CR LF") << QByteArray("a\r\n") << false << QByteArray("a=0D\n");
    // In binary mode an LF is data: it becomes =0A, and the soft break after it splits the output
    // without adding a byte when decoded.
    QTest::newRow("binary LF") << QByteArray("a\nb") << true << QByteArray("a=0A=\nb");
    QTest::newRow("binary blank before LF") << QByteArray("a \nb") << true << QByteArray("a=20=0A=\nb");
    QTest::newRow("8-bit bytes") << QByteArray("caf\xe9\xff") << false << QByteArray("caf=E9=FF");
    QTest::newRow("NUL and DEL") << QByteArray("\x00\x7f", 2) << false << QByteArray("=00=7F");
    QTest::newRow("blank at the very end") << QByteArray("a ") << false << QByteArray("a=20");
    QTest::newRow("TAB at the very end") << QByteArray("a\t") << false << QByteArray("a=09");
    QTest::newRow("blank inside a line") << QByteArray("a b\tc") << false << QByteArray("a b\tc");
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void TestTransferEncoding::quotedPrintableEncode()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, binary);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeQuotedPrintable(input, binary), expected);
}

void TestTransferEncoding::quotedPrintableLineLength()
{
    // A line of 100 "a" breaks after the 73rd character.
    const QByteArray encoded = encodeQuotedPrintable(QByteArray(100, 'a') + '\n', false);
    // 100 characters split into 73 and 27; the first line is 74 long with its "=".
    QCOMPARE(encoded, QByteArray(73, 'a') + "=\n" + QByteArray(27, 'a') + '\n');

    // Escapes may take a line to 76 characters including the soft break, never beyond.
    QByteArray mixed;
    // Every third byte needs an escape, so line limits are met at varying points. An escape that
    // starts after 72 characters ends at 75, and the soft break makes 76.
    for (int i = 0; i < 400; ++i)
        mixed.append(i % 3 ? 'x' : '\xe9');
    for (const QByteArray &line : encodeQuotedPrintable(mixed, false).split('\n'))
        QVERIFY2(line.size() <= 76, line.constData());
}

void TestTransferEncoding::quotedPrintableDecode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("headerMode");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("soft line break") << QByteArray("a=\nb\n") << false << QByteArray("ab\n");
    QTest::newRow("bad hex pair kept") << QByteArray("=ZZ\n") << false << QByteArray("=ZZ\n");
    QTest::newRow("one character after = kept") << QByteArray("a=4\n") << false << QByteArray("a=4\n");
    QTest::newRow("one hex digit, then another character") << QByteArray("x=4G\n") << false
                                                           << QByteArray("x=4G\n");
    // =UT is no hex pair and =1 has only one digit before the line end, so both stay as written.
    QTest::newRow("URL of a careless encoder")
        << QByteArray("ref=od_aui?ie=UTF8&psc=1\n") << false << QByteArray("ref=od_aui?ie=UTF8&psc=1\n");
    // After a kept "=" reading goes on at the very next character, so the second one still begins
    // =3D.
    QTest::newRow("escape after a kept =") << QByteArray("a==3D\n") << false << QByteArray("a==\n");
    QTest::newRow("header bad escape kept") << QByteArray("a=ZZ_b") << true << QByteArray("a=ZZ b");
    QTest::newRow("trailing white space") << QByteArray("x=20  \n") << false << QByteArray("x \n");
    QTest::newRow("trailing TAB") << QByteArray("x\t\ny\n") << false << QByteArray("x\ny\n");
    QTest::newRow("no final LF added") << QByteArray("abc") << false << QByteArray("abc");
    QTest::newRow("lower-case hex") << QByteArray("=e9\n") << false << QByteArray("\xe9\n");
    QTest::newRow("raw 8-bit bytes kept") << QByteArray("caf\xe9\n") << false << QByteArray("caf\xe9\n");
    // The literal is split because \x7fb would be read as one longer hex escape.
    QTest::newRow("control characters dropped") << QByteArray("a\x01\x7f" "b\n") << false << QByteArray("ab\n");
    // The CR goes with the line end in all three lines, also after the "=" of the soft break, and
    // the blank before a CR still counts as trailing.
    QTest::newRow("CR LF line ends") << QByteArray("a \r\nb=\r\nc\r\n") << false << QByteArray("a\nbc\n");
    QTest::newRow("empty lines") << QByteArray("\n\n") << false << QByteArray("\n\n");
    QTest::newRow("header underscore") << QByteArray("a_b") << true << QByteArray("a b");
    QTest::newRow("header hex") << QByteArray("Caf=E9_au_lait") << true << QByteArray("Caf\xe9 au lait");
    QTest::newRow("header has no line ends") << QByteArray("a\nb\n") << true << QByteArray("ab");
    QTest::newRow("text mode keeps underscore") << QByteArray("a_b") << false << QByteArray("a_b");
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void TestTransferEncoding::quotedPrintableDecode()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, headerMode);
    QFETCH(QByteArray, expected);
    QCOMPARE(decodeQuotedPrintable(input, headerMode), expected);
}

void TestTransferEncoding::base64Encode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("noLineBreaks");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("three bytes") << QByteArray("abc") << false << QByteArray("YWJj\n");
    QTest::newRow("one byte padding") << QByteArray("a") << false << QByteArray("YQ==\n");
    QTest::newRow("two bytes padding") << QByteArray("ab") << false << QByteArray("YWI=\n");
    QTest::newRow("empty") << QByteArray() << false << QByteArray("\n");
    QTest::newRow("empty without breaks") << QByteArray() << true << QByteArray();
    QTest::newRow("no line breaks") << QByteArray(60, 'a') << true << QByteArray(60, 'a').toBase64();
    // 54 bytes make 72 characters, which ends a line, and the closing LF then follows as an empty
    // line. Three bytes more, as in the next row, begin a second line instead.
    QTest::newRow("exactly one line")
        << QByteArray(54, '\0') << false << QByteArray(72, 'A') + "\n\n";
    QTest::newRow("second line") << QByteArray(57, '\0') << false << QByteArray(72, 'A') + "\nAAAA\n";
    QTest::newRow("binary bytes") << QByteArray("\xff\xfe\x00", 3) << false << QByteArray("//4A\n");
}

void TestTransferEncoding::base64Encode()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, noLineBreaks);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeBase64(input, noLineBreaks), expected);
}

void TestTransferEncoding::base64DecodeSkipsForeignCharacters()
{
    // Confirms that Qt's decoder skips characters outside the alphabet, since tests below use it
    // as the yardstick.
    QCOMPARE(QByteArray::fromBase64("YW\nJj\r\n*YQ=="), QByteArray("abca"));
}

void TestTransferEncoding::base64Decode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("one group") << QByteArray("YWJj") << QByteArray("abc");
    QTest::newRow("line breaks") << QByteArray("YW\nJj\r\n*YQ==") << QByteArray("abca");
    QTest::newRow("two padded") << QByteArray("YQ==") << QByteArray("a");
    QTest::newRow("one padded") << QByteArray("YWI=\n") << QByteArray("ab");
    QTest::newRow("blanks inside a group") << QByteArray("Y W\tJ j") << QByteArray("abc");
    QTest::newRow("8-bit and controls skipped") << QByteArray("\xffYW\x01Jj\x80") << QByteArray("abc");
    QTest::newRow("all bits set") << QByteArray("////") << QByteArray("\xff\xff\xff", 3);
    QTest::newRow("plus and slash") << QByteArray("+/+/") << QByteArray("\xfb\xff\xbf", 3);
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The - and _ of the URL-safe alphabet are foreign characters here.
    QTest::newRow("nothing of the alphabet") << QByteArray("==\n-_*") << QByteArray();
    // One left-over character holds six bits, too few for a byte, and is dropped.
    QTest::newRow("dangling character") << QByteArray("YWJjZ") << QByteArray("abc");
    // The text after the padding holds letters that would decode to garbage bytes, so reading must
    // stop at the first padding sign.
    QTest::newRow("padding ends the data")
        << QByteArray("AAEC/w==\n--b-->\nThis epilogue is text.\n") << QByteArray("\x00\x01\x02\xff", 4);
    QTest::newRow("one padding character ends the data") << QByteArray("YWI=YWJj") << QByteArray("ab");
    // An "=" ends the data only when two or three characters of a group are waiting; here they
    // come after none and after one.
    QTest::newRow("= where no group waits is skipped") << QByteArray("=Y=WJj") << QByteArray("abc");
}

void TestTransferEncoding::base64Decode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, expected);
    QCOMPARE(decodeBase64(encoded), expected);
}

void TestTransferEncoding::base64DecodeReadsAsQt_data()
{
    // Fixed seeds make a failing run repeatable.
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {7u, 99u, 2026u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Parts used to be decoded by QByteArray::fromBase64; every attachment must still come out
// the same up to its padding, stray characters included.
void TestTransferEncoding::base64DecodeReadsAsQt()
{
    // Just past the first "=" that pads a group of two or three characters.
    const auto dataEnd = [](const QByteArray &encoded) {
        int waiting = 0;
        for (qsizetype i = 0; i < encoded.size(); ++i) {
            const char c = encoded.at(i);
            // The cast matters: isalnum is undefined for the negative values a signed char gives
            // for bytes above 127.
            if (std::isalnum(uchar(c)) || c == '+' || c == '/')
                waiting = (waiting + 1) % 4;
            else if (c == '=' && waiting >= 2)
                return i + 1;
        }
        return encoded.size();
    };
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    static const char pieces[] = "ABCXYZabcxyz0189+/=\n\r \t*-_\x80\xff";
    for (int round = 0; round < 200; ++round) {
        QByteArray encoded(int(random.bounded(300)), '\0');
        for (char &c : encoded)
            c = pieces[random.bounded(int(sizeof pieces - 1))];
        // Purely random strings seldom look like real data, so each third round encodes the noise
        // properly and adds up to four stray characters behind it.
        if (round % 3 == 0)
            encoded = encodeBase64(encoded, false) + encoded.left(int(random.bounded(5)));
        // Qt's decoder does not stop at padding, so its input is cut where decodeBase64 stops.
        QCOMPARE(decodeBase64(encoded), QByteArray::fromBase64(encoded.left(dataEnd(encoded))));
    }
}

void TestTransferEncoding::uuencode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    // "#" is 32 + 3, the byte count. 61 62 63 hex splits into 24, 22, 9, 35, and adding 32 to each
    // gives 8 6 ) C.
    QTest::newRow("abc") << QStringLiteral("f") << QByteArray("abc") << QByteArray("begin 644 f\n#86)C\n`\nend\n");
    QTest::newRow("empty") << QStringLiteral("e.bin") << QByteArray() << QByteArray("begin 644 e.bin\n`\nend\n");
    // A zero would come out as a blank, which is easily lost at a line end, so the grave accent is
    // written for it.
    QTest::newRow("zero bytes use the grave accent")
        << QStringLiteral("z") << QByteArray(3, '\0') << QByteArray("begin 644 z\n#````\n`\nend\n");
    // A line holds at most 45 bytes: M is 32 + 45, with 15 groups of three. The 46th byte gets a
    // line of its own, opened by "!" for one byte and filled up with zeros.
    QTest::newRow("full line and a short one")
        << QStringLiteral("l") << QByteArray(46, 'a')
        << QByteArray("begin 644 l\nM" + QByteArray("86%A").repeated(15) + "\n!80``\n`\nend\n");
}

void TestTransferEncoding::uuencode()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    const QByteArray encoded = encodeUU(name, data);
    QCOMPARE(encoded, expected);
    QCOMPARE(uudecode(encoded), data);
}

void TestTransferEncoding::uuLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("one byte") << QByteArray("!80``") << true << QByteArray("a");
    QTest::newRow("three bytes") << QByteArray("#86)C") << true << QByteArray("abc");
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
    QTest::newRow("grave accent alone") << QByteArray("`") << true << QByteArray();
    QTest::newRow("too short") << QByteArray("#86)") << false << QByteArray();
    QTest::newRow("lower-case letter") << QByteArray("#86)c") << false << QByteArray();
    QTest::newRow("first character beyond M") << QByteArray("N86)C") << false << QByteArray();
    // Split for the compiler: \x0186 would be a single escape.
    QTest::newRow("control first") << QByteArray("\x01" "86)C") << false << QByteArray();
    QTest::newRow("8-bit byte does not reject the line") << QByteArray("#86)C\xe9") << true << QByteArray("abc");
    QTest::newRow("CR after the data") << QByteArray("#86)C\r") << true << QByteArray("abc");
    QTest::newRow("extra characters ignored") << QByteArray("!80``XYZ") << true << QByteArray("a");
    // H stands for 40 bytes, which would take 56 characters, so ordinary text fails on length as
    // well as on its small letters.
    QTest::newRow("plain text") << QByteArray("Hello there") << false << QByteArray();
}

void TestTransferEncoding::uuLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    QCOMPARE(isUULine(line), valid);
    QCOMPARE(uudecodeLine(line), bytes);
}

void TestTransferEncoding::uudecodeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("block") << QByteArray("begin 644 f\n#86)C\n`\nend\n") << QByteArray("abc");
    QTest::newRow("stops at end") << QByteArray("begin 644 f\n#86)C\nend\n!80``\n") << QByteArray("abc");
    // Data lines are taken without waiting for begin, so the first line adds its "a".
    QTest::newRow("lines before begin count") << QByteArray("!80``\nbegin 644 f\n#86)C\nend\n")
                                              << QByteArray("aabc");
    QTest::newRow("text lines are ignored") << QByteArray("Hello there\nbegin 644 f\n#86)C\nend\n")
                                            << QByteArray("abc");
    // If "end" were not recognised with its CR, the last line would add another "a".
    QTest::newRow("CR LF line ends")
        << QByteArray("begin 644 f\r\n#86)C\r\n`\r\nend\r\n!80``\r\n") << QByteArray("abc");
}

void TestTransferEncoding::uudecodeText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(uudecode(text), expected);
}

void TestTransferEncoding::yEncEncode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    // yEnc adds 42 modulo 256: E0 gives 10, an LF, and 13 hex gives 61, the "=". Both must be
    // escaped, by "=" and the value plus 64, so 74 is J and 125 is }.
    QTest::newRow("escapes") << QStringLiteral("a.bin") << QByteArray("\xe0\x13", 2)
                             << QByteArray("=ybegin line=128 size=2 name=a.bin\n=J=}\n=yend size=2\n");
    // D6 + 42 wraps to 0 and E3 + 42 to 13, escaped as 64, @, and 77, M.
    QTest::newRow("NUL and CR results")
        << QStringLiteral("n") << QByteArray("\xd6\xe3", 2)
        << QByteArray("=ybegin line=128 size=2 name=n\n=@=M\n=yend size=2\n");
    QTest::newRow("TAB, blank and dot stay")
        << QStringLiteral("t") << QByteArray("\xdf\xf6\x04", 3)
        << QByteArray("=ybegin line=128 size=3 name=t\n\t .\n=yend size=3\n");
    QTest::newRow("empty") << QStringLiteral("e") << QByteArray()
                           << QByteArray("=ybegin line=128 size=0 name=e\n=yend size=0\n");
    QTest::newRow("full line") << QStringLiteral("f") << QByteArray(128, '\x37')
                               << QByteArray("=ybegin line=128 size=128 name=f\n" + QByteArray(128, 'a')
                                             + "\n=yend size=128\n");
    // The line length is tested only after a whole escape, so 127 plus 2 characters make 129 and
    // the pair stays together.
    QTest::newRow("escape ends a line at 129")
        << QStringLiteral("g") << QByteArray(127, '\x37') + QByteArray(1, '\x13') + QByteArray(1, '\x37')
        << QByteArray("=ybegin line=128 size=129 name=g\n" + QByteArray(127, 'a') + "=}\na\n=yend size=129\n");
}

void TestTransferEncoding::yEncEncode()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    const QByteArray encoded = encodeYEnc(name, data);
    QCOMPARE(encoded, expected);
    QString decodedName;
    QCOMPARE(ydecode(encoded, decodedName), data);
    QCOMPARE(decodedName, name);
}

void TestTransferEncoding::yEncDecode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("name");

    QTest::newRow("escapes") << QByteArray("=ybegin line=128 size=2 name=x\n=J=}\n=yend size=2\n")
                             << QByteArray("\xe0\x13", 2) << QStringLiteral("x");
    // The "=" must be remembered past the line end. b is 98 - 42 = 56, an 8; J is 74 - 64 - 42 =
    // -32, which wraps to E0.
    QTest::newRow("escape across a line end")
        << QByteArray("=ybegin line=128 size=2 name=x\nb=\nJ\n=yend size=2\n") << QByteArray("8\xe0", 2)
        << QStringLiteral("x");
    QTest::newRow("CR LF line ends")
        << QByteArray("=ybegin line=128 size=3 name=x\r\nbc\r\nd\r\n=yend size=3\r\n") << QByteArray("89:")
        << QStringLiteral("x");
    QTest::newRow("escape across a CR LF line end")
        << QByteArray("=ybegin line=128 size=2 name=x\r\nb=\r\nJ\r\n=yend size=2\r\n")
        << QByteArray("8\xe0", 2) << QStringLiteral("x");
    // Both blocks add to one result and the later name wins, with the blanks around it trimmed.
    // The =ypart line lies inside the block but is not data.
    QTest::newRow("text outside blocks is ignored")
        << QByteArray("hello\n=ybegin line=128 size=1 name=one\nb\n=yend size=1 crc32=deadbeef\nbetween\n"
                      "=ybegin part=2 line=128 size=1 name= two \n=ypart begin=1 end=1\nc\n=yend size=1 part=2 "
                      "pcrc32=00000000\ntail\n")
        << QByteArray("89") << QStringLiteral("two");
    QTest::newRow("name with blanks") << QByteArray("=ybegin line=128 size=1 name=my file.bin\nb\n=yend size=1\n")
                                      << QByteArray("8") << QStringLiteral("my file.bin");
    QTest::newRow("no name") << QByteArray("=ybegin line=128 size=1\nb\n=yend size=1\n") << QByteArray("8")
                             << QString();
    QTest::newRow("nothing") << QByteArray("just text\n") << QByteArray() << QString();
}

void TestTransferEncoding::yEncDecode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QFETCH(QString, name);
    QString decodedName;
    QCOMPARE(ydecode(text, decodedName), expected);
    QCOMPARE(decodedName, name);
}

void TestTransferEncoding::encodingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<MIMEKind>("kind");

    using enum MIMEKind;
    QTest::newRow("7bit") << QStringLiteral("7bit") << 1 << PlainText;
    QTest::newRow("8bit") << QStringLiteral("8bit") << 2 << PlainText;
    QTest::newRow("binary") << QStringLiteral("binary") << 3 << PlainText;
    QTest::newRow("quoted-printable") << QStringLiteral("quoted-printable") << 4 << PlainText;
    QTest::newRow("base64") << QStringLiteral("base64") << 5 << PlainText;
    QTest::newRow("x-uuencode") << QStringLiteral("x-uuencode") << 6 << Application;
    // An unknown name gets the code of 7bit, yet its kind turns from PlainText into Application.
    QTest::newRow("unknown") << QStringLiteral("x-gzip") << 1 << Application;
}

void TestTransferEncoding::encodingNames()
{
    QFETCH(QString, name);
    QFETCH(int, encoding);
    QFETCH(MIMEKind, kind);
    // A local type works because transferEncodingCode is a template that needs only these two
    // members. Encoding starts at 2 so that a code of 1 must have been written; kind starts as
    // text so that a change to Application shows.
    struct Part
    {
        int encoding = 2;
        MIMEKind kind = MIMEKind::PlainText;
    } part;
    transferEncodingCode(name, part);
    QCOMPARE(part.encoding, encoding);
    QCOMPARE(part.kind, kind);
}

void TestTransferEncoding::roundTrips_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 42u, 2024u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestTransferEncoding::roundTrips()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    for (int round = 0; round < 50; ++round) {
        QByteArray data(int(random.bounded(600)), '\0');
        // Half the rounds favour the bytes encoders treat specially.
        static const char special[] = " \t\n\r=F?_\x00\xe0\x13\xd6\xe3";
        // Nothing is taken off sizeof here: the closing NUL may be drawn, which only makes zero
        // bytes more frequent.
        for (char &c : data)
            c = round % 2 ? char(random.bounded(256)) : special[random.bounded(int(sizeof special))];

        // Text mode must restore the bytes as well, since it escapes the CR and the white space
        // before an LF.
        QCOMPARE(decodeQuotedPrintable(encodeQuotedPrintable(data, true), false), data);
        QCOMPARE(decodeQuotedPrintable(encodeQuotedPrintable(data, false), false), data);
        // Qt reads the encoder's output first, so an error shared by this encoder and its decoder
        // would not cancel out unseen.
        QCOMPARE(QByteArray::fromBase64(encodeBase64(data, false)), data);
        QCOMPARE(QByteArray::fromBase64(encodeBase64(data, true)), data);
        QCOMPARE(decodeBase64(encodeBase64(data, false)), data);
        QCOMPARE(uudecode(encodeUU(QStringLiteral("r"), data)), data);
        QString name;
        QCOMPARE(ydecode(encodeYEnc(QStringLiteral("r"), data), name), data);
    }
}

void TestTransferEncoding::fileForms()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("my \"odd\" file.bin"));
    // The data begins with "From " and holds an LF, so the two quoted-printable modes give
    // different results.
    const QByteArray data("From me\n\xe0\x13 abc", 14);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    MessageRecorder recorder;
    QCOMPARE(encodeQuotedPrintableFile(path, false, nullptr), encodeQuotedPrintable(data, false));
    QCOMPARE(encodeQuotedPrintableFile(path, true, nullptr), encodeQuotedPrintable(data, true));
    QCOMPARE(encodeBase64File(path, nullptr), encodeBase64(data, false));
    // The name for uuencode loses its blanks and keeps the quotes; for yEnc it keeps the blanks
    // and the double quotes become single.
    QCOMPARE(encodeUUFile(path, nullptr), encodeUU(QStringLiteral("my\"odd\"file.bin"), data));
    QCOMPARE(encodeYEncFile(path, nullptr), encodeYEnc(QStringLiteral("my 'odd' file.bin"), data));
    QVERIFY(recorder.reports().isEmpty());
}

void TestTransferEncoding::unreadableFile()
{
    MessageRecorder recorder;
    // The %s must reach the report unchanged, so the path may not be used as a format string.
    const QString path = QStringLiteral("/nonexistent/100%s done.txt");
    QVERIFY(encodeBase64File(path, nullptr).isEmpty());
    QVERIFY(encodeQuotedPrintableFile(path, false, nullptr).isEmpty());
    QVERIFY(encodeUUFile(path, nullptr).isEmpty());
    QVERIFY(encodeYEncFile(path, nullptr).isEmpty());
    // One report for each of the four calls; checking the size first also keeps first() from
    // reading an empty list.
    QCOMPARE(recorder.reports().size(), 4);
    QCOMPARE(recorder.reports().first().level, 2);
    QCOMPARE(recorder.reports().first().text, QStringLiteral("Unable to attach file '/nonexistent/100%s done.txt'"));
}

QTEST_GUILESS_MAIN(TestTransferEncoding)
#include "tst_transferencoding.moc"
