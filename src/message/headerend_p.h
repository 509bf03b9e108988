#pragma once

#include <QByteArray>

// Where a message's header ends when it has no blank line there, read as the MIME parser
// reads it: at the first line that is neither a header field nor a continuation (unless a
// field follows it, an unindented continuation), or at a delimiter of the multipart its
// Content-Type declares. The result is the offset of that line, the body's first; -1
// when the header ends at its blank line or runs to the end of the text. One pass over
// the header lines.
qsizetype headerEndWithoutBlankLine(const QByteArray &text);
