#pragma once

#include <QList>
#include <QStringView>

// Where a large HTML body may be cut so that every later piece, read after the same head,
// adds to the document exactly what the whole text would: only before a table that opens
// at the top level of the body, with nothing left open before it. Anything the rich-text
// reader could take differently (content before the body, a style sheet, script or second
// body inside it, implied table rows, comments it may end elsewhere) stops the cutting
// there; with no body start tag there are no cuts at all.
struct HtmlPieces
{
    // The end of the body start tag: the head each later piece is read after; -1 when the
    // text cannot be cut.
    qsizetype bodyStart = -1;
    // Ascending positions of the "<" of top-level table start tags, each at least the
    // minimum piece from the one before (the first from the start of the text).
    QList<qsizetype> cuts;
};

HtmlPieces findHtmlPieces(QStringView html, qsizetype minimumPiece);
