#pragma once

#include <QString>

// The quote depth (0 to 4, wrapping 5 back to 1) of the line read from start; an
// attribution line counts one deeper, so it is coloured like the quote it introduces.
int quoteLevel(const QString &line, int start);
// Whether the line at pos introduces a quote ("In article ...", "... wrote:").
bool isAttribution(const QString &text, int pos);
bool isQuotedLine(const QString &line);
