/*
 * Fixes the results of the functions that read header text as bytes: unfolding, finding a field,
 * taking its raw or decoded value, and locating the empty line before the body. The expected
 * values are written out in full, so these tables are the reference for edge cases such as folds
 * inside quotes, fields without a value and text that ends early. Each test makes a single call
 * per row and keeps no state between rows.
 */
#include "message/headertext.h"

#include <QTest>

class TestHeaderText : public QObject
{
    Q_OBJECT
private slots:
    void unfold_data();
    void unfold();
    void find_data();
    void find();
    void rawValue_data();
    void rawValue();
    void decodedValue_data();
    void decodedValue();
    void emptyLine_data();
    void emptyLine();
};

void TestHeaderText::unfold_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("unfolded");

    QTest::newRow("blank fold") << QByteArray("Subject: a\n b\n") << QByteArray("Subject: a b\n");
    // The LF is dropped and the white byte after it becomes a blank, so the second tab stays as it
    // is.
    QTest::newRow("only first white byte replaced")
        << QByteArray("Subject: a\n\t\tb\n") << QByteArray("Subject: a \tb\n");
    // Inside quotes the LF and the white byte both go, with no blank put in their place.
    QTest::newRow("fold inside quotes vanishes")
        << QByteArray("From: \"Smith,\n John\" <j@x.org>\n") << QByteArray("From: \"Smith,John\" <j@x.org>\n");
    // The quote after the backslash does not close the string, so the fold still lies inside
    // quotes and vanishes.
    QTest::newRow("escaped quote keeps the quote open")
        << QByteArray("From: \"a\\\"\n b\" <c@d.e>\n") << QByteArray("From: \"a\\\"b\" <c@d.e>\n");
    // The open quote in Subject must be forgotten at the end of that field. If it were carried
    // over, the fold in To would count as quoted and give "a,b".
    QTest::newRow("unbalanced quote stays in its header")
        << QByteArray("Subject: 5\" disk\nTo: a,\n b\n") << QByteArray("Subject: 5\" disk\nTo: a, b\n");
    QTest::newRow("no fold") << QByteArray("A: 1\nB: 2\n") << QByteArray("A: 1\nB: 2\n");
    QTest::newRow("8-bit bytes pass") << QByteArray("Subject: caf\xe9\n \xff\n") << QByteArray("Subject: caf\xe9 \xff\n");
    QTest::newRow("final LF then blank") << QByteArray("A: 1\n ") << QByteArray("A: 1 ");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Plain runs are skipped sixteen bytes at a time: the bytes that matter on either side
    // of a block's edge.
    const QByteArray fifteen(15, 'x');
    // Fifteen plain bytes put the LF at offset 15, the last of the first block; the next row moves
    // it to 16, the first byte of the second.
    QTest::newRow("fold at a block's last byte")
        << QByteArray(fifteen + "\n b") << QByteArray(fifteen + " b");
    QTest::newRow("fold just past a block")
        << QByteArray(fifteen + "x\n b") << QByteArray(fifteen + "x b");
    // The backslash is at offset 15 and the LF at 16, so the escape has to be remembered across
    // the edge. The escaped LF and the blank after it both stay.
    QTest::newRow("escape at a block's end, escaped LF in the next")
        << QByteArray(fifteen + "\\\n b") << QByteArray(fifteen + "\\\n b");
    // The quote opens at offset 6 and the LF stands at 47, the end of the third block, so the open
    // quote must be remembered over a run of plain bytes.
    QTest::newRow("quote opened in one block, fold in a later one")
        << QByteArray("From: \"" + QByteArray(40, 'n') + "\n " + "m\" <a@b.c>\n")
        << QByteArray("From: \"" + QByteArray(40, 'n') + "m\" <a@b.c>\n");
    // There is no byte left to escape, and the backslash is copied as it stands.
    QTest::newRow("backslash as the last byte") << QByteArray("A: 1\n b\\") << QByteArray("A: 1 b\\");
    QTest::newRow("long plain text, no fold")
        << QByteArray("Subject: " + QByteArray(100, 'p') + "\n") << QByteArray("Subject: " + QByteArray(100, 'p') + "\n");
}

