/*
 * Carries out the editing commands on the text at the cursor or in the selection. Commands that
 * read or change the document call finishImport first, since pieces appended later would otherwise
 * escape them or shift the end of the text. Each works on a copy of the editor's cursor, so a
 * moved position takes effect only through setTextCursor.
 */
#include "viewer/messageedit.h"

#include "viewer/viewerports.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

QString rot13Text(const QString &text, bool html)
{
    QString result = text;
    // Null while letters are being turned; otherwise the character that ends the tag or entity
    // being skipped. In HTML, "<b>Hi&amp;</b>" becomes "<b>Uv&amp;</b>".
    QChar skipUntil;
    for (QChar &c : result) {
        if (!skipUntil.isNull()) {
            if (c == skipUntil)
                skipUntil = QChar();
            continue;
        }
        if (html && c == u'<') {
            skipUntil = u'>';
            continue;
        }
        if (html && c == u'&') {
            skipUntil = u';';
            continue;
        }
        const ushort code = c.unicode();
        // The remainder wraps the second half of the alphabet: N is 13, plus 13 is 26, which gives
        // 0, or A. Characters outside A-Z and a-z stay.
        if (code >= 'A' && code <= 'Z')
            c = QChar(u'A' + (code - 'A' + 13) % 26);
        else if (code >= 'a' && code <= 'z')
            c = QChar(u'a' + (code - 'a' + 13) % 26);
    }
    return result;
}

// The new column goes in before the cursor's own. Outside a table nothing happens.
void MessageEdit::tableInsertColumn()
{
    finishImport();
    QTextCursor cursor = textCursor();
    if (QTextTable *table = cursor.currentTable())
        table->insertColumns(table->cellAt(cursor).column(), 1);
}

void MessageEdit::tableInsertRow()
{
    finishImport();
    QTextCursor cursor = textCursor();
    if (QTextTable *table = cursor.currentTable())
        table->insertRows(table->cellAt(cursor).row(), 1);
}

void MessageEdit::tableDeleteRow()
{
    finishImport();
    QTextCursor cursor = textCursor();
    if (QTextTable *table = cursor.currentTable())
        table->removeRows(table->cellAt(cursor).row(), 1);
}

void MessageEdit::tableDeleteColumn()
{
    finishImport();
    QTextCursor cursor = textCursor();
    if (QTextTable *table = cursor.currentTable())
        table->removeColumns(table->cellAt(cursor).column(), 1);
}

void MessageEdit::setWordWrap(bool wrap)
{
    // The first mode decides whether lines wrap at the pane's width, the second where they may
    // break, so both change together.
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setWordWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
}

void MessageEdit::clearSelection()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

void MessageEdit::rot13()
{
    finishImport();
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    // The selection's own text; in HTML content it is the markup the user sees as source
    // only when the editor shows source, so tags and entities are spared either way.
    const QString text = cursor.selectedText();
    // Paragraph breaks arrive from selectedText() as U+2029, which rot13Text leaves alone and
    // insertText turns back into blocks.
    cursor.insertText(rot13Text(text, isHtml));
    setTextCursor(cursor);
}

void MessageEdit::snip()
{
    finishImport();
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    QString text = cursor.selectedText();
    // Lets the tests below recognise a paragraph break at either end. Such a break is put back
    // around the mark, so the lines before and after are not joined to it.
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    QString replacement = QStringLiteral("[snip]");
    if (text.startsWith(u'\n'))
        replacement.prepend(u'\n');
    if (text.endsWith(u'\n'))
        replacement.append(u'\n');
    cursor.insertText(replacement);
    setTextCursor(cursor);
}

// Swaps the characters on both sides of the cursor and ends after them: with the cursor between b
// and c, "abcd" becomes "acbd" and the cursor stands before d.
void MessageEdit::transpose()
{
    finishImport();
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    if (cursor.atStart() || cursor.atEnd())
        return;
    cursor.movePosition(QTextCursor::PreviousCharacter);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 2);
    const QString pair = cursor.selectedText();
    // A character may take more than one UTF-16 unit, and swapping single units would tear it
    // apart.
    if (pair.size() != 2)
        return;
    cursor.insertText(QString(pair.at(1)) + pair.at(0));
    setTextCursor(cursor);
}

// The cursor ends after the character whether or not it changed, so repeated use walks along the
// text.
void MessageEdit::swapCase()
{
    finishImport();
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    if (cursor.atEnd())
        return;
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QString text = cursor.selectedText();
    if (text.size() == 1) {
        const QChar c = text.at(0);
        const QChar swapped = c.isUpper() ? c.toLower() : c.isLower() ? c.toUpper() : c;
        if (swapped != c)
            cursor.insertText(QString(swapped));
        else
            cursor.clearSelection();
    }
    setTextCursor(cursor);
}

void MessageEdit::replaceSignature(const QString &signature)
{
    finishImport();
    const int position = textCursor().position();
    // Matches a line holding exactly two hyphens and a space. Everything from the first such line
    // to the end of the text is replaced; with none, the signature is appended as given.
    QTextCursor cursor = document()->find(QRegularExpression(QStringLiteral("^-- $")), 0);
    if (!cursor.isNull()) {
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        cursor = QTextCursor(document());
        cursor.movePosition(QTextCursor::End);
    }
    cursor.insertText(signature);
    QTextCursor back(document());
    // The new text may be shorter. characterCount() includes the final paragraph separator, so
    // with 301 characters the last valid position is 300, and an old position of 500 becomes 300.
    back.setPosition(qMin(position, document()->characterCount() - 1));
    setTextCursor(back);
}

void MessageEdit::checkSpelling(bool fromCursor)
{
    finishImport();
    spellChecking()->runSpellChecker(this, fromCursor);
}
