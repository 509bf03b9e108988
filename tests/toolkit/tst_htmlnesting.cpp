#include "toolkit/util/htmlnesting.h"

#include "cputimer.h"
#include <QTest>
#include <QTextDocument>

namespace {

QString repeated(const QString &piece, int times)
{
    QString text;
    text.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

QString nestedTables(int levels)
{
    return repeated(QStringLiteral("<table><tr><td>"), levels) + QStringLiteral("x")
        + repeated(QStringLiteral("</td></tr></table>"), levels);
}

} // namespace

class TestHtmlNesting : public QObject
{
    Q_OBJECT
private slots:
    void bounded_data();
    void bounded();
    void tablesShareOneLayoutBudget();
    void deepNestingReadsQuickly_data();
    void deepNestingReadsQuickly();
};

void TestHtmlNesting::bounded_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    const QString ordinary = QStringLiteral(
        "<html><body><p>Hi <b>there</b>,</p><table><tr><td>a</td><td>b</td></tr></table>"
        "<img src=\"cid:x\"><br><!-- note --></body></html>");
    QTest::newRow("ordinary message unchanged") << ordinary << ordinary;
    QTest::newRow("eight tables deep unchanged") << nestedTables(8) << nestedTables(8);
    QTest::newRow("ninth table flattened")
        << nestedTables(9)
        << repeated(QStringLiteral("<table><tr><td>"), 8) + QStringLiteral("<br>x")
               + repeated(QStringLiteral("</td></tr></table>"), 8);
    QTest::newRow("sixty-fifth element flattened")
        << repeated(QStringLiteral("<font>"), 65) + QStringLiteral("x")
        << repeated(QStringLiteral("<font>"), 64) + QStringLiteral("x");
    QTest::newRow("end tags of dropped elements go with them")
        << repeated(QStringLiteral("<span>"), 66) + QStringLiteral("x")
               + repeated(QStringLiteral("</span>"), 66) + QStringLiteral("y")
        << repeated(QStringLiteral("<span>"), 64) + QStringLiteral("x")
               + repeated(QStringLiteral("</span>"), 64) + QStringLiteral("y");
    // What the reader closes or invents by itself is written out, so it is counted.
    QTest::newRow("items of a dropped list go with it")
        << repeated(QStringLiteral("<ul><li>"), 33) + QStringLiteral("x")
        << repeated(QStringLiteral("<ul><li>"), 32) + QStringLiteral("<br>x");
    QTest::newRow("a long list goes on as a new one")
        << QStringLiteral("<ol type=a>") + repeated(QStringLiteral("<li>y"), 101)
        << QStringLiteral("<ol type=a><li>y") + repeated(QStringLiteral("</li><li>y"), 99)
               + QStringLiteral("</li></ol><ol type=a><li>y");
    QTest::newRow("paragraph closes the inline elements of the one before")
        << QStringLiteral("<p><b>x<p>y") << QStringLiteral("<p><b>x</b></p><p>y");
    QTest::newRow("list item closes the one before")
        << QStringLiteral("<ul><li>a<li>b</ul>") << QStringLiteral("<ul><li>a</li><li>b</li></ul>");
    QTest::newRow("cell closes what is open inside its row")
        << QStringLiteral("<table><tr><td><div>a<td>b")
        << QStringLiteral("<table><tr><td><div>a</div></td><td>b");
    QTest::newRow("stray cell gets its table and row")
        << QStringLiteral("<td>x") << QStringLiteral("<table><tr><td>x");
    QTest::newRow("self-closed stray cell too")
        << QStringLiteral("<td/>x") << QStringLiteral("<table><tr><td/>x");
    QTest::newRow("end tag with nothing open goes")
        << QStringLiteral("a</b>c") << QStringLiteral("ac");
    QTest::newRow("end tag closes what is open inside it")
        << QStringLiteral("<div><b><i>x</div>y") << QStringLiteral("<div><b><i>x</i></b></div>y");
    // Names the reader decodes, and comments its versions end apart, are made text.
    QTest::newRow("entity in a tag name")
        << QStringLiteral("<t&#97;ble>x") << QStringLiteral("&lt;t&#97;ble>x");
    QTest::newRow("name no end tag can close")
        << QStringLiteral("<span/<p>x") << QStringLiteral("&lt;span/<p>x");
    QTest::newRow("comment read two ways")
        << QStringLiteral("<!-x-->y") << QStringLiteral("&lt;!-x-->y");
}

void TestHtmlNesting::bounded()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    const QString result = boundHtmlNesting(html);
    QCOMPARE(result, expected);
    QCOMPARE(boundHtmlNesting(result), result);
}

// Each nest eight tables deep costs the layout milliseconds: a megabyte of them took half a
// minute. Past the budget a nest keeps only its outer table.
void TestHtmlNesting::tablesShareOneLayoutBudget()
{
    const QString nest = nestedTables(8);
    const QString bounded = boundHtmlNesting(nest.repeated(200));
    QVERIFY(bounded.startsWith(nest + nest));
    QVERIFY(bounded.endsWith(QStringLiteral("<table><tr><td><br>x</td></tr></table>")));
    QCOMPARE(boundHtmlNesting(bounded), bounded);
    QCOMPARE(bounded.count(u'x'), 200);
}

void TestHtmlNesting::deepNestingReadsQuickly_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("40 nested tables") << nestedTables(40);
    QTest::newRow("20,000 nested lists")
        << repeated(QStringLiteral("<ul><li>"), 20000) + QStringLiteral("x");
    // A quarter of a megabyte: unbounded, its layout alone took tens of seconds.
    QTest::newRow("a quarter megabyte of tables eight deep") << nestedTables(8).repeated(1000);
    QTest::newRow("20,000 items in one list") << QStringLiteral("<ul>") + repeated(QStringLiteral("<li>y"), 20000) + QStringLiteral("x");
    QTest::newRow("20,000 nested blocks") << repeated(QStringLiteral("<div>"), 20000) + QStringLiteral("x");
    QTest::newRow("50,000 nested fonts")
        << repeated(QStringLiteral("<font color=red>"), 50000) + QStringLiteral("x");
    // Cells the reader would wrap in a new table of its own, each inside the last.
    QTest::newRow("self-closed cells after row ends")
        << repeated(QStringLiteral("<td/></tr>"), 20000) + QStringLiteral("x");
    // A style sheet can turn an inline element into a block, which a paragraph then does
    // not close.
    QTest::newRow("paragraphs in spans styled as blocks")
        << QStringLiteral("<style>span { display: block }</style>")
               + repeated(QStringLiteral("<p><span>"), 20000) + QStringLiteral("x");
}

// The reader's own parse, here without a layout, takes the square of the depth: a message
// nesting tens of thousands deep held the program for minutes.
void TestHtmlNesting::deepNestingReadsQuickly()
{
    QFETCH(QString, html);
    ThreadCpuTimer timer;
    timer.start();
    QTextDocument document;
    document.setHtml(boundHtmlNesting(html));
    document.setTextWidth(600);
    QVERIFY(document.size().height() > 0);
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(document.toPlainText().contains(u'x'));
}

QTEST_MAIN(TestHtmlNesting)
#include "tst_htmlnesting.moc"
