#pragma once

#include <QString>

// What the analysis of the text about to be sent found, the body split at LF with its empty
// last lines dropped: the pre-send checks ask about it and the assembly picks its encodings
// by it.
struct BodyScan
{
    // Lines before the signature separator that are neither quoted nor blank.
    int newLineCount = 0;
    // Lines after the first line that is exactly "-- ".
    int signatureLineCount = 0;
    // Lines before the separator that carry a quote marker or are an attribution.
    int quotedLineCount = 0;
    // A quoted line came after more than one line of new text.
    bool replyAboveQuote = false;
    // Some line, the signature's too, is longer than 80 characters.
    bool hasLongLines = false;
    // Some line is longer than 1024 characters.
    bool hasOverlongLines = false;
    bool hasTabs = false;
    // A character below 32 other than TAB, or 127.
    bool hasControlChars = false;
    // A character of 128 or above.
    bool hasEightBitText = false;
};

BodyScan scanBodyText(const QString &body);
