/*
 * Holds HeaderIndex and Message::header to the results of findHeader, the plain walk over the
 * header text. The tables therefore give mostly input texts, and the expected values are computed
 * by the walk while the test runs. The first test asks the index directly, the second goes through
 * Message with decoding and comment removal, and the others cover names the index declines,
 * content that changes after it was read, and the unfolded block that lookups work on. A change to
 * findHeader thus shifts what these tests expect; its own results are fixed in the header text
 * tests.
 */
#include "message/addressheaders_p.h"
#include "message/addressreader_p.h"
#include "message/headerindex_p.h"
#include "message/headertext.h"
#include "message/headerwords.h"
#include "message/message.h"

#include <QTest>

namespace {

// Gives the name the form in which find is asked. Only A to Z change, so the bytes of 8-bit names
// such as x-\xff pass through untouched.
QByteArray lowered(QByteArrayView name)
{
    QByteArray out = name.toByteArray();
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// Every name a line of text could be taken for (the bytes before each colon, with and
// without the blanks before it) and a few that stand in no line: the names a look-up
// must answer for as the walk does.
QList<QByteArray> namesToAsk(const QByteArray &text)
{
    QList<QByteArray> names = {"subject", "SUBJECT", "to", "To", "from", "x-a", "a", "b", "t", "toto",
                               "received", "content-type", "x-\xff", "x-\xc3\xa9"};
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon, where indexOf gives -1, and lines starting with one, whose
        // name would be empty.
        if (colon <= 0)
            continue;
        // For "To : a" this adds "To " with its blank, then "To", then "TO ". The lines of the
        // body are used as well, so names that stand only after the empty line are asked for too.
        names.append(line.left(colon));
        names.append(line.left(colon).trimmed());
        names.append(line.left(colon).toUpper());
    }
    return names;
}

} // namespace

class TestHeaderIndex : public QObject
{
    Q_OBJECT
private slots:
    void findsWhatTheWalkFinds_data();
    void findsWhatTheWalkFinds();
    void messageReadsAsTheWalk_data();
    void messageReadsAsTheWalk();
    void namesLeftToTheWalk_data();
    void namesLeftToTheWalk();
    void indexFollowsContent();
    void blockReadsAsUnfolded_data();
    void blockReadsAsUnfolded();
};

void TestHeaderIndex::findsWhatTheWalkFinds_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("plain") << QByteArray("From: a@b.c\nTo: d@e.f\nSubject: hi\n\nbody\nSubject: no\n");
    QTest::newRow("repeated fields") << QByteArray("X-A: 1\nx-a: 2\nX-A: 3\n\n");
    // Toto begins with the letters of To but is another field, and of the two real To fields the
    // first one counts.
    QTest::newRow("repeated after a longer name") << QByteArray("Toto: x\nTo: y\nTo: z\n\n");
    QTest::newRow("folded") << QByteArray("Subject: a\n b\n\tc\nTo: d\n\n");
    QTest::newRow("folded, two blanks") << QByteArray("Subject: a\n  b\n\n");
    QTest::newRow("fold of an empty value") << QByteArray("Subject:\n b\n\n");
    QTest::newRow("empty value") << QByteArray("Subject:\nTo: \nX-A:\t\n\n");
    QTest::newRow("value of blanks then the end") << QByteArray("Subject:   ");
    QTest::newRow("blank before colon") << QByteArray("To : a\nSubject\t: b\nX-A \t : c\n\n");
    QTest::newRow("name with a blank inside") << QByteArray("X A: 1\nA: 2\n\n");
    QTest::newRow("colon in the value") << QByteArray("Subject: a: b: c\n\n");
    QTest::newRow("line without colon") << QByteArray("not a header\nSubject: s\nTo\n\n");
    QTest::newRow("colon first") << QByteArray(": x\n :y\nA: 1\n\n");
    QTest::newRow("8-bit bytes") << QByteArray("X-\xff: 1\nX-\xc3\xa9: 2\nSubject: caf\xe9\n\n");
    QTest::newRow("CR LF") << QByteArray("Subject: a\r\nTo: b\r\n c\r\n\r\nbody\r\n");
    QTest::newRow("bare LF") << QByteArray("Subject: a\nTo: b\n c\n\nbody\n");
    QTest::newRow("no empty line") << QByteArray("A: 1\nSubject: yes");
    QTest::newRow("ends with LF") << QByteArray("A: 1\nSubject: yes\n");
    QTest::newRow("ends with LF and blank") << QByteArray("A: 1\n ");
    // Two LFs at the start end the header at once, while the single LF of the next row does not,
    // so there Subject can still be found.
    QTest::newRow("begins with the empty line") << QByteArray("\n\nSubject: no\n");
    QTest::newRow("begins with one LF") << QByteArray("\nSubject: yes\n\n");
    QTest::newRow("begins with a continuation") << QByteArray(" Subject: x\nTo: y\n\n");
    QTest::newRow("field after the empty line") << QByteArray("A: 1\n\nTo: no\n");
    QTest::newRow("continuation then the empty line") << QByteArray("A: 1\n b\n\nA: 2\n");
    // The length is given because the text holds NUL bytes; without it the array would end after
    // the X. The 16 bytes are 10 for the first line, 5 for the second and the final LF.
    QTest::newRow("NUL in name and value") << QByteArray("X\0A: 1\0 2\nA: 3\n\n", 16);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one LF") << QByteArray("\n");
    QTest::newRow("unfolded block") << unfoldHeaders("From: \"Smith,\n John\" <j@x.org>\nTo: a,\n b\n");
    // Unfolding keeps an escaped line break, so this block still holds a continuation line when
    // the index reads it.
    QTest::newRow("escaped line break left by unfolding")
        << unfoldHeaders("Subject: a\\\n b\nTo: c\n");
}