void TestHeaderText::unfold()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, unfolded);
    QCOMPARE(unfoldHeaders(headers), unfolded);
}

void TestHeaderText::find_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("simple") << QByteArray("To: a@b.c\n\nbody") << QByteArray("To") << QByteArray("a@b.c");
    QTest::newRow("odd case") << QByteArray("cC: a@b.c\n") << QByteArray("CC") << QByteArray("a@b.c");
    QTest::newRow("blank before colon") << QByteArray("To : a@b.c\n") << QByteArray("To") << QByteArray("a@b.c");
    QTest::newRow("tab before colon") << QByteArray("To\t: a@b.c\n") << QByteArray("To") << QByteArray("a@b.c");
    // An absent field expects an empty array, and so does a field without a value. QCOMPARE does
    // not tell null from empty, so this table leaves that difference open.
    QTest::newRow("longer name not matched") << QByteArray("Toto: x\n") << QByteArray("To") << QByteArray();
    QTest::newRow("prefix name then the real one")
        << QByteArray("Toto: x\nTo: y\n") << QByteArray("To") << QByteArray("y");
    QTest::newRow("name without colon") << QByteArray("To x\nTo: y\n") << QByteArray("To") << QByteArray("y");
    QTest::newRow("first of duplicates") << QByteArray("Received: one\nReceived: two\n")
                                         << QByteArray("Received") << QByteArray("one");
    QTest::newRow("continuation lines joined")
        << QByteArray("Subject: a\n b\n\tc\nX: y\n") << QByteArray("Subject") << QByteArray("a b c");
    // A line that starts with a blank belongs to the field above, even if it looks like a field
    // itself.
    QTest::newRow("continuation line skipped as a start")
        << QByteArray("X: y\n To: no\nTo: yes\n") << QByteArray("To") << QByteArray("yes");
    QTest::newRow("after empty line not found")
        << QByteArray("From: a\n\nTo: b\n") << QByteArray("To") << QByteArray();
    QTest::newRow("text starting with empty line") << QByteArray("\n\nTo: b\n") << QByteArray("To") << QByteArray();
    QTest::newRow("blanks after colon skipped") << QByteArray("To:  \t x\n") << QByteArray("To") << QByteArray("x");
    QTest::newRow("empty value") << QByteArray("To:\nCc: x\n") << QByteArray("To") << QByteArray();
    QTest::newRow("no final LF") << QByteArray("A: 1\nTo: z") << QByteArray("To") << QByteArray("z");
    // The text ends right after the name, where a colon would have to be; the search must not read
    // past it.
    QTest::newRow("name as long as the rest") << QByteArray("To") << QByteArray("To") << QByteArray();
    QTest::newRow("8-bit value") << QByteArray("Subject: \xe9t\xe9\n") << QByteArray("subject") << QByteArray("\xe9t\xe9");
    QTest::newRow("empty text") << QByteArray() << QByteArray("To") << QByteArray();
    // The empty line is found on the way, wherever it stands.
    QTest::newRow("empty line after a continuation")
        << QByteArray("X: 1\n 2\n\nTo: b\n") << QByteArray("To") << QByteArray();
    QTest::newRow("no continuation across the empty line")
        << QByteArray("To: a\n\n b\n") << QByteArray("To") << QByteArray("a");
    // A single LF is not an empty line, so the search goes on behind it, unlike in the row that
    // starts with two.
    QTest::newRow("one LF at the start") << QByteArray("\nTo: a\n") << QByteArray("To") << QByteArray("a");
    QTest::newRow("empty line at the very end")
        << QByteArray("A: 1\nTo: z\n\n") << QByteArray("To") << QByteArray("z");
    // The fold at the end still leaves its blank, and the value is not trimmed.
    QTest::newRow("continuation then the end") << QByteArray("To: a\n ") << QByteArray("To") << QByteArray("a ");
    // The header is just the two bytes before the empty line, too short for a name and its colon.
    // The field that would match belongs to the body.
    QTest::newRow("name too long for the area, found in the body")
        << QByteArray("To\n\nTo: x\n") << QByteArray("To") << QByteArray();
    // The bytes of the name do occur in the text, followed by a colon, but a match may not run
    // over a line end.
    QTest::newRow("a name across lines names nothing")
        << QByteArray("X\nTo: b\n") << QByteArray("X\nTo") << QByteArray();
}

