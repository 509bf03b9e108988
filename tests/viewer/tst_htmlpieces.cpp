/*
 * Checks that a long message loaded into MessageEdit in pieces ends up as the same document as one
 * loaded in a single import. The places where HTML may be cut are tested directly on
 * findHtmlPieces, with marked strings as the expectation. For the comparison, one editor imports
 * the text whole and another has importHtmlInPieces set; the event loop runs until nothing is
 * pending, and then the two documents are compared. The piece sizes set in initTestCase apply to
 * every editor here, and the lengths of the test texts are chosen to suit them. The last tests
 * cover the reader's view during an import and pictures on the local disk.
 */
#include "viewer/htmlpieces_p.h"
#include "viewer/messageedit.h"

#include "testenvironment.h"
#include "toolkit/settings/config.h"

#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

// A text with "|" where cuts are expected: the text without them, and their positions.
struct Marked
{
    QString text;
    // Offsets into text, that is, with the bars already taken out, in rising order.
    QList<qsizetype> cuts;
};

// A cut is the length of the text collected so far: "ab|c" gives the text "abc" and the cut 2. A
// bar can therefore not be part of a test's own text.
Marked unmark(const QString &marked)
{
    Marked result;
    for (QChar c : marked) {
        if (c == u'|')
            result.cuts.append(result.text.size());
        else
            result.text += c;
    }
    return result;
}

// Enough of one unit to pass the size from which HTML goes in pieces.
QString repeated(const QString &unit, qsizetype atLeast)
{
    // The running number makes the units differ, so a piece that is lost, doubled or out of order
    // shows in the comparison. Whole units are added, so the result can be longer than asked for.
    // The unit must not be empty, or the loop would not end.
    QString text;
    for (int n = 0; text.size() < atLeast; ++n)
        text += QString(unit).replace(QStringLiteral("{n}"), QString::number(n));
    return text;
}

// One top-level table per unit gives regular places to cut. The cid picture has the same name in
// every unit, while the remote one has a name of its own in each.
const QString tableUnit = QStringLiteral(
    "<table border=\"1\" cellpadding=\"2\"><tr><td>Cell {n}</td><td><b>bold</b> text "
    "<img src=\"cid:img@bench\"><img src=\"http://www.example.org/i{n}.png\"></td></tr></table>\n");

} // namespace

class TestHtmlPieces : public QObject
{
    Q_OBJECT

private:
    // Kept for the whole run, because localFilesStayUnread writes its picture below this
    // environment's root.
    std::unique_ptr<TestEnvironment> environment;

private slots:
    void initTestCase()
    {
        environment = std::make_unique<TestEnvironment>();
        Config::resetToDefaults();
        // Small sizes keep the documents small; the cutting is the same.
        MessageEdit::piecedImportSizes() = {24 * 1024, 2048, 512, 2048};
        // No prompt and no network: remote pictures are simply held back.
        Config::setBool(ConfigKey::DisableImageFetches, true);
    }

