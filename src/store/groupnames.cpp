/*
 * Escapes group names through the toolkit's text helper and decodes them in one left-to-right
 * pass.
 */
#include "store/groupnames_p.h"

#include "toolkit/util/escaping.h"

QString escapeGroupName(const QString &name)
{
    return escapeText(name);
}

QString unescapeGroupName(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A backslash at the very end has no partner and is kept.
        if (c != QLatin1Char('\\') || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const char16_t next = field.at(i + 1).unicode();
        switch (next) {
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += field.at(i + 1);
            break;
        }
        // Steps over the character the backslash consumed, so two backslashes and a t give one
        // backslash and a t, not a TAB.
        ++i;
    }
    return out;
}
