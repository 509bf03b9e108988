/*
 * Checks the header-word functions by feeding them literal values and comparing the exact result:
 * decoding to QString, encoding to bounded encoded words, address lists, and the rule for when
 * encoding is needed. Most tests are table driven, with a _data slot filling named rows that the
 * slot of the same name fetches, once per row. Many encoder tests also decode their own output, so
 * the two directions vouch for each other and a change in one can fail tests of the other. The
 * splitting tests check word length, independence and fill, and one test bounds the processor time
 * for very long text.
 */
#include "message/headerwords.h"

#include <QtTest>

#include <ctime>

// QtTest runs the private slots as tests and pairs each with the slot of the same name plus
// "_data", so a renamed test loses its rows unless both names change. No state is kept between
// tests.
class TestHeaderWords : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void decodeForAddresses_data();
    void decodeForAddresses();
    void adjacentWordsReadAsOneByOne_data();
    void adjacentWordsReadAsOneByOne();
    void encodeWord_data();
    void encodeWord();
    void longTextIsSplit_data();
    void longTextIsSplit();
    void wordsAreFilled_data();
    void wordsAreFilled();
    void longValueIsQuick_data();
    void longValueIsQuick();
    void phraseWord();
    void addressList_data();
    void addressList();
    void needsEncodingRule_data();
    void needsEncodingRule();
};

