/*
 * Drives MessageEdit through its commands and through key and mouse events, and checks the text,
 * the cursor, the signals and what a clicked link opens; rot13Text and insertHeaderTable are
 * tested on their own. In place of the desktop, init installs a launcher that records its
 * arguments in opened, and ScriptedPrompts answers the box that a misleading link brings up. The
 * helpers turn text positions into selections and viewport points. A point depends on the layout,
 * so tests that use the mouse size and show the editor first and set the text before asking for
 * it.
 */
#include "../folders/folderportfakes.h"
#include "message/message.h"
#include "scriptedprompts.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/settings/config.h"
#include "viewer/messageedit.h"

#include "cputimer.h"
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QUrl>

class TestMessageEdit : public QObject
{
    Q_OBJECT

private:
    // No contact has a name for a link's address.
    FakeFolderPorts folderPorts;

    // from becomes the anchor and to the cursor's end; equal values give no selection, which the
    // "no selection" row of snip_data relies on. The cursor is a copy, so it takes setTextCursor
    // to change the editor.
    static void select(MessageEdit &edit, int from, int to)
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }

    static void placeCursor(MessageEdit &edit, int position)
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        edit.setTextCursor(cursor);
    }

    // The viewport point of the character at position.
    static QPoint pointAt(MessageEdit &edit, int position)
    {
        // The cursor rectangle is a thin bar in front of the character. Three pixels to its right
        // the point is on the character itself, and half the height keeps it in the line.
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        const QRect rect = edit.cursorRect(cursor);
        return QPoint(rect.right() + 3, rect.center().y());
    }

    static void click(MessageEdit &edit, const QPoint &point, Qt::KeyboardModifiers modifiers = {})
    {
        // Events go to the viewport, whose coordinates pointAt returns. Press and release share
        // one point, so no text is dragged over.
        QTest::mousePress(edit.viewport(), Qt::LeftButton, modifiers, point);
        QTest::mouseRelease(edit.viewport(), Qt::LeftButton, modifiers, point);
    }

    // What the launcher handed to the desktop.
    QStringList opened;

