/*
 * Turns the address entries of a message into text for display that cannot pass for something
 * else. shownNames splits a list and sends each entry through shownName, which picks the display
 * name or, failing that, the address, adds the real address if the name holds a different one, and
 * passes the result through visibleControls last. Because that step comes last, an added address
 * has its control characters written out too.
 */
#include "message/shownnames.h"

#include "message/addresses.h"

namespace {

bool isHiddenControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
           || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The at signs a reader takes for one: the full-width and small forms look the same.
bool isAtSign(QChar c)
{
    return c == u'@' || c == QChar(0xFF20) || c == QChar(0xFE6B);
}

bool isLocalPartChar(QChar c)
{
    static const QString specials = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
    return c.isLetterOrNumber() || specials.contains(c);
}

bool isDomainChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'.' || c == u'-';
}

// Whether the text holds something shaped like an address that is not `address`. Each
// scan stops at the next at sign, so the whole is linear.
bool holdsOtherAddress(const QString &text, const QString &address)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!isAtSign(text.at(at)))
            continue;
        qsizetype start = at;
        while (start > 0 && isLocalPartChar(text.at(start - 1)))
            --start;
        qsizetype end = at + 1;
        while (end < text.size() && isDomainChar(text.at(end)))
            ++end;
        // An at sign needs at least one fitting character on each side, so "me @ home" does not
        // count as an address.
        if (start == at || end == at + 1)
            continue;
        QString found = text.mid(start, end - start);
        // The at sign is made plain before comparing, so the real address written with a
        // full-width one is not taken for another.
        found[at - start] = u'@';
        if (found.compare(address, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

} // namespace

QString visibleControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Tab and line feed are below 0x20 and are written out as well: a tab becomes "[U+0009]".
        if (isHiddenControl(c.unicode()))
            out += QStringLiteral("[U+%1]").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString shownName(const QString &entry)
{
    const QString address = extractAddress(entry);
    QString name = extractRealName(entry, false, true);
    if (name.isEmpty())
        name = address;
    if (name != address && holdsOtherAddress(name, address))
        name += QLatin1String(" <") + address + QLatin1Char('>');
    return visibleControls(name);
}

QString shownNames(const QString &list)
{
    QStringList names;
    for (const QString &entry : splitAddressList(list))
        names.append(shownName(entry));
    return names.join(QLatin1String(", "));
}
