/*
 * Checks foldHeaderLine(), which breaks a long header line by putting a line feed and a blank
 * after a break place. fold() compares exact results row by row, and unfoldsToTheLine() checks on
 * a long list that nothing is lost and that the pieces stay short.
 */
#include "compose/sendwindowassembly_p.h"

#include <QTest>

namespace {

QByteArray addresses(int count)
{
    QByteArray line = "To: ";
    for (int i = 0; i < count; ++i) {
        if (i)
            line += ", ";
        line += "user" + QByteArray::number(i) + "@example.org";
    }
    return line;
}

} // namespace

class TestHeaderFolding : public QObject
{
    Q_OBJECT

private slots:
    void fold_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("folded");
        QTest::newRow("short") << QByteArray("To: a@b.c, d@e.f") << QByteArray("To: a@b.c, d@e.f");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        // Position 80 is reached at the start of user4; the blank just before it breaks.
        QTest::newRow("addresses") << addresses(12)
                                   << QByteArray("To: user0@example.org, user1@example.org, user2@example.org, "
                                                 "user3@example.org, \n"
                                                 " user4@example.org, user5@example.org, user6@example.org, "
                                                 "user7@example.org, \n"
                                                 " user8@example.org, user9@example.org, user10@example.org, "
                                                 "user11@example.org");
        QTest::newRow("no break place") << "References:" + QByteArray(150, 'x')
                                        << "References:" + QByteArray(150, 'x');
        // The blank after the name is the one break place, so the fold comes early and the long
        // run stays whole, past column 80.
        QTest::newRow("only the blank after the name") << "References: " + QByteArray(150, 'x')
                                                       << "References: \n " + QByteArray(150, 'x');
        QTest::newRow("first place after column 80")
            << "X:" + QByteArray(100, 'a') + " b" << "X:" + QByteArray(100, 'a') + " \n b";
        // Commas and blanks inside quotes are no break places. That leaves the blank after "To:"
        // and the one after the closing quote.
        QTest::newRow("commas inside quotes")
            << "To: \"Last, First, " + QByteArray(90, 'n') + "\" <a@b.c>"
            << "To: \n \"Last, First, " + QByteArray(90, 'n') + "\" \n <a@b.c>";
        QTest::newRow("escaped quote stays inside")
            << "To: \"a\\\", " + QByteArray(90, 'n') + ", z\" <a@b.c>"
            << "To: \n \"a\\\", " + QByteArray(90, 'n') + ", z\" \n <a@b.c>";
        // The backslash protects the comma, so the line breaks at the later blank.
        QTest::newRow("escaped comma is no place")
            << "X:" + QByteArray(85, 'a') + "\\,b c" << "X:" + QByteArray(85, 'a') + "\\,b \n c";
        QTest::newRow("TAB breaks") << "X:" + QByteArray(85, 'a') + "\tb" << "X:" + QByteArray(85, 'a') + "\t\n b";
    }

    void fold()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, folded);
        QCOMPARE(foldHeaderLine(line), folded);
    }

    // Unfolding gives the line back and no piece but the unbreakable runs grows past 81.
    void unfoldsToTheLine()
    {
        const QByteArray line = addresses(60);
        const QByteArray folded = foldHeaderLine(line);
        // Folding drops no character, so taking out each line feed with its blank must restore the
        // input.
        QCOMPARE(QByteArray(folded).replace("\n ", ""), line);
        // The size includes the blank that starts a continued piece.
        for (const QByteArray &piece : folded.split('\n'))
            QVERIFY2(piece.size() <= 82, piece.constData());
    }
};

// Folding works on byte arrays alone, so no application object is needed.
QTEST_APPLESS_MAIN(TestHeaderFolding)
#include "tst_headerfolding.moc"
