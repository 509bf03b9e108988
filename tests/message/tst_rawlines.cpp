/*
 * Table-driven checks of splitting raw message bytes into lines and of removing headers by name.
 * The expected values pin down the edge cases: folded headers, letter case, the border between
 * headers and body, and what happens to trailing line feeds.
 */
#include "message/rawlines.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestRawLines : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void remove_data();
    void remove();
    void removeSeveral();
};

void TestRawLines::split_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("drop trailing empty") << QByteArray("a\n\n") << true << Lines{"a"};
    // Two line feeds end two lines and leave an empty piece after them, hence three entries. With
    // dropping on, both empty ones go.
    QTest::newRow("keep trailing empty") << QByteArray("a\n\n") << false << Lines{"a", "", ""};
    QTest::newRow("inner empty kept") << QByteArray("a\n\nb") << true << Lines{"a", "", "b"};
    // Empty input gives no lines at all, not one empty line.
    QTest::newRow("empty input") << QByteArray() << false << Lines{};
    QTest::newRow("only LFs dropped") << QByteArray("\n\n") << true << Lines{};
}

void TestRawLines::split()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, drop);
    QFETCH(Lines, lines);
    QCOMPARE(splitLines(bytes, drop), lines);
}

void TestRawLines::remove_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("firstOnly");
    QTest::addColumn<QByteArray>("result");

    // Two folded headers, one continued by a tab and one by a space, plus a body line that looks
    // like the same header.
    const QByteArray received("Received: one\n\tcont one\nSubject: s\nReceived: two\n cont two\n\nbody\nReceived: x\n");
    QTest::newRow("first only with continuation")
        << received << "Received" << true << QByteArray("Subject: s\nReceived: two\n cont two\n\nbody\nReceived: x");
    QTest::newRow("all") << received << "received" << false << QByteArray("Subject: s\n\nbody\nReceived: x");
    QTest::newRow("odd case in message") << QByteArray("BCC: a\nTo: b\n\nx") << "Bcc" << false
                                         << QByteArray("To: b\n\nx");
    // Neither a space before the colon nor a longer name that begins with "Bcc" counts as a match.
    QTest::newRow("name must touch the colon") << QByteArray("Bcc : a\nBccx: b\n\nx") << "Bcc" << false
                                               << QByteArray("Bcc : a\nBccx: b\n\nx");
    // Without an empty line the whole message is headers. The continuation " 3" goes with its
    // header, and the result gains a final line feed.
    QTest::newRow("no empty line") << QByteArray("A: 1\nBcc: 2\n 3\nC: 4") << "Bcc" << false
                                   << QByteArray("A: 1\nC: 4\n");
    QTest::newRow("body header untouched") << QByteArray("A: 1\n\nBcc: x\n") << "Bcc" << false
                                           << QByteArray("A: 1\n\nBcc: x");
}

void TestRawLines::remove()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, name);
    QFETCH(bool, firstOnly);
    QFETCH(QByteArray, result);
    QCOMPARE(removeHeader(message, name, firstOnly), result);
}

void TestRawLines::removeSeveral()
{
    const QByteArray message("X-Queue: 1\nBcc: a\nTo: b\n\nbody\n");
    // The names are given in a different order from the message, and both headers still go. The
    // body loses its final line feed, as in the rows above.
    QCOMPARE(removeHeaders(message, {"Bcc", "X-Queue"}, false), QByteArray("To: b\n\nbody"));
}

QTEST_GUILESS_MAIN(TestRawLines)
#include "tst_rawlines.moc"
