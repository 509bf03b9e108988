/*
 * Checks how quoted text is recognised, coloured and rewrapped in the message editor. The first
 * tests call the plain functions that give a line's quote level and recognise an attribution line.
 * The others put text into a MessageEdit and read back either the formats its highlighter left in
 * the block layouts or the text and cursor after a rewrap. Most tests are tables: a _data() slot
 * supplies the rows and the slot of the same name runs once for each. Settings return to their
 * defaults before every run, so a colour changed in one test does not reach the next.
 */
#include "toolkit/settings/config.h"
#include "viewer/messageedit.h"
#include "viewer/messagehighlighter.h"
#include "viewer/quotelevel.h"

#include "cputimer.h"
#include <QTest>

#include <limits>
#include <QTextBlock>
#include <QTextLayout>

using Kind = MessageHighlighter::Kind;

class TestQuoteLevel : public QObject
{
    Q_OBJECT

private:
    // The foreground colour the highlighter gave the block's first character.
    static QColor blockColour(const QTextBlock &block)
    {
        // The highlighter's formats lie in the block's layout and not in the document's own
        // character formats, so they are read from there. With no range starting at 0 the result
        // is an invalid colour, which does not equal a valid expected one.
        const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
        for (const QTextLayout::FormatRange &range : ranges) {
            if (range.start == 0)
                return range.format.foreground().color();
        }
        return QColor();
    }

private slots:
    void init() { Config::resetToDefaults(); }

