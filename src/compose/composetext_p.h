#pragma once

#include <QByteArray>
#include <QString>

// Text operations of the compose code. Lines are separated by LF; the break characters of
// wrapping are the blank and TAB.

// Hard-wraps at the last break character not beyond width (else the first after it); a
// word longer than width is never cut. Every line of the result ends with LF.
QString wrapText(const QString &text, int width);

// The body as it is sent: the editor's text, hard-wrapped at wrapWidth for a plain body
// with hard wrapping on.
QString composeBodyText(const QString &editorText, bool richText, bool wrapEnabled, int wrapWidth);

// The quoted form of the text being answered, by the "QuoteText", "QuoteSigs",
// "QuotePrefix" and "AutoWrapCompose" settings.
QString quoteText(const QString &text, int width);

// Runs of quoted lines of one depth re-flowed to width under a "> " prefix per level.
QString rewrapQuotedText(const QString &text, int width);

// The lines after the header block of a finished message, empty lines at its end dropped.
int countBodyLines(const QByteArray &message);

// The list without repeated bare addresses (the last of each kept, in place) and without
// the entries whose bare address exclude names; trimmed, joined with ", ".
QString uniqueAddresses(const QString &list, const QString &exclude);