// The rows fall into groups: well-formed words, adjacent words, malformed words that must come
// through literally, raw bytes outside words, and multibyte character sets. A row's name is what a
// failure prints, so it should state the rule.
void TestHeaderWords::decode_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    // In Q form "_" stands for a blank and "=E9" for the byte E9, which ISO-8859-1 maps to é.
    QTest::newRow("Q word") << QByteArray("=?ISO-8859-1?Q?Caf=E9_au_lait?=") << QStringLiteral("Café au lait");
    QTest::newRow("B word") << QByteArray("=?utf-8?B?w6k=?=") << QStringLiteral("é");
    QTest::newRow("lower-case markers") << QByteArray("=?utf-8?b?w6k=?= =?iso-8859-1?q?=E9?=")
                                        << QStringLiteral("éé");
    QTest::newRow("unknown charset gives Latin-1")
        << QByteArray("=?x-unknown?Q?caf=E9?=") << QStringLiteral("café");
    // The fallback for an unknown charset ends at a zero byte: "=00" decodes to NUL, so "cd" is
    // lost.
    QTest::newRow("unknown charset stops at NUL") << QByteArray("=?x-unknown?Q?ab=00cd?=") << QStringLiteral("ab");
    // The "*en" after the charset is a language tag and must be cut off before the charset is
    // looked up.
    QTest::newRow("language suffix") << QByteArray("=?utf-8*en?Q?=C3=A9t=C3=A9?=") << QStringLiteral("été");
    QTest::newRow("charset in blanks and capitals") << QByteArray("=? UTF-8 ?Q?=C3=A9?=") << QStringLiteral("é");
    QTest::newRow("text around words") << QByteArray("Re: =?utf-8?q?gr=C3=BC=C3=9Fe?= (fwd)")
                                       << QStringLiteral("Re: grüße (fwd)");
    QTest::newRow("adjacent words lose the blank")
        << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?=") << QStringLiteral("ab");
    QTest::newRow("adjacent words across a fold")
        << QByteArray("=?utf-8?q?a?=\n\t =?utf-8?q?b?=") << QStringLiteral("ab");
    // "ww==" is the single byte C3 and "qQ==" is A9. Neither is a character alone, so the bytes of
    // neighbouring words in one charset have to be joined before they are converted.
    QTest::newRow("character split over two words")
        << QByteArray("=?utf-8?B?ww==?= =?utf-8?B?qQ==?=") << QStringLiteral("é");
    // The labels differ in case, so the test for "same charset" must ignore case or the two halves
    // of é would be converted apart.
    QTest::newRow("character split over two Q words")
        << QByteArray("=?UTF-8?Q?=C3?= =?utf-8?Q?=A9?=") << QStringLiteral("é");
    QTest::newRow("adjacent words of two charsets")
        << QByteArray("=?iso-8859-1?q?=E9?= =?utf-8?q?=C3=A9?=") << QStringLiteral("éé");
    QTest::newRow("words separated by text keep it")
        << QByteArray("=?utf-8?q?a?= and =?utf-8?q?b?=") << QStringLiteral("a and b");
    // The blank between the words is dropped, but the "_" belongs to the first word's content and
    // stays.
    QTest::newRow("underscore blank inside") << QByteArray("=?utf-8?q?a_?= =?utf-8?q?b?=")
                                             << QStringLiteral("a b");
    QTest::newRow("unterminated word stays") << QByteArray("=?utf-8?q?abc") << QStringLiteral("=?utf-8?q?abc");
    // A blank is dropped only between two complete words. What follows here never ends, so both
    // the blank and the raw text are kept.
    QTest::newRow("unterminated after a word")
        << QByteArray("=?utf-8?q?a?= =?utf-8?q?b") << QStringLiteral("a =?utf-8?q?b");
    QTest::newRow("other form stays") << QByteArray("=?utf-8?x?abc?=") << QStringLiteral("=?utf-8?x?abc?=");
    QTest::newRow("other form then a word")
        << QByteArray("=?utf-8?x?abc?= =?utf-8?q?d?=") << QStringLiteral("=?utf-8?x?abc?= d");
    // "=3D=3F" decodes to "=?", so the result looks like an encoded word itself. Decoding must be
    // a single pass that leaves it alone.
    QTest::newRow("decoded text is not decoded again")
        << QByteArray("=?utf-8?q?=3D=3Futf-8=3Fq=3Fx=3F=3D?=") << QStringLiteral("=?utf-8?q?x?=");
    QTest::newRow("run of question marks") << QByteArray("=???????????????") << QStringLiteral("=???????????????");
    QTest::newRow("Q drops literal control bytes") << QByteArray("=?utf-8?q?a\x01\rb?=") << QStringLiteral("ab");
    QTest::newRow("Q keeps raw 8-bit bytes") << QByteArray("=?utf-8?q?caf\xc3\xa9?=") << QStringLiteral("café");
    QTest::newRow("empty Q word") << QByteArray("=?utf-8?q?" "?=") << QString();
    // The "e" is a separate literal because a hex escape takes as many hex digits as follow:
    // "\x9fe" would be read as one number.
    QTest::newRow("raw UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << QStringLiteral("Grüße");
    // FC DF is not valid UTF-8, so raw text falls back to Latin-1.
    QTest::newRow("raw Latin-1") << QByteArray("Gr\xfc\xdf" "e") << QStringLiteral("Grüße");
    // E9 would begin a three-byte UTF-8 sequence, but the value ends there. An incomplete sequence
    // at the end has to count as invalid UTF-8 too, or the last letter would be lost.
    QTest::newRow("raw Latin-1 ending in a lead byte") << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9");
    QTest::newRow("raw UTF-8 beside a word")
        << QByteArray("\xc3\xa9 =?iso-8859-1?q?=E9?=") << QStringLiteral("é é");
    // The length is given because the constructor would otherwise stop at the NUL. It counts 2
    // letters, the NUL and the 13 bytes of the word, 16 in all.
    QTest::newRow("NUL ends the value") << QByteArray("ab\0=?utf-8?q?c?=", 16) << QStringLiteral("ab");
    QTest::newRow("Japanese") << QByteArray("=?iso-2022-jp?B?GyRCRnxLXDhsGyhC?=") << QStringLiteral("日本語");
    // A mailer that cuts the byte stream itself leaves the second word in the first
    // one's character set; read together the two still make sense.
    QTest::newRow("ISO-2022-JP word without its return to ASCII")
        << QByteArray("=?ISO-2022-JP?B?GyRCO3FOQQ==?= =?ISO-2022-JP?B?JHIbKEI=?=") << QStringLiteral("資料を");
    // The bytes are 8E 91 97 and BF. The first pair is 資, and 料 is 97 BF, cut by the word
    // boundary.
    QTest::newRow("Shift_JIS character split over two words")
        << QByteArray("=?shift_jis?B?jpGX?= =?shift_jis?B?vw==?=") << QStringLiteral("資料");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestHeaderWords::decode()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(decodeEncodedWords(value), expected);
}

