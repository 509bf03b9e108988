/*
 * Cuts codes, numbers, names and pairs out of server lines, and refuses a malformed field instead
 * of repairing it. The two line parsers send their numbers through nntpNumber(), while listed
 * names and XHDR values must pass isValidNntpToken(). Output arguments may already be overwritten
 * when a parser returns false, so they count only after true.
 */
#include "transfer/nntpparsing_p.h"

#include <QList>

int nntpReplyCode(const QByteArray &line)
{
    if (line.size() < 3)
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return -1;
    }
    // A fourth digit means this is no reply code: "2115" gives -1, "211 5" gives 211.
    if (line.size() > 3 && line.at(3) >= '0' && line.at(3) <= '9')
        return -1;
    return line.left(3).toInt();
}

qint64 nntpNumber(const QByteArray &text)
{
    // Twelve digits cannot overflow toLongLong(); the bound below then turns 2147483648 into -1.
    if (text.isEmpty() || text.size() > 12)
        return -1;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    const qint64 value = text.toLongLong();
    return value <= 0x7fffffff ? value : -1;
}

bool parseNntpGroupReply(const QByteArray &line, qint64 *count, qint64 *first, qint64 *last)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 4)
        return false;
    *count = nntpNumber(fields.at(1));
    *first = nntpNumber(fields.at(2));
    *last = nntpNumber(fields.at(3));
    return *count >= 0 && *first >= 0 && *last >= 0;
}

bool parseNntpXhdrLine(const QByteArray &line, qint64 *number, QByteArray *value)
{
    const int blank = line.indexOf(' ');
    if (blank <= 0)
        return false;
    *number = nntpNumber(line.left(blank));
    *value = line.mid(blank + 1).trimmed();
    return *number >= 0 && isValidNntpToken(*value);
}

QByteArray nntpListedName(const QByteArray &line)
{
    QByteArray name = line;
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i) == ' ' || name.at(i) == '\t') {
            name.truncate(i);
            break;
        }
    }
    return isValidNntpToken(name) ? name : QByteArray();
}

bool isValidNntpToken(const QByteArray &token)
{
    if (token.isEmpty())
        return false;
    for (const char c : token) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and be
        // refused as control characters.
        const uchar u = uchar(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    return true;
}