void TestHeaderText::find()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QCOMPARE(findHeader(text, name), value);
}

void TestHeaderText::rawValue_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QByteArray>("value");

    const QByteArray received("Received: from a (x) by b (y); Tue, 14 Dec 2010 (UTC)\n");
    QTest::newRow("kept") << received << false << QByteArray("from a (x) by b (y); Tue, 14 Dec 2010 (UTC)");
    // Just the parentheses and their content go. The blanks around them stay, which gives two
    // blanks after a and one at the end.
    QTest::newRow("pairwise") << received << true << QByteArray("from a  by b ; Tue, 14 Dec 2010 ");
    QTest::newRow("stray close stays") << QByteArray("Received: a) b (c) d\n") << true << QByteArray("a) b  d");
    QTest::newRow("unclosed open stays") << QByteArray("Received: a (b\n") << true << QByteArray("a (b");
    // An opening parenthesis is paired with the next closing one, so "(b (c)" is removed and " d)
    // e" remains.
    QTest::newRow("no nesting") << QByteArray("Received: a (b (c) d) e\n") << true << QByteArray("a  d) e");
}

void TestHeaderText::rawValue()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, strip);
    QFETCH(QByteArray, value);
    QCOMPARE(rawHeaderValue(text, "Received", strip), value);
}

void TestHeaderText::decodedValue_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("value");

    QTest::newRow("utf-8 q word") << QByteArray("Subject: =?utf-8?q?caf=C3=A9?=\n") << QString::fromUtf8("café");
    // The decoded value loses its blanks at both ends, while the raw value above keeps a final
    // one.
    QTest::newRow("trimmed") << QByteArray("Subject:   x   \n") << QStringLiteral("x");
    QTest::newRow("plain") << QByteArray("Subject: hello world\n") << QStringLiteral("hello world");
}

void TestHeaderText::decodedValue()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, value);
    QCOMPARE(headerValue(text, "Subject", false), value);
}

void TestHeaderText::emptyLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("at");

    // The result is the offset of the first LF of the pair: two lines of 4 bytes and the LF
    // between them put it at 9, and the body starts at 11.
    QTest::newRow("header then body") << QByteArray("A: 1\nB: 2\n\nbody\n") << 9;
    QTest::newRow("at the start") << QByteArray("\n\nA: 1\n") << 0;
    QTest::newRow("three LFs: the first pair") << QByteArray("A\n\n\n") << 1;
    // The two LFs must be adjacent; a CR between them is enough to miss.
    QTest::newRow("LF CR LF is no empty line") << QByteArray("A: 1\n\r\nB\n") << -1;
    QTest::newRow("one LF at the end") << QByteArray("A: 1\n") << -1;
    QTest::newRow("LF pair at the very end") << QByteArray("A: 1\n\n") << 4;
    QTest::newRow("single LF") << QByteArray("\n") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestHeaderText::emptyLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, at);
    // QCOMPARE wants the same type on both sides, so the int from the table is cast.
    QCOMPARE(indexOfEmptyLine(text), qsizetype(at));
}

QTEST_GUILESS_MAIN(TestHeaderText)
#include "tst_headertext.moc"
