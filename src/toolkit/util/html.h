#pragma once

#include <QString>

// "&" to "&amp;", then "<" and ">"; quotes stay.
QString escapeHtml(const QString &text);

// One character entity: a name of the HTML 4.01 table (exact case) or "#" and a decimal
// code, with or without the surrounding "&" and ";". Unknown or zero gives the empty text.
QString decodeHtmlEntity(const QString &entity);

// Drops tags and decodes entities in one pass. An "&" with no ";" after it swallows the
// rest of the text, as an unknown entity contributes nothing.
QString stripHtml(const QString &html);