    void quoteLevel_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("level");
        QTest::newRow("plain") << "hello" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("two markers with blanks") << "> > text" << 2;
        QTest::newRow("two markers") << ">>text" << 2;
        // Blanks before a marker add nothing to the level, and a bar counts as a marker just as
        // ">" does.
        QTest::newRow("blanks, bar") << "  | text" << 1;
        // Deep levels go round again by fours: 6 - 4 = 2 here, and the row with four markers and
        // an attribution makes 5 - 4 = 1.
        QTest::newRow("six markers wrap") << ">>>>>>" << 2;
        QTest::newRow("two colons") << "::" << 2;
        QTest::newRow("one brace") << "}" << 1;
        QTest::newRow("plus and bracket") << "+]" << 2;
        // This row and the next pin the limit on leading blanks: a marker after 19 still counts,
        // one after 20 does not.
        QTest::newRow("twenty blanks then marker") << QString(20, u' ') + ">" << 0;
        QTest::newRow("nineteen blanks then marker") << QString(19, u' ') + ">" << 1;
        QTest::newRow("wrote") << "Jane wrote:" << 1;
        // An attribution adds one level to the markers before it: 1 + 1 = 2.
        QTest::newRow("quoted attribution") << "> Jane wrote:" << 2;
        QTest::newRow("in article any case") << "IN ARTICLE <x@y> Joe said" << 1;
        QTest::newRow("in article quoted") << "> In article <x@y>" << 2;
        QTest::newRow("four markers plus attribution wraps") << "> > > > he says:" << 1;
        // Counting ends with the line: the marker after the line feed would have made it 2.
        QTest::newRow("stops at line feed") << ">\n>" << 1;
        QTest::newRow("letters before marker") << "a>" << 0;
    }

    void quoteLevel()
    {
        QFETCH(QString, line);
        QFETCH(int, level);
        // The leading :: is needed because this slot has the same name and hides the free function
        // inside the class.
        QCOMPARE(::quoteLevel(line, 0), level);
        QCOMPARE(isQuotedLine(line), level != 0);
    }

    void attribution_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("result");
        QTest::newRow("writes") << "  Joe writes:  " << 0 << true;
        QTest::newRow("ends in capitals") << "Joe WROTE:\t" << 0 << true;
        QTest::newRow("says in middle") << "He says: hi" << 0 << false;
        QTest::newRow("in message") << "In message <a@b> x" << 0 << true;
        QTest::newRow("in <") << "in <a@b>, Joe" << 0 << true;
        QTest::newRow("next line not read") << "hello\nJoe wrote:" << 0 << false;
        // "hello" and its line feed take six characters, so position 6 is the start of the second
        // line.
        QTest::newRow("second line") << "hello\nJoe wrote:" << 6 << true;
        // "wrote:" is six characters long, so position 6 is just past the last one. The function
        // has to cope with that and answer false.
        QTest::newRow("past end") << "wrote:" << 6 << false;
        // The 300 letters push the deciding word past the first 256 characters, so it is not
        // found.
        QTest::newRow("beyond 256 characters") << QString(300, u'x') + " wrote:" << 0 << false;
    }

    void attribution()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(bool, result);
        QCOMPARE(isAttribution(text, pos), result);
    }

    void highlighterSignatureCarriesOn()
    {
        MessageEdit edit;
        // Once the "-- " line is reached, the state carries on from block to block: "> after sig"
        // takes the signature colour although it looks like a quotation.
        edit.setPlainText(QStringLiteral("plain\n> quoted\n-- \n> after sig\nmore"));
        QTextBlock block = edit.document()->begin();
        const QColor sig = MessageHighlighter::kindColour(Kind::Signature);
        QCOMPARE(blockColour(block), MessageHighlighter::kindColour(Kind::Unquoted));
        block = block.next();
        QCOMPARE(blockColour(block), MessageHighlighter::kindColour(Kind::Quote1));
        // The loop starts at the "-- " line itself, which has the signature colour too.
        for (block = block.next(); block.isValid(); block = block.next())
            QCOMPARE(blockColour(block), sig);
    }

    void highlighterNotSignature()
    {
        MessageEdit edit;
        // A signature line is exactly two hyphens and one blank. Neither no blank nor two blanks
        // will do, and the quote colour on the third line shows that no signature was begun above
        // it.
        edit.setPlainText(QStringLiteral("--\n--  \n> x"));
        QTextBlock block = edit.document()->begin();
        QCOMPARE(blockColour(block), MessageHighlighter::kindColour(Kind::Unquoted));
        QCOMPARE(blockColour(block.next().next()), MessageHighlighter::kindColour(Kind::Quote1));
    }

    void highlighterColoursFromSettings()
    {
        // The colour is looked up when asked for, so a changed setting shows in the next
        // kindColour() call.
        Config::setInt(ConfigKey::ReadColourQ2, 0x123456);
        QCOMPARE(MessageHighlighter::kindColour(Kind::Quote2), QColor(QStringLiteral("#123456")));
    }

    void highlighterLinks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("href");
        QTest::addColumn<int>("start");
        QTest::newRow("http") << "see http://a.example/x?y=1&z=2 now" << "http://a.example/x?y=1&z=2" << 4;
        // The target is the text as typed: no scheme is put before a www name, nor before the
        // address in the next row.
        QTest::newRow("www") << "go www.example.org now" << "www.example.org" << 3;
        QTest::newRow("address") << "mail jane@example.org" << "jane@example.org" << 5;
        QTest::newRow("bracketed") << "<http://a.example/b>" << "http://a.example/b" << 1;
        QTest::newRow("after plain words") << "the quick brown fox http://a.example/ end"
                                           << "http://a.example/" << 20;
        // start is the offset of the link in the line: "well-known " is 11 characters long. The
        // hyphenated word must not swallow or hide the address after it.
        QTest::newRow("after a hyphenated word") << "well-known jane@example.org"
                                                 << "jane@example.org" << 11;
        QTest::newRow("inside a longer run") << "see:http://a.example/x" << "http://a.example/x" << 4;
        QTest::newRow("news") << "read news:comp.lang.c today" << "news:comp.lang.c" << 5;
        QTest::newRow("after a long run of full stops")
            << QString(20000, u'.') + QStringLiteral(" http://a.example/") << "http://a.example/" << 20001;
    }

    void highlightsInLinearTime_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::newRow("full stops") << ".";
        QTest::newRow("dotted letters") << "a.";
        QTest::newRow("hyphens and full stops") << "-.";
        QTest::newRow("addresses without a domain") << "a@";
    }

    // One line of link characters with no link in it: each position tried used to scan the
    // rest of the line again, and 40 KB of full stops held the window for seconds.
    void highlightsInLinearTime()
    {
        QFETCH(QString, piece);
        const auto timeFor = [&](int bytes) {
            // Dividing by the piece's length keeps the line equally long for all rows: "a." is
            // repeated 10000 times to make 20000 characters.
            const QString line = piece.repeated(bytes / int(piece.size()));
            // The best of three runs is the one least disturbed by other work. Every run has a new
            // editor, built before the timer starts, so just setting and highlighting the text is
            // measured.
            qint64 best = std::numeric_limits<qint64>::max();
            for (int run = 0; run < 3; ++run) {
                MessageEdit edit;
                ThreadCpuTimer timer;
                timer.start();
                edit.setPlainText(line);
                best = qMin(best, timer.elapsed());
            }
            return best;
        };
        const qint64 half = timeFor(20000);
        const qint64 full = timeFor(40000);
        // Twice the text takes about twice the time if the work is linear and four times if it is
        // quadratic, so the limit lies at three. The extra 100 ms absorb jitter in short times: 10
        // ms for the half allows 130 ms, while 1000 ms allows 3100 and a quadratic 4000 fails.
        QVERIFY2(full <= 3 * half + 100, qPrintable(QStringLiteral("%1 ms, %2 ms").arg(half).arg(full)));
    }

    void highlighterLinks()
    {
        QFETCH(QString, line);
        QFETCH(QString, href);
        QFETCH(int, start);
        MessageEdit edit;
        edit.setPlainText(line);
        const QTextBlock block = edit.document()->begin();
        bool found = false;
        // The checks run just for ranges that are links, so found is needed: without it a line
        // with no link at all would pass.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.isAnchor()) {
                QCOMPARE(range.format.anchorHref(), href);
                QCOMPARE(range.start, start);
                QCOMPARE(range.length, int(href.size()));
                QCOMPARE(range.format.foreground().color(), MessageHighlighter::kindColour(Kind::URL));
                found = true;
            }
        }
        QVERIFY(found);
    }

    void highlighterDisabled()
    {
        MessageEdit edit;
        // Switched off before the text is set, since setting the text is what triggers the
        // highlighting.
        edit.highlighter->enabled = false;
        edit.setPlainText(QStringLiteral("> quoted"));
        QVERIFY(edit.document()->begin().layout()->formats().isEmpty());
    }

    void rewrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursorLine");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cursorAfter"); // -1: end of document
        // "> > abc def" is 11 characters, one over the width, so it is split and the new line gets
        // the same "> > " prefix. "> jkl" has another depth and ends the paragraph. Three lines of
        // 8 characters, breaks included, put the cursor at 24, the start of "> jkl".
        QTest::newRow("depth 2 at width 10")
            << "> > abc def\n> > ghi\n> jkl\n" << 0 << 10
            << "> > abc\n> > def\n> > ghi\n> jkl\n" << 24;
        QTest::newRow("joins short lines") << "one\ntwo\nthree\n\nnext\n" << 0 << 72
                                           << "one two three\n\nnext\n" << 14;
        QTest::newRow("above signature") << "aa bb\ncc\n-- \nsig\n" << 0 << 72
                                         << "aa bb cc\n-- \nsig\n" << -1;
        QTest::newRow("blank line") << "\nabc\n" << 0 << 72 << "\nabc\n" << 1;
        QTest::newRow("signature line") << "-- \nsig\n" << 0 << 72 << "-- \nsig\n" << -1;
        QTest::newRow("last line without break") << "abc" << 0 << 72 << "abc" << -1;
        // An indented line starts a new paragraph, so nothing is joined and the cursor stops
        // before it, at 4.
        QTest::newRow("indented line ends") << "abc\n  def\n" << 0 << 72 << "abc\n  def\n" << 4;
        // A word longer than the width is not cut: its 15 letters stay together at width 5, and
        // the break comes after it.
        QTest::newRow("long word kept") << "abcdefghijklmno pq\n" << 0 << 5
                                        << "abcdefghijklmno\npq\n" << 19;
        // Block 2 is "b", so rewrapping starts there and leaves the first paragraph alone. The
        // cursor ends at 3 + 4 = 7.
        QTest::newRow("from second paragraph") << "a\n\nb\nc\n" << 2 << 72 << "a\n\nb c\n" << 7;
    }

    void rewrap()
    {
        QFETCH(QString, text);
        QFETCH(int, cursorLine);
        QFETCH(int, width);
        QFETCH(QString, result);
        QFETCH(int, cursorAfter);
        MessageEdit edit;
        // rewrapParagraph() works on plain text and leaves the text alone while rich text is
        // accepted, as rewrapNothingInRichText() checks.
        edit.setAcceptRichText(false);
        edit.setPlainText(text);
        QTextCursor cursor(edit.document()->findBlockByNumber(cursorLine));
        edit.setTextCursor(cursor);
        edit.rewrapParagraph(width);
        QCOMPARE(edit.toPlainText(), result);
        // characterCount() includes the document's closing paragraph separator, so the last cursor
        // position is one less: "abc" counts 4 and ends at 3.
        const int expected = cursorAfter < 0 ? edit.document()->characterCount() - 1 : cursorAfter;
        QCOMPARE(edit.textCursor().position(), expected);
    }

    void rewrapIsOneUndoStep()
    {
        MessageEdit edit;
        edit.setAcceptRichText(false);
        edit.setPlainText(QStringLiteral("a\nb\nc\n"));
        edit.rewrapParagraph(72);
        QCOMPARE(edit.toPlainText(), QStringLiteral("a b c\n"));
        // setPlainText() clears the undo history, so this one undo can take back nothing but the
        // rewrap, and it must restore both removed line breaks at once.
        edit.undo();
        QCOMPARE(edit.toPlainText(), QStringLiteral("a\nb\nc\n"));
    }

    void rewrapNothingInRichText()
    {
        MessageEdit edit;
        edit.setAcceptRichText(true);
        edit.setPlainText(QStringLiteral("a\nb\n"));
        edit.rewrapParagraph(72);
        QCOMPARE(edit.toPlainText(), QStringLiteral("a\nb\n"));
    }
};

QTEST_MAIN(TestQuoteLevel)
#include "tst_quotelevel.moc"
