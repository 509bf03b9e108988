/*
 * Puts a name and value on one line; blanking goes character by character, so CR LF becomes two
 * blanks.
 */
#include "message/headerline_p.h"

QString blankLineBreaks(const QString &value)
{
    QString text = value;
    for (QChar &c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

QByteArray headerLine(const char *name, const QString &value)
{
    return QByteArray(name) + ": " + blankLineBreaks(value).toLatin1() + '\n';
}
