// Large HTML and plain text in pieces: the first screen is imported at once, the rest is
// appended from the event loop, so a message of many thousand tables or of megabytes of
// text neither delays its first paint nor freezes the window while it goes in.
#include "viewer/htmlpieces_p.h"
#include "viewer/messageedit.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// Where a piece of plain text from from on, of about size characters, ends: after the first
// line end past from + size, so that every piece is whole lines; a line that runs on for
// another size is cut there (never inside a surrogate pair), and the next piece continues it.
qsizetype plainCut(const QString &text, qsizetype from, qsizetype size)
{
    qsizetype want = from + size;
    if (want >= text.size())
        return text.size();
    const qsizetype lineEnd = QStringView(text).mid(want, size).indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0)
        return want + lineEnd + 1;
    want += size;
    if (want >= text.size())
        return text.size();
    // Nor between a CR and its LF, which together end one line.
    if (text.at(want).isLowSurrogate() || text.at(want) == QLatin1Char('\n'))
        ++want;
    return want;
}

} // namespace

MessageEdit::PiecedImportSizes &MessageEdit::piecedImportSizes()
{
    static PiecedImportSizes sizes;
    return sizes;
}

void MessageEdit::startHtml(const QString &html)
{
    cancelImport();
    if (importHtmlInPieces && html.size() >= piecedImportSizes().threshold) {
        const HtmlPieces pieces = findHtmlPieces(html, piecedImportSizes().grain);
        const auto first =
            std::lower_bound(pieces.cuts.cbegin(), pieces.cuts.cend(),
                             piecedImportSizes().firstPiece);
        if (pieces.bodyStart >= 0 && first != pieces.cuts.cend()) {
            if (!importTimer) {
                importTimer = new QTimer(this);
                importTimer->setSingleShot(true);
                importTimer->setInterval(0);
                connect(importTimer, &QTimer::timeout, this, &MessageEdit::importSlice);
            }
            importHtml(html.left(*first));
            pendingHtml = html;
            pendingHead = html.left(pieces.bodyStart);
            pendingCuts = QList<qsizetype>(first + 1, pieces.cuts.cend());
            importedUpTo = *first;
            importTimer->start();
            return;
        }
    }
    importHtml(html);
}

bool MessageEdit::startPlainText(const QString &text)
{
    if (!importHtmlInPieces || text.size() < piecedImportSizes().threshold)
        return false;
    const qsizetype first = plainCut(text, 0, piecedImportSizes().firstPiece);
    if (first >= text.size())
        return false;
    if (!importTimer) {
        importTimer = new QTimer(this);
        importTimer->setSingleShot(true);
        importTimer->setInterval(0);
        connect(importTimer, &QTimer::timeout, this, &MessageEdit::importSlice);
    }
    QTextEdit::setPlainText(text.left(first));
    pendingHtml = text;
    pendingPlain = true;
    importedUpTo = first;
    importTimer->start();
    return true;
}

void MessageEdit::cancelImport()
{
    if (importTimer)
        importTimer->stop();
    pendingHtml.clear();
    pendingHead.clear();
    pendingCuts.clear();
    importedUpTo = 0;
    pendingPlain = false;
}

void MessageEdit::importSlice()
{
    if (!importPending())
        return;
    if (pendingPlain) {
        appendPiecesUpTo(plainCut(pendingHtml, importedUpTo, piecedImportSizes().slice));
        return;
    }
    const qsizetype want = importedUpTo + piecedImportSizes().slice;
    const auto cut = std::lower_bound(pendingCuts.cbegin(), pendingCuts.cend(), want);
    appendPiecesUpTo(cut == pendingCuts.cend() ? pendingHtml.size() : *cut);
}

void MessageEdit::finishImport()
{
    if (importPending())
        appendPiecesUpTo(pendingHtml.size());
}

void MessageEdit::appendPiecesUpTo(qsizetype end)
{
    QTextDocument *doc = document();
    // The reader's view and selection stay where they are while the text grows below.
    const QTextCursor userCursor = textCursor();
    const int anchor = userCursor.anchor();
    const int position = userCursor.position();
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    const bool modified = doc->isModified();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);

    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (pendingPlain) {
        cursor.insertText(pendingHtml.mid(importedUpTo, end - importedUpTo));
    } else {
        QString piece = pendingHead;
        piece.append(QStringView(pendingHtml).mid(importedUpTo, end - importedUpTo));
        cursor.insertHtml(piece);
    }
    cursor.endEditBlock();

    doc->setUndoRedoEnabled(undo);
    doc->setModified(modified);
    if (textCursor().anchor() != anchor || textCursor().position() != position) {
        QTextCursor restored(doc);
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);

    importedUpTo = end;
    pendingCuts.erase(pendingCuts.begin(),
                      std::upper_bound(pendingCuts.begin(), pendingCuts.end(), end));
    if (end >= pendingHtml.size())
        cancelImport();
    else
        importTimer->start();
}
