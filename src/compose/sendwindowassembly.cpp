#include "compose/sendwindowassembly.h"

QByteArray foldHeaderLine(const QByteArray &line)
{
    QByteArray result;
    result.reserve(line.size() + line.size() / 40 + 2);
    qsizetype start = 0;       // the remainder begins here
    qsizetype candidate = -1;  // break place, counted from start
    bool inQuotes = false;
    bool escaped = false;
    for (qsizetype i = 0; start + i < line.size(); ++i) {
        const char c = line.at(start + i);
        if (c == '\\' && !escaped) {
            escaped = true;
        } else {
            if (c == '"' && !escaped)
                inQuotes = !inQuotes;
            else if ((c == ' ' || c == '\t' || c == ',') && !inQuotes && !escaped)
                candidate = i;
            escaped = false;
        }
        if (i >= 80 && candidate >= 0) {
            result.append(line.constData() + start, candidate + 1);
            result.append("\n ");
            start += candidate + 1;
            candidate = -1;
            // The break character stood outside quotes with no escape pending.
            inQuotes = false;
            escaped = false;
            i = -1;
        }
    }
    result.append(line.constData() + start, line.size() - start);
    return result;
}