    void cuts_data()
    {
        // cuttable tells whether a usable body start is found, not whether there are cuts. In the
        // rows named "stops", the cuts before the doubtful spot stay valid and none is made after
        // it.
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("cuttable");
        QTest::newRow("tables at the top") << "<html><body>|<table><tr><td>a</td></tr></table>\n|<table></table></body>" << true;
        // A blank before the tag name and a line break after it still make a table tag.
        QTest::newRow("upper case and blanks") << "<HTML><BODY BGCOLOR=red>|< TABLE border=1></TABLE>x|<Table\n></table>" << true;
        QTest::newRow("head with style and title") << "<html><head><title>T</title><style>td { color: red }</style><XXXX http-equiv=x></head><body>|<table></table>" << true;
        QTest::newRow("comment holding a table") << "<body><!-- <table> --><p>x</p>|<table></table>" << true;
        // A ">" inside a quoted value does not end the tag, and a "<table>" there is no table.
        QTest::newRow("attribute holding a table") << "<body><p title=\"<table> \">x</p>|<table></table><a href='<table>'>y</a>|<table></table>" << true;
        // The inner table is inside a cell, so cutting there would tear the outer table apart.
        QTest::newRow("nested table not cut") << "<body>|<table><tr><td><table></table></td></tr></table>|<table></table>" << true;
        // While the div is open its tables are not at the top level; once it is closed, cutting
        // can go on.
        QTest::newRow("inside an open div") << "<body><div><table></table><table></table></div>|<table></table>" << true;
        // The second table lies in the open cell of the first, so it is nested and not cut.
        QTest::newRow("unclosed table") << "<body>|<table><tr><td>x<table></table>" << true;
        // These elements have no end tag and must not be counted as open, or the table after them
        // would seem nested.
        QTest::newRow("empty elements") << "<body><br><img src=x><hr>|<table></table>" << true;
        QTest::newRow("style in the body stops") << "<body>|<table></table><style>td {}</style><table></table>" << true;
        // The "a<b" in the script could be taken for a tag, which would throw off the count of
        // open elements.
        QTest::newRow("script stops") << "<body>|<table></table><script>if (a<b) x();</script><table></table>" << true;
        QTest::newRow("cell without a row stops") << "<body>|<table></table><td>x</td><table></table>" << true;
        // The second paragraph can be read as ending the first or as lying inside it, so the depth
        // after it is in doubt.
        QTest::newRow("second paragraph inside one stops") << "<body>|<table></table><p>x<p>y</p></p><table></table>" << true;
        QTest::newRow("closed body stops") << "<body>|<table></table></body><table></table>" << true;
        QTest::newRow("cdata stops") << "<body>|<table></table><![CDATA[ <b> ]]><table></table>" << true;
        QTest::newRow("comment read two ways stops") << "<body>|<table></table><!-x --><table></table>" << true;
        // The value reads it\'s in the HTML. Whether the backslash protects the quote decides
        // where the tag ends, so nothing after it is cut.
        QTest::newRow("escaped single quote stops") << "<body>|<table></table><a title='it\\'s'>x</a><table></table>" << true;
        QTest::newRow("unsure empty element at the top stops") << "<body>|<table></table><wbr><table></table>" << true;
        // In this row and the next two, bodyStart is expected to be negative and the text is not
        // to be cut at all.
        QTest::newRow("text before the body") << "hello<body><table></table>" << false;
        QTest::newRow("no body") << "<html><table></table><table></table></html>" << false;
        QTest::newRow("clipboard fragment markers") << "<body><!--StartFragment--><table></table><!--EndFragment-->" << false;
        // The quote is not closed, so the second table belongs to the attribute's value; the cut
        // before it still counts.
        QTest::newRow("unterminated tag") << "<body>|<table></table><a href=\"x<table></table>" << true;
    }

    // Cuts sit at top-level table tags and nowhere the reader could take otherwise.
    void cuts()
    {
        QFETCH(QString, marked);
        QFETCH(bool, cuttable);
        const Marked expected = unmark(marked);
        // A minimum of 0 asks for each possible cut, however small the piece.
        const HtmlPieces pieces = findHtmlPieces(expected.text, 0);
        QCOMPARE(pieces.bodyStart >= 0, cuttable);
        QCOMPARE(pieces.cuts, expected.cuts);
    }

    void minimumPiece()
    {
        // Tables start at 6 and then every 15 characters. With a minimum of 100 the first cut can
        // be at 111 (6 + 7 x 15), as 96 is too early, and the next at 216.
        const QString text = QStringLiteral("<body>") + repeated(QStringLiteral("<table></table>"), 300);
        const HtmlPieces pieces = findHtmlPieces(text, 100);
        // Without this the loop below could pass with no cuts to look at.
        QVERIFY(pieces.cuts.size() > 1);
        qsizetype last = 0;
        for (qsizetype cut : pieces.cuts) {
            QVERIFY(cut - last >= 100);
            QCOMPARE(text.mid(cut, 6), QStringLiteral("<table"));
            last = cut;
        }
    }