// These rows use the address mode of the decoder, in which a decoded name may need quotes to keep
// its meaning in a list.
void TestHeaderWords::decodeForAddresses_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    // "=2C" turns into a bare comma, which would split the entry into "Müller" and "Hans <h@x>" if
    // the name were not quoted.
    QTest::newRow("comma in a name") << QByteArray("=?utf-8?q?M=C3=BCller=2C_Hans?= <h@x>")
                                     << QStringLiteral("\"Müller, Hans\" <h@x>");
    // Quotes inside the name get a backslash, so they do not end the quoted string early.
    QTest::newRow("quote in a name") << QByteArray("=?utf-8?q?say_=22hi=22?= <h@x>")
                                     << QStringLiteral("\"say \\\"hi\\\"\" <h@x>");
    QTest::newRow("plain name") << QByteArray("=?utf-8?q?M=C3=BCller?= <m@x>, b@y")
                                << QStringLiteral("Müller <m@x>, b@y");
    // The word already stands between quotes, so a second pair must not be added.
    QTest::newRow("already quoted") << QByteArray("\"=?utf-8?q?M=C3=BCller=2C_Hans?=\" <h@x>")
                                    << QStringLiteral("\"Müller, Hans\" <h@x>");
}

void TestHeaderWords::decodeForAddresses()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(decodeEncodedWords(value, true), expected);
}

