/*
 * Feeds message bodies to a compose window's body scan and compares the line counts and text flags
 * it reports. One window serves all data rows, so scan() first scans a body that fills the result
 * and then the one under test. The flags are compared as a string of six characters, with a dash
 * for each flag that is not set.
 */
#include "composefixture.h"

using namespace composefixture;

class TestBodyScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startProcess();
        // Has to follow startProcess(), which creates the message recorder that this clears.
        resetAll();
        w = window(1);
    }

    void cleanupTestCase() { delete w; }

    // Counts: new text, signature, quoted. Flags, in order: tab, 8-bit, control, long,
    // very long, reply above the quote.
    void scan_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("flags");

        QTest::newRow("empty") << "" << QList<int>{0, 0, 0} << "------";
        QTest::newRow("quoted only") << "> one\n> two\n" << QList<int>{0, 0, 2} << "------";
        QTest::newRow("two new lines above a quote") << "a\nb\n> c\n" << QList<int>{2, 0, 1} << "-----R";
        // Two new lines as in the row before, but only one stands above the quote, so the total
        // alone does not decide the R flag.
        QTest::newRow("one new line above a quote") << "a\n> c\nd\n" << QList<int>{2, 0, 1} << "------";
        // The separator line itself is not counted: five, not six.
        QTest::newRow("five signature lines") << "text\n-- \n1\n2\n3\n4\n5\n" << QList<int>{1, 5, 0} << "------";
        QTest::newRow("dash dash without the blank is text") << "--\nx\n" << QList<int>{2, 0, 0} << "------";
        QTest::newRow("a second separator is not counted") << "x\n-- \na\n-- \nb\n" << QList<int>{1, 2, 0}
                                                            << "------";
        QTest::newRow("81 characters") << QString(81, QLatin1Char('x')) << QList<int>{1, 0, 0} << "---L--";
        QTest::newRow("1025 characters") << QString(1025, QLatin1Char('x')) << QList<int>{1, 0, 0} << "---LV-";
        // The last length that is not long; 81 above is the first that is.
        QTest::newRow("80 characters") << QString(80, QLatin1Char('x')) << QList<int>{1, 0, 0} << "------";
        QTest::newRow("character 127") << QStringLiteral("del\x7f") << QList<int>{1, 0, 0} << "--C---";
        QTest::newRow("accented letter") << QStringLiteral("caf\u00e9") << QList<int>{1, 0, 0} << "-8----";
        // A tab has code 9, yet it must not raise the control flag as well.
        QTest::newRow("tab, counted once as a tab") << "a\tb\n" << QList<int>{1, 0, 0} << "T-----";
        QTest::newRow("a long signature line counts") << "x\n-- \n" + QString(90, QLatin1Char('s'))
                                                      << QList<int>{1, 1, 0} << "---L--";
        QTest::newRow("trailing empty lines") << "x\n\n\n\n" << QList<int>{1, 0, 0} << "------";
        QTest::newRow("a trailing blank line is not counted") << "x\n \n" << QList<int>{1, 0, 0} << "------";
        // The attribution moves from the new text to the quote: "a" and "b" are new, "Ann wrote:"
        // and "> x" are quoted.
        QTest::newRow("an attribution counts as quoted") << "a\nb\nAnn wrote:\n> x\n" << QList<int>{2, 0, 2}
                                                         << "-----R";
    }

    void scan()
    {
        QFETCH(QString, body);
        QFETCH(QList<int>, counts);
        QFETCH(QString, flags);
        // Leftovers of an earlier scan must not survive the next.
        w->scanBody(QStringLiteral("\t\x01\u00e9") + QString(2000, QLatin1Char('z')) + QStringLiteral("\na\nb\n> q\n-- \ns\n"));
        // The body before this one sets all six flags and gives counts of 3, 1 and 1, so a field
        // that is not reset shows up, most plainly in the "empty" row.
        w->scanBody(body);
        const BodyScan &scan = w->bodyScan();
        QCOMPARE((QList<int>{scan.newLineCount, scan.signatureLineCount, scan.quotedLineCount}), counts);
        const QString got = QString(scan.hasTabs ? QLatin1Char('T') : QLatin1Char('-'))
                            + (scan.hasEightBitText ? QLatin1Char('8') : QLatin1Char('-'))
                            + (scan.hasControlChars ? QLatin1Char('C') : QLatin1Char('-'))
                            + (scan.hasLongLines ? QLatin1Char('L') : QLatin1Char('-'))
                            + (scan.hasOverlongLines ? QLatin1Char('V') : QLatin1Char('-'))
                            + (scan.replyAboveQuote ? QLatin1Char('R') : QLatin1Char('-'));
        QCOMPARE(got, flags);
    }

private:
    // Owned here and deleted in cleanupTestCase(); still null, which delete accepts, if the setup
    // stops early.
    SendWindow *w = nullptr;
};

QTEST_MAIN(TestBodyScan)
#include "tst_bodyscan.moc"