void TestHeaderIndex::findsWhatTheWalkFinds()
{
    QFETCH(QByteArray, text);
    const HeaderIndex index(text);
    for (const QByteArray &name : namesToAsk(text)) {
        // Names the index declines have no result to compare here; namesLeftToTheWalk covers them.
        if (!HeaderIndex::answersFor(name))
            continue;
        const QByteArray walked = findHeader(text, name);
        QByteArray value;
        const bool found = index.find(lowered(name), value);
        // A null result of the walk means that there is no such field. The name is the failure
        // message, since one row asks for many names.
        QVERIFY2(found == !walked.isNull(), name.constData());
        if (found) {
            QCOMPARE(value, walked);
            // QCOMPARE takes a null and an empty array as equal, so nullness needs a check of its
            // own.
            QCOMPARE(value.isNull(), walked.isNull());
        }
    }
}

void TestHeaderIndex::messageReadsAsTheWalk_data()
{
    // Must come first: it defines the text column as well as the shared rows, and newRow needs a
    // column to exist.
    findsWhatTheWalkFinds_data();
    QTest::newRow("encoded words") << QByteArray("Subject: =?utf-8?q?caf=C3=A9?=\nFrom: =?utf-8?q?Ren=C3=A9?= <r@x>\n\n");
    QTest::newRow("comments") << QByteArray("From: (Ann) ann@example.org (work)\nReceived: a (x) b\n\n");
    QTest::newRow("no blank line, body text") << QByteArray("A: 1\nHello there,\nSubject: no\n\nmore\n");
}

// Through Message::header, found, absent and empty values alike read as a walk of the
// header block decodes them, comments stripped or not.
void TestHeaderIndex::messageReadsAsTheWalk()
{
    QFETCH(QByteArray, text);
    const Message message(text);
    // The walk gets the block as Message sees it, already unfolded, so both sides read the same
    // bytes.
    const QByteArray block = message.headerBlockBytes();
    QList<QByteArray> names = namesToAsk(block);
    // No row has these fields, so they test absent ones, address fields among them.
    names += {"Reply-To", "cc", "Importance", "Newsgroups", "In-Reply-To"};
    for (const QByteArray &name : std::as_const(names)) {
        // Latin-1 maps each byte to one character, so 8-bit names are not altered on the way to
        // QString.
        const QString asked = QString::fromLatin1(name);
        const QByteArray walked = findHeader(block, name);
        const QString expected = isAddressHeaderName(name) ? decodeAddressHeader(walked).trimmed()
                                                           : decodeEncodedWords(walked).trimmed();
        // Asking twice checks that an answer remembered from the first call equals a fresh one,
        // down to null against empty.
        for (int round = 0; round < 2; ++round) {
            const QString value = message.header(asked);
            QCOMPARE(value, expected);
            QCOMPARE(value.isNull(), expected.isNull());
        }
        QCOMPARE(message.header(asked, true), withoutComments(expected));
    }
}

