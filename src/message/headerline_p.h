#pragma once

#include <QByteArray>
#include <QString>

// One "Name: value" line of a message we build, LF-terminated, the value written as
// Latin-1 without encoding. Decoded header values can hold CR or LF (an encoded word may
// decode to one), which would start a header line of the sender's choosing; both become
// blanks.
QByteArray headerLine(const char *name, const QString &value);

// The value with every CR and LF turned into a blank.
QString blankLineBreaks(const QString &value);
