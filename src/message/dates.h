#pragma once

#include <QDateTime>
#include <QString>

// Time values are seconds since 1970-01-01 00:00 UTC; 0 means no date.

// Reads any date text found in a header; 0 when no date can be read.
qint64 parseDate(const QString &text);

// "Mon, 5 Jan 2009 10:03:07 +0100", with the local UTC offset of the current moment.
QString rfc822Date(const QDateTime &local);
QString rfc822DateNow();
// "Mon Jan 05 10:03:07 2009", the form of mbox "From " lines.
QString asctimeDate(const QDateTime &local);
QString formatDisplayDate(const QDateTime &local);
// Empty for 0.
QString formatDisplayDate(qint64 time);
QString formatLongDate(qint64 time);