private slots:
    void init()
    {
        Config::resetToDefaults();
        opened.clear();
        // The program name is ignored and the arguments of all launches are collected. Returning
        // true reports a successful start. The function holds this, which is why cleanup puts an
        // empty launcher in its place.
        setShellLauncherForTesting([this](const QString &, const QStringList &arguments) {
            opened << arguments;
            return true;
        });
    }

    void cleanup()
    {
        setShellLauncherForTesting(ShellLauncher());
    }

    void rot13_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("result");
        // Letters move 13 places and wrap round, so "xyz" becomes "klm"; commas, blanks and the
        // exclamation mark stay.
        QTest::newRow("letters") << "Hello, World! xyz" << false << "Uryyb, Jbeyq! klm";
        QTest::newRow("non-ASCII stays") << "Äpfel é" << false << "Äcsry é";
        // The names in tags and entities must stay readable to HTML, so only "a", "c" and "d"
        // change here.
        QTest::newRow("html tags and entities") << "a<b>c&amp;d</b>" << true << "n<b>p&amp;q</b>";
        // Without a closing ">" the rest of the text counts as a tag and is left as it is.
        QTest::newRow("html unclosed tag") << "a<bcd" << true << "n<bcd";
        QTest::newRow("plain keeps no tags") << "<b>" << false << "<o>";
    }

    void rot13()
    {
        QFETCH(QString, text);
        QFETCH(bool, html);
        QFETCH(QString, result);
        QCOMPARE(rot13Text(text, html), result);
        // Two moves of 13 make 26, so a second pass must restore the text.
        QCOMPARE(rot13Text(result, html), text);
    }

    void rot13Selection()
    {
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("abc def"));
        // With nothing selected the command leaves the text alone.
        edit.rot13();
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc def"));
        select(edit, 4, 7);
        edit.rot13();
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc qrs"));
    }

    void transpose_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cursorAfter");
        // At either end a neighbour is missing on one side, so nothing is swapped.
        QTest::newRow("start") << 0 << "abcd" << 0;
        QTest::newRow("end") << 4 << "abcd" << 4;
        // The cursor stands between "b" and "c"; after the swap it has moved past both, to 3, so
        // that repeating the command carries "b" further along.
        QTest::newRow("middle") << 2 << "acbd" << 3;
    }

    void transpose()
    {
        QFETCH(int, position);
        QFETCH(QString, result);
        QFETCH(int, cursorAfter);
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("abcd"));
        placeCursor(edit, position);
        edit.transpose();
        QCOMPARE(edit.toPlainText(), result);
        QCOMPARE(edit.textCursor().position(), cursorAfter);
    }

    void swapCaseWalks()
    {
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("aB1"));
        placeCursor(edit, 0);
        // Each call changes the character after the cursor and steps over it: "a" to "A", "B" to
        // "b", and past the "1", which has no case. The fourth call is at the end and does
        // nothing.
        edit.swapCase();
        edit.swapCase();
        edit.swapCase();
        QCOMPARE(edit.toPlainText(), QStringLiteral("Ab1"));
        QCOMPARE(edit.textCursor().position(), 3);
        edit.swapCase();
        QCOMPARE(edit.toPlainText(), QStringLiteral("Ab1"));
    }

    void snip_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("result");
        QTest::newRow("inside a line") << 2 << 4 << "ab[snip]\ncd\nef";
        // Positions 4 to 8 take in the line break before "cd" and the one after it. The marker
        // must still stand on a line of its own, so both breaks are in the result.
        QTest::newRow("whole lines") << 4 << 8 << "abcd\n[snip]\nef";
        QTest::newRow("no selection") << 2 << 2 << "abcd\ncd\nef";
    }

    void snip()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, result);
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("abcd\ncd\nef"));
        select(edit, from, to);
        edit.snip();
        QCOMPARE(edit.toPlainText(), result);
    }

    void replaceSignature_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Everything from the separator to the end goes, however many lines the old signature has.
        QTest::newRow("replaced") << "Hi\n-- \nOld\nsig" << "Hi\n-- \nNew";
        QTest::newRow("appended") << "Hi\n" << "Hi\n-- \nNew";
        // The separator is two dashes and a blank. Without the blank the line is ordinary text,
        // and the signature is added directly after the "x" with no line break.
        QTest::newRow("not a separator") << "Hi\n--\nx" << "Hi\n--\nx-- \nNew";
    }

    void replaceSignature()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        MessageEdit edit;
        edit.setPlainText(text);
        placeCursor(edit, 1);
        edit.replaceSignature(QStringLiteral("-- \nNew"));
        QCOMPARE(edit.toPlainText(), result);
        // The user's place in the text must survive the exchange.
        QCOMPARE(edit.textCursor().position(), 1);
    }

    void tableCommands()
    {
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("text"));
        // Outside a table these commands have no effect.
        edit.tableInsertRow();
        edit.tableDeleteColumn();
        QCOMPARE(edit.toPlainText(), QStringLiteral("text"));

        QTextCursor cursor(edit.document());
        cursor.movePosition(QTextCursor::End);
        QTextTable *table = cursor.insertTable(2, 2);
        edit.setTextCursor(table->cellAt(1, 1).firstCursorPosition());
        edit.tableInsertRow();
        QCOMPARE(table->rows(), 3);
        edit.tableInsertColumn();
        QCOMPARE(table->columns(), 3);
        edit.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
        edit.tableDeleteRow();
        QCOMPARE(table->rows(), 2);
        // The row that held the cursor has been deleted, so the cursor is put into a cell of the
        // remaining table before the next command.
        edit.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
        edit.tableDeleteColumn();
        QCOMPARE(table->columns(), 2);
    }

    void metaTagsIgnored()
    {
        MessageEdit edit;
        edit.setHtml(QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0\"></head>"
                                    "<body>x</body></html>"));
        // isHtml follows the call that set the text last: true here, false after setPlainText
        // below.
        QVERIFY(edit.isHtml);
        QVERIFY(!edit.toHtml().contains(QStringLiteral("refresh")));
        edit.setPlainText(QStringLiteral("y"));
        QVERIFY(!edit.isHtml);
    }

    void deepNestingDisplaysQuickly_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("levels");
        // If each level still doubled the time, 40 levels would cost about a million million times
        // as much as one, far beyond the limit below.
        QTest::newRow("40 nested tables") << QStringLiteral("<table><tr><td>") << 40;
        // This row is about depth: code that called itself once per level would be 20,000 calls
        // deep.
        QTest::newRow("20,000 nested lists") << QStringLiteral("<ul><li>") << 20000;
    }

    // Each level of a table doubled the layout's time: twenty levels of a 700-byte message
    // held the window for half a minute.
    void deepNestingDisplaysQuickly()
    {
        QFETCH(QString, open);
        QFETCH(int, levels);
        MessageEdit edit;
        edit.resize(600, 400);
        ThreadCpuTimer timer;
        timer.start();
        edit.setHtml(QStringLiteral("<html><body>") + open.repeated(levels) + QStringLiteral("deep</body></html>"));
        // Setting a width and asking for the size makes the document lay itself out, so the time
        // measured covers layout as well as parsing.
        edit.document()->setTextWidth(580);
        QVERIFY(edit.document()->size().height() > 0);
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
        // Keeping the nesting cheap must not cost the text in the innermost level.
        QVERIFY(edit.toPlainText().contains(QStringLiteral("deep")));
    }

    void selectedPlainText()
    {
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("ab\ncd"));
        select(edit, 0, 5);
        // Qt's selected text separates paragraphs with U+2029; the result here must have an
        // ordinary line break instead.
        QCOMPARE(edit.selectedPlainText(), QStringLiteral("ab\ncd"));
    }

    void plainLinkAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("link");
        QTest::newRow("http") << "go http://a.example/x now" << 8 << "http://a.example/x";
        // The link returned is ready to open, so a missing scheme is put in front; a bare address
        // in the next row gets "orvane:" instead of "mailto:".
        QTest::newRow("www gets http") << "go www.a.example now" << 6 << "http://www.a.example";
        QTest::newRow("address gets own scheme") << "to jane@a.example ok" << 5 << "orvane:jane@a.example";
        // The "URL:" and the angle brackets around the address are not part of the link.
        QTest::newRow("URL: prefix") << "<URL:http://a.example/y>" << 10 << "http://a.example/y";
        QTest::newRow("no link") << "just words here" << 6 << "";
    }

    void plainLinkAt()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, link);
        MessageEdit edit;
        edit.resize(600, 200);
        edit.show();
        edit.setPlainText(text);
        QCOMPARE(edit.plainLinkAt(pointAt(edit, position)), link);
    }

    void hoverStatus_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        // The two rows differ twice: read-only text needs a plain click and editable text CTRL as
        // well, and a mail link is shown as its address without "mailto:".
        QTest::newRow("browse, read-only") << true << "http://a.example/x"
                                           << "Click to browse to http://a.example/x";
        QTest::newRow("mail, editable") << false << "mailto:jane@a.example"
                                        << "Press CTRL and click to send mail to jane@a.example";
    }

    void hoverStatus()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, text);
        QFETCH(QString, status);
        MessageEdit edit;
        edit.resize(600, 200);
        edit.show();
        edit.setReadOnly(readOnly);
        edit.setPlainText(text);
        // The spy is created after the text is set, so it records what the mouse movement causes.
        QSignalSpy spy(&edit, &MessageEdit::status);
        QTest::mouseMove(edit.viewport(), pointAt(edit, 3));
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toString(), status);
        QCOMPARE(spy.last().at(1).toBool(), true);
        // This point is far from the single line of text. Leaving the link must clear the status
        // with an empty string.
        QTest::mouseMove(edit.viewport(), QPoint(590, 190));
        QCOMPARE(spy.last().at(0).toString(), QString());
    }

    void misleadingLink_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("button");   // 0: no prompt expected
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("launched");
        // Button 1 follows the link and button 2 does not.
        QTest::newRow("other host, don't follow")
            << "<a href=\"http://evil.example/\">http://bank.example/</a>" << 2 << false << false;
        QTest::newRow("other host, follow")
            << "<a href=\"http://evil.example/\">http://bank.example/</a>" << 1 << false << true;
        // The tick is kept even though the link was not followed.
        QTest::newRow("ticked sets the bit")
            << "<a href=\"http://evil.example/\">http://bank.example/</a>" << 2 << true << false;
        // Words that are not a URL promise no host, so there is nothing to contradict and the link
        // opens without a question.
        QTest::newRow("text without URL") << "<a href=\"http://evil.example/\">click here</a>" << 0
                                          << false << true;
        // Host names are compared without regard to case, and the differing paths "/a" and "/b" do
        // not count.
        QTest::newRow("hosts differ in case")
            << "<a href=\"http://Bank.Example/a\">http://bank.example/b</a>" << 0 << false << true;
    }

    void misleadingLink()
    {
        QFETCH(QString, html);
        QFETCH(int, button);
        QFETCH(bool, ticked);
        QFETCH(bool, launched);
        ScriptedPrompts prompts;
        if (button)
            prompts.button(button, ticked, PromptKind::PromptBox);
        MessageEdit edit;
        edit.resize(600, 200);
        edit.show();
        // Read-only, so that a click without CTRL follows the link.
        edit.setReadOnly(true);
        edit.setHtml(html);
        click(edit, pointAt(edit, 3));
        QCOMPARE(prompts.pending(), 0);
        QCOMPARE(prompts.requests(PromptKind::PromptBox).size(), qsizetype(button ? 1 : 0));
        if (button) {
            const QString text = prompts.last().text;
            // The box must name both hosts, the one the text shows and the one the link leads to,
            // so that the reader can compare them.
            QVERIFY(text.contains(QStringLiteral("<li>bank.example</ul>")));
            QVERIFY(text.contains(QStringLiteral("<li>evil.example</ul>")));
        }
        QCOMPARE(!opened.isEmpty(), launched);
        if (launched)
            QVERIFY(opened.first().startsWith(QStringLiteral("http://")));
        // The same bit that misleadingPromptSilenced sets beforehand to keep the box away.
        QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x20000), ticked);
    }

    void misleadingPromptSilenced()
    {
        Config::setInt(ConfigKey::DisabledConfirmations, 0x20000);
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.resize(600, 200);
        edit.show();
        edit.setReadOnly(true);
        edit.setHtml(QStringLiteral("<a href=\"http://evil.example/\">http://bank.example/</a>"));
        click(edit, pointAt(edit, 3));
        QVERIFY(prompts.requests().isEmpty());
        // What opens is the link's target, not the address shown as its text.
        QCOMPARE(opened, QStringList{QStringLiteral("http://evil.example/")});
    }

    void editableNeedsCtrl()
    {
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.resize(600, 200);
        edit.show();
        edit.setPlainText(QStringLiteral("http://a.example/x"));
        // The same click twice: alone it must open nothing in editable text, with CTRL it opens
        // the link.
        click(edit, pointAt(edit, 3));
        QVERIFY(opened.isEmpty());
        click(edit, pointAt(edit, 3), Qt::ControlModifier);
        QCOMPARE(opened, QStringList{QStringLiteral("http://a.example/x")});
    }

    void arrowKeysWhileReadOnly()
    {
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("abc"));
        QSignalSpy left(&edit, &MessageEdit::leftKeyPressed);
        QSignalSpy right(&edit, &MessageEdit::rightKeyPressed);
        // While the text is editable the arrow keys belong to the cursor, so no signal is sent.
        QTest::keyClick(&edit, Qt::Key_Left);
        QCOMPARE(left.size(), 0);
        edit.setReadOnly(true);
        // The signal's argument tells whether Shift was held: true for this key, false for the
        // next.
        QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(&edit, Qt::Key_Right);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().at(0).toBool(), true);
        QCOMPARE(right.size(), 1);
        QCOMPARE(right.first().at(0).toBool(), false);
    }

    void headerTable()
    {
        // The "&" in the subject shows that values go in as text: read as markup it might come out
        // changed.
        const Message message(QByteArrayLiteral("From: Jane <jane@a.example>\n"
                                                "To: joe@b.example\n"
                                                "Subject: Tea & cake\n"
                                                "Date: Tue, 15 Dec 2026 10:00:00 +0000\n\nBody\n"));
        QTextDocument document;
        QTextCursor cursor(&document);
        insertHeaderTable(message, cursor);
        // Written through the cursor that insertHeaderTable was given, which must be left behind
        // the table; otherwise this text would end up in a cell.
        cursor.insertText(QStringLiteral("after"));
        QTextCursor start(&document);
        // A table inserted into an empty document has an empty block in front of it, so its first
        // cell is one block on.
        start.movePosition(QTextCursor::NextBlock);
        QTextTable *table = start.currentTable();
        QVERIFY(table);
        QCOMPARE(table->rows(), 4);
        QCOMPARE(table->columns(), 2);
        QCOMPARE(table->format().background().color(), QColor(239, 239, 239));
        QCOMPARE(table->format().bottomMargin(), 18.0);
        QStringList rows;
        for (int row = 0; row < table->rows(); ++row) {
            QTextCursor name = table->cellAt(row, 0).firstCursorPosition();
            name.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCursor value = table->cellAt(row, 1).firstCursorPosition();
            value.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // Nothing is put between the two cells, so the blank after the colon in the expected
            // rows has to come from the table itself.
            rows << name.selectedText() + value.selectedText();
            QCOMPARE(name.charFormat().fontWeight(), int(QFont::Bold));
            QCOMPARE(value.charFormat().fontWeight(), int(QFont::Normal));
        }
        // From is the message's first header but the table's second row, and Subject moves from
        // third to fourth: the table does not take over the message's order.
        QCOMPARE(rows.at(1), QStringLiteral("From: Jane <jane@a.example>"));
        QCOMPARE(rows.at(3), QStringLiteral("Subject: Tea & cake"));
        QVERIFY(document.toPlainText().endsWith(QStringLiteral("after")));
        QVERIFY(!cursor.currentTable());
    }
};

QTEST_MAIN(TestMessageEdit)
#include "tst_messageedit.moc"