void TestHeaderIndex::namesLeftToTheWalk_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("indexed");

    QTest::newRow("plain") << QByteArray("subject") << true;
    QTest::newRow("8-bit byte") << QByteArray("x-\xff") << true;
    // The names marked false are empty or hold a colon, a blank, a tab or a line break.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("colon") << QByteArray("x:y") << false;
    QTest::newRow("ends with colon") << QByteArray("to:") << false;
    QTest::newRow("blank inside") << QByteArray("x y") << false;
    QTest::newRow("ends with a blank") << QByteArray("to ") << false;
    QTest::newRow("tab") << QByteArray("to\t") << false;
    QTest::newRow("line break") << QByteArray("to\nsubject") << false;
}

// The names whose matches no field name describes: the walk answers them, and through a
// Message they still read as before.
void TestHeaderIndex::namesLeftToTheWalk()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, indexed);
    QCOMPARE(HeaderIndex::answersFor(name), indexed);
    // The lines are chosen to tempt a wrong match. "X:Y: 1" can be taken for a field X with value
    // "Y: 1" or for a field X:Y with value 1, and "To : 3" for To with or without its blank.
    const QByteArray text = "X:Y: 1\nX Y: 2\nTo : 3\nTo\t: 4\n: 5\n\n";
    const Message message(text);
    const QString asked = QString::fromLatin1(name);
    QCOMPARE(message.header(asked), decodeEncodedWords(findHeader(message.headerBlockBytes(), name)).trimmed());
}

// The index is of the content read now: unwrapped text and added headers answer, as the
// cache does.
void TestHeaderIndex::indexFollowsContent()
{
    Message message("Subject: outer\n\nbody\n");
    // Reading before setContent matters: the absent X-New and the old Subject have then been
    // looked up once and must not be answered from that earlier reading.
    QCOMPARE(message.header("X-New"), QString());
    QCOMPARE(message.header("Subject"), QStringLiteral("outer"));
    message.setContent("Subject: inner\nX-New: 1\n\ntext");
    QCOMPARE(message.header("X-New"), QStringLiteral("1"));
    QCOMPARE(message.header("subject"), QStringLiteral("inner"));
    message.addHeaders("X-Later: yes\n");
    QCOMPARE(message.header("X-Later"), QStringLiteral("yes"));

    // A copy shares what was read; a change of either leaves the other as it was.
    Message copy(message);
    // The original has already been read when it is copied, so this change has to part the copy
    // from the shared state. The check on message two lines below would otherwise find X-Copy.
    copy.addHeaders("X-Copy: 2\n");
    QCOMPARE(copy.header("X-Copy"), QStringLiteral("2"));
    QCOMPARE(message.header("X-Copy"), QString());
    Message assigned;
    assigned = copy;
    QCOMPARE(assigned.header("x-copy"), QStringLiteral("2"));
}

void TestHeaderIndex::blockReadsAsUnfolded_data()
{
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("no fold") << QByteArray("From: a@b.c\nSubject: s\n");
    QTest::newRow("blank fold") << QByteArray("Subject: a\n b\n");
    QTest::newRow("tab fold") << QByteArray("Subject: a\n\tb\n");
    QTest::newRow("fold in quotes") << QByteArray("From: \"Smith,\n John\" <j@x.org>\n");
    QTest::newRow("escaped line break") << QByteArray("Subject: a\\\n b\n");
    QTest::newRow("quotes without fold") << QByteArray("From: \"a\\\"b\" <c@d.e>\nTo: x\n");
    QTest::newRow("last line folded") << QByteArray("A: 1\nB: 2\n 3\n");
    // A blank at the very start follows no LF, so there is no line to join it to.
    QTest::newRow("first line a continuation") << QByteArray(" A: 1\nB: 2\n");
    QTest::newRow("fold after the last line") << QByteArray("A: 1\n B\n\t\n");
}

// A header block holding no fold is taken as it stands, one holding one unfolded: either
// way the block is what unfolding gives.
void TestHeaderIndex::blockReadsAsUnfolded()
{
    QFETCH(QByteArray, header);
    // Each row ends in LF, so the added LF makes the empty line and the body starts one byte after
    // it. For a header of 14 bytes that is offset 15.
    const Message withBody(header + "\nbody\n");
    QCOMPARE(withBody.bodyStart(), int(header.size() + 1));
    QCOMPARE(withBody.headerBlockBytes(), unfoldHeaders(header));
    // Without its blank line the whole text is the header.
    const Message alone(header);
    QCOMPARE(alone.bodyStart(), -1);
    QCOMPARE(alone.headerBlockBytes(), unfoldHeaders(header));
}

QTEST_GUILESS_MAIN(TestHeaderIndex)
#include "tst_headerindex.moc"
