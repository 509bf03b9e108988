#pragma once

#include <QByteArray>

// One complete header line (no final newline) with folding breaks put in: once a piece
// reaches 80 columns it is broken after its last blank, TAB or comma outside double
// quotes, the continuation starting with one blank. A line without such a place stays whole.
QByteArray foldHeaderLine(const QByteArray &line);