// Each row gives the words separately, so that the test can decode them both joined and singly.
// "after" is plain text appended behind the last word.
void TestHeaderWords::adjacentWordsReadAsOneByOne_data()
{
    QTest::addColumn<QByteArrayList>("words");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("expected");

    // Each ISO-2022-JP word starts with ESC $ B and returns to ASCII with ESC ( B.
    const QByteArray shiryouwo = "=?ISO-2022-JP?B?GyRCO3FOQSRyGyhC?=";    // 資料を
    const QByteArray soufushimasu = "=?ISO-2022-JP?B?GyRCQXdJVSQ3JF4kORsoQg==?="; // 送付します
    // Put end to end, the two payloads have ESC ( B directly followed by ESC $ B, an ASCII segment
    // with nothing in it. A converter may answer that with a replacement character, so joining
    // bytes blindly is not enough.
    QTest::newRow("two ISO-2022-JP words in a subject")
        << QByteArrayList{shiryouwo, soufushimasu} << QByteArray(" ") << QByteArray()
        << QStringLiteral("資料を送付します");
    QTest::newRow("three ISO-2022-JP words across folds")
        << QByteArrayList{"=?ISO-2022-JP?B?GyRCO3FOQRsoQg==?=", "=?iso-2022-jp?B?GyRCJHJBd0lVGyhC?=",
                          "=?ISO-2022-JP?B?GyRCJDckXiQ5GyhC?="}
        << QByteArray("\n ") << QByteArray() << QStringLiteral("資料を送付します");
    QTest::newRow("ISO-2022-JP display name")
        << QByteArrayList{"=?ISO-2022-JP?B?GyRCOjRGIxsoQg==?=", "=?ISO-2022-JP?B?GyRCN3IbKEI=?="}
        << QByteArray(" ") << QByteArray(" <sato@example.jp>") << QStringLiteral("佐藤健 <sato@example.jp>");
    // The payload of the first word is "Re: " with its blank, which stays, while the separator
    // between the words goes.
    QTest::newRow("ASCII ISO-2022-JP word before a Japanese one")
        << QByteArrayList{"=?ISO-2022-JP?B?UmU6IA==?=", shiryouwo} << QByteArray(" ") << QByteArray()
        << QStringLiteral("Re: 資料を");
    QTest::newRow("ISO-2022-JP-2 words")
        << QByteArrayList{"=?ISO-2022-JP-2?B?GyRCQ2ZKOBsoQg==?=", "=?ISO-2022-JP-2?B?GyRCO3obKEI=?="}
        << QByteArray(" ") << QByteArray() << QStringLiteral("中文字");
    // Each word designates its set again and ends with SI rather than an escape.
    QTest::newRow("ISO-2022-KR words")
        << QByteArrayList{"=?ISO-2022-KR?B?GyQpQw5HUTE5Dw==?=", "=?ISO-2022-KR?B?GyQpQw4+bg8=?="}
        << QByteArray(" ") << QByteArray() << QStringLiteral("한국어");
    // HZ's words each end with "~}" and start with "~{": joined, an empty segment again.
    QTest::newRow("HZ-GB-2312 words")
        << QByteArrayList{"=?HZ-GB-2312?B?fntWUE5Efn0=?=", "=?HZ-GB-2312?B?fntXVn59?="} << QByteArray(" ")
        << QByteArray() << QStringLiteral("中文字");
    // A change of charset ends the run: the bytes collected so far must be converted before the
    // UTF-8 word begins.
    QTest::newRow("ISO-2022-JP word next to a UTF-8 word")
        << QByteArrayList{shiryouwo, "=?utf-8?B?6LOH?="} << QByteArray(" ") << QByteArray()
        << QStringLiteral("資料を資");
    // The payloads are E8 and B3 87, together 資. This row is the counterpart to the stateful ones:
    // here the bytes must be joined to be readable.
    QTest::newRow("UTF-8 character split over two words")
        << QByteArrayList{"=?utf-8?B?6A==?=", "=?utf-8?B?s4c=?="} << QByteArray(" ") << QByteArray()
        << QStringLiteral("資");
}

// Decodes the joined value in both modes, expecting the same text, and then compares it with the
// words decoded singly where that comparison makes sense.
void TestHeaderWords::adjacentWordsReadAsOneByOne()
{
    QFETCH(QByteArrayList, words);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, after);
    QFETCH(QString, expected);
    const QByteArray value = words.join(separator) + after;
    QCOMPARE(decodeEncodedWords(value), expected);
    QCOMPARE(decodeEncodedWords(value, true), expected);
    QVERIFY(!decodeEncodedWords(value).contains(QChar::ReplacementCharacter));
    // Words that each hold whole characters read the same one by one.
    QString oneByOne;
    // Goes false as soon as one word alone gives a replacement character, as in the split UTF-8
    // row. Such a row is exempt from the comparison below, because its words are only readable
    // together.
    bool wholeCharacters = true;
    for (const QByteArray &word : words) {
        const QString piece = decodeEncodedWords(word);
        wholeCharacters = wholeCharacters && !piece.contains(QChar::ReplacementCharacter);
        oneByOne += piece;
    }
    if (wholeCharacters)
        QCOMPARE(oneByOne + decodeEncodedWords(after), expected);
}