    void sameDocument_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("inPieces");
        // Together with the sizes from initTestCase this decides inPieces: 26 KB of tables is
        // expected to go in pieces, the 12 KB of "small message" in one go.
        const qsizetype big = 26 * 1024;
        // The style rules and the body's colour and font size are given once at the top but apply
        // to tables far below, so pieces imported later must still come out with them.
        const QString head = QStringLiteral(
            "<html><head><title>News</title><style>td { color: #203040; background: #eeeeee } "
            "table { margin: 4px }</style></head><body bgcolor=\"#ffeedd\" style=\"font-size: 11pt\">");
        QTest::newRow("many tables") << QStringLiteral("<html><body>") + repeated(tableUnit, big) + QStringLiteral("</body></html>\n") << true;
        QTest::newRow("styled head") << head + repeated(tableUnit, big) + QStringLiteral("</body></html>") << true;
        QTest::newRow("text, lists and pre between tables")
            << QStringLiteral("<html><body>")
                   + repeated(QStringLiteral("Loose text {n} <i>here</i>\n") + tableUnit
                                  + QStringLiteral("<p>Para {n}</p><pre>  kept\n    spaces {n}</pre>"
                                                   "<ul><li>one</li><li>two {n}</li></ul>"
                                                   "<blockquote>quoted {n}</blockquote><hr>")
                                  + tableUnit,
                              big)
                   + QStringLiteral("trailing text</body></html>")
            << true;
        // Cells with inner tables, right-aligned tables and tables inside a center element follow
        // one another, so top-level and nested table tags alternate.
        QTest::newRow("nested and floating tables")
            << QStringLiteral("<html><body>")
                   + repeated(QStringLiteral("<table align=\"right\" width=\"40%\"><tr><td><table bgcolor=\"#ccddee\">"
                                             "<tr><th>in {n}</th></tr></table></td><td colspan=\"2\">out</td></tr></table>"
                                             "<center><table><tr><td>centred {n}</td></tr></table></center>"),
                              big)
                   + QStringLiteral("</body></html>")
            << true;
        // The tags in these comments are left open on purpose; counted as real ones they would
        // make every later table seem nested.
        QTest::newRow("comments holding tags")
            << QStringLiteral("<html><body>")
                   + repeated(QStringLiteral("<!-- <table><tr><td> {n} --><!--[if mso]><b><![endif]-->") + tableUnit, big)
                   + QStringLiteral("</body></html>")
            << true;
        // The bold is not closed and must reach all the text after it, as in a single import. The
        // first half still has enough tables to go in pieces.
        QTest::newRow("unclosed tag halfway")
            << QStringLiteral("<html><body>") + repeated(tableUnit, big / 2) + QStringLiteral("<b>bold from here ")
                   + repeated(tableUnit, big / 2) + QStringLiteral("</body></html>")
            << true;
        // Long enough, but its single top-level table offers no place to split the rows.
        QTest::newRow("one large table")
            << QStringLiteral("<html><body><table border=\"1\">")
                   + repeated(QStringLiteral("<tr><td>row {n}</td><td><img src=\"cid:x\"> cell</td></tr>\n"), big)
                   + QStringLiteral("</table></body></html>")
            << false;
        QTest::newRow("no body tag") << repeated(tableUnit, big) << false;
        QTest::newRow("small message") << QStringLiteral("<html><body>") + repeated(tableUnit, 12 * 1024) + QStringLiteral("</body></html>") << false;
        // Half the size will do here, because toHtml() writes the formatting out in full and makes
        // the text much longer.
        QTextDocument once;
        once.setHtml(QStringLiteral("<html><body>") + repeated(tableUnit, big / 2) + QStringLiteral("</body></html>"));
        QTest::newRow("the editor's own HTML") << once.toHtml() << true;
    }

    // The pieces make the same document the whole text makes in one import.
    void sameDocument()
    {
        QFETCH(QString, html);
        QFETCH(bool, inPieces);
        MessageEdit whole;
        whole.resize(800, 600);
        whole.setHtml(html);
        MessageEdit pieced;
        pieced.resize(800, 600);
        // Must be set before setHtml, which decides how the text is imported. The other editor
        // leaves it alone and imports in one go.
        pieced.importHtmlInPieces = true;
        pieced.show();
        pieced.setHtml(html);
        // Asked before the event loop runs again, when the remaining pieces cannot have been added
        // yet.
        QCOMPARE(pieced.importPending(), inPieces);
        QVERIFY(QTest::qWaitFor([&] { return !pieced.importPending(); }, 60000));
        QCOMPARE(pieced.document()->blockCount(), whole.document()->blockCount());
        QCOMPARE(pieced.toPlainText(), whole.toPlainText());
        QCOMPARE(pieced.toHtml(), whole.toHtml());
        // Pieces added later are not edits: the document must not count as changed, and undo must
        // not be able to take the end of the message away.
        QVERIFY(!pieced.document()->isModified());
        QVERIFY(!pieced.document()->isUndoAvailable());
    }

    void samePlainDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inPieces");
        const int big = 40 * 1024;
        QTest::newRow("short lines") << repeated(QStringLiteral("A line of text, > quoted.\n"), big) << true;
        QTest::newRow("CR LF line ends") << repeated(QStringLiteral("Ends in CR LF\r\n"), big) << true;
        QTest::newRow("one line without end") << repeated(QStringLiteral("word "), big) << true;
        // 4,095 letters and the CR make 4,096 characters, so a cut at that length falls between CR
        // and LF. The two must still make one line end, not two.
        QTest::newRow("long lines cut between their CR and LF")
            << repeated(QString(4095, QLatin1Char('x')) + QStringLiteral("\r\n"), big) << true;
        // The emoji takes two UTF-16 units and the "a" one. A cut at a fixed length can land
        // inside a pair, for instance at 4,096 = 3 x 1,365 + 1, and would leave two broken halves.
        QTest::newRow("surrogate pairs on one line") << repeated(QStringLiteral(u"\U0001F600a"), big) << true;
        QTest::newRow("empty lines and no final line end") << repeated(QStringLiteral("\n\n\nx"), big) << true;
        QTest::newRow("small text") << repeated(QStringLiteral("line\n"), 12 * 1024) << false;
    }

    // Plain text in pieces makes the same document as in one go.
    void samePlainDocument()
    {
        QFETCH(QString, text);
        QFETCH(bool, inPieces);
        MessageEdit whole;
        whole.resize(800, 600);
        whole.setPlainText(text);
        MessageEdit pieced;
        pieced.resize(800, 600);
        pieced.importHtmlInPieces = true;
        pieced.show();
        pieced.setPlainText(text);
        QCOMPARE(pieced.importPending(), inPieces);
        // The editor must hold less than half of the text at first; otherwise the import would
        // have been whole in all but name.
        if (inPieces)
            QVERIFY(pieced.toPlainText().size() < text.size() / 2);
        QVERIFY(QTest::qWaitFor([&] { return !pieced.importPending(); }, 60000));
        QCOMPARE(pieced.document()->blockCount(), whole.document()->blockCount());
        QCOMPARE(pieced.toPlainText(), whole.toPlainText());
        QVERIFY(!pieced.document()->isModified());
        QVERIFY(!pieced.document()->isUndoAvailable());
    }

    // Appending below leaves the reader's place and selection alone.
    void viewAndSelectionStay()
    {
        MessageEdit edit;
        edit.resize(800, 600);
        edit.importHtmlInPieces = true;
        edit.show();
        edit.setHtml(QStringLiteral("<html><body>") + repeated(tableUnit, 40 * 1024) + QStringLiteral("</body></html>"));
        // The selection and the scroll position are set while pieces are still to come, since that
        // is when appending could disturb them.
        QVERIFY(edit.importPending());
        QTextCursor selection(edit.document());
        selection.setPosition(10);
        selection.setPosition(40, QTextCursor::KeepAnchor);
        edit.setTextCursor(selection);
        // Read back from the editor rather than assumed, so a value that the scroll bar limits to
        // its range at this moment does not upset the comparison.
        const int anchor = edit.textCursor().anchor();
        const int position = edit.textCursor().position();
        edit.verticalScrollBar()->setValue(50);
        const int scrolled = edit.verticalScrollBar()->value();
        QVERIFY(QTest::qWaitFor([&] { return !edit.importPending(); }, 60000));
        QCOMPARE(edit.textCursor().anchor(), anchor);
        QCOMPARE(edit.textCursor().position(), position);
        QCOMPARE(edit.verticalScrollBar()->value(), scrolled);
    }

    // A message's picture names are never read from the local disk.
    void localFilesStayUnread()
    {
        const QString path = environment->root() + QStringLiteral("/secret.png");
        // The unusual size of 37 x 23 identifies the picture: whatever the editor shows instead
        // will not have it by chance.
        QImage secret(37, 23, QImage::Format_RGB32);
        secret.fill(Qt::red);
        QVERIFY(secret.save(path));
        MessageEdit edit;
        edit.resize(400, 300);
        edit.show();
        // The picture is named both ways, as a bare path and as a file URL.
        const QUrl absolute = QUrl::fromLocalFile(path);
        edit.setHtml(QStringLiteral("<html><body><img src=\"%1\"><img src=\"%2\"></body></html>")
                         .arg(path, absolute.toString()));
        // Exposing and grabbing the window makes the editor paint. Without that, the checks could
        // pass merely because no picture was asked for.
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.grab();
        QCoreApplication::processEvents();
        for (const QUrl &url : {QUrl(path), absolute}) {
            const QImage shown = edit.document()->resource(QTextDocument::ImageResource, url).value<QImage>();
            // An empty image passes as well, being 0 x 0.
            QVERIFY(shown.size() != secret.size());
            QVERIFY(!edit.showsImage(url));
        }
    }
};

QTEST_MAIN(TestHtmlPieces)
#include "tst_htmlpieces.moc"
