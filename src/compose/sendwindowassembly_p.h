#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One complete header line (no final newline) with folding breaks put in: once a piece
// reaches 80 columns it is broken after its last blank, TAB or comma outside double
// quotes, the continuation starting with one blank. A line without such a place stays whole.
QByteArray foldHeaderLine(const QByteArray &line);

// A fresh "%d--%d--%d" boundary from the runtime's generator, drawn again while its
// delimiter "--" B occurs in any of the texts it will enclose.
QByteArray drawBoundary(const QList<const QByteArray *> &enclosed);

// The name parameters of an attachment's Content-Type and Content-Disposition lines
// (without the line end), quoted, as encoded words or as RFC 2231 values.
QByteArray attachmentNameLines(const QString &type, const QString &name, const QString &charsetName);