// Expected values are exact bytes. The charset label is written as passed in, and the form marker
// is a lower-case "q".
void TestHeaderWords::encodeWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("blank and equals") << QStringLiteral("a b=c") << QStringLiteral("iso-8859-1")
                                      << QByteArray("=?iso-8859-1?q?a_b=3Dc?=");
    // A literal "_" would read back as a blank and a literal "?" could end the word, so both are
    // escaped, as 5F and 3F.
    QTest::newRow("underscore and question mark")
        << QStringLiteral("a_b?") << QStringLiteral("iso-8859-1") << QByteArray("=?iso-8859-1?q?a=5Fb=3F?=");
    QTest::newRow("UTF-8") << QStringLiteral("Grüße") << QStringLiteral("UTF-8")
                           << QByteArray("=?UTF-8?q?Gr=C3=BC=C3=9Fe?=");
    // With no codec for the label both directions use Latin-1, so the text still survives the
    // round trip.
    QTest::newRow("no codec gives Latin-1")
        << QStringLiteral("é") << QStringLiteral("x-none") << QByteArray("=?x-none?q?=E9?=");
    // Control characters must be escaped because the decoder drops literal ones from Q words,
    // which would break the round trip.
    QTest::newRow("TAB and DEL") << QStringLiteral("a\tb\x7f") << QStringLiteral("us-ascii")
                                 << QByteArray("=?us-ascii?q?a=09b=7F?=");
}

void TestHeaderWords::encodeWord()
{
    QFETCH(QString, text);
    QFETCH(QString, charset);
    QFETCH(QByteArray, expected);
    const QByteArray encoded = encodeHeaderWord(text, charset);
    QCOMPARE(encoded, expected);
    QCOMPARE(decodeEncodedWords(encoded), text);
}

// Each text is too long for one word. With "utf-8" the frame "=?utf-8?q?" and "?=" takes 12 of 75
// bytes, leaving 63: at most 63 ASCII letters, 10 "ü" at 6 bytes each, or 5 emoji at 12 bytes
// each.
void TestHeaderWords::longTextIsSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");

    QTest::newRow("ASCII") << QStringLiteral("x").repeated(200) << QStringLiteral("utf-8");
    QTest::newRow("umlauts") << QStringLiteral("ü").repeated(80) << QStringLiteral("utf-8");
    QTest::newRow("emoji") << QString::fromUtf8("\xf0\x9f\x98\x80").repeated(40) << QStringLiteral("utf-8");
    QTest::newRow("words and blanks") << QStringLiteral("Grüße aus Köln und ").repeated(8) << QStringLiteral("iso-8859-1");
    // In this charset each word must switch to the Japanese set and back by itself, since a reader
    // may start at any word in ASCII state.
    QTest::newRow("Japanese stateful") << QStringLiteral("日本語のテキスト").repeated(6) << QStringLiteral("iso-2022-jp");
}

void TestHeaderWords::longTextIsSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, charset);
    const QByteArray encoded = encodeHeaderWord(text, charset);
    // Splitting at blanks gives exactly the words, because a blank in the text is written as "_"
    // and only separators are real blanks.
    const QList<QByteArray> words = encoded.split(' ');
    QVERIFY(words.size() > 1);
    for (const QByteArray &word : words) {
        // RFC 2047 limits an encoded word to 75 characters, frame included.
        QVERIFY2(word.size() <= 75, word.constData());
        QVERIFY(word.startsWith("=?" + charset.toLatin1() + "?q?"));
        QVERIFY(word.endsWith("?="));
        // Each word stands alone: no character is split between two words.
        QVERIFY2(!decodeEncodedWords(word).contains(QChar::ReplacementCharacter), word.constData());
    }
    QCOMPARE(decodeEncodedWords(encoded), text);
}

// The rows vary the cost of a character, from one byte for a plain letter to a dozen for an
// escaped emoji, so that the fill limit is hit at different offsets.
void TestHeaderWords::wordsAreFilled_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");

    const QString mixed = QString::fromUtf8("Grüße aus Köln, 日本語 and \xf0\x9f\x98\x80 = ? _ ").repeated(6);
    QTest::newRow("UTF-8") << mixed << QStringLiteral("utf-8");
    QTest::newRow("Latin-1") << QStringLiteral("Grüße aus Köln = ? _ ").repeated(10) << QStringLiteral("iso-8859-1");
    // The cost of a character depends on what precedes it here: the first Japanese one after ASCII
    // also brings in escape sequences. An encoder that only adds up fixed sizes per character
    // would misjudge the limit.
    QTest::newRow("ISO-2022-JP, ASCII first") << QStringLiteral("plain ascii words ").repeated(5)
                                                    + QStringLiteral("日本語のテキスト").repeated(6)
                                              << QStringLiteral("iso-2022-jp");
    QTest::newRow("ISO-2022-JP mixed") << QStringLiteral("日本 ab 語の x テキスト ").repeated(8)
                                       << QStringLiteral("iso-2022-jp");
    QTest::newRow("UTF-16") << mixed << QStringLiteral("utf-16");
    QTest::newRow("Shift_JIS") << QStringLiteral("日本語 text ").repeated(12) << QStringLiteral("shift_jis");
    QTest::newRow("no codec") << QStringLiteral("café ").repeated(30) << QStringLiteral("x-none");
}

void TestHeaderWords::wordsAreFilled()
{
    // Every word but the last is as long as it may be: with the next character added it
    // would no longer fit into one encoded word.
    QFETCH(QString, text);
    QFETCH(QString, charset);
    const QList<QByteArray> words = encodeHeaderWord(text, charset).split(' ');
    // More than two words, so at least two of them are subject to the fill check, which skips the
    // last.
    QVERIFY(words.size() > 2);
    // Position in the text in UTF-16 units, advanced by the decoded length of each word.
    qsizetype done = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        QVERIFY2(words.at(k).size() <= 75, words.at(k).constData());
        const QString piece = decodeEncodedWords(words.at(k));
        // An empty word would add length without carrying text.
        QVERIFY(!piece.isEmpty());
        QCOMPARE(text.mid(done, piece.size()), piece);
        // Encoding the piece alone must give the same bytes, so a word does not depend on its
        // neighbours or its position.
        QCOMPARE(encodeHeaderWord(piece, charset), words.at(k));
        done += piece.size();
        if (k + 1 < words.size()) {
            // A character outside the BMP takes two units. Adding only the high surrogate would
            // test half a character.
            const qsizetype next = text.at(done).isHighSurrogate() ? 2 : 1;
            // With one more character the result must contain a blank, which means it was split in
            // two. If it still fits in one word, the encoder broke off too early.
            QVERIFY2(encodeHeaderWord(text.mid(done - piece.size(), piece.size() + next), charset).contains(' '),
                     words.at(k).constData());
        }
    }
    // The pieces together cover the whole text, with nothing left out at the end.
    QCOMPARE(done, text.size());
}

// Each row has about 100,000 characters: 10 times 10000, 15 times 6700 and 8 times 12500. The
// first alone needs at least 1588 words of 63 letters.
void TestHeaderWords::longValueIsQuick_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");

    QTest::newRow("100 kB ASCII") << QStringLiteral("0123456789").repeated(10000) << QStringLiteral("utf-8");
    QTest::newRow("100 kB umlauts") << QStringLiteral("Grüße aus Köln ").repeated(6700) << QStringLiteral("iso-8859-1");
    QTest::newRow("100 kB Japanese") << QStringLiteral("日本語のテキスト").repeated(12500) << QStringLiteral("iso-2022-jp");
}

void TestHeaderWords::longValueIsQuick()
{
    // A pasted or generated subject can be huge; encoding it must not stall sending.
    QFETCH(QString, text);
    QFETCH(QString, charset);
    // Processor time, not wall time: other tests and builds share the machine. Linear work
    // takes under a second even with sanitizers on a loaded machine; a quadratic step in
    // it would take minutes, so the limit leaves room for the load.
    const std::clock_t before = std::clock();
    const QByteArray encoded = encodeHeaderWord(text, charset);
    // The cast comes before the multiplication because clock_t may have 32 bits: at a million
    // ticks per second, 3 seconds times 1000 is 3,000,000,000, more than a signed 32-bit value
    // holds.
    const qint64 milliseconds = qint64(std::clock() - before) * 1000 / CLOCKS_PER_SEC;
    QVERIFY2(milliseconds < 3000, QByteArray::number(milliseconds).constData());
    // Decoding lies outside the measured span, so the limit applies to the encoder alone.
    QCOMPARE(decodeEncodedWords(encoded), text);
}

// Unlike the header form, a phrase word goes in front of an address, so the escapes for 28, 29, 2C
// and 22 matter even though those characters are plain ASCII.
void TestHeaderWords::phraseWord()
{
    // In a display name "(", ")", "," and quotes are specials and must be escaped.
    QCOMPARE(encodePhraseWord(QStringLiteral("Jörg (Büro), \"x\""), QStringLiteral("iso-8859-1")),
             QByteArray("=?iso-8859-1?q?J=F6rg_=28B=FCro=29=2C_=22x=22?="));
}

void TestHeaderWords::addressList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("expected");

    // Only the name that needs it is encoded; "Ann" stays readable, and addresses are never
    // encoded.
    QTest::newRow("encoded and plain names")
        << QStringLiteral("Jörg <j@x.de>, Ann <a@y.org>")
        << QByteArray("=?iso-8859-1?q?J=F6rg?= <j@x.de>, Ann <a@y.org>");
    QTest::newRow("quoted name with a comma stays one entry")
        << QStringLiteral("\"Smith, John\" <j@x>") << QByteArray("\"Smith, John\" <j@x>");
    // An address without a name is still given angle brackets, the same output as for the
    // bracketed input.
    QTest::newRow("bare address") << QStringLiteral("a@y.org") << QByteArray("<a@y.org>");
    QTest::newRow("address in brackets") << QStringLiteral("<a@y.org>") << QByteArray("<a@y.org>");
    // A dot is not allowed in an unquoted display name, so quotes are added although nothing needs
    // encoding.
    QTest::newRow("name with a dot is quoted")
        << QStringLiteral("John Q. Public <jqp@x>") << QByteArray("\"John Q. Public\" <jqp@x>");
    // The quotes disappear because an encoded word is not recognised inside a quoted string. The
    // comma is protected by "=2C" instead.
    QTest::newRow("encoded name with a comma")
        << QStringLiteral("\"Müller, Hans\" <h@x>") << QByteArray("=?iso-8859-1?q?M=FCller=2C_Hans?= <h@x>");
}

void TestHeaderWords::addressList()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, expected);
    const QByteArray encoded = encodeAddressList(list, QStringLiteral("iso-8859-1"));
    QCOMPARE(encoded, expected);
    // Read back the way the address accessors read it, the entries survive.
    const QString decoded = decodeEncodedWords(encoded, true);
    // Each entry comes out with one "<", bare addresses included, and each input address has one
    // "@", so equal counts mean no entry was lost. This relies on no row having either character
    // in a name.
    QCOMPARE(decoded.count(QLatin1Char('<')), list.count(QLatin1Char('@')));
}

// The rows mark the borders of the rule: "~" is 7E, the last character that passes, and DEL is 7F.
// Among control characters TAB and LF pass but CR does not.
void TestHeaderWords::needsEncodingRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("needed");

    QTest::newRow("ASCII") << QStringLiteral("Hello, World!") << false;
    QTest::newRow("TAB and LF") << QStringLiteral("a\tb\nc") << false;
    QTest::newRow("CR") << QStringLiteral("a\rb") << true;
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << true;
    QTest::newRow("Latin-1") << QStringLiteral("Jörg") << true;
    QTest::newRow("tilde") << QStringLiteral("~") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestHeaderWords::needsEncodingRule()
{
    QFETCH(QString, text);
    QFETCH(bool, needed);
    QCOMPARE(needsEncoding(text), needed);
}

// The guiless main suffices as no widgets are used. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHeaderWords)
#include "tst_headerwords.moc"
